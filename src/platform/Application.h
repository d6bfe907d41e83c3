#pragma once
#include <cstdint>
#include <string>

#include "platform/Types.h"
#include "texts/Texts.h"

namespace drovaly {

// The application object's services that the logic uses.
class IApplication {
public:
    virtual ~IApplication() = default;
    // Dispatches every pending message of the GUI thread, each through the
    // application-wide hooks first, and returns when none is left.
    virtual void ProcessMessages() = 0;
    // Blocks the GUI thread.
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    // Asks the message loop to end as soon as it runs.
    virtual void Terminate() = 0;
};

// Modal message boxes, owned by the window active in the calling thread.
// Texts are code page 932.
class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    virtual void Show(const std::string& text, const std::string& caption, unsigned type) = 0;
    // A message box without an owner window.
    virtual void ShowUnowned(const std::string& text, const std::string& caption,
                             unsigned type) = 0;
    // A message box without an owner window that returns at once: the box
    // runs on a thread of its own, so that the program's message loop, and
    // the triggers with it, go on while the user reads it. Brought to the
    // front, as a program started at logon has no window of its own there.
    virtual void ShowDetached(const std::string& text, const std::string& caption,
                              unsigned type) = 0;
};

// Tells the user of a failure in a warning box of the program's own, with the
// program's name as caption. The box runs on a thread of its own, so that the
// program (and the triggers) go on while the user reads it; wait: the caller
// waits for the box instead, as when the program is ending and a box on a
// thread of its own would end with it.
inline void TellUser(IMessageBoxes& boxes, const std::string& text, bool wait = false) {
    if (wait) {
        boxes.ShowUnowned(text, texts::kApplicationTitle, kMbIconWarning);
    } else {
        boxes.ShowDetached(text, texts::kApplicationTitle, kMbIconWarning);
    }
}

}  // namespace drovaly
