// The list of programs whose windows are never hidden.
#include "app/ExcludedPrograms.h"

#include "texts/Texts.h"
#include "app/Unit1.h"
#include "platform/Cp932.h"

namespace drovaly {
namespace {

// Positions of the path's single-byte characters; trail bytes never count.
template <typename Visit>
void ForEachSingleByte(const std::string& text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t width = Cp932CharWidth(text.data(), i, text.size());
        if (width == 1) visit(i);
        i += width;
    }
}

constexpr int kDeleteKey = 46;

}  // namespace

PathParts SplitPath(const std::string& path) {
    std::size_t last = std::string::npos;        // the last delimiter
    std::size_t beforeLast = std::string::npos;  // the single-byte character before it
    std::size_t previous = std::string::npos;
    ForEachSingleByte(path, [&](std::size_t i) {
        if (path[i] == '\\' || path[i] == ':') {
            last = i;
            beforeLast = previous;
        }
        previous = i;
    });
    // previous tracks only single-byte characters; a double-byte character
    // directly before the delimiter means no delimiter precedes it.
    if (last == std::string::npos) return PathParts{path, std::string()};
    PathParts parts{path.substr(last + 1), path.substr(0, last + 1)};
    bool delimiterBefore =
        last > 0 && beforeLast == last - 1 && (path[beforeLast] == '\\' || path[beforeLast] == ':');
    if (path[last] == '\\' && last > 0 && !delimiterBefore) parts.directory.pop_back();
    return parts;
}

void TForm1::AddExcludedProgram(const std::string& path) {
    PathParts parts = SplitPath(path);
    ListView1.AddRow(parts.fileName, parts.directory);
    Hider.AddExcludedProgram(path);
}

void TForm1::Button1Click() {
    std::string path;
    switch (platform_.openDialog.Execute(OpenDialog1.Filter, path)) {
        case IOpenFileDialog::Result::Chosen:
            AddExcludedProgram(path);
            break;
        case IOpenFileDialog::Result::NotStorable:
            // Stored altered, the entry would never match the program.
            ShowMessageBox(platform_.messageBoxes, texts::kPathNotStorable, texts::kErrorCaption,
                           0);
            break;
        case IOpenFileDialog::Result::Cancelled:
            break;
    }
}

void TForm1::Button2Click() {
    const int index = ListView1.SelectedIndex();
    if (Hider.RemoveExcludedProgram(index)) ListView1.DeleteRow(index);
}

void TForm1::ListView1KeyDown(int key, unsigned /*shift*/) {
    if (key == kDeleteKey) Button2Click();
}

}  // namespace drovaly
