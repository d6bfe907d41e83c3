/*
 * Simulates a desktop for tests. Windows live in a handle map plus a Z-order vector with the
 * topmost first, processes are kept by id, and each open process handle holds its own copy of the
 * process it was opened on. Show requests are logged at once but only take effect, along with
 * actions queued by At, when ApplyDue runs: from Advance, from Sleep, or straight away for a
 * zero-delay window. The IDesktop calls bump counters that tests read, and optional callbacks fire
 * partway through some calls so a test can change the desktop mid-call. Raising a window puts it
 * at the top of its band: topmost windows first, then the rest.
 */
#include "fakes/FakeDesktop.h"

#include <algorithm>
#include <cstring>

namespace drovaly::fakes {

// Handles start at 0x10010 and step by 4, so the first two are 0x10010 and 0x10014; each new
// handle goes to the back of zOrder_, the bottom.
Hwnd32 FakeDesktop::AddWindow(const Window& window) {
    Hwnd32 handle = nextHandle_;
    nextHandle_ += 4;
    windows_[handle] = window;
    zOrder_.push_back(handle);
    return handle;
}

// Front is the very top: no band check is made, so the window lands even above topmost windows.
Hwnd32 FakeDesktop::AddWindowOnTop(const Window& window) {
    Hwnd32 handle = AddWindow(window);
    zOrder_.pop_back();
    zOrder_.insert(zOrder_.begin(), handle);
    return handle;
}

void FakeDesktop::AddProcess(std::uint32_t processId, std::string path, Access access,
                             std::uint64_t created) {
    // Copied before path is moved, so the image name equals the path until SetImageName; created 0
    // gives the id plus 1000, e.g. id 7 gets 1007.
    std::string imageName = path;
    processes_[processId] = Process{
        std::move(path), access, created != 0 ? created : processId + 1000u, std::move(imageName)};
}

void FakeDesktop::SetImageName(std::uint32_t processId, std::string imageName) {
    auto it = processes_.find(processId);
    // Unknown ids are ignored; handles already open keep the name they copied.
    if (it != processes_.end()) it->second.imageName = std::move(imageName);
}

void FakeDesktop::EndProcess(std::uint32_t processId, bool keepWindows) {
    processes_.erase(processId);
    if (keepWindows) return;
    // Handles are gathered first because DestroyWindow erases from windows_, which would break the
    // loop over it.
    std::vector<Hwnd32> gone;
    for (const auto& [handle, window] : windows_) {
        if (window.processId == processId) gone.push_back(handle);
    }
    for (Hwnd32 handle : gone) DestroyWindow(handle);
}

void FakeDesktop::ReassignWindow(Hwnd32 window, std::uint32_t processId) {
    if (Window* w = Find(window)) w->processId = processId;
}

void FakeDesktop::DestroyWindow(Hwnd32 window) {
    // An unknown handle changes nothing; the foreground is cleared only if it was this window.
    if (foreground_ == window) foreground_ = 0;
    windows_.erase(window);
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), window), zOrder_.end());
}

void FakeDesktop::SetVisible(Hwnd32 window, bool visible) {
    if (Window* w = Find(window)) w->visible = visible;
}

bool FakeDesktop::Visible(Hwnd32 window) const {
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.visible;
}

bool FakeDesktop::Exists(Hwnd32 window) const { return windows_.count(window) != 0; }

void FakeDesktop::At(std::uint32_t time, std::function<void()> action) {
    // The action runs at the first ApplyDue with now_ at or past time; a time already past runs at
    // the next one.
    scheduled_.push_back(Scheduled{time, std::move(action)});
}

void FakeDesktop::Advance(std::uint32_t milliseconds) {
    now_ += milliseconds;
    ApplyDue();
}

int FakeDesktop::CountRequests(int command) const {
    return static_cast<int>(
        std::count_if(requests_.begin(), requests_.end(),
                      [&](const ShowRequest& r) { return r.command == command; }));
}

