/*
 * Runs audio work on one worker thread with COM set up, and lists and mutes the sessions of the
 * active playback endpoints. Post queues a job and starts the thread on first use. The thread
 * takes jobs in order under an SRW lock, marks busy while one runs and wakes all waiters
 * afterwards, so WaitForJobs can wait until the queue is empty and nothing runs. The owner and the
 * thread share this state through a shared_ptr, so it outlives whichever ends first. ListSessions
 * keeps each session's volume interface, so SetMute can find it by instance id until the next
 * list.
 */
#include "platform/win32/Win32Audio.h"

#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include <deque>
#include <utility>

#include "platform/win32/CoreAudioIds.h"
#include "platform/win32/Win32Application.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Registry.h"

namespace drovaly::win32 {
namespace {

// The event context of Drovaly's mutes: a listener to the session's events
// (the volume mixer) tells them from the user's.
constexpr GUID kDrovalyEventContext = {
    0x5A3C9E21, 0x7B4D, 0x4F0A, {0x9C, 0x61, 0x2E, 0x8D, 0x3B, 0x7F, 0x4A, 0x15}};

// Releases a COM pointer if it is set and nulls it, so the cleanup code can call it on every
// pointer whether or not that pointer was ever filled.
template <class T>
void Release(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

// --- the thread ------------------------------------------------------------------

struct Win32Audio::Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    std::deque<Job> jobs;
    bool busy = false;   // a job runs
    bool ended = false;  // the owner is gone: the thread ends once the jobs are done
    HANDLE thread = nullptr;
};

namespace {

DWORD WINAPI RunAudioJobs(LPVOID parameter) {
    std::unique_ptr<std::shared_ptr<Win32Audio::Shared>> held(
        static_cast<std::shared_ptr<Win32Audio::Shared>*>(parameter));
    // The thread owns its own share of the state, so the lock and the queue stay alive after the
    // owner is gone.
    Win32Audio::Shared& shared = **held;
    // Without COM every list fails, and the jobs still run and say so.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The thread's own services: nothing the program's thread uses.
        Win32AudioSessions sessions;
        Win32Desktop desktop;
        Win32Registry registry{""};
        Win32MessageBoxes boxes;
        AudioThreadServices services{sessions, desktop, registry, boxes};
        for (;;) {
            AcquireSRWLockExclusive(&shared.lock);
            // Sleeps until a job arrives or the owner ends; after ended, queued jobs still run,
            // and only an empty queue lets the thread leave.
            while (shared.jobs.empty() && !shared.ended) {
                SleepConditionVariableSRW(&shared.changed, &shared.lock, INFINITE, 0);
            }
            if (shared.jobs.empty()) {
                ReleaseSRWLockExclusive(&shared.lock);
                break;
            }
            IAudio::Job job = std::move(shared.jobs.front());
            shared.jobs.pop_front();
            // busy stays true until the job has run, so WaitForJobs does not take the empty queue
            // for done while the last job is still running.
            shared.busy = true;
            ReleaseSRWLockExclusive(&shared.lock);
            job(services);
            job = nullptr;  // what it holds goes before its end is told
            AcquireSRWLockExclusive(&shared.lock);
            shared.busy = false;
            ReleaseSRWLockExclusive(&shared.lock);
            WakeAllConditionVariable(&shared.changed);
        }
    }
    // COM is left only if this thread's CoInitializeEx succeeded, which keeps the two calls
    // paired.
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

}  // namespace

Win32Audio::~Win32Audio() {
    if (!shared_) return;
    AcquireSRWLockExclusive(&shared_->lock);
    shared_->ended = true;
    HANDLE thread = shared_->thread;
    ReleaseSRWLockExclusive(&shared_->lock);
    WakeAllConditionVariable(&shared_->changed);
    if (thread != nullptr) {
        // The unmutes of the end handed over last get their time; a hung
        // audio system does not keep the program.
        WaitForSingleObject(thread, 2000);
        CloseHandle(thread);
    }
}

void Win32Audio::Post(Job job) {
    // The state is made on the first job, so an object that never posts has no thread, and its
    // destructor and WaitForJobs return at once.
    if (!shared_) shared_ = std::make_shared<Shared>();
    AcquireSRWLockExclusive(&shared_->lock);
    shared_->jobs.push_back(std::move(job));
    if (shared_->thread == nullptr) {
        auto held = std::make_unique<std::shared_ptr<Shared>>(shared_);
        shared_->thread = CreateThread(nullptr, 0, &RunAudioJobs, held.get(), 0, nullptr);
        if (shared_->thread != nullptr) {
            held.release();  // the thread holds its share now
        } else {
            shared_->jobs.clear();  // no thread: nothing is asked of the audio system
        }
    }
    ReleaseSRWLockExclusive(&shared_->lock);
    WakeAllConditionVariable(&shared_->changed);
}

bool Win32Audio::WaitForJobs(std::uint32_t milliseconds) {
    if (!shared_) return true;
    // For example, a call at tick 10000 with 500 ms has a deadline of 10500. Each wait sleeps only
    // for the time left, and reaching the deadline with work pending returns false.
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    AcquireSRWLockExclusive(&shared_->lock);
    bool done = true;
    while (!shared_->jobs.empty() || shared_->busy) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            done = false;
            break;
        }
        SleepConditionVariableSRW(&shared_->changed, &shared_->lock,
                                  static_cast<DWORD>(deadline - now), 0);
    }
    ReleaseSRWLockExclusive(&shared_->lock);
    return done;
}

