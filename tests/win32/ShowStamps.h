// Times at which the helper's windows were hidden or shown, as their own
// program saw it, shared with the latency benchmark through a named mapping.
// The benchmark reads them from memory instead of asking the window server
// over and over, which would slow every program it measures.
#pragma once
#include <windows.h>

namespace drovaly::wintest {

// The environment variable that names the mapping; a helper started without
// it stamps nothing.
inline constexpr wchar_t kShowStampsVariable[] = L"DROVALY_SHOW_STAMPS";

struct ShowStamps {
    volatile LONGLONG lastHidden;  // QueryPerformanceCounter at the latest hide
    volatile LONGLONG lastShown;
    volatile LONG hidden;  // windows hidden since the benchmark cleared the counts
    volatile LONG shown;
};

// Records that a window was just hidden or shown: the time first, then the
// count, so that a reader who sees the count sees the time.
inline void Stamp(ShowStamps& stamps, bool shown) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    volatile LONGLONG* slot = shown ? &stamps.lastShown : &stamps.lastHidden;
    LONGLONG seen = *slot;
    while (now.QuadPart > seen) {
        const LONGLONG before = InterlockedCompareExchange64(slot, now.QuadPart, seen);
        if (before == seen) break;
        seen = before;
    }
    InterlockedIncrement(shown ? &stamps.shown : &stamps.hidden);
}

}  // namespace drovaly::wintest
