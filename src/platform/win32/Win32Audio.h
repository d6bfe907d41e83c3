#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace drovaly::win32 {

// The audio thread: made at the first job (a run that never asks for silence
// never makes it, nor loads the audio system), with COM initialised on it for
// the calls its jobs make. It ends with its owner, after the jobs handed over
// before, which the owner waits for a little: a hung audio system must not
// keep the program from ending.
class Win32Audio : public IAudio {
public:
    Win32Audio() = default;
    ~Win32Audio() override;
    Win32Audio(const Win32Audio&) = delete;
    Win32Audio& operator=(const Win32Audio&) = delete;

    void Post(Job job) override;
    bool WaitForJobs(std::uint32_t milliseconds) override;

    struct Shared;  // held by the thread and by its owner

private:
    std::shared_ptr<Shared> shared_;
};

// The sessions through Windows' Core Audio, on the calling thread, where COM
// is initialised: the render endpoints of the device enumerator, each one's
// session manager and session enumerator, and each session's control and
// volume.
class Win32AudioSessions : public IAudioSessions {
public:
    Win32AudioSessions() = default;
    ~Win32AudioSessions() override;
    Win32AudioSessions(const Win32AudioSessions&) = delete;
    Win32AudioSessions& operator=(const Win32AudioSessions&) = delete;

    bool ListSessions(std::vector<AudioSession>& sessions) override;
    bool SetMute(const std::u16string& id, bool mute) override;
    std::uint64_t SystemTime() override;

private:
    void Forget();

    struct Volume;
    std::vector<Volume> volumes_;  // of the last list, by session
    void* enumerator_ = nullptr;   // IMMDeviceEnumerator, once made
};

}  // namespace drovaly::win32
