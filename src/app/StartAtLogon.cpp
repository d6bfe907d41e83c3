// "常駐する": the value under the current user's Run key that starts the
// program at logon with "-autorun".
#include "texts/Texts.h"
#include "app/Unit1.h"

namespace drovaly {
namespace {
constexpr char kRunValueName[] = "Drovaly";
}

void TForm1::CheckBox1Click() {
    IRegistry& registry = platform_.registry;
    IRegistry::Key key = 0;
    if (CheckBox1.Checked()) {
        if (!registry.OpenRunKey(key)) {
            ShowMessageBox(platform_.messageBoxes, texts::kRegistryOpenFailed, texts::kErrorCaption,
                           0);
            // Clearing the box runs this handler again, the unticked way.
            CheckBox1.SetChecked(false);
            return;
        }
        std::u16string path;
        bool written = false;
        if (platform_.module.ExecutablePath(path)) {
            // Quoted, so that a path with blanks stays one argument. The
            // switch is ASCII and widens byte by byte.
            std::u16string data = u"\"" + path + u"\" ";
            for (const char* c = texts::kAutorunSwitch; *c != '\0'; ++c)
                data.push_back(static_cast<char16_t>(*c));
            written = registry.SetStringValue(key, kRunValueName, data);
        }
        if (!written) {
            ShowMessageBox(platform_.messageBoxes, texts::kRegistryWriteFailed,
                           texts::kErrorCaption, 0);
        }
        registry.Close(key);
        return;
    }
    if (!registry.OpenRunKey(key)) return;
    registry.DeleteValue(key, kRunValueName);
    registry.Close(key);
}

}  // namespace drovaly
