// The state of the audio system's test double, in memory that the tests and
// every process that loads the double share, named by the environment
// variable DROVALY_AUDIO_DOUBLE: it lives outside the programs that call the
// double, as the sessions live in Windows' audio service, for as long as the
// test that made it holds it.
#pragma once
#include <windows.h>

namespace drovaly::wintest {

inline constexpr wchar_t kAudioDoubleVariable[] = L"DROVALY_AUDIO_DOUBLE";
inline constexpr int kAudioDoubleSessions = 64;
inline constexpr int kAudioDoubleIdLength = 96;
inline constexpr int kAudioDoubleRequests = 4096;

struct AudioDoubleSession {
    LONG endpoint;
    DWORD processId;
    volatile LONG muted;
    LONG systemSounds;
    wchar_t id[kAudioDoubleIdLength];  // zero-terminated
};

// One mute or unmute asked of the double.
struct AudioDoubleRequest {
    LONG session;  // its index
    LONG mute;
    LONG withContext;  // the request carried an event context
    LONG written;      // set last: the entry is whole
    LONGLONG counter;  // the performance counter at the request
};

struct AudioDoubleState {
    // Sessions are only added while programs may be looking: an entry is
    // whole before the count takes it in.
    volatile LONG count;
    AudioDoubleSession sessions[kAudioDoubleSessions];
    volatile LONG requests;
    AudioDoubleRequest log[kAudioDoubleRequests];
};

// A shared count, read once, no more than capacity.
inline LONG Bounded(const volatile LONG& count, LONG capacity) {
    const LONG value = count;
    return value < capacity ? (value < 0 ? 0 : value) : capacity;
}

}  // namespace drovaly::wintest
