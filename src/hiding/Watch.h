#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hiding/HiddenList.h"
#include "hiding/OpenProcesses.h"
#include "platform/Desktop.h"
#include "platform/Types.h"
#include "platform/WindowWatch.h"

namespace drovaly {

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
// New windows followed at once (as many as a follow-up pass takes); more are
// left to the ticks.
inline constexpr int kWatchNewWindowsCapacity = 256;
// A full list is swept for windows that are gone at most this often: the
// sweep asks about every listed window.
inline constexpr std::uint32_t kWatchFullListSweepAfter = 1000;

// The watch while the desk is hidden: a window of a hidden program (a process
// of which the hide hid a window, by id and creation time) that becomes
// visible is listed, recorded and hidden again: a window the hide hid and its
// program shows again, and a new window of such a program, made from the
// hide's first requests on. Drovaly's own windows, and those of a program
// known by its id alone, are left alone. The listed windows that no longer
// exist leave the list.
class Watch {
public:
    Watch(IDesktop& desktop, IWindowWatch& service, HiddenList& list,
          const std::vector<std::string>& excludedPaths)
        : desktop_(desktop), service_(service), list_(list), excludedPaths_(excludedPaths) {}
    ~Watch() { Stop(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // From a hide's first requests on: the events are on, and the windows
    // made meanwhile are noted for the watch to come.
    void BeginNoting();
    // The whole watch, over the hidden programs of the list as it is now;
    // nothing when no program is hidden.
    void Start();
    // Ends it, whatever its phase.
    void Stop();
    bool On() const { return phase_ == Phase::On; }
    // Called at the end of each tick, with the system's clock: what else
    // follows the hidden programs at the watch's pace.
    void SetTickListener(std::function<void(std::uint32_t now)> listener) {
        tickListener_ = std::move(listener);
    }

private:
    enum class Phase { Off, Noting, On };
    struct Created {
        Hwnd32 window;
        std::uint32_t madeAt;
    };
    // The requests to one listed window.
    struct Asks {
        Hwnd32 window;
        std::uint32_t lastAt;     // the last request
        std::uint32_t answersAt;  // the start of the span of answered shows
        int answers;              // requests within that span
    };

    void StartEvents();
    void OnEvent(std::uint32_t event, Hwnd32 window);
    void OnTick();
    bool IsHiddenProgram(std::uint32_t processId);
    // A window seen visible (shown: the system reported its show): listed
    // and asked to hide.
    void HideWindow(Hwnd32 window, bool shown);
    // Asks the listed window at index to hide, while it is still its hidden
    // program's, by identity: at a reported show, within the bound of
    // answers, and otherwise unless it was asked a moment ago.
    void AskToHide(int index, bool shown);
    // Drops the entries at the indexes (ascending) and records the list.
    void Drop(const std::vector<int>& indexes);
    void DropGoneWindows();

    IDesktop& desktop_;
    IWindowWatch& service_;
    HiddenList& list_;
    const std::vector<std::string>& excludedPaths_;

    Phase phase_ = Phase::Off;
    bool eventsOn_ = false;
    bool showEvents_ = false;  // the system reports shows: ticks are a safety net
    // The hidden programs, each by its whole identity.
    std::vector<WindowIdentity> programs_;
    // Opened once a look needs them and held until the watch ends, so that
    // no id of a looked-at process passes to another meanwhile.
    std::unique_ptr<OpenProcesses> processes_;
    std::vector<Created> created_;  // new windows of hidden programs, not yet visible
    std::vector<Asks> asks_;        // of the listed windows asked to hide
    int next_ = 0;                  // the list entry the next tick looks at first
    bool swept_ = false;            // the full list was swept, at sweptAt_
    std::uint32_t sweptAt_ = 0;
    std::function<void(std::uint32_t now)> tickListener_;
};

}  // namespace drovaly
