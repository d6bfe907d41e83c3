#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "fakes/FakeServices.h"
#include "hiding/HiddenRecord.h"

// Records of a hide in progress, as the session keeps them, for the tests.
namespace drovaly::fakes {

inline HiddenRecord SampleRecord() {
    HiddenRecord record;
    record.passwordRequired = true;
    record.entries = {{0x10010, {7, 0x01D9'1234'5678'9ABCull}, kEntryHidden | kEntryFocus},
                      {0xFFFF8004u, {0x2A0, 0}, 0},
                      {0x10020, {7, 0x01D9'1234'5678'9ABCull}, kEntryHidden | kEntryAfterTrigger}};
    return record;
}

// The record of the hide in progress as the session keeps it: a value named
// after the executable.
inline const std::u16string kRecordName = u"C:\\Program Files\\Drovaly\\Drovaly.exe";

inline bool HasRecord(const EngineOnFakes& f) {
    return f.registry.sessionValues.count(kRecordName);
}

inline std::string RecordBytes(const EngineOnFakes& f) {
    auto it = f.registry.sessionValues.find(kRecordName);
    return it == f.registry.sessionValues.end() ? std::string() : it->second;
}

// What an earlier version wrote: no flags per entry.
inline std::string VersionOneRecord(const std::vector<HiddenRecordEntry>& entries) {
    std::string body = "DVHD" + testbytes::Le32(1) + testbytes::Le32(0) +
                       testbytes::Le32(static_cast<std::uint32_t>(entries.size()));
    for (const HiddenRecordEntry& e : entries) {
        body += testbytes::Le32(e.window) + testbytes::Le32(e.identity.processId) +
                testbytes::Le32(static_cast<std::uint32_t>(e.identity.processCreated)) +
                testbytes::Le32(static_cast<std::uint32_t>(e.identity.processCreated >> 32));
    }
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : body) hash = (hash ^ c) * 16777619u;
    return body + testbytes::Le32(hash);
}

// Two programs' windows on the desk, which a run then hides and ends without
// a restore: an editor with two windows and a viewer with one.
template <class On>
struct TwoProgramsDesk : On {
    Hwnd32 editor1 = 0, editor2 = 0, viewer = 0;
    TwoProgramsDesk() {
        this->desktop.AddProcess(1, "C:\\apps\\editor.exe");
        this->desktop.AddProcess(2, "C:\\apps\\viewer.exe");
        editor1 = this->desktop.AddWindow({1});
        editor2 = this->desktop.AddWindow({1});
        viewer = this->desktop.AddWindow({2});
    }
};

}  // namespace drovaly::fakes
