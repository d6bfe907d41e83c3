#pragma once
#include <windows.h>

#include <functional>
#include <vector>

#include "platform/Application.h"
#include "platform/Types.h"

namespace drovaly::win32 {

// The application object: a message loop that hands every message taken from
// the queue to the application-wide hooks before it is dispatched.
class Win32Application : public IApplication {
public:
    using Hook = std::function<void(const Msg&, bool& handled)>;
    void AddHook(Hook hook) { hooks_.push_back(std::move(hook)); }

    // Runs the message loop until the application is terminated.
    void Run();
    // Takes one message from the queue (waiting for it) and handles it; false
    // when the application is ending.
    bool HandleOne();
    // Called for each message after the hooks, before dispatch; true when it
    // was handled there (the dialog navigation of Tab, Enter and Esc).
    std::function<bool(MSG&)> preTranslate;

    void ProcessMessages() override;
    void Sleep(std::uint32_t milliseconds) override;
    void Terminate() override;

private:
    void Handle(MSG& message);

    std::vector<Hook> hooks_;
    bool terminated_ = false;
};

class Win32MessageBoxes : public IMessageBoxes {
public:
    void Show(const std::string& text, const std::string& caption, unsigned type) override;
    void ShowUnowned(const std::string& text, const std::string& caption, unsigned type) override;
    void ShowDetached(const std::string& text, const std::string& caption, unsigned type) override;
};

}  // namespace drovaly::win32
