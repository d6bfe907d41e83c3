/*
 * Declares the notification icon, which uses one icon for every record it adds or deletes, and the
 * command line reader.
 */
#pragma once
#include <windows.h>

#include "platform/Shell.h"

namespace drovaly::win32 {

class Win32NotifyIcon : public INotifyIcon {
public:
    explicit Win32NotifyIcon(HICON icon) : icon_(icon) {}
    bool Add(const Record& record, std::uint32_t& errorCode) override;
    void Delete(const Record& record) override;

private:
    // Used for every record; this class never destroys it.
    HICON icon_;
};

class Win32CommandLine : public ICommandLine {
public:
    std::vector<std::string> Arguments() override;
};

}  // namespace drovaly::win32
