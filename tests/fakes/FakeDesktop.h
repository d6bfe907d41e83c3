#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Desktop.h"

namespace drovaly::fakes {

constexpr std::uint32_t kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsPopup = 0x80000000;
constexpr int kNever = -1;

// A simulated desktop: processes, top-level windows in Z-order, and show
// requests that take effect when the window's own thread gets to them: after
// the window's response delay of simulated time, or never.
class FakeDesktop : public IDesktop {
public:
    enum class State { Normal, Minimised, Maximised };
    struct Window {
        std::uint32_t processId = 1;
        std::uint32_t style = kWsCaption;
        std::string title = "window";
        bool visible = true;
        int responseDelay = 0;  // ms until a show request takes effect; kNever
        State state = State::Normal;
        bool topmost = false;
    };
    enum class Access { Full, CannotOpen, NoPath };
    struct ShowRequest {
        Hwnd32 window;
        int command;
        std::uint32_t at;
        int creationTimesAskedBefore;  // creation times asked before this request
    };

    // Adds a window at the bottom of the Z-order; returns its handle.
    Hwnd32 AddWindow(const Window& window);
    // Adds a window at the top of the Z-order.
    Hwnd32 AddWindowOnTop(const Window& window);
    // A process; created tells it from a later one with the same id (0: the
    // id plus 1000). Adding an id that exists replaces that process, as an
    // ended process's id passes to a new one.
    void AddProcess(std::uint32_t processId, std::string path, Access access = Access::Full,
                    std::uint64_t created = 0);
    // The name the system gives the process's image when it differs in form
    // from the executable's path (a substituted drive resolved); "" when
    // the system cannot tell it.
    void SetImageName(std::uint32_t processId, std::string imageName);
    // The process ends; its windows go with it unless keepWindows.
    void EndProcess(std::uint32_t processId, bool keepWindows = false);
    // Gives the window of that handle to another process, as when a handle
    // is used again for a new window.
    void ReassignWindow(Hwnd32 window, std::uint32_t processId);
    void DestroyWindow(Hwnd32 window);
    void SetVisible(Hwnd32 window, bool visible);
    bool Visible(Hwnd32 window) const;
    bool Exists(Hwnd32 window) const;

    // Runs action when the simulated clock reaches time.
    void At(std::uint32_t time, std::function<void()> action);
    // Lets simulated time pass: due show requests and scheduled actions happen.
    void Advance(std::uint32_t milliseconds);
    std::uint32_t Now() const { return now_; }

    const std::vector<ShowRequest>& Requests() const { return requests_; }
    // Called as each show request is posted, before it takes effect.
    // Called as the helper starts waiting for a window's own thread.
    std::function<void()> onWindowThreadWait;
    std::function<void(const ShowRequest&)> onRequest;
    // The whole Z-order, topmost first.
    const std::vector<Hwnd32>& ZOrder() const { return zOrder_; }
    State StateOf(Hwnd32 window) const;
    // The window of that handle, to change; it must exist.
    Window& WindowOf(Hwnd32 window) { return windows_.at(window); }
    // The user (or the system) activates a window: it takes the focus and
    // the top of its band.
    void Activate(Hwnd32 window);
    // Runs the jobs handed to RunDetached so far, as their threads would,
    // each with this desktop as its own.
    void RunDetachedJobs();
    // Runs them with another desktop as theirs, as a thread that outlives
    // the program's run has.
    void RunDetachedJobsOn(FakeDesktop& own);
    int DetachedJobs() const { return static_cast<int>(jobs_.size()); }
    // How often the next job's thread was made ready, and how many requests
    // had gone out by the last time.
    int DetachedPrepared() const { return detachedPrepared_; }
    int RequestsBeforePrepare() const { return requestsBeforePrepare_; }
    // Calls that may wait on another program's thread made outside a job:
    // each would have blocked the program's own thread.
    int WaitingCallsOnOwnThread() const { return waitingCallsOnOwnThread_; }
    bool foregroundRefused = false;  // the foreground rules refuse this program
    // When the window given the focus by SetForegroundWindow is raised to
    // the top of its band by its own thread: 0 at once, later, or kNever
    // (as under Wine, which activates without raising).
    int activationRaiseDelay = 0;
    // When the last show request took effect.
    std::uint32_t LastShownAt() const { return lastShownAt_; }
    // Calls made on this desktop, by any thread: a job must make none on a
    // desktop that is not its own.
    int Calls() const { return calls_; }
    // A window that is shown goes to the top of its band, as a mapped X
    // window does under Wine, whatever the show command says.
    bool showRaises = false;
    // A window comes to the top of its band without taking the focus.
    void Raise(Hwnd32 window) { ToTopOfBand(window); }
    // Every window that was activated, in order, and every placement made.
    std::vector<Hwnd32> activations;
    int placements = 0;
    // Called after SetForegroundWindow gave a window the focus, and after
    // each placement.
    std::function<void()> onForeground, onPlacement;
    int CountRequests(int command) const;
    int ProcessQueries() const { return processQueries_; }  // executable paths read
    int ImageNameQueries() const { return imageNameQueries_; }
    int ProcessOpens() const { return processOpens_; }
    int CreationTimeQueries() const { return creationTimeQueries_; }
    int OpenProcessHandles() const { return static_cast<int>(handles_.size()); }
    // The run that held the open handles ended: Windows closes them with it.
    void CloseHandlesOfEndedRun() { handles_.clear(); }
    int Enumerations() const { return enumerations_; }