void FakeDesktop::ApplyDue() {
    // Scheduled actions may schedule further ones; take the due ones out first.
    std::vector<Scheduled> due;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->time <= now_) {
            due.push_back(std::move(*it));
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    // Actions run only after the due ones are taken out, so any they schedule wait for a later
    // ApplyDue, even if already due.
    for (auto& s : due) s.action();

    // Pending requests are applied after the actions; a request for a window destroyed meanwhile
    // is dropped with no effect.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= now_) {
            if (Window* w = Find(it->window)) {
                w->visible = it->command != kSwHide;
                if (it->command != kSwHide) lastShownAt_ = now_;
                if (it->command == kSwHide && foreground_ == it->window) foreground_ = 0;
                // Only kSwShowNormal restores the state and takes the focus; other showing
                // commands raise only when showRaises is set, and never change the foreground.
                if (it->command == kSwShowNormal) {
                    // Shown normal and activated, as the window's own thread does.
                    w->state = State::Normal;
                    Activate(it->window);
                } else if (it->command != kSwHide && showRaises) {
                    ToTopOfBand(it->window);
                }
            }
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

FakeDesktop::Window* FakeDesktop::Find(Hwnd32 window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

void FakeDesktop::EnumTopLevelWindows(VisitFn visit, void* context) {
    ++calls_;
    ++enumerations_;
    // Visitors walk a copy, so they may add, destroy or reorder windows; returning false stops the
    // walk.
    const std::vector<Hwnd32> snapshot = zOrder_;
    for (Hwnd32 window : snapshot) {
        if (!visit(context, window)) return;
    }
}

bool FakeDesktop::IsWindow(Hwnd32 window) {
    ++calls_;
    return Find(window) != nullptr;
}

bool FakeDesktop::IsWindowVisible(Hwnd32 window) {
    ++calls_;
    Window* w = Find(window);
    return w != nullptr && w->visible;
}

std::uint32_t FakeDesktop::GetWindowStyle(Hwnd32 window) {
    ++calls_;
    Window* w = Find(window);
    if (w == nullptr) return 0;
    // The visible flag is folded into the style, so SetVisible shows up in kWsVisible.
    return w->style | (w->visible ? kWsVisible : 0u);
}

int FakeDesktop::GetWindowTitle(Hwnd32 window, char* buffer, int capacity) {
    if (capacity <= 0) return 0;
    Window* w = Find(window);
    // capacity counts the terminating NUL: "window" with capacity 4 copies "win" and returns 3; an
    // unknown window yields an empty string.
    std::size_t length = w == nullptr ? 0 : std::min<std::size_t>(w->title.size(), capacity - 1);
    if (length > 0) std::memcpy(buffer, w->title.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

std::uint32_t FakeDesktop::GetWindowProcessId(Hwnd32 window) {
    Window* w = Find(window);
    return w == nullptr ? 0 : w->processId;
}

IDesktop::ProcessHandle FakeDesktop::OpenProcess(std::uint32_t processId) {
    // Every attempt is counted, failed ones too; unknown ids and CannotOpen give handle 0.
    ++processOpens_;
    auto it = processes_.find(processId);
    if (it == processes_.end() || it->second.access == Access::CannotOpen) return 0;
    ProcessHandle handle = nextProcessHandle_++;
    // A copy, so a later AddProcess on the same id leaves what this handle reports unchanged.
    handles_[handle] = it->second;
    return handle;
}

void FakeDesktop::CloseProcess(ProcessHandle process) { handles_.erase(process); }

std::uint64_t FakeDesktop::GetProcessCreationTime(ProcessHandle process) {
    ++creationTimeQueries_;
    auto it = handles_.find(process);
    return it == handles_.end() ? 0 : it->second.created;
}

bool FakeDesktop::GetProcessImagePath(ProcessHandle process, char* buffer, int capacity) {
    ++processQueries_;
    auto it = handles_.find(process);
    // Only Full access gives a path, so a NoPath process opens but fails here; a 10-character path
    // needs capacity 11.
    if (it == handles_.end() || it->second.access != Access::Full) return false;
    const std::string& path = it->second.path;
    if (static_cast<int>(path.size()) >= capacity) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

bool FakeDesktop::GetProcessImageName(ProcessHandle process, char* buffer, int capacity) {
    ++imageNameQueries_;
    auto it = handles_.find(process);
    // Access is not checked here; an empty image name fails.
    if (it == handles_.end() || it->second.imageName.empty()) return false;
    const std::string& name = it->second.imageName;
    if (static_cast<int>(name.size()) >= capacity) return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

void FakeDesktop::ShowWindowAsync(Hwnd32 window, int command) {
    // The request is logged and onRequest is called even for an unknown window or a kNever delay;
    // nothing is queued in those cases.
    requests_.push_back(ShowRequest{window, command, now_, creationTimeQueries_});
    if (onRequest) onRequest(requests_.back());
    Window* w = Find(window);
    if (w == nullptr || w->responseDelay == kNever) return;
    pending_.push_back(
        Pending{window, command, now_ + static_cast<std::uint32_t>(w->responseDelay)});
    // A zero delay applies at once through ApplyDue, which also runs any scheduled actions already
    // due.
    if (w->responseDelay == 0) ApplyDue();
}

}  // namespace drovaly::fakes

namespace drovaly::fakes {

FakeDesktop::State FakeDesktop::StateOf(Hwnd32 window) const {
    auto it = windows_.find(window);
    // Unknown windows report Normal.
    return it == windows_.end() ? State::Normal : it->second.state;
}

void FakeDesktop::ToTopOfBand(Hwnd32 window) {
    Window* w = Find(window);
    if (w == nullptr) return;
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), window), zOrder_.end());
    auto place = zOrder_.begin();
    // A topmost window goes to the very front; any other goes just below the run of topmost
    // windows at the front.
    if (!w->topmost) {
        while (place != zOrder_.end() && windows_[*place].topmost) ++place;
    }
    zOrder_.insert(place, window);
}

// Unlike SetForegroundWindow, this ignores foregroundRefused and activationRaiseDelay and raises
// at once.
void FakeDesktop::Activate(Hwnd32 window) {
    if (Find(window) == nullptr) return;
    foreground_ = window;
    activations.push_back(window);
    ToTopOfBand(window);
}

void FakeDesktop::RunDetachedJobs() { RunDetachedJobsOn(*this); }

void FakeDesktop::RunDetachedJobsOn(FakeDesktop& own) {
    std::vector<std::function<void(IDesktop&)>> jobs;
    // Swapped out first, so a job that calls RunDetached queues for the next run, not this loop.
    jobs.swap(jobs_);
    for (auto& job : jobs) {
        // inJob_ is set on own only, so calls a job makes on this desktop when own differs still
        // count as waiting calls here.
        own.inJob_ = true;
        job(own);
        own.inJob_ = false;
    }
}

bool FakeDesktop::IsTopmost(Hwnd32 window) {
    ++calls_;
    Window* w = Find(window);
    return w != nullptr && w->topmost;
}

bool FakeDesktop::PlaceBelow(Hwnd32 window, Hwnd32 above) {
    ++calls_;
    if (!inJob_) ++waitingCallsOnOwnThread_;
    // Counted even when the placement fails.
    ++placements;
    if (Find(window) == nullptr || Find(above) == nullptr || window == above) return false;
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), window), zOrder_.end());
    // window differs from above and was erased first, so find lands on above and the window sits
    // right after it.
    zOrder_.insert(std::find(zOrder_.begin(), zOrder_.end(), above) + 1, window);
    // A copy: the call may replace the callback.
    if (auto placed = onPlacement) placed();
    return true;
}

