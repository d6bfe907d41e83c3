#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fakes/FakeDesktop.h"
#include "platform/Audio.h"

namespace drovaly::fakes {

// The audio system and the audio thread. The sessions keep their mute
// outside the program, as Windows' audio service does: a run that ends
// leaves them as they are. Jobs run as they are handed over, or, held,
// when the test lets them.
class FakeAudio : public IAudio, public IAudioSessions {
public:
    FakeAudio(FakeDesktop& desktop, IRegistry& registry, IMessageBoxes& boxes)
        : desktop_(desktop), registry_(registry), boxes_(boxes) {}

    std::vector<AudioSession> sessions;
    bool listFails = false;
    std::set<std::u16string> muteRefused;  // sessions whose mute the system refuses
    bool held = false;                     // jobs wait for RunJobs
    bool hung = false;                     // jobs never end: WaitForJobs gives up
    std::uint64_t systemTime = 1000000;    // the clock, in process creation time units
    struct MuteCall {
        std::u16string id;
        bool mute;
    };
    std::vector<MuteCall> muteCalls;
    // Called as each mute or unmute is asked, before it takes effect.
    std::function<void(const MuteCall&)> onMute;
    int lists = 0;
    int jobsPosted = 0;
    std::vector<std::uint32_t> waits;
    int callsOutsideJobs = 0;  // calls to the audio system from the program's own thread

    AudioSession& AddSession(const std::u16string& id, std::uint32_t processId, bool muted = false,
                             bool systemSounds = false) {
        sessions.push_back(AudioSession{id, processId, systemSounds, muted});
        return sessions.back();
    }
    void EndSession(const std::u16string& id) {
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (it->id == id) {
                sessions.erase(it);
                return;
            }
        }
    }
    AudioSession* Find(const std::u16string& id) {
        for (AudioSession& session : sessions) {
            if (session.id == id) return &session;
        }
        return nullptr;
    }
    bool Muted(const std::u16string& id) {
        const AudioSession* session = Find(id);
        return session != nullptr && session->muted;
    }
    int PendingJobs() const { return static_cast<int>(jobs_.size()); }
    void RunJobs() {
        if (hung) return;
        while (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            AudioThreadServices services{*this, desktop_, registry_, boxes_};
            inJob_ = true;
            job(services);
            inJob_ = false;
        }
    }

    // IAudio
    void Post(Job job) override {
        ++jobsPosted;
        jobs_.push_back(std::move(job));
        if (!held && !inJob_) RunJobs();
    }
    bool WaitForJobs(std::uint32_t milliseconds) override {
        waits.push_back(milliseconds);
        RunJobs();
        return jobs_.empty();
    }

    // IAudioSessions
    bool ListSessions(std::vector<AudioSession>& out) override {
        Count();
        ++lists;
        out.clear();
        if (listFails) return false;
        out = sessions;
        return true;
    }
    bool SetMute(const std::u16string& id, bool mute) override {
        Count();
        const MuteCall call{id, mute};
        if (onMute) onMute(call);
        muteCalls.push_back(call);
        AudioSession* session = Find(id);
        if (session == nullptr || muteRefused.count(id) != 0) return false;
        session->muted = mute;
        return true;
    }
    std::uint64_t SystemTime() override { return systemTime; }

private:
    void Count() {
        if (!inJob_) ++callsOutsideJobs;
    }

    FakeDesktop& desktop_;
    IRegistry& registry_;
    IMessageBoxes& boxes_;
    std::deque<Job> jobs_;
    bool inJob_ = false;
};

}  // namespace drovaly::fakes
