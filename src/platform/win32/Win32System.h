#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "platform/System.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Win32Registry.h"

namespace drovaly::win32 {

class Win32Mutexes : public IMutexes {
public:
    Handle Create(const std::string& name, bool& existed) override;
    void Close(Handle handle) override;

private:
    // The mutex under its name, and under the name an earlier version gave it.
    struct MutexPair {
        UniqueHandle named;
        UniqueHandle ansiNamed;
    };
    std::map<Handle, MutexPair> created_;
    Handle lastCreated_ = 0;
};

class Win32Module : public IModule {
public:
    bool ExecutablePath(std::u16string& path) override;
};

}  // namespace drovaly::win32
