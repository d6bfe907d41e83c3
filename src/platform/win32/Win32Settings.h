/*
 * Declares the Win32 keyboard focus, the Run-key registry access, the executable path lookup and
 * the open-file dialog. Only the dialog keeps state between calls, in the last path chosen.
 */
#pragma once
#include <windows.h>

#include <string>

#include "platform/Forms.h"
#include "platform/Input.h"
#include "platform/System.h"

namespace drovaly::win32 {

class Win32KeyboardFocus : public IKeyboardFocus {
public:
    Hwnd32 GetFocus() override;
    void SetFocus(Hwnd32 window) override;
    std::string KeyName(std::intptr_t lParam) override;
};

class Win32Registry : public IRegistry {
public:
    bool OpenRunKey(Key& key) override;
    bool SetStringValue(Key key, const std::string& name, const std::u16string& data) override;
    bool DeleteValue(Key key, const std::string& name) override;
    void Close(Key key) override;
};

class Win32Module : public IModule {
public:
    bool ExecutablePath(std::u16string& path) override;
};

class Win32OpenFileDialog : public IOpenFileDialog {
public:
    Result Execute(const std::string& filter, std::string& path) override;

private:
    std::wstring lastChosen_;  // offered again the next time
};

}  // namespace drovaly::win32
