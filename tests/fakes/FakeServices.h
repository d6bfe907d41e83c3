#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/FakeAudio.h"
#include "fakes/FakeDesktop.h"
#include "fakes/PosixFileSystem.h"
#include "hiding/WindowHider.h"
#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/System.h"
#include "platform/WindowWatch.h"

// The fakes of everything the engine works against, and the hider on them.
// Nothing here knows the main form.
namespace drovaly::fakes {

class FakeRawInput : public IRawInput {
public:
    bool registrationSucceeds = true;
    std::uint32_t registrationError = 0;
    std::vector<RawInputDevice> registered;
    std::set<VirtualKey> keysDown;
    std::uint32_t tick = 0;
    std::uint32_t tickStepPerRead = 0;  // added to tick after each reading
    int tickReads = 0;
    std::vector<RawInputEvent> events;  // lParam = index + 1

    std::intptr_t Queue(const RawInputEvent& event) {
        events.push_back(event);
        return static_cast<std::intptr_t>(events.size());
    }

    bool RegisterDevices(const RawInputDevice* devices, int count, std::uint32_t& error) override {
        if (!registrationSucceeds) {
            error = registrationError;
            return false;
        }
        registered.assign(devices, devices + count);
        return true;
    }
    bool ReadEvent(std::intptr_t lParam, RawInputEvent& event) override {
        if (lParam <= 0 || lParam > static_cast<std::intptr_t>(events.size())) return false;
        event = events[static_cast<std::size_t>(lParam - 1)];
        return true;
    }
    bool IsKeyDown(VirtualKey key) override { return keysDown.count(key) != 0; }
    std::uint32_t GetTickCount() override {
        ++tickReads;
        std::uint32_t value = tick;
        tick += tickStepPerRead;
        return value;
    }
};

// The GUI thread's services; Sleep lets the simulated desktop's time pass.
class FakeApplication : public IApplication {
public:
    explicit FakeApplication(FakeDesktop& desktop) : desktop_(desktop) {}
    int processMessagesCalls = 0;
    std::vector<std::uint32_t> sleeps;
    bool terminated = false;
    std::function<void()> onProcessMessages;  // messages waiting in the queue

    void ProcessMessages() override {
        ++processMessagesCalls;
        if (onProcessMessages) onProcessMessages();
    }
    void Sleep(std::uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        desktop_.Advance(milliseconds);
    }
    void Terminate() override { terminated = true; }

private:
    FakeDesktop& desktop_;
};

class FakeMessageBoxes : public IMessageBoxes {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned type;
        bool owned;
        bool detached = false;  // shown on a thread of its own; the caller went on
    };
    std::vector<Box> shown;
    std::function<void()> whileShowing;  // the box's own message loop
    void Show(const std::string& text, const std::string& caption, unsigned type) override {
        shown.push_back(Box{text, caption, type, true});
        if (whileShowing) whileShowing();
    }
    void ShowUnowned(const std::string& text, const std::string& caption, unsigned type) override {
        shown.push_back(Box{text, caption, type, false});
        if (whileShowing) whileShowing();
    }
    // No loop runs on the caller's thread: whileShowing is not called.
    void ShowDetached(const std::string& text, const std::string& caption, unsigned type) override {
        shown.push_back(Box{text, caption, type, false, true});
    }
};

// The current user's Run key and session values, with switches to fail.
class FakeRegistry : public IRegistry {
public:
    bool runKeyExists = true;
    bool openFails = false;
    bool writeFails = false;
    std::map<std::string, std::u16string> runValues;
    int opens = 0;
    int openKeys = 0;

    bool OpenRunKey(Key& key) override {
        ++opens;
        if (openFails || !runKeyExists) return false;
        ++openKeys;
        key = 0x80;
        return true;
    }
    bool SetStringValue(Key, const std::string& name, const std::u16string& data) override {
        if (writeFails) return false;
        runValues[name] = data;
        return true;
    }
    bool DeleteValue(Key, const std::string& name) override { return runValues.erase(name) != 0; }
    void Close(Key) override { --openKeys; }

    // The values of the user's session, which a restart discards.
    std::map<std::u16string, std::string> sessionValues;
    bool sessionWriteFails = false;
    int sessionWrites = 0;
    bool WriteSessionValue(const std::u16string& name, const std::string& bytes) override {
        ++sessionWrites;
        if (sessionWriteFails) return false;
        sessionValues[name] = bytes;
        return true;
    }
    bool ReadSessionValue(const std::u16string& name, std::string& bytes) override {
        auto it = sessionValues.find(name);
        if (it == sessionValues.end()) return false;
        bytes = it->second;
        return true;
    }
    void DeleteSessionValue(const std::u16string& name) override { sessionValues.erase(name); }
    // The key was made as an ordinary key, which outlives a restart.
    bool sessionKeyStable = false;
    std::vector<std::u16string> SessionValueNames() override {
        std::vector<std::u16string> names;
        for (const auto& value : sessionValues) names.push_back(value.first);
        return names;
    }
    bool SessionKeyOutlivesRestart() override { return sessionKeyStable; }
    void RemakeSessionKey() override { sessionKeyStable = false; }
    // The machine restarts: a volatile key goes, an ordinary one stays.
    void Restart() {
        if (!sessionKeyStable) sessionValues.clear();
    }
};

