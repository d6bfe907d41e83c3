#pragma once
// The cases of settings.dat that both the engine's tests (the reader and the
// writer alone) and the form's tests (what the form then shows) run: one
// table each, so that a case is written once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "settings/SettingsFile.h"
#include "texts/Texts.h"

namespace drovaly::settingscases {

inline std::string Text(const std::string& t) { return testbytes::TextRecord(t); }
inline std::string Head() {
    return std::string("DVXX") + testbytes::Le32(100) + std::string(8, '\0');
}

// A file written by hand, field by field: F2, Ctrl, Shift, no third slot,
// the mouse item, "常駐する", the password and the paths.
inline std::string KnownFile(const std::string& password, const std::vector<std::string>& paths,
                             std::int32_t mouse = 2, std::int32_t resident = -1) {
    using testbytes::Le32;
    std::string out = Head() + Le32(113) + Text("F2") + Le32(17) + Text("Ctrl") + Le32(16) +
                      Text("Shift") + Le32(0) + Text(texts::kNone) +
                      Le32(static_cast<std::uint32_t>(mouse)) +
                      Le32(static_cast<std::uint32_t>(resident));
    std::vector<unsigned char> scrambled = ScramblePassword(password);
    out += Le32(static_cast<std::uint32_t>(scrambled.size()));
    out.append(scrambled.begin(), scrambled.end());
    out += Le32(static_cast<std::uint32_t>(paths.size()));
    for (const auto& p : paths) out += Text(p);
    return out;
}

// Damaged files: what is read whole before the damage is kept.
struct DamagedRow {
    const char* name;
    std::string bytes;
    bool triggerLoaded;   // 113, "F2"
    bool combo0Loaded;    // 17, "Ctrl"
    bool passwordLoaded;  // "pw"
    std::vector<std::string> paths;
};
inline std::vector<DamagedRow> DamagedRows() {
    using testbytes::Le32;
    const std::string good = KnownFile("pw", {"C:\\a.exe", "C:\\b.exe"}, 2, 0);
    const std::size_t afterHead = 16;
    const std::size_t afterTrigger = afterHead + 4 + 4 + 3;    // 113, "F2"
    const std::size_t afterCombo0 = afterTrigger + 4 + 4 + 5;  // 17, "Ctrl"
    return {
        {"empty", "", false, false, false, {}},
        {"three bytes", "DVX", false, false, false, {}},
        {"other magic", "XXXX" + good.substr(4), false, false, false, {}},
        {"head only", good.substr(0, afterHead), false, false, false, {}},
        {"cut in the first text", good.substr(0, afterHead + 6), false, false, false, {}},
        {"negative text length",
         Head() + Le32(113) + Le32(0xFFFFFFFFu) + "F2",
         false,
         false,
         false,
         {}},
        {"zero text length",
         Head() + Le32(113) + Le32(0) + good.substr(afterTrigger),
         false,
         false,
         false,
         {}},
        {"text length past the reader's buffer",
         Head() + Le32(113) + Le32(261) + std::string(261, 'a'),
         false,
         false,
         false,
         {}},
        {"cut after the first key", good.substr(0, afterTrigger), true, false, false, {}},
        {"cut after the first slot", good.substr(0, afterCombo0), true, true, false, {}},
        {"password count above 255",
         good.substr(0, good.size() - (4 + 4 + 9 + 4 + 9) - 3 - 4) + Le32(256) +
             std::string(256, 'x'),
         true,
         true,
         false,
         {}},
        {"negative password count",
         good.substr(0, good.size() - (4 + 4 + 9 + 4 + 9) - 3 - 4) + Le32(0x80000000u),
         true,
         true,
         false,
         {}},
        {"path count far larger than the file",
         good.substr(0, good.size() - 2 * 13 - 4) + Le32(0x7FFFFFFF) + Text("C:\\a.exe"),
         true,
         true,
         true,
         {"C:\\a.exe"}},
        {"negative path count",
         good.substr(0, good.size() - 2 * 13 - 4) + Le32(0xFFFFFFFFu),
         true,
         true,
         true,
         {}},
        {"cut in the second path",
         good.substr(0, good.size() - 3),
         true,
         true,
         true,
         {"C:\\a.exe"}},
        {"trailing bytes are ignored", good + "junk", true, true, true, {"C:\\a.exe", "C:\\b.exe"}},
    };
}

// A file that cannot be read whole at start-up: read after a wait, set
// aside (read and found damaged), or kept where it is (not read).
enum class Outcome { Read, SetAside, Kept };
struct UnreadableRow {
    const char* name;
    bool exists;
    std::string bytes;
    int busyTimes;
    bool sharedReadsPass;
    bool sharesDelete;  // the holder shares deletion: a rename would pass
    bool refused;       // opening it is refused (access denied)
    bool loaded;        // the trigger key came from the file
    std::size_t waits;
    Outcome outcome;
};
inline std::vector<UnreadableRow> UnreadableRows() {
    const std::string good = KnownFile("pw", {"C:\\a.exe"}, 2, 0);
    return {
        {"held with read sharing", true, good, 1000, true, false, false, true, 0, Outcome::Read},
        {"held without sharing for a moment", true, good, 5, false, false, false, true, 5,
         Outcome::Read},
        {"held for longer than the wait", true, good, 1000, false, false, false, false, 20,
         Outcome::Kept},
        // Only a file read and found damaged is set aside: one that could not
        // be read is kept where it is, whole.
        {"held for longer than the wait by a program that shares deletion", true, good, 1000, false,
         true, false, false, 20, Outcome::Kept},
        {"access denied", true, good, 0, false, false, true, false, 0, Outcome::Kept},
        {"cut in the last path", true, good.substr(0, good.size() - 3), 0, false, false, false,
         true, 0, Outcome::SetAside},
        {"not a settings file", true, "garbage", 0, false, false, false, false, 0,
         Outcome::SetAside},
        {"empty", true, "", 0, false, false, false, false, 0, Outcome::SetAside},
        {"no file", false, "", 0, false, false, false, false, 0, Outcome::Read},
        {"a good file", true, good, 0, false, false, false, true, 0, Outcome::Read},
    };
}

// A save that fails leaves the last good file.
struct SaveFailureRow {
    const char* name;
    std::string refuse;
    long long budget;
};
inline std::vector<SaveFailureRow> SaveFailureRows() {
    return {
        {"the new file cannot be created", "settings.dat.new", -1},
        {"the disk is full at once", "", 0},
        {"the disk fills up halfway", "", 40},
    };
}

// A damaged file that cannot be given another name stays as it is.
struct UnmovableRow {
    const char* name;
    bool readOnlyFolder;
    bool everyNameTaken;
};
inline std::vector<UnmovableRow> UnmovableRows() {
    return {
        {"a read-only folder", true, false},
        {"every name taken", false, true},
    };
}

}  // namespace drovaly::settingscases
