#pragma once
#include <string>

#include "platform/Application.h"
#include "platform/Files.h"
#include "settings/SettingsFile.h"

namespace drovaly {

// What the start-up's read of settings.dat found.
struct SettingsLoad {
    SettingsFileState state = SettingsFileState::Absent;
    // The name the file now has, when it was set aside.
    std::string setAsideAs;
    // What was read whole; with a damaged file, the fields before the damage.
    DecodedSettings decoded;
};

// Reads settings.dat, waiting a moment while another program holds it. A
// file read and found damaged takes the first free name of
// SetAsideSettingsName (never the name of a file that is there), or is kept
// as it is when it cannot be renamed; a file that cannot be read is kept.
SettingsLoad LoadSettingsFile(IFileSystem& files, IApplication& application);

// Writes settings.dat whole (see WriteFileAtomically); false when it could not.
bool SaveSettingsFile(IFileSystem& files, IApplication& application, const SettingsData& data);

}  // namespace drovaly
