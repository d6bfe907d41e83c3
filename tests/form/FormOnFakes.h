#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PasswordPrompt.h"
#include "app/UPassword.h"
#include "app/Unit1.h"
#include "fakes/FakeServices.h"
#include "platform/Forms.h"
#include "platform/OpenFileDialog.h"
#include "platform/Shell.h"

// The fakes of the main form's own services, and the form on fakes.
namespace drovaly::fakes {

// Named mutexes of one logon: a name exists while a handle to it is open.
class FakeMutexes : public IMutexes {
public:
    bool createFails = false;
    std::map<std::string, int> openHandles;  // name -> handles open
    std::map<Handle, std::string> handles;
    std::vector<std::string> log;

    Handle Create(const std::string& name, bool& existed) override {
        log.push_back("create " + name);
        existed = false;
        if (createFails) return 0;
        existed = openHandles[name] > 0;
        return Add(name);
    }
    void Close(Handle handle) override {
        log.push_back("close");
        auto it = handles.find(handle);
        if (it == handles.end()) return;
        --openHandles[it->second];
        handles.erase(it);
    }
    bool Exists(const std::string& name) { return openHandles[name] > 0; }

private:
    Handle Add(const std::string& name) {
        ++openHandles[name];
        handles[next_] = name;
        return next_++;
    }
    Handle next_ = 0x100;
};

// The window layer: forms' visible state and captions, the window procedure
// chain, and a log of the calls the main window's procedure makes.
class FakeFormWindows : public IFormWindows {
public:
    static constexpr Hwnd32 kApplicationWindow = 0x1000;
    std::map<const TForm*, bool> visible;
    std::map<Hwnd32, bool> shown;  // by ShowWindow
    std::vector<std::string> log;
    // The callbacks in front of each window's procedure.
    std::map<Hwnd32, std::function<void(TMessage&)>> installed;
    std::vector<TMessage> passedOn;  // messages that reached the framework's procedure
    std::intptr_t frameworkResult = 0;
    int cursorX = 300, cursorY = 400;
    std::function<void(TPopupMenu&)> user;  // chooses from an open popup menu
    std::uint32_t taskbarCreated = 0xC123;
    int closes = 0;

    bool Visible(const TForm& form) const {
        auto it = visible.find(&form);
        return it != visible.end() && it->second;
    }
    // Sends a message to a window, as the system calls its procedure.
    std::intptr_t Send(Hwnd32 window, std::uint32_t msg, std::uintptr_t wParam,
                       std::intptr_t lParam) {
        TMessage m{msg, wParam, lParam, 0};
        auto hook = installed.find(window);
        if (hook == installed.end()) {
            passedOn.push_back(m);
            return frameworkResult;
        }
        hook->second(m);
        return m.Result;
    }

    void SetVisible(TForm& form, bool value) override {
        visible[&form] = value;
        log.push_back(std::string("visible ") + (value ? "true" : "false"));
        if (value) {
            shown[form.Handle()] = true;
            shown[kApplicationWindow] = true;
        }
    }
    void SetCaption(TForm& form, const std::string& caption) override { form.Caption = caption; }
    void Close(TForm&) override {
        ++closes;
        log.push_back("close");
    }
    Hwnd32 ApplicationWindow() override { return kApplicationWindow; }
    Subclass AddSubclass(Hwnd32 window, std::function<void(TMessage&)> callback) override {
        installed[window] = std::move(callback);
        log.push_back("subclass");
        return 0x100 + window;
    }
    void RemoveSubclass(Hwnd32 window, Subclass subclass) override {
        if (subclass == 0x100 + window) installed.erase(window);
        log.push_back("remove subclass");
    }
    // Behind the hook, the form framework's procedure.
    std::intptr_t CallNextProcedure(Hwnd32, const TMessage& message) override {
        passedOn.push_back(message);
        return frameworkResult;
    }
    void ShowWindow(Hwnd32 window, int command) override {
        shown[window] = command != 0;
        log.push_back("show " + std::to_string(window) + " " + std::to_string(command));
    }
    void SetForegroundWindow(Hwnd32 window) override {
        log.push_back("foreground " + std::to_string(window));
    }
    bool GetCursorPos(int& x, int& y) override {
        x = cursorX;
        y = cursorY;
        return true;
    }
    void Popup(TPopupMenu& menu, Hwnd32, int x, int y) override {
        log.push_back("popup " + menu.name + " " + std::to_string(x) + "," + std::to_string(y));
        if (user) user(menu);
    }
    std::uint32_t TaskbarCreatedMessage() override { return taskbarCreated; }
};

class FakeNotifyIcon : public INotifyIcon {
public:
    bool addFails = false;
    std::uint32_t addError = 0;
    std::vector<std::string> log;
    std::vector<Record> added;
    bool present = false;
    bool Add(const Record& record, std::uint32_t& errorCode) override {
        log.push_back("add");
        added.push_back(record);
        // The shell refuses a second icon of the same window and id.
        if (addFails || present) {
            errorCode = addError;
            return false;
        }
        present = true;
        return true;
    }
    void Delete(const Record&) override {
        log.push_back("delete");
        present = false;
    }
};

// Runs a form modally without windows: the script acts as the user does
// while the form is shown, and returns the modal result.
class FakeModalRunner : public IModalRunner {
public:
    std::function<int(TForm&)> user;
    int runs = 0;
    int RunModal(TForm& form) override {
        ++runs;
        return user ? user(form) : kModalResultCancel;
    }
};

// The password dialog: each modal show takes the next scripted answer.
class FakePasswordPrompt : public IPasswordPrompt {
public:
    struct Answer {
        int result;
        std::string typed;
    };
    std::deque<Answer> answers;
    int shows = 0;
    std::function<void()> whileShowing;  // messages handled by the modal loop

