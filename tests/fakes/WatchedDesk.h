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

}  // namespace drovaly::fakes
