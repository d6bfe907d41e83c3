#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hiding/PasswordPrompt.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Desktop.h"
#include "platform/Input.h"
#include "platform/Types.h"

namespace drovaly {

// The operating-system services the main form works against.
struct Platform {
    IDesktop& desktop;
    IRawInput& input;
    IApplication& application;
    IMessageBoxes& messageBoxes;
};

inline constexpr int kHiddenWindowsCapacity = 1024;
inline constexpr int kPassListCapacity = 256;

// The main form: its controls and the whole main-window state. The handlers
// are defined in the folders of the subsystems they belong to.
class TForm1 {
public:
    TForm1(Platform platform, Hwnd32 handle);

    // --- main-window state -------------------------------------------------
    std::uint8_t WindowsHidden = 0;
    std::vector<Hwnd32> HiddenWindows;  // kHiddenWindowsCapacity entries once allocated
    std::int32_t HiddenCount = 0;
    std::uint8_t PasswordRequired = 0;
    VirtualKey TriggerKey = 0;
    std::uint8_t TriggerKeyArmed = 0;
    std::array<VirtualKey, 3> ComboKeys{0, 0, 0};
    std::uint8_t ComboArmed = 0;
    std::uint32_t MouseButtonMask = 0;
    std::uint8_t MouseDoubleOrDown = 0;
    std::uint32_t LastMouseTick = 0;
    std::int32_t MouseClickCount = 0;
    std::int32_t MouseActionIndex = 0;
    std::vector<std::string> ExcludedPaths;
    std::uint8_t Quitting = 0;
    // True while HideWindows runs; a trigger seen in its dispatch step is dropped.
    bool HideRunning = false;

    // --- controls ------------------------------------------------------------
    TEdit Edit2;  // the configured password

    // The password dialog that a restore shows; none until the dialog exists.
    IPasswordPrompt* PasswordDlg = nullptr;

    Hwnd32 Handle() const { return handle_; }

    // --- start-up ------------------------------------------------------------
    // The start-up steps: state, raw-input registration, latches. False when
    // the registration failed and the program is ending.
    bool FormCreate();
    // Registers keyboard and mouse for raw input; on failure reports it,
    // marks the program as quitting and asks the loop to end.
    bool RegisterRawInput();

    // --- trigger detection ---------------------------------------------------
    void ApplicationEvents1Message(const Msg& msg, bool& handled);

    // --- hide and restore ----------------------------------------------------
    void ToggleWindows();
    void HideWindows();
    void RestoreWindows();
    bool IsExcludedWindow(Hwnd32 window);

private:
    void HandleKeyboard(const RawInputEvent& event);
    void HandleMouse(std::uint32_t buttons);

    Platform platform_;
    Hwnd32 handle_;
};

// Shows a modal message box; every call site passes type 0 (one OK button).
void ShowMessageBox(IMessageBoxes& boxes, const std::string& text, const std::string& caption,
                    unsigned type);

}  // namespace drovaly
