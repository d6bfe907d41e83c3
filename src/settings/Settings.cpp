// SaveSettings and LoadSettings: the main window's settings and settings.dat.
#include "app/Texts.h"
#include "app/Unit1.h"
#include "settings/SettingsFile.h"

namespace drovaly {

namespace {

// Another program holding a file (a search indexer, a scanner, a sync client)
// is waited for up to about a second.
constexpr int kBusyFileRetries = 20;
constexpr std::uint32_t kBusyFileRetryInterval = 50;

// Runs attempt again while the file it needs is busy (error tells), for a
// short while.
template <typename Attempt>
bool RetryWhileBusy(IApplication& application, Attempt attempt, const FileError& error) {
    for (int tries = 0;; ++tries) {
        if (attempt()) return true;
        if (error != FileError::Busy || tries >= kBusyFileRetries) return false;
        application.Sleep(kBusyFileRetryInterval);
    }
}

}  // namespace

void TForm1::SaveSettings() {
    // A save asked for while the load still applies the settings (a message
    // box of the load runs its own loop, and a logoff's save comes through
    // it) would write them half applied: it waits for the load's end.
    if (SettingsLoading) {
        SavePending = true;
        return;
    }
    // The load told the user that this run leaves the file as it is.
    if (SettingsState == SettingsFileState::Kept) return;

    SettingsData data;
    data.triggerKey = TriggerKey;
    data.triggerKeyText = Edit1.Text();
    const TEdit* fields[3] = {&Edit3, &Edit4, &Edit5};
    for (int k = 0; k < 3; ++k) {
        data.comboKeys[k] = ComboKeys[k];
        data.comboKeyTexts[k] = fields[k]->Text();
    }
    MouseActionIndex = ComboBox1.ItemIndex();
    data.mouseActionIndex = MouseActionIndex;
    data.residentFlag = CheckBox1.Checked() ? -1 : 0;
    data.password = ScramblePassword(Edit2.Text());
    data.excludedPaths = ExcludedPaths;
    const std::string bytes = EncodeSettings(data);

    // The new file is written beside the old one, put on the disk, and takes
    // its place only when all of it is there: a full disk, a crash or a power
    // loss leaves one whole file.
    IFileSystem& files = platform_.files;
    bool written = false;
    if (auto file = files.Open(kSettingsTempFile, FileAccess::Write, FileCreation::CreateAlways)) {
        written = file->Write(bytes.data(), bytes.size()) && file->Flush();
    }
    FileError error = FileError::None;
    if (written &&
        RetryWhileBusy(
            platform_.application,
            [&] { return files.Replace(kSettingsTempFile, kSettingsFile, error); }, error)) {
        SettingsState = SettingsFileState::Loaded;
        return;
    }
    files.Delete(kSettingsTempFile);
    Tell(SaveFailureTold, texts::kSaveFailed);
}

void TForm1::SetAsideUnreadSettings(bool held) {
    // The file may hold the user's only copy of their settings: it takes the
    // first free name, and a file an earlier run set aside is never replaced.
    IFileSystem& files = platform_.files;
    for (int n = 1; n <= kSetAsideNames; ++n) {
        const std::string name = SetAsideSettingsName(n);
        FileError error = FileError::None;
        const auto rename = [&] { return files.Rename(kSettingsFile, name, error); };
        // A file that was held through the whole wait of the load is not
        // waited for again.
        if (held ? rename() : RetryWhileBusy(platform_.application, rename, error)) {
            SettingsState = SettingsFileState::SetAside;
            SettingsSetAsideAs = name;
            Tell(SettingsNoticeTold,
                 std::string(texts::kSettingsSetAsideHead) + name + texts::kSettingsSetAsideTail);
            return;
        }
        if (error != FileError::Exists) break;
    }
    SettingsState = SettingsFileState::Kept;
    Tell(SettingsNoticeTold, texts::kSettingsKept);
}

void TForm1::LoadSettings() {
    SettingsLoading = true;
    ApplySettingsFile();
    SettingsLoading = false;
    if (SavePending) {
        SavePending = false;
        SaveSettings();
    }
}

void TForm1::ApplySettingsFile() {
    // Read sharing lets a search indexer or a virus scanner look at the file
    // meanwhile; one that holds it without sharing is waited for a moment.
    std::unique_ptr<IFile> file;
    FileError error = FileError::None;
    RetryWhileBusy(
        platform_.application,
        [&] {
            file = platform_.files.Open(kSettingsFile, FileAccess::Read, FileCreation::OpenExisting,
                                        FileShare::Read, error);
            return file != nullptr;
        },
        error);
    if (!file) {
        if (error == FileError::NotFound) {
            SettingsState = SettingsFileState::Absent;
        } else {
            SetAsideUnreadSettings(error == FileError::Busy);
        }
        return;
    }
    const DecodedSettings decoded = DecodeSettings(*file);
    file.reset();
    // What was read whole before the damage is still used.
    SettingsState = SettingsFileState::Loaded;
    if (!decoded.whole) SetAsideUnreadSettings(false);
    const SettingsData& data = decoded.data;
    const auto reached = [&](SettingsStage stage) { return decoded.complete >= stage; };

    if (reached(SettingsStage::TriggerKey)) {
        TriggerKey = data.triggerKey;
        Edit1.SetText(data.triggerKeyText);
    }
    TEdit* fields[3] = {&Edit3, &Edit4, &Edit5};
    const SettingsStage stages[3] = {SettingsStage::ComboKey0, SettingsStage::ComboKey1,
                                     SettingsStage::ComboKey2};
    for (int k = 0; k < 3; ++k) {
        if (!reached(stages[k])) break;
        ComboKeys[k] = data.comboKeys[k];
        fields[k]->SetText(data.comboKeyTexts[k]);
    }
    if (reached(SettingsStage::MouseAction)) {
        MouseActionIndex = data.mouseActionIndex;
        // Setting the index from the code raises no change event.
        if (ComboBox1.ItemIndex() != MouseActionIndex) ComboBox1.SetItemIndex(MouseActionIndex);
        ComboBox1Change();
    }
    if (reached(SettingsStage::ResidentFlag)) {
        // Ticking the box runs its click handler; the second run writes the
        // start-at-logon entry with the present path once more.
        CheckBox1.SetChecked(data.residentFlag != 0);
        if (data.residentFlag != 0) CheckBox1Click();
    }
    if (reached(SettingsStage::Password)) {
        std::vector<unsigned char> password = data.password;
        UnscramblePassword(password.data(), static_cast<int>(password.size()));
        std::string text(password.begin(), password.end());
        Edit2.SetText(text.substr(0, text.find('\0')));
    }
    if (reached(SettingsStage::ExcludedCount)) {
        for (const std::string& path : data.excludedPaths) AddExcludedProgram(path);
    }
}

}  // namespace drovaly
