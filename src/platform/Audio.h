#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Desktop.h"
#include "platform/System.h"

namespace drovaly {

// One audio session of a render endpoint, as the system's volume mixer shows
// it: one program's sound on one device.
struct AudioSession {
    // The session's instance identifier: one session of one process on one
    // endpoint, never used again for another.
    std::u16string id;
    std::uint32_t processId = 0;  // 0: a session of more than one process
    bool systemSounds = false;    // the system sounds' session
    bool muted = false;
};

// The audio system's sessions. Called only from a job of IAudio, on its
// thread.
class IAudioSessions {
public:
    virtual ~IAudioSessions() = default;
    // Every session of every active render endpoint; false when the audio
    // system could not be asked (sessions is then empty).
    virtual bool ListSessions(std::vector<AudioSession>& sessions) = 0;
    // Mutes or unmutes the session of that id, as the last list found it;
    // false when it is gone or the system refused. The change carries this
    // program's own event context, so that listeners can tell it from the
    // user's.
    virtual bool SetMute(const std::u16string& id, bool mute) = 0;
    // The system's clock in the units of process creation times.
    virtual std::uint64_t SystemTime() = 0;
};

// What a job of the audio thread works with: everything its own, so that a
// job never touches what the program's thread uses.
struct AudioThreadServices {
    IAudioSessions& sessions;
    IDesktop& desktop;     // the process queries
    IRegistry& registry;   // the session's values
    IMessageBoxes& boxes;  // a box on a thread of its own
};

// A thread of the program's own for the calls to the audio system, which
// answers from another process and may take its time: the program's own
// thread only hands jobs over.
class IAudio {
public:
    virtual ~IAudio() = default;
    using Job = std::function<void(AudioThreadServices&)>;
    // Runs job on the audio thread, after every job handed over before it;
    // returns at once.
    virtual void Post(Job job) = 0;
    // Waits until every job handed over so far has run, at most
    // milliseconds; false when some had not.
    virtual bool WaitForJobs(std::uint32_t milliseconds) = 0;
};

}  // namespace drovaly
