#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/System.h"
#include "platform/win32/Handles.h"

namespace drovaly::win32 {

class Win32Registry : public IRegistry {
public:
    // runKeyPath: the Run key under the current user, code page 932.
    explicit Win32Registry(std::string runKeyPath) : runKeyPath_(std::move(runKeyPath)) {}
    bool OpenRunKey(Key& key) override;
    bool SetStringValue(Key key, const std::string& name, const std::u16string& data) override;
    bool DeleteValue(Key key, const std::string& name) override;
    void Close(Key key) override;
    bool WriteSessionValue(const std::u16string& name, const std::string& bytes) override;
    bool ReadSessionValue(const std::u16string& name, std::string& bytes) override;
    void DeleteSessionValue(const std::u16string& name) override;
    std::vector<std::u16string> SessionValueNames() override;
    bool SessionKeyOutlivesRestart() override;
    void RemakeSessionKey() override;

private:
    // The volatile key of the session's values, opened once and kept open.
    HKEY SessionKey(bool create);

    std::string runKeyPath_;
    UniqueKey session_;
};

}  // namespace drovaly::win32
