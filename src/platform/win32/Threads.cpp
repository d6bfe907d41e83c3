#include "platform/win32/Threads.h"

#include <windows.h>

#include <atomic>
#include <utility>

#include "platform/win32/Handles.h"

namespace drovaly::win32 {
namespace {

DWORD WINAPI RunJob(LPVOID parameter) {
    std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(parameter));
    (*job)();
    return 0;
}

}  // namespace

bool RunOnThreadOfItsOwn(std::function<void()> job) {
    auto owned = std::make_unique<std::function<void()>>(std::move(job));
    HANDLE thread = CreateThread(nullptr, 0, &RunJob, owned.get(), 0, nullptr);
    if (thread == nullptr) return false;
    owned.release();  // the thread owns it now
    CloseHandle(thread);
    return true;
}

struct ParkedThread::Shared {
    UniqueHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // The slot belongs to whoever sets waiting from true to false: the owner
    // fills it and wakes the thread, which empties it and sets waiting again.
    // The thread waits from its start on: a job handed over before it got
    // to its first wait finds the wake-up signalled.
    std::atomic<bool> waiting{true};
    std::atomic<bool> ended{false};
    std::function<void()> job;
};

namespace {

DWORD WINAPI Park(LPVOID parameter) {
    std::unique_ptr<std::shared_ptr<ParkedThread::Shared>> held(
        static_cast<std::shared_ptr<ParkedThread::Shared>*>(parameter));
    ParkedThread::Shared& shared = **held;
    for (;;) {
        if (WaitForSingleObject(shared.wake.Get(), INFINITE) != WAIT_OBJECT_0) {
            // Jobs from here on run on threads of their own.
            shared.waiting.store(false);
            return 1;
        }
        if (shared.ended.load()) return 0;
        std::function<void()> job = std::move(shared.job);
        shared.job = nullptr;
        job();
        // What the job holds goes before the thread waits again.
        job = nullptr;
        if (shared.ended.load()) return 0;
        shared.waiting.store(true);
    }
}

}  // namespace

ParkedThread::~ParkedThread() {
    if (!shared_) return;
    shared_->ended.store(true);
    // A thread waiting ends now; one running a job ends after it.
    SetEvent(shared_->wake.Get());
}

bool ParkedThread::Prepare() {
    if (shared_) return true;
    auto shared = std::make_shared<Shared>();
    if (!shared->wake) return false;
    auto held = std::make_unique<std::shared_ptr<Shared>>(shared);
    HANDLE thread = CreateThread(nullptr, 0, &Park, held.get(), 0, nullptr);
    if (thread == nullptr) return false;
    held.release();  // the thread holds its share now
    CloseHandle(thread);
    shared_ = std::move(shared);
    return true;
}

bool ParkedThread::Run(std::function<void()> job) {
    bool expected = true;
    if (!shared_ || !shared_->waiting.compare_exchange_strong(expected, false)) {
        return RunOnThreadOfItsOwn(std::move(job));
    }
    shared_->job = std::move(job);
    SetEvent(shared_->wake.Get());
    return true;
}

}  // namespace drovaly::win32
