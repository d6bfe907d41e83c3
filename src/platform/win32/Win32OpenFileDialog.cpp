#include "platform/win32/Win32OpenFileDialog.h"

#include <commdlg.h>

#include "platform/win32/Text.h"

namespace drovaly::win32 {

IOpenFileDialog::Result Win32OpenFileDialog::Execute(const std::string& filter, std::string& path) {
    // "description|pattern" becomes the dialog's pairs of zero-terminated texts.
    std::wstring filters = Cp932ToWide(filter);
    for (wchar_t& c : filters) {
        if (c == L'|') c = L'\0';
    }
    filters.push_back(L'\0');
    filters.push_back(L'\0');

    wchar_t file[MAX_PATH] = {};
    lastChosen_.copy(file, MAX_PATH - 1);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();  // modal to the window in use
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    // The file need not exist; one file; no read-only box; resizable.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog)) return Result::Cancelled;
    lastChosen_ = file;
    std::string text;
    if (!WideToCp932(lastChosen_.c_str(), static_cast<int>(lastChosen_.size()), text) ||
        text.size() > 259) {
        return Result::NotStorable;
    }
    path = text;
    return Result::Chosen;
}

}  // namespace drovaly::win32
