// SaveSettings and LoadSettings: the main window's settings and settings.dat.
#include "app/Unit1.h"
#include "settings/SettingsFile.h"

namespace drovaly {

void TForm1::SaveSettings() {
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

    // The new file is written beside the old one and takes its place only
    // when all of it is written: a full disk or a crash leaves the last good
    // settings.
    IFileSystem& files = platform_.files;
    bool written = false;
    if (auto file = files.Open(kSettingsTempFile, FileAccess::Write, FileCreation::CreateAlways)) {
        written = file->Write(bytes.data(), bytes.size());
    }
    if (!written || !files.Replace(kSettingsTempFile, kSettingsFile)) files.Delete(kSettingsTempFile);
}

void TForm1::LoadSettings() {
    auto file = platform_.files.Open(kSettingsFile, FileAccess::Read, FileCreation::OpenExisting);
    if (!file) return;
    const DecodedSettings decoded = DecodeSettings(*file);
    file.reset();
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
