// settings.dat on the disk: the start-up's read, and the saves.
#include "settings/SettingsStore.h"

#include <memory>

#include "platform/AtomicFile.h"

namespace drovaly {
namespace {

// The file may hold the user's only copy of their settings: it takes the first
// free name, and a file an earlier run set aside is never replaced.
void SetAside(IFileSystem& files, IApplication& application, SettingsLoad& load) {
    for (int n = 1; n <= kSetAsideNames; ++n) {
        const std::string name = SetAsideSettingsName(n);
        FileError error = FileError::None;
        if (RetryWhileBusy(
                application, [&] { return files.Rename(kSettingsFile, name, error); }, error)) {
            load.state = SettingsFileState::SetAside;
            load.setAsideAs = name;
            return;
        }
        if (error != FileError::Exists) break;
    }
    load.state = SettingsFileState::Kept;
}

}  // namespace

SettingsLoad LoadSettingsFile(IFileSystem& files, IApplication& application) {
    SettingsLoad load;
    // Read sharing lets a search indexer or a virus scanner look at the file
    // meanwhile; one that holds it without sharing is waited for a moment.
    std::unique_ptr<IFile> file;
    FileError error = FileError::None;
    RetryWhileBusy(
        application,
        [&] {
            file = files.Open(kSettingsFile, FileAccess::Read, FileCreation::OpenExisting,
                              FileShare::Read, error);
            return file != nullptr;
        },
        error);
    if (!file) {
        // A file that could not be read (held past the wait, access denied)
        // may well be whole: it stays where it is, and this run leaves it
        // alone. A program that holds it while sharing deletion, as editors
        // and sync clients do, would let it be renamed.
        if (error != FileError::NotFound) load.state = SettingsFileState::Kept;
        return load;
    }
    load.decoded = DecodeSettings(*file);
    file.reset();
    load.state = SettingsFileState::Loaded;
    if (!load.decoded.whole) SetAside(files, application, load);
    return load;
}

bool SaveSettingsFile(IFileSystem& files, IApplication& application, const SettingsData& data) {
    return WriteFileAtomically(files, application, kSettingsFile, EncodeSettings(data));
}

}  // namespace drovaly
