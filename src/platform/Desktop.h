#pragma once
#include <cstdint>
#include <functional>

#include "platform/Types.h"

namespace drovaly {

inline constexpr std::uint32_t kWsVisible = 0x10000000;  // WS_VISIBLE

// The window-manager and process queries used on other programs' windows.
// Text comes back as code page 932 bytes.
class IDesktop {
public:
    virtual ~IDesktop() = default;

    // Visits the desktop's top-level windows from the top of the Z-order down,
    // over a snapshot taken when the call starts, so that the walk ends whatever
    // other programs do meanwhile. Stops early when visit returns false.
    using VisitFn = bool (*)(void* context, Hwnd32 window);
    virtual void EnumTopLevelWindows(VisitFn visit, void* context) = 0;

    virtual bool IsWindow(Hwnd32 window) = 0;
    virtual bool IsWindowVisible(Hwnd32 window) = 0;
    // The window's style bits, kWsVisible among them (for a top-level
    // window, whether it is visible); 0 when the window is gone. One question
    // that answers both.
    virtual std::uint32_t GetWindowStyle(Hwnd32 window) = 0;

    // Copies at most capacity - 1 bytes of the title and a terminating zero into
    // buffer; returns the number of bytes of title copied, 0 when there is none.
    virtual int GetWindowTitle(Hwnd32 window, char* buffer, int capacity) = 0;

    // The id of the process that owns the window; 0 when the window is gone.
    virtual std::uint32_t GetWindowProcessId(Hwnd32 window) = 0;

    // A process opened for the queries below; 0 when it cannot be opened.
    // While it stays open its id cannot pass to another process.
    using ProcessHandle = std::uintptr_t;
    virtual ProcessHandle OpenProcess(std::uint32_t processId) = 0;
    virtual void CloseProcess(ProcessHandle process) = 0;

    // When the process began, in the system's 100 ns units: with the id, what
    // tells it from a later process that gets the same id. 0 when unknown.
    virtual std::uint64_t GetProcessCreationTime(ProcessHandle process) = 0;

    // Full path of the executable of the process (its first module),
    // zero-terminated in buffer. False when its executable cannot be
    // determined or the path does not fit (code page 932 included).
    virtual bool GetProcessImagePath(ProcessHandle process, char* buffer, int capacity) = 0;

    // The path of the image file the process runs, as the system names it:
    // the same file as the executable's path, with the same file name, but
    // its folder possibly in another form (a substituted or mapped drive
    // resolved). Much cheaper to ask than the executable's path. False as
    // GetProcessImagePath.
    virtual bool GetProcessImageName(ProcessHandle process, char* buffer, int capacity) = 0;

    // The id of this program's own process.
    virtual std::uint32_t CurrentProcessId() = 0;

    // Posts a show request to the window's own thread and returns at once.
    // For a window of the calling thread the request is carried out at once.
    virtual void ShowWindowAsync(Hwnd32 window, int command) = 0;

    // The window that has the keyboard focus, the user's window in front; 0
    // when there is none.
    virtual Hwnd32 GetForegroundWindow() = 0;
    // The shell's desktop window, which has the focus when no other window
    // has it; 0 when no shell runs.
    virtual Hwnd32 ShellWindow() = 0;
    // Whether the window is in the topmost band of the Z-order.
    virtual bool IsTopmost(Hwnd32 window) = 0;

    // Runs job on a thread of its own and returns at once. The job is given
    // a desktop of its own, which lives as long as the job: the job may
    // outlast this one, and the program's run. The calls below wait for the
    // window's own thread, which may be hung: they are made only from such a
    // job, never from the program's own thread.
    virtual void RunDetached(std::function<void(IDesktop&)> job) = 0;
    // Makes ready, while nothing waits for it, what the next RunDetached
    // needs, so that handing the job over then costs next to nothing.
    virtual void PrepareDetached() = 0;
    // Puts window directly below above in the Z-order, without activating
    // it, moving nothing else; false when it could not.
    virtual bool PlaceBelow(Hwnd32 window, Hwnd32 above) = 0;
    // Waits until the window's own thread has handled what was sent to it
    // before (the activation a SetForegroundWindow sends it, with the raise
    // that may come with it), at most milliseconds, and not for a thread
    // that hangs; false when it did not answer or the window is gone.
    virtual bool WaitForWindowThread(Hwnd32 window, std::uint32_t milliseconds) = 0;
    // Gives the window the keyboard focus, as far as the system's foreground
    // rules let this program; false when refused.
    virtual bool SetForegroundWindow(Hwnd32 window) = 0;
    // Lets the calling thread (a job's) wait.
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

}  // namespace drovaly
