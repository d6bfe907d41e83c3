#pragma once
#include <windows.h>

#include <string>

#include "platform/System.h"

namespace drovaly::win32 {

class Win32Mutexes : public IMutexes {
public:
    Handle OpenExisting(const std::string& name) override;
    Handle Create(const std::string& name) override;
    void Close(Handle handle) override;
};

class Win32Registry : public IRegistry {
public:
    // runKeyPath: the Run key under the current user, code page 932.
    explicit Win32Registry(std::string runKeyPath) : runKeyPath_(std::move(runKeyPath)) {}
    bool OpenRunKey(Key& key) override;
    bool SetStringValue(Key key, const std::string& name, const std::u16string& data) override;
    bool DeleteValue(Key key, const std::string& name) override;
    void Close(Key key) override;

private:
    std::string runKeyPath_;
};

class Win32Module : public IModule {
public:
    bool ExecutablePath(std::u16string& path) override;
};

}  // namespace drovaly::win32
