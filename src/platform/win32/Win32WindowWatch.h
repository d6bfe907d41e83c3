/*
 * Declares the Win32 IWindowWatch: StartEvents hooks a range of window events that are reported to
 * report, and StartTicks repeats tick on a thread timer. The callbacks are static so the system
 * can call them as plain functions.
 */
#pragma once
#include <windows.h>

#include "platform/WindowWatch.h"

namespace drovaly::win32 {

// An out-of-context window-event hook and a thread timer, both delivered by
// the program's own message loop.
class Win32WindowWatch : public IWindowWatch {
public:
    Win32WindowWatch() = default;
    ~Win32WindowWatch() override;
    // The object holds the hook and timer handles; a copy would hold the same ones.
    Win32WindowWatch(const Win32WindowWatch&) = delete;
    Win32WindowWatch& operator=(const Win32WindowWatch&) = delete;

    bool StartEvents(std::uint32_t first, std::uint32_t last, ReportFn report) override;
    void StopEvents() override;
    void StartTicks(std::uint32_t interval, std::function<void()> tick) override;
    void StopTicks() override;
    std::uint32_t Now() override { return GetTickCount(); }

private:
    static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                 LONG child, DWORD thread, DWORD time);
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD);

    HWINEVENTHOOK hook_ = nullptr;
    ReportFn report_;
    UINT_PTR timer_ = 0;
    std::function<void()> tick_;
};

}  // namespace drovaly::win32
