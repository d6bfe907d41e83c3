#include "platform/win32/Win32WindowWatch.h"

#include <utility>

#include "platform/win32/Handles.h"

namespace drovaly::win32 {
namespace {

// The hook's and the thread timer's procedures carry no context of their
// own; the program has one watch, on its one GUI thread.
Win32WindowWatch* g_watch = nullptr;

}  // namespace

Win32WindowWatch::~Win32WindowWatch() {
    StopEvents();
    StopTicks();
}

bool Win32WindowWatch::StartEvents(std::uint32_t first, std::uint32_t last, ReportFn report) {
    StopEvents();
    g_watch = this;
    report_ = std::move(report);
    // Out of context: the events come to this thread's message loop, and no
    // code of this program runs in another process. This program's own
    // windows are not reported.
    hook_ = SetWinEventHook(first, last, nullptr, &Win32WindowWatch::OnEvent, 0, 0,
                            WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (hook_ == nullptr) report_ = nullptr;
    return hook_ != nullptr;
}

void Win32WindowWatch::StopEvents() {
    if (hook_ != nullptr) UnhookWinEvent(hook_);
    hook_ = nullptr;
    report_ = nullptr;
}

void CALLBACK Win32WindowWatch::OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object,
                                        LONG child, DWORD, DWORD) {
    // The window itself, not one of its parts, and a top-level one.
    if (g_watch == nullptr || !g_watch->report_ || window == nullptr || object != OBJID_WINDOW ||
        child != CHILDID_SELF || GetAncestor(window, GA_PARENT) != GetDesktopWindow()) {
        return;
    }
    // A copy: the report may stop the events.
    ReportFn report = g_watch->report_;
    report(event, ToHwnd32(window));
}

void Win32WindowWatch::StartTicks(std::uint32_t interval, std::function<void()> tick) {
    StopTicks();
    g_watch = this;
    tick_ = std::move(tick);
    timer_ = SetTimer(nullptr, 0, interval, &Win32WindowWatch::OnTimer);
    if (timer_ == 0) tick_ = nullptr;
}

void Win32WindowWatch::StopTicks() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    timer_ = 0;
    tick_ = nullptr;
}

void CALLBACK Win32WindowWatch::OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_watch == nullptr || timer != g_watch->timer_ || !g_watch->tick_) return;
    // A copy: the tick may replace the timer.
    std::function<void()> tick = g_watch->tick_;
    tick();
}

}  // namespace drovaly::win32
