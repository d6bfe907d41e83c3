#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace drovaly {

// Named mutexes, used only for their existence.
class IMutexes {
public:
    virtual ~IMutexes() = default;
    using Handle = std::uintptr_t;  // 0: none
    // Creates the mutex, or opens it when it exists; 0 on failure. existed
    // tells, in the same step, whether it was there already, also under the
    // name that earlier versions' ANSI call gave it where that differs; a
    // name refused to this copy (an elevated copy's mutex) was there.
    virtual Handle Create(const std::string& name, bool& existed) = 0;
    virtual void Close(Handle handle) = 0;
};

// The registry: the value that starts the program at logon, and the values
// of the user's session.
class IRegistry {
public:
    virtual ~IRegistry() = default;
    using Key = std::uintptr_t;
    // Opens the current user's Run key for writing; never creates it.
    virtual bool OpenRunKey(Key& key) = 0;
    // Writes a REG_SZ value: the name is code page 932 text; the data is
    // UTF-16, as the Run key keeps it, so that a path in any script fits.
    // Stored with its terminating zero.
    virtual bool SetStringValue(Key key, const std::string& name, const std::u16string& data) = 0;
    virtual bool DeleteValue(Key key, const std::string& name) = 0;
    virtual void Close(Key key) = 0;

    // A binary value that lasts as long as the user's logon session: it is
    // kept under a volatile key of the current user, which the system
    // discards at restart, and needs no folder the program may write to.
    // The name is UTF-16.
    virtual bool WriteSessionValue(const std::u16string& name, const std::string& bytes) = 0;
    // False when there is no such value or it cannot be read.
    virtual bool ReadSessionValue(const std::u16string& name, std::string& bytes) = 0;
    virtual void DeleteSessionValue(const std::u16string& name) = 0;
    // The names of every binary value of the session's key.
    virtual std::vector<std::u16string> SessionValueNames() = 0;
    // Whether the session's key is there as an ordinary key, which outlives
    // a restart (made so by hand, or by another program): its values may be
    // of an earlier boot.
    virtual bool SessionKeyOutlivesRestart() = 0;
    // Makes the session's key again as a key the system discards at
    // restart, with the binary values it holds (other copies' records).
    virtual void RemakeSessionKey() = 0;
};

// The running program's own executable.
class IModule {
public:
    virtual ~IModule() = default;
    // The full path of the executable in UTF-16, as the system keeps it;
    // false when it cannot be had.
    virtual bool ExecutablePath(std::u16string& path) = 0;
};

}  // namespace drovaly
