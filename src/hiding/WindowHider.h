#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hiding/DeskOrder.h"
#include "hiding/Journal.h"
#include "hiding/ProcessLooks.h"
#include "platform/Application.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Types.h"
#include "platform/WindowWatch.h"

namespace drovaly {

inline constexpr int kHiddenWindowsCapacity = 1024;
inline constexpr int kPassListCapacity = 256;

// The operating-system services the hide and the restore work against.
struct HiderPlatform {
    IDesktop& desktop;
    IApplication& application;  // the hide's dispatch step and its pauses
    IFileSystem& files;         // the journal, an earlier version's record
    IRegistry& registry;        // the record of the hide in progress
    IModule& module;            // the record's name
    IMessageBoxes& messageBoxes;
    IWindowWatch& watch;  // the hidden programs' windows while the desk is hidden
};

// How the watch spends its looks: a tick every so many milliseconds, looking
// at every window created since (for a while) and at so many of the hidden
// windows, in turn; a window asked to hide is asked again only after so many
// ticks. Where the system reports shows, a tick is only a safety net.
inline constexpr std::uint32_t kWatchTick = 50;
inline constexpr std::uint32_t kWatchTickWithShowEvents = 1000;
inline constexpr int kWatchLooksPerTick = 30;
inline constexpr int kWatchNewWindowTicks = 40;
inline constexpr int kWatchAskAgainTicks = 10;

// How a restore asks for the password; the main window answers.
struct PasswordGate {
    // The question is open (a trigger came while it is asked): the trigger
    // is dropped.
    std::function<bool()> asking;
    // Asks; true when the user gave the right password.
    std::function<bool()> confirm;
};

// The hide and the restore of the other programs' windows: the list of
// excluded programs, the windows a hide listed with their owners and what it
// did with each, the record that brings them back after an ended run, and
// the journal.
class WindowHider {
public:
    WindowHider(HiderPlatform platform, PasswordGate gate)
        : platform_(platform), gate_(std::move(gate)) {}

    // --- the state of the hide, read-only ---------------------------------------
    // Set from the end of a hide (or a start that took back an ended run's
    // windows) until the restore.
    std::uint8_t WindowsHidden() const { return windowsHidden_; }
    // The windows the hide listed, filled from entry 0; HiddenCount of them.
    const std::array<Hwnd32, kHiddenWindowsCapacity>& HiddenWindows() const {
        return hiddenWindows_;
    }
    std::int32_t HiddenCount() const { return hiddenCount_; }
    std::uint8_t PasswordRequired() const { return passwordRequired_; }

    // --- the excluded programs ---------------------------------------------------
    // The full paths of the programs whose windows are never hidden, in the
    // order of the list's rows.
    const std::vector<std::string>& ExcludedPaths() const { return excludedPaths_; }
    void AddExcludedProgram(const std::string& path) { excludedPaths_.push_back(path); }
    // The entry at index; false (nothing removed) for an index outside the list.
    bool RemoveExcludedProgram(int index);
    void ClearExcludedPrograms() { excludedPaths_.clear(); }

    // Hides when nothing is hidden, restores otherwise.
    void ToggleWindows();
    void HideWindows();
    void RestoreWindows();
    // The program ends: a helper still putting a desk back gives up, and
    // the watch stops.
    void Shutdown();

    // --- the watch, from the end of a hide until its restore begins ----------
    // While the desk is hidden, a window of a hidden program (a process of
    // which the hide hid a window) that becomes visible is listed, recorded
    // and hidden again: a window the hide hid and its program shows again,
    // and a new window of such a program.
    void StartWatch();
    // The watch ends, for the restore or the end of the session.
    void StopWatch();
    bool Watching() const { return watch_.on; }
    bool IsExcludedWindow(Hwnd32 window);
    // Whether the restore asks for the password; the record keeps it.
    void SetPasswordRequired(bool required);
    // Takes back the windows that an ended run left hidden, as its record
    // tells them; the next trigger restores them. True when that run's
    // restore would have asked for the password: the caller then sets it.
    bool RecoverHiddenWindows();

private:
    // Keeps the record of the hide in progress up to date with the list; a
    // record that cannot be written is told once, after the next restore.
    // False when it could not be written.
    bool WriteHiddenRecord();
    void DeleteHiddenRecord();
    // What the system reports, and the watch's own looks.
    void OnWindowEvent(std::uint32_t event, Hwnd32 window);
    void OnWatchTick();
    // The name of the record of the hide in progress among the session's
    // values: this copy's executable, so that copies in other folders keep
    // records of their own, as the file beside each did. Asked once a run.
    const std::u16string& HiddenRecordName();

    // A window seen visible while watched (shown: the system reported its
    // show): listed and asked to hide.
    void HideWatchedWindow(Hwnd32 window, bool shown);
    // Asks the listed window at index to hide, while its handle is still its
    // program's: at each reported show, and otherwise unless it was asked a
    // moment ago.
    void AskWatchedToHide(int index, bool shown);
    bool IsHiddenProgram(std::uint32_t processId);

    struct Watch {
        bool on = false;
        bool showEvents = false;  // the system reports shows: ticks are a safety net
        std::vector<WindowIdentity> programs;
        std::unique_ptr<ProcessLooks> looks;
        struct Created {
            Hwnd32 window;
            int ticksLeft;
        };
        std::vector<Created> created;  // new windows of hidden programs, not yet visible
        std::vector<int> askedAt;      // beside each list entry, the tick of its last ask
        int ticks = 0;
        int next = 0;  // the list entry the next tick looks at first
    };

    HiderPlatform platform_;
    PasswordGate gate_;

    std::uint8_t windowsHidden_ = 0;
    std::array<Hwnd32, kHiddenWindowsCapacity> hiddenWindows_{};
    // Beside each listed window, the owner it had when it was listed: a
    // restore shows it only while that still holds.
    std::array<WindowIdentity, kHiddenWindowsCapacity> hiddenIdentities_{};
    // Beside each listed window, what the hide did with it (kEntryHidden,
    // kEntryFocus, kEntryLate): the restore shows exactly the hidden ones.
    std::array<std::uint32_t, kHiddenWindowsCapacity> hiddenFlags_{};
    std::int32_t hiddenCount_ = 0;
    std::uint8_t passwordRequired_ = 0;
    std::vector<std::string> excludedPaths_;
    // True while HideWindows runs; a trigger seen in its dispatch step is dropped.
    bool hideRunning_ = false;
    // Counts the toggles, for the helper that puts the desk back after a
    // restore: it gives up once the next toggle has begun.
    std::shared_ptr<ToggleGeneration> toggles_ = std::make_shared<ToggleGeneration>(0);
    std::optional<std::u16string> hiddenRecordName_;
    bool recordFailureTold_ = false;
    bool recordFailurePending_ = false;  // told after the next restore
    Watch watch_;
};

}  // namespace drovaly
