#pragma once
#include <cstdint>
#include <functional>

#include "platform/Types.h"

namespace drovaly {

// What the program is told of other programs' windows while it watches them,
// and its own clock for looking again. Everything is called on the program's
// own thread, from its message loop.
class IWindowWatch {
public:
    virtual ~IWindowWatch() = default;

    // Reports each window event with a code from first to last of a
    // top-level window of another process, with the event's code, until
    // StopEvents. False when the system refuses.
    using ReportFn = std::function<void(std::uint32_t event, Hwnd32 window)>;
    virtual bool StartEvents(std::uint32_t first, std::uint32_t last, ReportFn report) = 0;
    virtual void StopEvents() = 0;

    // Calls tick every interval milliseconds until StopTicks; a second start
    // replaces the first.
    virtual void StartTicks(std::uint32_t interval, std::function<void()> tick) = 0;
    virtual void StopTicks() = 0;

    // The system's clock in milliseconds (it wraps after 49.7 days): the
    // watch's waits are in time, whatever the pace of its ticks.
    virtual std::uint32_t Now() = 0;
};

}  // namespace drovaly
