#pragma once
#include <cstdint>
#include <string>

namespace drovaly {

// Named mutexes, used only for their existence.
class IMutexes {
public:
    virtual ~IMutexes() = default;
    using Handle = std::uintptr_t;  // 0: none
    // Opens an existing mutex of that name; 0 when there is none or it cannot be opened.
    virtual Handle OpenExisting(const std::string& name) = 0;
    // Creates the mutex, or opens it when it exists; 0 on failure.
    virtual Handle Create(const std::string& name) = 0;
    virtual void Close(Handle handle) = 0;
};

}  // namespace drovaly
