#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace drovaly {

// The notification-area icon.
class INotifyIcon {
public:
    virtual ~INotifyIcon() = default;
    struct Record {
        Hwnd32 window = 0;
        std::uint32_t id = 0;
        std::uint32_t flags = 0;
        std::uint32_t callbackMessage = 0;
        std::string tip;  // code page 932, at most 63 bytes
    };
    // NIM_ADD with the form's icon; false and the error code on failure.
    virtual bool Add(const Record& record, std::uint32_t& errorCode) = 0;
    virtual void Delete(const Record& record) = 0;
};

// The command line, split as the platform splits it: index 0 is the program.
class ICommandLine {
public:
    virtual ~ICommandLine() = default;
    virtual std::vector<std::string> Arguments() = 0;
};

}  // namespace drovaly
