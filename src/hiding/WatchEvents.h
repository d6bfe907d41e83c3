#pragma once
#include <cstdint>

namespace drovaly {

// The window events the watch asks the system for, and what each tells it:
// the one place that names them. The codes are the system's.
enum class WatchEvent { Created, Destroyed, Shown, Hidden };

struct WatchEventCode {
    std::uint32_t code;
    WatchEvent meaning;
};

inline constexpr WatchEventCode kWatchEvents[] = {
    {0x8000, WatchEvent::Created},    // EVENT_OBJECT_CREATE
    {0x8001, WatchEvent::Destroyed},  // EVENT_OBJECT_DESTROY
    {0x8002, WatchEvent::Shown},      // EVENT_OBJECT_SHOW
    {0x8003, WatchEvent::Hidden},     // EVENT_OBJECT_HIDE
};
// The range the hook is set for; a code in it but not in the table is ignored.
inline constexpr std::uint32_t kFirstWatchEvent = 0x8000;
inline constexpr std::uint32_t kLastWatchEvent = 0x8003;

}  // namespace drovaly