class FakeModule : public IModule {
public:
    std::u16string path = u"C:\\Program Files\\Drovaly\\Drovaly.exe";
    bool fails = false;
    bool ExecutablePath(std::u16string& out) override {
        if (fails) return false;
        out = path;
        return true;
    }
};

// The watch's events and ticks, delivered when the test says, on the
// simulated desktop's clock: a tick comes at its interval of that clock.
class FakeWindowWatch : public IWindowWatch {
public:
    explicit FakeWindowWatch(FakeDesktop& clock) : clock_(clock) {}
    bool StartEvents(std::uint32_t first, std::uint32_t last, ReportFn report) override {
        first_ = first;
        last_ = last;
        report_ = std::move(report);
        ++eventStarts;
        return true;
    }
    void StopEvents() override { report_ = nullptr; }
    void StartTicks(std::uint32_t interval, std::function<void()> tick) override {
        this->interval = interval;
        tick_ = std::move(tick);
        nextTickAt_ = clock_.Now() + interval;
    }
    void StopTicks() override { tick_ = nullptr; }
    std::uint32_t Now() override { return clock_.Now(); }

    bool EventsOn() const { return static_cast<bool>(report_); }
    bool TicksOn() const { return static_cast<bool>(tick_); }
    // The system reports an event, as the hook would; only the codes the
    // watch asked for reach it.
    void Report(std::uint32_t event, Hwnd32 window) {
        if (report_ && event >= first_ && event <= last_) report_(event, window);
    }
    // The clock goes on to the next tick, if the ticks run, and it comes.
    void Tick() {
        if (!tick_) return;
        if (nextTickAt_ > clock_.Now()) clock_.Advance(nextTickAt_ - clock_.Now());
        Fire();
    }
    // Lets so many milliseconds pass, one at a time, with every tick that
    // falls in them and everything the desktop has scheduled.
    void Run(std::uint32_t milliseconds) {
        for (std::uint32_t ms = 0; ms < milliseconds; ++ms) {
            clock_.Advance(1);
            if (tick_ && clock_.Now() >= nextTickAt_) Fire();
        }
    }
    std::uint32_t interval = 0;
    int eventStarts = 0;

private:
    void Fire() {
        nextTickAt_ = clock_.Now() + interval;
        // A copy: the tick may stop or replace the ticks.
        if (auto tick = tick_) tick();
    }

    FakeDesktop& clock_;
    std::uint32_t first_ = 0, last_ = 0;
    ReportFn report_;
    std::function<void()> tick_;
    std::uint32_t nextTickAt_ = 0;
};

// The excluded list as a table row gives it, through the hider's own calls.
inline void ExcludePrograms(WindowHider& hider, const std::vector<std::string>& paths) {
    hider.ClearExcludedPrograms();
    for (const std::string& path : paths) hider.AddExcludedProgram(path);
}

// The services of the engine, on fakes.
struct EngineOnFakes {
    FakeDesktop desktop;
    FakeRawInput input;
    FakeApplication application{desktop};
    FakeMessageBoxes boxes;
    PosixFileSystem files;
    FakeRegistry registry;
    FakeModule module;
    FakeWindowWatch watch{desktop};
    FakeAudio audio{desktop, registry, boxes};

    HiderPlatform HiderServices() {
        return HiderPlatform{desktop, application, files, registry, module, boxes, watch, audio};
    }
};

// The hider alone, as the main window makes it; the restore's password
// question is answered from a script (no answer: not confirmed).
struct HiderOnFakes : EngineOnFakes {
    std::deque<bool> answers;
    int questions = 0;
    bool asking = false;  // the question is open
    // What comes while the question is open (its dialog's own loop runs).
    std::function<void()> whileAsking;
    WindowHider hider{HiderServices(), PasswordGate{[this] { return asking; },
                                                    [this] {
                                                        ++questions;
                                                        if (whileAsking) whileAsking();
                                                        if (answers.empty()) return false;
                                                        const bool right = answers.front();
                                                        answers.pop_front();
                                                        return right;
                                                    }}};

    // The hider's part of the start-up: an ended run's windows taken back.
    // It cannot end the program, as the form's start-up can.
    bool Begin() {
        hider.RecoverHiddenWindows();
        return true;
    }
};

// The windows the hider lists, in the list's order.
inline std::vector<Hwnd32> ListedWindows(const WindowHider& hider) {
    return hider.HiddenWindows().Windows();
}

// The windows asked for with that show command, in the order of the asks.
inline std::vector<Hwnd32> RequestedWindows(const FakeDesktop& desktop, int command) {
    std::vector<Hwnd32> out;
    for (const auto& r : desktop.Requests()) {
        if (r.command == command) out.push_back(r.window);
    }
    return out;
}

}  // namespace drovaly::fakes
