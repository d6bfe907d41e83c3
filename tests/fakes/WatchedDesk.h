#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "fakes/FakeServices.h"
#include "hiding/HiddenRecord.h"
#include "hiding/WatchEvents.h"

namespace drovaly::fakes {

inline constexpr std::uint32_t kCreated = 0x8000;
inline constexpr std::uint32_t kDestroyed = 0x8001;
inline constexpr std::uint32_t kShown = 0x8002;

// A desk hidden with a chat and a mail program among the hidden ones, and a
// program on the excluded list.
template <class On>
struct WatchedDesk : On {
    Hwnd32 chat = 0, mail = 0, listed = 0;
    WatchedDesk() {
        this->desktop.AddProcess(1, "C:\\apps\\chat.exe");
        this->desktop.AddProcess(2, "C:\\apps\\mail.exe");
        this->desktop.AddProcess(3, "C:\\apps\\kept.exe");
        chat = this->desktop.AddWindow({1});
        mail = this->desktop.AddWindow({2});
        listed = this->desktop.AddWindow({3});
        EXPECT_TRUE(this->Begin());
        ExcludePrograms(this->hider, {"C:\\apps\\kept.exe"});
        this->hider.ToggleWindows();
        EXPECT_TRUE(this->hider.Watching());
        // What the record says as each hide request goes out.
        this->desktop.onRequest = [this](const FakeDesktop::ShowRequest& request) {
            if (request.command != kSwHide) return;
            HiddenRecord record;
            const auto value = this->registry.sessionValues.begin();
            recordedAtRequest[request.window] =
                value != this->registry.sessionValues.end() &&
                DecodeHiddenRecord(value->second, kHiddenWindowsCapacity, record) &&
                std::any_of(record.entries.begin(), record.entries.end(),
                            [&](const HiddenRecordEntry& e) { return e.window == request.window; });
        };
    }
    std::vector<Hwnd32> Listed() const { return ListedWindows(this->hider); }
    int HideRequestsFor(Hwnd32 window) const {
        int n = 0;
        for (const auto& r : this->desktop.Requests())
            n += r.window == window && r.command == kSwHide;
        return n;
    }
    // A new window of that process, made visible and reported as the
    // system reports it (Wine: its creation only), then a tick.
    Hwnd32 NewWindow(std::uint32_t processId, bool showReported = false) {
        return NewWindow(FakeDesktop::Window{processId}, showReported);
    }
    Hwnd32 NewWindow(const FakeDesktop::Window& made, bool showReported = false) {
        const Hwnd32 window = this->desktop.AddWindowOnTop(made);
        this->watch.Report(kCreated, window);
        if (showReported) this->watch.Report(kShown, window);
        this->watch.Tick();
        return window;
    }
    std::map<Hwnd32, bool> recordedAtRequest;
};

// One case of the watch's table: what the case makes (the hidden state as
// the hide left it), and whether that window ends hidden and listed (the
// hide's own windows are listed already).
template <class On>
struct WatchRow {
    const char* name;
    Hwnd32 (*act)(WatchedDesk<On>&);
    bool hidden;
};

// Runs each case on a desk of its own: a window hidden is listed and was
// recorded before its request, one left alone got no request of the watch,
// nothing waited on another program, and the watch showed nothing.
template <class On>
void RunWatchRows(const std::vector<WatchRow<On>>& rows) {
    for (const WatchRow<On>& row : rows) {
        SCOPED_TRACE(row.name);
        WatchedDesk<On> w;
        const std::vector<Hwnd32> before = w.Listed();
        const Hwnd32 window = row.act(w);
        EXPECT_EQ(!w.desktop.Visible(window), row.hidden);
        const std::vector<Hwnd32> after = w.Listed();
        const bool listed = std::find(after.begin(), after.end(), window) != after.end();
        const bool hiddenByTheHide =
            std::find(before.begin(), before.end(), window) != before.end();
        if (row.hidden && w.hider.WindowsHidden() == 1) {
            EXPECT_TRUE(listed) << "hidden but not listed: no restore would show it";
            EXPECT_TRUE(w.recordedAtRequest[window]) << "not recorded before its hide request";
        }
        if (!row.hidden) {
            EXPECT_EQ(w.HideRequestsFor(window), hiddenByTheHide ? 1 : 0);
            if (!hiddenByTheHide && w.hider.WindowsHidden() == 1) {
                EXPECT_FALSE(listed);
            }
        }
        EXPECT_EQ(w.desktop.WaitingCallsOnOwnThread(), 0);
        EXPECT_FALSE(w.desktop.Visible(w.chat) && w.hider.WindowsHidden() == 1 && window != w.chat)
            << "the watch showed a window";
    }
}

}  // namespace drovaly::fakes
