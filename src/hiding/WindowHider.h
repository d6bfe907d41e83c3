#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hiding/DeskOrder.h"
#include "hiding/HiddenList.h"
#include "hiding/HiddenSound.h"
#include "hiding/Journal.h"
#include "hiding/OpenProcesses.h"
#include "hiding/Watch.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Types.h"
#include "platform/WindowWatch.h"

namespace drovaly {

inline constexpr int kPassListCapacity = 256;

// The operating-system services the hide and the restore work against: the
// engine's one bundle. A new service is one member here, made once by the
// program's entry and once by the engine's fakes.
struct HiderPlatform {
    IDesktop& desktop;
    IApplication& application;  // the hide's dispatch step and its pauses
    IFileSystem& files;         // the journal, an earlier version's record
    IRegistry& registry;        // the record of the hide in progress
    IModule& module;            // the record's name
    IMessageBoxes& messageBoxes;
    IWindowWatch& windowWatch;  // the hidden programs' windows while the desk is hidden
    IAudio& audio;              // the hidden programs' sound
};

// How a restore asks for the password; the main window answers.
struct PasswordGate {
    // The question is open (a trigger came while it is asked): the trigger
    // is dropped.
    std::function<bool()> asking;
    // Asks; true when the user gave the right password.
    std::function<bool()> confirm;
};

// Where the desk is, which says what a trigger does:
//   Shown     nothing hidden: a trigger hides (HideWindows);
//   Hiding    a hide runs (its dispatch step may deliver a trigger, which is
//             dropped);
//   Hidden    from the end of a hide, or a start that took back an ended
//             run's windows, until a restore: a trigger restores, and the
//             watch runs;
//   Restoring the restore asks for the password (a trigger is dropped); on a
//             wrong answer the desk is Hidden again.
enum class DeskState { Shown, Hiding, Hidden, Restoring };

// The hide and the restore of the other programs' windows, over parts that
// each own one thing: the excluded programs, the hidden list (which writes
// the record of the hide in progress), the watch while hidden, the recovery
// of an ended run's windows, and the helper that puts a desk back. Also the
// journal.
class WindowHider {
public:
    WindowHider(HiderPlatform platform, PasswordGate gate);

    // --- what may be read of the hide -------------------------------------------
    DeskState State() const { return state_; }
    // The system's flag WindowsHidden: 1 while the desk is hidden, the
    // password question of its restore included.
    std::uint8_t WindowsHidden() const {
        return state_ == DeskState::Hidden || state_ == DeskState::Restoring ? 1 : 0;
    }
    // The system's HiddenWindows, with HiddenCount as its Count(): every
    // window the hide listed, the excluded programs' windows, which are
    // never hidden, among them.
    const HiddenList& HiddenWindows() const { return list_; }
    // The system's PasswordRequired: the restore asks for the password.
    bool PasswordRequired() const { return list_.PasswordRequired(); }
    bool Watching() const { return watch_.On(); }

    // --- the sound ------------------------------------------------------------------
    // "隠している間は音を消す": the hidden programs are muted while the desk
    // is hidden. Unticked while hidden, what was muted is unmuted at once.
    bool MuteWhileHidden() const { return sound_.On(); }
    void SetMuteWhileHidden(bool on) { sound_.SetOn(on); }

    // --- the excluded programs ---------------------------------------------------
    // The full paths of the programs whose windows are never hidden, in the
    // order of the list's rows.
    const std::vector<std::string>& ExcludedPaths() const { return excludedPaths_; }
    void AddExcludedProgram(const std::string& path) { excludedPaths_.push_back(path); }
    // The entry at index; false (nothing removed) for an index outside the list.
    bool RemoveExcludedProgram(int index);
    void ClearExcludedPrograms() { excludedPaths_.clear(); }

    // --- the toggles -------------------------------------------------------------
    // Hides when the desk is shown, restores when it is hidden; dropped
    // while a hide runs or the restore asks for the password.
    void ToggleWindows();
    void HideWindows();
    void RestoreWindows();
    // Whether the restore asks for the password; the record keeps it.
    void SetPasswordRequired(bool required);
    // Takes back the windows that an ended run left hidden, as its record
    // tells them; the next trigger restores them. True when that run's
    // restore would have asked for the password: the caller then sets it.
    bool RecoverHiddenWindows();

    // --- the end of the session and of the program --------------------------------
    // The end of the Windows session is asked: the watch stops at once, and
    // does not start (not even at the end of a hide under way) until the end
    // is called off. A hidden program's "save your changes?" window must be
    // seen, and no window nobody sees may hold up the logoff.
    void EndOfSessionAsked();
    void EndOfSessionCalledOff();
    // The Windows session ends (the program with it): the watch stops, and
    // what Drovaly muted is unmuted before the program ends. The windows
    // stay as they are: their programs end with the session.
    void SessionEnded();
    // The program ends: a helper still putting a desk back gives up, and
    // the watch stops for good.
    void Shutdown();

private:
    // The watch runs while the desk is hidden (Hidden or Restoring), unless
    // the session is ending.
    void StartWatch();

    HiderPlatform platform_;
    PasswordGate gate_;
    std::vector<std::string> excludedPaths_;
    HiddenList list_;
    Watch watch_;
    HiddenSound sound_;
    // The processes the hide looked at, held open from the hide to the
    // restore: no id of theirs passes on meanwhile, so the restore's check of
    // each owner's identity asks only for the owner's id.
    std::unique_ptr<OpenProcesses> hidden_;
    DeskState state_ = DeskState::Shown;
    // The end of the session is asked, or the program ends: no watch starts.
    bool sessionEnding_ = false;
    // Counts the toggles, for the helper that puts the desk back after a
    // restore: it gives up once the next toggle has begun.
    std::shared_ptr<ToggleGeneration> toggles_ = std::make_shared<ToggleGeneration>(0);
    // The windows a walk takes, before the list has them.
    std::vector<Hwnd32> walk_ = std::vector<Hwnd32>(kHiddenWindowsCapacity);
};

}  // namespace drovaly
