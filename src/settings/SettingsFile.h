#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace drovaly {

inline constexpr char kSettingsFile[] = "settings.dat";
// A settings.dat that could not be read takes the first free name of
// "settings.dat.bak", "settings.dat.2.bak", "settings.dat.3.bak", ...
inline constexpr int kSetAsideNames = 99;
// The n-th of those names, n from 1.
std::string SetAsideSettingsName(int n);
inline constexpr int kTextRecordLimit = 260;  // bytes after a text record's length
inline constexpr int kPasswordLimit = 255;    // stored password bytes, terminator included
// The longest password the file keeps whole, in code page 932 bytes.
inline constexpr int kPasswordTextLimit = kPasswordLimit - 1;

// The content of settings.dat. Texts are code page 932.
struct SettingsData {
    std::int32_t triggerKey = 0;
    std::string triggerKeyText;
    std::int32_t comboKeys[3] = {0, 0, 0};
    std::string comboKeyTexts[3];
    std::int32_t mouseActionIndex = -1;
    std::int32_t residentFlag = 0;        // 0, or -1 when "常駐する" is ticked
    std::vector<unsigned char> password;  // scrambled, terminator included; empty: none
    std::vector<std::string> excludedPaths;
    // "隠している間は音を消す". Kept in the header's first reserved byte (bit
    // 0), which earlier versions write as zero and read past: their files
    // read with the box unticked, and they read every field of this one.
    bool muteWhileHidden = false;
};

// The whole file as bytes.
std::string EncodeSettings(const SettingsData& data);

// How far a read got: each stage is complete only when all of it was read.
enum class SettingsStage {
    None,        // the file is not a settings file
    TriggerKey,  // the single key and its text
    ComboKey0,
    ComboKey1,
    ComboKey2,
    MouseAction,
    ResidentFlag,
    Password,
    ExcludedCount,  // then excludedPaths holds every path read whole
};

struct DecodedSettings {
    SettingsData data;
    SettingsStage complete = SettingsStage::None;
    // Every field and every path was read, and the file ended there.
    bool whole = false;
};

// What the load found in settings.dat; a save must never put the start
// values over a file the user may still need.
enum class SettingsFileState {
    Absent,    // no file: nothing to keep
    Loaded,    // read whole, or written by this run
    SetAside,  // could not be read whole, and now has a name of its own
    Kept,      // could not be read whole nor be given another name: this run
               // leaves it as it is
};

// Reads a settings file. A damaged field (a length or count out of range,
// the end of the file in the middle of a field) ends the read; what was read
// whole before it is kept. Never reads into more than its fixed buffers.
DecodedSettings DecodeSettings(IFile& file);

// The password transform: each byte, by its position modulo 4, XORed and
// then rotated left within its 8 bits; UnscramblePassword undoes it.
std::vector<unsigned char> ScramblePassword(const std::string& text);
void UnscramblePassword(unsigned char* bytes, int count);

}  // namespace drovaly
