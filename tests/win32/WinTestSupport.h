#pragma once
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drovaly::wintest {

// Polls until the condition holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// The positive number an environment variable gives, or fallback: the sizes
// of the soaks, which the test command runs short and the bench script long.
int FromEnvironment(const char* name, int fallback);

// Lets the time pass while this thread's messages are handled.
void PumpFor(std::chrono::milliseconds duration);

// The folder of the running test executable, with a trailing backslash.
std::wstring OwnFolder();

// The helper program whose windows the tests hide: by default the one beside
// the tests; DROVALY_PEER_FOLDER names another build's folder (the 32-bit
// tests take the 64-bit helper, as other programs on 64-bit Windows are).
std::wstring HelperExe();

// A fresh folder under the temporary folder, removed with its files at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// A process started by a test and ended by it in every case.
class ChildProcess {
public:
    ChildProcess(const std::wstring& exe, const std::wstring& arguments,
                 const std::wstring& workingFolder);
    ~ChildProcess();
    bool Started() const { return info_.hProcess != nullptr; }
    DWORD Id() const { return info_.dwProcessId; }
    HANDLE Handle() const { return info_.hProcess; }
    // Waits for the process to end; its exit code, or STILL_ACTIVE.
    DWORD WaitForExit(DWORD milliseconds);
    void End();

private:
    PROCESS_INFORMATION info_{};
};

// The top-level window of the process with the given class, or null.
HWND FindProcessWindow(DWORD processId, const wchar_t* className);

// Waits for the main window of a Drovaly process to exist, and when shown is
// true also to be visible; null when it did not in time.
HWND WaitForMainWindowOf(DWORD processId, bool shown);

// The names of the files in a folder (given with its trailing backslash).
std::vector<std::wstring> FilesIn(const std::wstring& folder);

// Reads the "name handle" lines the helper program writes, waiting for them.
std::map<std::string, HWND> ReadHelperWindows(const std::wstring& file);

// A visible window without caption or title: it never qualifies for a hide,
// and while it is in the foreground keyboard input reaches the listeners.
class FocusWindow {
public:
    FocusWindow();
    ~FocusWindow();
    HWND Handle() const { return window_; }
    void BringToFront();

private:
    HWND window_ = nullptr;
};

void SendKey(WORD virtualKey, bool down);
void TapKey(WORD virtualKey);
// Does act() until done() holds, waiting up to limit after each of three
// tries: for an input whose effect can be seen, which Wine may lose. True
// when done() held.
bool RepeatUntil(const std::function<void()>& act, const std::function<bool()>& done,
                 std::chrono::milliseconds limit);
// Taps the key until done() holds, again when Wine has lost the tap. For a
// key whose effect shows within a few seconds. True when done() held.
bool TapUntil(WORD virtualKey, const std::function<bool()>& done);

// Presses the key with the focus window in front and holds it until done()
// holds, then releases it with the focus window in front again, so that the
// release is not sent while a restore is activating other windows. Presses
// again when nothing happened (see the definition). True when done() held.
// started, when given, tells that the action has begun (for actions over
// many windows that take seconds): a press is repeated only when nothing
// began.
bool PressUntil(FocusWindow& focus, WORD virtualKey, const std::function<bool()>& done,
                const std::function<bool()>& started = nullptr);

// Holds modifier and presses key until done() holds, as PressUntil does. The
// modifier goes down again with every attempt: when the focus moves, Wine
// takes the keyboard state from X, where an injected key is not held.
bool PressWithUntil(FocusWindow& focus, WORD modifier, WORD key, const std::function<bool()>& done,
                    const std::function<bool()>& started = nullptr);

// Waits for done the same way after an input that may be lost: repeats
// send() while nothing has started.
bool SendUntil(FocusWindow& focus, const std::function<void()>& send,
               const std::function<bool()>& done, const std::function<bool()>& started = nullptr);

}  // namespace drovaly::wintest