// --- the sessions --------------------------------------------------------------------

struct Win32AudioSessions::Volume {
    std::u16string id;
    ISimpleAudioVolume* volume;
};

Win32AudioSessions::~Win32AudioSessions() {
    Forget();
    auto* enumerator = static_cast<IMMDeviceEnumerator*>(enumerator_);
    Release(enumerator);
    enumerator_ = nullptr;
}

void Win32AudioSessions::Forget() {
    for (Volume& v : volumes_) Release(v.volume);
    volumes_.clear();
}

bool Win32AudioSessions::ListSessions(std::vector<AudioSession>& sessions) {
    sessions.clear();
    // The interfaces of the previous list are released first, so ids from an earlier list no
    // longer find a volume in SetMute.
    Forget();
    // The device enumerator is made on the first list and kept for later ones; if it cannot be
    // made, the list fails.
    if (enumerator_ == nullptr) {
        void* made = nullptr;
        if (FAILED(CoCreateInstance(kClsidDeviceEnumerator, nullptr, CLSCTX_ALL,
                                    kIidDeviceEnumerator, &made))) {
            return false;
        }
        enumerator_ = made;
    }
    auto* enumerator = static_cast<IMMDeviceEnumerator*>(enumerator_);
    IMMDeviceCollection* devices = nullptr;
    UINT deviceCount = 0;
    if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &devices)) ||
        FAILED(devices->GetCount(&deviceCount))) {
        Release(devices);
        return false;
    }
    for (UINT d = 0; d < deviceCount; ++d) {
        IMMDevice* device = nullptr;
        IAudioSessionManager2* manager = nullptr;
        IAudioSessionEnumerator* list = nullptr;
        int count = 0;
        // An endpoint that gives no sessions (one just removed) has none to mute.
        if (SUCCEEDED(devices->Item(d, &device)) &&
            SUCCEEDED(device->Activate(kIidSessionManager2, CLSCTX_ALL, nullptr,
                                       reinterpret_cast<void**>(&manager))) &&
            SUCCEEDED(manager->GetSessionEnumerator(&list)) && SUCCEEDED(list->GetCount(&count))) {
            for (int i = 0; i < count; ++i) {
                IAudioSessionControl* control = nullptr;
                IAudioSessionControl2* control2 = nullptr;
                ISimpleAudioVolume* volume = nullptr;
                LPWSTR id = nullptr;
                DWORD processId = 0;
                BOOL muted = FALSE;
                // Each step runs only if the one before it succeeded. A session that fails any
                // step is skipped, and the cleanup after the test releases whatever was obtained.
                if (SUCCEEDED(list->GetSession(i, &control)) &&
                    SUCCEEDED(control->QueryInterface(kIidSessionControl2,
                                                      reinterpret_cast<void**>(&control2))) &&
                    SUCCEEDED(control->QueryInterface(kIidSimpleAudioVolume,
                                                      reinterpret_cast<void**>(&volume))) &&
                    SUCCEEDED(control2->GetSessionInstanceIdentifier(&id)) && id != nullptr &&
                    SUCCEEDED(volume->GetMute(&muted))) {
                    AudioSession session;
                    session.id = reinterpret_cast<const char16_t*>(id);
                    // A session of more than one process answers with a
                    // success code of its own, and no one id.
                    session.processId = control2->GetProcessId(&processId) == S_OK ? processId : 0;
                    session.systemSounds = control2->IsSystemSoundsSession() == S_OK;
                    session.muted = muted != FALSE;
                    // The reference moves to volumes_, which Forget releases; nulling the local
                    // keeps the Release below from dropping it.
                    volumes_.push_back(Volume{session.id, volume});
                    volume = nullptr;  // kept for SetMute
                    sessions.push_back(std::move(session));
                }
                // The id string is the caller's to free with CoTaskMemFree, whether or not the
                // session was kept.
                if (id != nullptr) CoTaskMemFree(id);
                Release(volume);
                Release(control2);
                Release(control);
            }
        }
        Release(list);
        Release(manager);
        Release(device);
    }
    Release(devices);
    return true;
}

bool Win32AudioSessions::SetMute(const std::u16string& id, bool mute) {
    for (Volume& v : volumes_) {
        // The first session with the id is muted, and the event context marks the change as this
        // program's. An id missing from the last list gives false.
        if (v.id == id)
            return SUCCEEDED(v.volume->SetMute(mute ? TRUE : FALSE, &kDrovalyEventContext));
    }
    return false;
}

std::uint64_t Win32AudioSessions::SystemTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The FILETIME count of 100-nanosecond units as one 64-bit number, with the high part shifted
    // above the low.
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace drovaly::win32
