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

// How the watch spends its looks, in milliseconds of the system's clock
// whatever the pace of its ticks: a tick every kWatchTick, looking at every
// window a hidden program made in the last kWatchNewWindowSpan and at
// kWatchLooksPerTick of the listed windows, in turn. A window is asked to hide
// again on a tick only kWatchAskAgainAfter after its last ask; a show the
// system reports is answered at once, kWatchShowAnswers times per
// kWatchShowAnswerSpan at most, and beyond that at the ticks' pace, so that a
// program that shows its window again at each hide cannot make the watch
// spin. Where the system reports shows, a tick is only a safety net.
inline constexpr std::uint32_t kWatchTick = 50;
inline constexpr std::uint32_t kWatchTickWithShowEvents = 1000;
inline constexpr int kWatchLooksPerTick = 30;
inline constexpr std::uint32_t kWatchNewWindowSpan = 2000;
inline constexpr std::uint32_t kWatchAskAgainAfter = 500;
inline constexpr int kWatchShowAnswers = 3;
inline constexpr std::uint32_t kWatchShowAnswerSpan = 1000;
// New windows followed at once; more are left to the passes and the ticks.
inline constexpr int kWatchNewWindowsCapacity = 1024;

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
    // which the hide hid a window, by id and creation time) that becomes
    // visible is listed, recorded and hidden again: a window the hide hid and
    // its program shows again, and a new window of such a program, made from
    // the hide's first requests on. Drovaly's own windows are left alone.
    // The listed windows that no longer exist are dropped from the list.
    bool Watching() const { return watch_.phase == Watch::Phase::On; }
    // The end of the Windows session is asked: the watch stops at once, and
    // does not start (not even at the end of a hide under way) until the end
    // is called off. A hidden program's "save your changes?" window must be
    // seen, and no window nobody sees may hold up the logoff.
    void EndOfSessionAsked();
    void EndOfSessionCalledOff();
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
    // The watch: its events from the hide's first requests on (new windows
    // noted until the hide's end), its whole work from the hide's end.
    void StartWatchEvents();
    void StartWatch();
    void StopWatch();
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
    // Asks the listed window at index to hide, while it is still its hidden
    // program's, by identity: at a reported show, within the bound of
    // answers, and otherwise unless it was asked a moment ago.
    void AskWatchedToHide(int index, bool shown);
    bool IsHiddenProgram(std::uint32_t processId);
    // Drops the list entries at the indexes given (ascending), keeping the
    // order of the rest, and records the list.
    void DropListEntries(const std::vector<int>& indexes);
    // Drops every entry whose window no longer exists.
    void DropGoneWindows();

    struct Watch {
        // Off; Noting: the events are on during a hide, new windows noted
        // for the watch to come; On: from the hide's end to the restore.
        enum class Phase { Off, Noting, On };
        Phase phase = Phase::Off;
        bool eventsOn = false;
        bool showEvents = false;  // the system reports shows: ticks are a safety net
        // The hidden programs, each by its whole identity.
        std::vector<WindowIdentity> programs;
        // Opened once a look needs them and held until the watch ends, so
        // that no id of a looked-at process passes to another meanwhile.
        std::unique_ptr<ProcessLooks> looks;
        struct Created {
            Hwnd32 window;
            std::uint32_t madeAt;
        };
        std::vector<Created> created;  // new windows of hidden programs, not yet visible
        struct Asks {
            bool asked = false;
            std::uint32_t lastAt = 0;     // the last request
            std::uint32_t answersAt = 0;  // the start of the span of answered shows
            int answers = 0;              // requests within that span
        };
        std::vector<Asks> asks;  // beside each list entry
        int next = 0;            // the list entry the next tick looks at first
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
    // The end of the session is asked, or the program ends: no watch starts.
    bool sessionEnding_ = false;
    Watch watch_;
};

}  // namespace drovaly
