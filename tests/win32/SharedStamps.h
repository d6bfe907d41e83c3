// The helpers' stamps as the benchmarks read them: a named mapping that the
// helpers started from here write to, and waits on it that ask the window
// server nothing.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ShowStamps.h"

namespace drovaly::wintest {

inline double CounterMs(LONGLONG counter) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return static_cast<double>(counter) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

inline double NowMs() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return CounterMs(now.QuadPart);
}

// Looks every millisecond until done() holds, handling this thread's own
// messages in between; false when the time is up first.
inline bool SleepUntil(const std::function<bool()>& done, double limitMs) {
    const double start = NowMs();
    while (!done()) {
        if (NowMs() - start > limitMs) return false;
        Sleep(1);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
}

// The stamps the helpers write, in a mapping named in their environment.
class SharedStamps {
public:
    SharedStamps() {
        const std::wstring name = L"drovaly_bench_stamps_" + std::to_wstring(GetCurrentProcessId());
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(ShowStamps), name.c_str());
        if (mapping_ != nullptr) {
            stamps_ = static_cast<ShowStamps*>(
                MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(ShowStamps)));
        }
        if (stamps_ != nullptr) SetEnvironmentVariableW(kShowStampsVariable, name.c_str());
    }
    ~SharedStamps() {
        if (stamps_ != nullptr) UnmapViewOfFile(stamps_);
        if (mapping_ != nullptr) CloseHandle(mapping_);
    }
    SharedStamps(const SharedStamps&) = delete;
    SharedStamps& operator=(const SharedStamps&) = delete;
    bool Ready() const { return stamps_ != nullptr; }
    const ShowStamps& operator*() const { return *stamps_; }

    void Clear() {
        stamps_->hidden = 0;
        stamps_->shown = 0;
        stamps_->lastHidden = 0;
        stamps_->lastShown = 0;
        MemoryBarrier();
    }

    // The time of the last of count hides (or shows) since Clear; -1 on a
    // time-out. Sleeps between looks and asks the server nothing but for
    // this thread's own messages.
    double WaitFor(bool hiding, LONG count, double limitMs) const {
        if (!SleepUntil([&] { return (hiding ? stamps_->hidden : stamps_->shown) >= count; },
                        limitMs)) {
            return -1;
        }
        MemoryBarrier();
        return CounterMs(hiding ? stamps_->lastHidden : stamps_->lastShown);
    }

private:
    HANDLE mapping_ = nullptr;
    ShowStamps* stamps_ = nullptr;
};

}  // namespace drovaly::wintest
