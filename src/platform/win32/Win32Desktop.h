/*
 * Adapts the desktop interface to Win32 window, process and thread calls. Each process that
 * OpenProcess opens is kept in a map under a number from a counter, and callers hold only that
 * number. Every process query looks the number up and fails on one that is closed or was never
 * issued. CloseProcess erases the entry, and the entry holds the handle.
 */
#pragma once
#include <map>

#include "platform/Desktop.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Threads.h"

namespace drovaly::win32 {

class Win32Desktop : public IDesktop {
public:
    void EnumTopLevelWindows(VisitFn visit, void* context) override;
    bool IsWindow(Hwnd32 window) override;
    bool IsWindowVisible(Hwnd32 window) override;
    std::uint32_t GetWindowStyle(Hwnd32 window) override;
    int GetWindowTitle(Hwnd32 window, char* buffer, int capacity) override;
    std::uint32_t GetWindowProcessId(Hwnd32 window) override;
    ProcessHandle OpenProcess(std::uint32_t processId) override;
    void CloseProcess(ProcessHandle process) override;
    std::uint64_t GetProcessCreationTime(ProcessHandle process) override;
    bool GetProcessImagePath(ProcessHandle process, char* buffer, int capacity) override;
    bool GetProcessImageName(ProcessHandle process, char* buffer, int capacity) override;
    std::uint32_t CurrentProcessId() override;
    void ShowWindowAsync(Hwnd32 window, int command) override;
    Hwnd32 GetForegroundWindow() override;
    Hwnd32 ShellWindow() override;
    bool IsTopmost(Hwnd32 window) override;
    void RunDetached(std::function<void(IDesktop&)> job) override;
    void PrepareDetached() override;
    bool PlaceBelow(Hwnd32 window, Hwnd32 above) override;
    bool WaitForWindowThread(Hwnd32 window, std::uint32_t milliseconds) override;
    bool SetForegroundWindow(Hwnd32 window) override;
    void Sleep(std::uint32_t milliseconds) override;

private:
    // A process opened for queries; full when its modules can be read.
    struct OpenedProcess {
        UniqueHandle handle;
        bool full;
    };
    // Null for a number never handed out or already closed, so each query on such a number fails
    // rather than reaching another process.
    const OpenedProcess* Opened(ProcessHandle process) const;

    std::map<ProcessHandle, OpenedProcess> opened_;
    // The thread the next detached job runs on.
    ParkedThread detached_;
    // The last number OpenProcess gave out. It only goes up, so the first number is 1 and 0 stays
    // free as the failure value.
    ProcessHandle lastOpened_ = 0;
};

}  // namespace drovaly::win32