// No simulated time passes; the wait succeeds unless the window is gone, which the callback may
// arrange before the check.
bool FakeDesktop::WaitForWindowThread(Hwnd32 window, std::uint32_t /*milliseconds*/) {
    ++calls_;
    if (!inJob_) ++waitingCallsOnOwnThread_;
    // A copy: the call may replace the callback.
    if (auto waiting = onWindowThreadWait) waiting();
    if (Find(window) == nullptr) return false;
    // The window's thread gets to the activation sent to it: the raise that
    // comes with it is done.
    RaiseIfPending(window);
    return true;
}

void FakeDesktop::RaiseIfPending(Hwnd32 window) {
    if (raisePending_ != window) return;
    // Cleared either way, so a later wait does not raise a window that lost the focus.
    raisePending_ = 0;
    if (foreground_ == window) ToTopOfBand(window);
}

bool FakeDesktop::SetForegroundWindow(Hwnd32 window) {
    ++calls_;
    if (!inJob_) ++waitingCallsOnOwnThread_;
    // A copy: the call may replace the callback.
    if (auto before = beforeForeground) before();
    // The callback runs before the refusal check; a refusal records no activation.
    if (foregroundRefused || Find(window) == nullptr) return false;
    foreground_ = window;
    activations.push_back(window);
    // 0 raises now, kNever gives the focus with no raise, and any other delay raises at now plus
    // the delay or at an earlier WaitForWindowThread; only the last such window is remembered as
    // pending.
    if (activationRaiseDelay == 0) {
        ToTopOfBand(window);
    } else if (activationRaiseDelay != kNever) {
        raisePending_ = window;
        At(now_ + static_cast<std::uint32_t>(activationRaiseDelay),
           [this, window] { RaiseIfPending(window); });
    }
    if (auto given = onForeground) given();
    return true;
}

}  // namespace drovaly::fakes