namespace drovaly::wintest {

// A copy of Drovaly.exe in a fresh folder, started as a user starts it.
class DrovalySession {
public:
    explicit DrovalySession(const std::wstring& arguments = L"", bool start = true);
    ~DrovalySession();
    // Starts the copy (again, after it has ended) with the arguments.
    void Start(const std::wstring& arguments = L"");
    // Waits for the main window to exist, shown or not; null when it never did.
    HWND WaitForMainWindowToExist();
    const std::wstring& Folder() const { return folder_.Path(); }
    ChildProcess& Process() { return *process_; }
    // Waits for the main window to be shown; null when it never was.
    HWND WaitForMainWindow();
    HWND Main() const { return main_; }
    // Starts one more copy of the same executable.
    std::unique_ptr<ChildProcess> StartAnother(const std::wstring& arguments = L"");

private:
    TempFolder folder_;
    std::unique_ptr<ChildProcess> process_;
    HWND main_ = nullptr;
};

// The helper program's six kinds of window.
class HelperWindows {
public:
    explicit HelperWindows(const std::wstring& folder);
    HWND operator[](const std::string& name) const { return windows_.at(name); }
    std::size_t size() const { return windows_.size(); }
    bool Visible(const char* name) const { return IsWindowVisible(windows_.at(name)) != FALSE; }
    // The three windows a hide takes (captioned, a titled popup, a minimised
    // one) are all hidden, or all shown.
    bool QualifyingHidden() const {
        return !Visible("captioned") && !Visible("popup_titled") && !Visible("minimised");
    }
    bool QualifyingShown() const {
        return Visible("captioned") && Visible("popup_titled") && Visible("minimised");
    }

private:
    std::unique_ptr<ChildProcess> process_;
    std::map<std::string, HWND> windows_;
};

// A visible top-level window of the process with the given class and title.
HWND FindVisibleWindow(DWORD processId, const wchar_t* className, const std::wstring& title);

std::wstring TextOf(HWND window);

// A visible message box of the process with the caption, waited for; null
// when none came in time.
HWND WaitForBox(DWORD processId, const std::wstring& caption,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
// The message a message box shows.
std::wstring BoxMessage(HWND box);
// Closes a message box as its OK button does; true when it went.
bool CloseBox(HWND box);
// The system's own code page 932 text as the screen shows it.
std::wstring ScreenText(const std::string& cp932);
std::wstring ClassOf(HWND window);
std::vector<HWND> Children(HWND parent);
// The window's rectangle in the client coordinates of parent.
RECT PlaceIn(HWND window, HWND parent);
// A descendant of parent with the class and text; null when there is none.
HWND FindChild(HWND parent, const wchar_t* className, const std::wstring& text);
// The child of parent with the class at the place's top left corner.
HWND ChildAt(HWND parent, const wchar_t* className, int left, int top);

// Chooses "終了" from the tray menu of the main window, as a user does with
// the icon's right button; the menu is opened and chosen from again when
// Wine loses a key. The process's exit code, or STILL_ACTIVE when it did not
// end; menuShown tells whether the menu ever opened.
DWORD ExitThroughTrayMenu(HWND main, ChildProcess& process, bool& menuShown);

// Whether the record of the hide in progress of the copy of Drovaly at exe
// is there: a value, named after the executable, of the user's session.
bool HiddenRecordThere(const std::wstring& exe);
void DeleteHiddenRecord(const std::wstring& exe);
// The bytes of that record; empty when there is none.
std::string HiddenRecordBytes(const std::wstring& exe);

// One session of the audio system's test double (AudioDouble.cpp).
struct AudioLine {
    int endpoint = 0;
    std::wstring id;
    DWORD processId = 0;
    bool muted = false;
    bool systemSounds = false;
};

struct AudioDoubleState;

// The audio system's test double: installed in the system folder, loaded by
// Wine in place of its own for the copies of Drovaly started while it lives
// (a load order of their own in Wine's settings), and given a shared state
// of its own, named by an environment variable that the programs started
// from here on inherit. The state lives as long as this.
class AudioDouble {
public:
    AudioDouble();
    ~AudioDouble();
    // Whether the double is in place; the tests of the sound need it.
    bool Installed() const { return installed_; }
    void Write(const std::vector<AudioLine>& lines);
    std::vector<AudioLine> Read() const;
    void Add(const AudioLine& line);
    bool Muted(const std::wstring& id) const;
    void SetMuted(const std::wstring& id, bool muted);
    // Every mute and unmute asked since the last ClearRequests: "id 1" or
    // "id 0", with " context" when the request carried an event context.
    std::vector<std::string> Requests() const;
    // The time (in NowMs's milliseconds) of the n-th mute (or unmute) asked
    // since the last ClearRequests; -1 while there are fewer.
    double NthRequestMs(bool mute, int n) const;
    void ClearRequests();

    AudioDouble(const AudioDouble&) = delete;
    AudioDouble& operator=(const AudioDouble&) = delete;

private:
    HANDLE mapping_ = nullptr;
    AudioDoubleState* state_ = nullptr;
    bool installed_ = false;
};

// The windows among these as the Z-order has them now, topmost first.
std::vector<HWND> StackingOf(const std::vector<HWND>& windows);

// A 32-bit little-endian integer as the system's files hold it.
std::string Le32(std::uint32_t value);
// A text record of settings.dat: length with the terminator, text, zero.
std::string TextRecord(const std::string& text);
// settings.dat with Esc as the trigger, no combination, no mouse action,
// "常駐する" clear, no password, and these programs on the excluded list.
std::string SettingsExcluding(const std::vector<std::string>& programs);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
// Writes the file anew with exactly these bytes; false when it cannot.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// A click of the left button at the centre of the window, as a user clicks.
void ClickAt(HWND window);

// Clicks the window until done() holds. A click that only takes effect late
// is waited for before the next; one that Wine's display loses (under load,
// or while the window is still being mapped) is made again. True when done()
// held.
bool ClickUntil(HWND window, const std::function<bool()>& done);

// The window with the keyboard focus on the thread that owns the window.
HWND FocusOf(HWND window);

// Whether a check box is ticked.
bool Checked(HWND checkBox);

// Types text of letters, digits and blanks with the keyboard.
void TypeText(const std::string& text);

// Under Wine the process figures that Windows reports for another process
// are not kept, so they are read where the process really runs: the Linux
// /proc folder of a process, reached through drive Z:, found by a part of its
// command line (fileName, and within, but not without); empty when none.
// Benchmarks never count as found.
std::wstring ProcDirOf(const std::string& fileName, const std::string& without = "\x01",
                       const std::string& within = std::string());
// The folder of the Drovaly.exe that runs from a fresh folder of its own,
// whose name tells it from any other copy running.
std::wstring ProcDirOfDrovalyIn(const std::wstring& folder);
// A file of such a folder, with its zero bytes as spaces.
std::string ReadProcFile(const std::wstring& path);
// A figure of the process's status file in KiB ("VmRSS:", "RssAnon:"); -1
// when it is not there.
double ProcStatusKiB(const std::wstring& procDir, const char* field);
// The CPU time, user and system, the process has spent: in 10 ms steps.
double ProcCpuMs(const std::wstring& procDir);

// Starts that many helper programs (drovaly_test_helper.exe ... many N) in
// the folder, sharing count windows between them; their windows, in no order.
std::vector<HWND> StartHelpersSharing(int count, int processes, const std::wstring& folder,
                                      std::vector<std::unique_ptr<ChildProcess>>& helpers);

}  // namespace drovaly::wintest