    bool IsShowing() const override { return showing_; }
    int ShowModal() override {
        ++shows;
        typed_.clear();  // the field is empty each time the dialog is shown
        showing_ = true;
        if (whileShowing) whileShowing();
        Answer answer = answers.empty() ? Answer{2, ""} : answers.front();
        if (!answers.empty()) answers.pop_front();
        typed_ = answer.typed;
        showing_ = false;
        return answer.result;
    }
    std::string TypedPassword() const override { return typed_; }

private:
    bool showing_ = false;
    std::string typed_;
};

class FakeKeyboardFocus : public IKeyboardFocus {
public:
    Hwnd32 focus = 0;
    std::map<std::intptr_t, std::string> names;  // lParam -> the layout's name
    Hwnd32 GetFocus() override { return focus; }
    void SetFocus(Hwnd32 window) override { focus = window; }
    std::string KeyName(std::intptr_t lParam) override {
        auto it = names.find(lParam);
        return it == names.end() ? std::string() : it->second;
    }
};

// The open-file dialog: each run takes the next scripted answer.
class FakeOpenDialog : public IOpenFileDialog {
public:
    struct Answer {
        Result result;
        std::string path;
    };
    std::deque<Answer> answers;
    std::vector<std::string> filters;
    Result Execute(const std::string& filter, std::string& path) override {
        filters.push_back(filter);
        if (answers.empty()) return Result::Cancelled;
        Answer a = answers.front();
        answers.pop_front();
        if (a.result == Result::Chosen) path = a.path;
        return a.result;
    }
};

// A main form on fakes, started up as the program starts it.
struct FormOnFakes : EngineOnFakes {
    FakeMutexes ownMutexes;
    FakeMutexes& mutexes;  // the logon's: its own, or one shared with other copies
    FakeFormWindows formWindows;
    FakeKeyboardFocus keyboard;
    FakeOpenDialog openDialog;
    FakeNotifyIcon notifyIcon;
    // The services of the form, on these fakes: the engine's bundle and the
    // form's own.
    Platform Services() {
        return Platform{HiderServices(), input,      mutexes,   formWindows,
                        keyboard,        openDialog, notifyIcon};
    }
    TForm1 form{Services()};
    // The engine's hider, as the engine's own fixtures name it.
    WindowHider& hider = form.Hider;

    // The start-up, as the program runs it; false when it ended the program.
    bool Begin() { return form.FormCreate(); }

    // The windows of the form and its controls get handles, as the window
    // layer gives them.
    FormOnFakes() : FormOnFakes(nullptr) {}
    explicit FormOnFakes(FakeMutexes* logon) : mutexes(logon != nullptr ? *logon : ownMutexes) {
        form.AttachWindow(0x2000);
        Hwnd32 next = 0x3000;
        for (TControl* control : form.Controls) control->Attach(next += 4, nullptr);
    }

    // The program started again on the same desktop, in the same folder,
    // after this run ended without a restore (an exit, a crash, a kill); its
    // form has a window of its own and has run its start-up.
    std::unique_ptr<TForm1> StartAgain(bool autorun = false) {
        notifyIcon.present = false;  // the shell drops the icon of an ended window
        desktop.CloseHandlesOfEndedRun();
        auto next = std::make_unique<TForm1>(Services());
        next->Options.autorun = autorun;
        next->AttachWindow(0x2800);
        Hwnd32 handle = 0x3800;
        for (TControl* control : next->Controls) control->Attach(handle += 4, nullptr);
        next->FormCreate();
        return next;
    }

    // Hands one raw-input record to the hook, as the message loop would.
    void Deliver(const RawInputEvent& event) {
        Msg msg;
        msg.hwnd = form.Handle();
        msg.message = kWmInput;
        msg.lParam = input.Queue(event);
        bool handled = false;
        form.ApplicationEvents1Message(msg, handled);
    }
};

}  // namespace drovaly::fakes