    // IDesktop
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
    std::uint32_t CurrentProcessId() override { return ownProcessId; }
    void ShowWindowAsync(Hwnd32 window, int command) override;
    Hwnd32 GetForegroundWindow() override {
        ++calls_;
        return foreground_;
    }
    Hwnd32 ShellWindow() override {
        ++calls_;
        return shellWindow;
    }
    bool IsTopmost(Hwnd32 window) override;
    void RunDetached(std::function<void(IDesktop&)> job) override {
        jobs_.push_back(std::move(job));
    }
    void PrepareDetached() override {
        ++detachedPrepared_;
        requestsBeforePrepare_ = static_cast<int>(requests_.size());
    }
    bool PlaceBelow(Hwnd32 window, Hwnd32 above) override;
    bool WaitForWindowThread(Hwnd32 window, std::uint32_t milliseconds) override;
    bool SetForegroundWindow(Hwnd32 window) override;
    void Sleep(std::uint32_t milliseconds) override {
        ++calls_;
        Advance(milliseconds);
    }

    std::uint32_t ownProcessId = 0xD0;  // the process Drovaly itself runs in
    Hwnd32 shellWindow = 0;             // the shell's desktop window; 0: no shell
    // Called as SetForegroundWindow begins, before the focus changes hands.
    std::function<void()> beforeForeground;

private:
    struct Pending {
        Hwnd32 window;
        int command;
        std::uint32_t due;
    };
    struct Process {
        std::string path;
        Access access;
        std::uint64_t created;
        std::string imageName;
    };
    struct Scheduled {
        std::uint32_t time;
        std::function<void()> action;
    };
    void ApplyDue();
    Window* Find(Hwnd32 window);
    void ToTopOfBand(Hwnd32 window);
    // The raise of an activation, once the window's thread gets to it (if
    // still to come, and the window still has the focus).
    void RaiseIfPending(Hwnd32 window);

    std::map<Hwnd32, Window> windows_;
    std::vector<Hwnd32> zOrder_;  // topmost first
    std::map<std::uint32_t, Process> processes_;
    std::vector<Pending> pending_;
    std::vector<ShowRequest> requests_;
    std::vector<Scheduled> scheduled_;
    std::uint32_t now_ = 0;
    Hwnd32 nextHandle_ = 0x10010;
    int processQueries_ = 0;
    int processOpens_ = 0;
    int imageNameQueries_ = 0;
    int creationTimeQueries_ = 0;
    // An open handle holds the process it was opened on, also after its id
    // has passed on.
    std::map<ProcessHandle, Process> handles_;
    ProcessHandle nextProcessHandle_ = 0x500;
    int detachedPrepared_ = 0;
    Hwnd32 raisePending_ = 0;  // activated, its own thread not yet at the raise
    int requestsBeforePrepare_ = 0;
    int enumerations_ = 0;
    Hwnd32 foreground_ = 0;
    std::vector<std::function<void(IDesktop&)>> jobs_;
    std::uint32_t lastShownAt_ = 0;
    int calls_ = 0;
    bool inJob_ = false;
    int waitingCallsOnOwnThread_ = 0;
};

}  // namespace drovaly::fakes
