#pragma once
#include <windows.h>

#include <string>

#include "platform/OpenFileDialog.h"

namespace drovaly::win32 {

class Win32OpenFileDialog : public IOpenFileDialog {
public:
    Result Execute(const std::string& filter, std::string& path) override;

private:
    std::wstring lastChosen_;  // offered again the next time
};

}  // namespace drovaly::win32
