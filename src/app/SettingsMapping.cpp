// SaveSettings and LoadSettings: between the main window's controls and
// state and the settings that settings.dat keeps.
#include "app/Unit1.h"
#include "settings/SettingsStore.h"
#include "texts/Texts.h"

namespace drovaly {

void TForm1::SaveSettings() {
    if (!Saves.MayWrite()) return;

    SettingsData data;
    const TriggerSettings& trigger = Trigger.Settings();
    data.triggerKey = trigger.TriggerKey;
    data.triggerKeyText = Edit1.Text();
    const std::array<TEdit*, 3> fields = ComboFields();
    for (int k = 0; k < 3; ++k) {
        data.comboKeys[k] = trigger.ComboKeys[k];
        data.comboKeyTexts[k] = fields[k]->Text();
    }
    MouseActionIndex = ComboBox1.ItemIndex();
    data.mouseActionIndex = MouseActionIndex;
    data.residentFlag = CheckBox1.Checked() ? -1 : 0;
    data.password = ScramblePassword(Edit2.Text());
    data.excludedPaths = Hider.ExcludedPaths();
    data.muteWhileHidden = CheckBox3.Checked();
    if (SaveSettingsFile(platform_.files, platform_.application, data)) return;
    if (Saves.FirstFailure()) TellUser(platform_.messageBoxes, texts::kSaveFailed, ShuttingDown);
}

void TForm1::LoadSettings() {
    Saves.BeginLoad();
    const SettingsLoad load = LoadSettingsFile(platform_.files, platform_.application);
    if (load.state == SettingsFileState::SetAside) {
        TellUser(platform_.messageBoxes, std::string(texts::kSettingsSetAsideHead) +
                                             load.setAsideAs + texts::kSettingsSetAsideTail);
    } else if (load.state == SettingsFileState::Kept) {
        Saves.KeepFile();
        TellUser(platform_.messageBoxes, texts::kSettingsKept);
    }
    ApplySettings(load.decoded);
    if (Saves.EndLoad()) SaveSettings();
}

void TForm1::ApplySettings(const DecodedSettings& decoded) {
    const SettingsData& data = decoded.data;
    const auto reached = [&](SettingsStage stage) { return decoded.complete >= stage; };

    // The keys as one value; the mouse action follows through the list's
    // handler, as a user's choice does.
    TriggerSettings trigger = Trigger.Settings();
    if (reached(SettingsStage::TriggerKey)) {
        trigger.TriggerKey = data.triggerKey;
        Edit1.SetText(data.triggerKeyText);
    }
    const std::array<TEdit*, 3> fields = ComboFields();
    const SettingsStage stages[3] = {SettingsStage::ComboKey0, SettingsStage::ComboKey1,
                                     SettingsStage::ComboKey2};
    for (int k = 0; k < 3; ++k) {
        if (!reached(stages[k])) break;
        trigger.ComboKeys[k] = data.comboKeys[k];
        fields[k]->SetText(data.comboKeyTexts[k]);
    }
    Trigger.SetSettings(trigger);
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
    // Kept in the file's header: read with the header, whatever follows.
    if (data.muteWhileHidden) {
        CheckBox3.SetChecked(true);
        CheckBox3Click();
    }
}

}  // namespace drovaly
