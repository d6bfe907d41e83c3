// The Win32 adapters against real windows, processes and input.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "common/RenameContract.h"
#include "texts/Texts.h"
#include "hiding/ProgramPaths.h"
#include "hiding/WindowSelection.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Win32Application.h"
#include "platform/win32/Win32Audio.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32System.h"

namespace drovaly::win32 {
namespace {

using wintest::PumpFor;
using wintest::WaitUntil;

// Window procedure with no handling of its own, so the test windows behave as plain default
// windows.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* title, DWORD style) {
    // The class is registered once per process; the flag stops later calls from registering the
    // same class name again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &PlainProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DrovalyAdapterTest";
        RegisterClassW(&windowClass);
        registered = true;
    }
    // Every test window uses the same class, position and size. Only the title and style differ,
    // and those are what the selection and walk tests vary.
    return CreateWindowExW(0, L"DrovalyAdapterTest", title, style, 100, 100, 200, 100, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Destroys the window when the test's scope ends, including when a failed ASSERT returns early, so
// no window is left for the next test's walk to find.
struct OwnedWindow {
    HWND handle;
    explicit OwnedWindow(HWND h) : handle(h) {}
    ~OwnedWindow() { DestroyWindow(handle); }
};

// Walks the real desktop through the adapter into room for 1024 handles, then trims the vector to
// the count the walk returned.
std::vector<Hwnd32> Collect() {
    Win32Desktop desktop;
    std::vector<Hwnd32> list(1024);
    list.resize(static_cast<std::size_t>(CollectTopLevelWindows(desktop, list.data(), 1024)));
    return list;
}

// Compares in the 32-bit form, because that is the form the walk returns.
bool Contains(const std::vector<Hwnd32>& list, HWND window) {
    return std::find(list.begin(), list.end(), ToHwnd32(window)) != list.end();
}

// A handle must come back unchanged after narrowing to 32 bits and widening again.
TEST(Win32Adapters, HandlesSurviveTheRoundTripThrough32Bits) {
    OwnedWindow w(MakeWindow(L"round trip", WS_OVERLAPPEDWINDOW));
    ASSERT_NE(w.handle, nullptr);
    EXPECT_EQ(ToHwnd(ToHwnd32(w.handle)), w.handle);
    // 0xFFFFFFF0 read as a signed 32-bit value is -16, so widening must sign-extend it to the
    // pointer-sized -16, not zero-extend it.
    EXPECT_EQ(ToHwnd(0xFFFFFFF0u), reinterpret_cast<HWND>(static_cast<std::intptr_t>(-16)));
}

// Each row is made, collected and destroyed alone; taken is whether the walk keeps that window.
// Visible captioned windows are kept even when untitled. Visible popups are kept only with a
// title, except "Program Manager" and the exact start title. That title with one more character is
// kept. An invisible window is never kept.
TEST(Win32Adapters, SelectionOnRealWindows) {
    struct Row {
        const wchar_t* title;
        DWORD style;
        bool taken;
    } rows[] = {
        {L"captioned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, true},
        {L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, true},
        {L"captionless titled", WS_POPUP | WS_VISIBLE, true},
        {L"", WS_POPUP | WS_VISIBLE, false},
        {L"Program Manager", WS_POPUP | WS_VISIBLE, false},
        {L"\x30B9\x30BF\x30FC\x30C8", WS_POPUP | WS_VISIBLE, false},  // スタート
        {L"\x30B9\x30BF\x30FC\x30C8!", WS_POPUP | WS_VISIBLE, true},
        {L"hidden", WS_OVERLAPPEDWINDOW, false},
    };
    for (const Row& row : rows) {
        // Titles can be empty or non-ASCII, so the trace shows the style and the title length
        // rather than the title itself.
        SCOPED_TRACE(testing::Message() << "style " << std::hex << row.style << " title length "
                                        << std::wcslen(row.title));
        OwnedWindow w(MakeWindow(row.title, row.style));
        ASSERT_NE(w.handle, nullptr);
        EXPECT_EQ(Contains(Collect(), w.handle), row.taken);
    }
}

TEST(Win32Adapters, WalkKeepsZOrder) {
    OwnedWindow lower(MakeWindow(L"lower", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    OwnedWindow upper(MakeWindow(L"upper", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    // Raising the second window explicitly makes the expected order certain instead of depending
    // on how creation activated the windows.
    SetWindowPos(upper.handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    std::vector<Hwnd32> list = Collect();
    auto upperAt = std::find(list.begin(), list.end(), ToHwnd32(upper.handle));
    auto lowerAt = std::find(list.begin(), list.end(), ToHwnd32(lower.handle));
    ASSERT_NE(upperAt, list.end());
    ASSERT_NE(lowerAt, list.end());
    // The walk lists windows from the top of the Z order down, so the raised window must come
    // first.
    EXPECT_LT(upperAt - list.begin(), lowerAt - list.begin());
}

TEST(Win32Adapters, TitlesComeBackAsCodePage932) {
    OwnedWindow w(MakeWindow(L"\x30B9\x30BF\x30FC\x30C8", WS_POPUP));
    Win32Desktop desktop;
    char title[256];
    // One byte less than the buffer is offered, and the returned length, not a terminator, bounds
    // the string that is compared with the code page 932 constant.
    int length = desktop.GetWindowTitle(ToHwnd32(w.handle), title, 255);
    EXPECT_EQ(std::string(title, static_cast<std::size_t>(length)), texts::kStartTitle);
}

TEST(Win32Adapters, ProcessPathOfThisProgram) {
    Win32Desktop desktop;
    OwnedWindow w(MakeWindow(L"mine", WS_OVERLAPPEDWINDOW));
    // A window made by this test belongs to this process, so its id must be ours.
    std::uint32_t processId = desktop.GetWindowProcessId(ToHwnd32(w.handle));
    EXPECT_EQ(processId, GetCurrentProcessId());

    wchar_t own[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::string expected;
    // The module path is converted to code page 932 so it can be compared byte for byte with the
    // adapter's narrow path.
    ASSERT_TRUE(WideToCp932(own, static_cast<int>(length), expected));
    char path[260];
    IDesktop::ProcessHandle process = desktop.OpenProcess(processId);
    ASSERT_NE(process, 0u);
    ASSERT_TRUE(desktop.GetProcessImagePath(process, path, sizeof path));
    std::string got = path;
    // The path may come back in another letter case; that is what the
    // exclusion test allows for.
    LowerSingleByteLetters(got.data(), got.size());
    LowerSingleByteLetters(expected.data(), expected.size());
    EXPECT_EQ(got, expected);
    // A four-byte buffer cannot hold the path, and the adapter must refuse rather than return a
    // cut path.
    EXPECT_FALSE(desktop.GetProcessImagePath(process, path, 4)) << "a path that does not fit";

    // The creation time is the process's own, the same at every look.
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    // FILETIME's two 32-bit halves joined into the 64-bit value the adapter returns, high half
    // shifted up by 32.
    const std::uint64_t own64 =
        static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
    EXPECT_NE(own64, 0u);
    EXPECT_EQ(desktop.GetProcessCreationTime(process), own64);
    desktop.CloseProcess(process);

    // Process id 0 and an id far above any real one must not open. A null process handle and a
    // bogus window give empty results rather than failing.
    EXPECT_EQ(desktop.OpenProcess(0), 0u);
    EXPECT_EQ(desktop.OpenProcess(0x7FFFFFF0u), 0u);
    EXPECT_FALSE(desktop.GetProcessImagePath(0, path, sizeof path));
    EXPECT_EQ(desktop.GetProcessCreationTime(0), 0u);
    EXPECT_EQ(desktop.GetWindowProcessId(0x7FFFFFF0u), 0u);
}

// Another program, of the other bitness in the 32-bit run (a 32-bit process
// cannot read a 64-bit one's modules; the image name serves instead), as the
// exclusion test and the hide meet it.
TEST(Win32Adapters, AnotherProgramsProcessAndWindows) {
    // The helper started with only an output file makes its default set of six windows and writes
    // their names and handles to that file.
    wintest::TempFolder folder;
    const std::wstring list = folder.Path() + L"peer.txt";
    wintest::ChildProcess peer(wintest::HelperExe(), L"\"" + list + L"\"", folder.Path());
    ASSERT_TRUE(peer.Started());
    const auto windows = wintest::ReadHelperWindows(list);
    ASSERT_EQ(windows.size(), 6u);

    Win32Desktop desktop;
    const HWND captioned = windows.at("captioned");
    // The handle the peer wrote, seen through 32 bits and widened again.
    EXPECT_EQ(ToHwnd(ToHwnd32(captioned)), captioned);
    EXPECT_TRUE(Contains(Collect(), captioned));
    // The window's owner, as the adapter reads it, must be the helper process started here.
    EXPECT_EQ(desktop.GetWindowProcessId(ToHwnd32(captioned)), peer.Id());

    IDesktop::ProcessHandle process = desktop.OpenProcess(peer.Id());
    ASSERT_NE(process, 0u);
    std::string expected;
    const std::wstring exe = wintest::HelperExe();
    ASSERT_TRUE(WideToCp932(exe.c_str(), static_cast<int>(exe.size()), expected));
    LowerSingleByteLetters(expected.data(), expected.size());
    char path[260];
    ASSERT_TRUE(desktop.GetProcessImagePath(process, path, sizeof path));
    std::string got = path;
    LowerSingleByteLetters(got.data(), got.size());
    EXPECT_EQ(got, expected);
    // The image name may differ from the full path before the file name, so only the part from
    // FileNameStart onward is compared.
    ASSERT_TRUE(desktop.GetProcessImageName(process, path, sizeof path));
    got = path;
    LowerSingleByteLetters(got.data(), got.size());
    EXPECT_EQ(got.substr(FileNameStart(got.c_str(), got.size())),
              expected.substr(FileNameStart(expected.c_str(), expected.size())));

    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(peer.Handle(), &created, &exited, &kernel, &user));
    // The creation time read through the adapter's handle must equal the one read through the
    // child's own handle.
    EXPECT_EQ(desktop.GetProcessCreationTime(process),
              static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime);
    desktop.CloseProcess(process);

    // Hide and show are asynchronous requests to another process's window, so each result is
    // awaited rather than checked at once.
    desktop.ShowWindowAsync(ToHwnd32(captioned), kSwHide);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(captioned); }));
    desktop.ShowWindowAsync(ToHwnd32(captioned), kSwShowNormal);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(captioned) != FALSE; }));
}

// The record the shell is given is the first form's, of this build's size;
// the shell takes one icon per window and id and refuses a second.
TEST(Win32Adapters, TheShellTakesOneIconPerWindowAndId) {
    // The size is checked at compile time: 152 bytes in a 32-bit build, 168 in a 64-bit one.
    static_assert(NOTIFYICONDATAW_V1_SIZE == (sizeof(void*) == 4 ? 152 : 168),
                  "the first form of the record");
    OwnedWindow w(MakeWindow(L"tray", WS_OVERLAPPEDWINDOW));
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    Win32NotifyIcon shell(icon);
    INotifyIcon::Record record;
    record.window = ToHwnd32(w.handle);
    record.id = 1;
    record.flags = 7;
    record.callbackMessage = WM_USER;
    // The tip text comes from the program's text table, so the record is like the real one.
    record.tip = texts::kMainCaption;
    std::uint32_t error = 0;
    ASSERT_TRUE(shell.Add(record, error)) << "error " << error;
    // A second Add with the same window and id must fail, and a Delete must free that pair for a
    // new Add.
    EXPECT_FALSE(shell.Add(record, error)) << "a second icon of the same window and id";
    shell.Delete(record);
    EXPECT_TRUE(shell.Add(record, error)) << "added again after a delete";
    shell.Delete(record);
}

TEST(Win32Adapters, TextConversionRefusesWhatCodePage932CannotHold) {
    std::string out;
    // The length 12 counts the wide characters: three for the drive, three katakana, one backslash
    // and five for the file name.
    EXPECT_TRUE(WideToCp932(L"C:\\\x30C4\x30FC\x30EB\\a.exe", 12, out));  // ツール
    EXPECT_EQ(out, "C:\\\x83\x63\x81\x5B\x83\x8B\\a.exe");
    // Converting back must give the exact wide string, so the code page 932 bytes round-trip.
    EXPECT_EQ(Cp932ToWide(out), std::wstring(L"C:\\\x30C4\x30FC\x30EB\\a.exe"));
    // Characters with no code page 932 form make the conversion fail rather than be replaced.
    EXPECT_FALSE(WideToCp932(L"C:\\\x00E9t\x00E9.exe", 9, out)) << "é has no code page 932 form";
    EXPECT_FALSE(WideToCp932(L"\x20AC", 1, out)) << "€ has no code page 932 form";
}

TEST(Win32Adapters, ShowWindowAsyncHidesAndShows) {
    Win32Desktop desktop;
    OwnedWindow w(MakeWindow(L"async", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    desktop.ShowWindowAsync(ToHwnd32(w.handle), 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(w.handle); }));
    // Minimising first makes the show request restore the window, and the wait checks that it is
    // no longer iconic.
    ShowWindow(w.handle, SW_MINIMIZE);
    desktop.ShowWindowAsync(ToHwnd32(w.handle), 1);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w.handle) && !IsIconic(w.handle); }));
}

// Raw input registered on one of this program's windows, fed by SendInput:
// the records come back with the fields the detector reads, in the layout of
// this architecture.
struct RawCapture {
    // Static, so the plain function pointer used as the window procedure can reach the captured
    // records.
    static inline std::vector<RawInputEvent> events;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INPUT) {
            Win32RawInput input;
            RawInputEvent event;
            // Only records the adapter could read are kept; a failed read adds nothing.
            if (input.ReadEvent(lParam, event)) events.push_back(event);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

TEST(Win32Adapters, RawInputRecordsOfKeysAndTheWheel) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &RawCapture::Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DrovalyRawCapture";
    RegisterClassW(&windowClass);
    OwnedWindow w(CreateWindowExW(0, L"DrovalyRawCapture", L"", WS_POPUP | WS_VISIBLE, 0, 0, 32, 32,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    SetForegroundWindow(w.handle);

    Win32RawInput input;
    const RawInputDevice devices[2] = {{1, 6, kRidevInputSink, ToHwnd32(w.handle)},
                                       {1, 2, kRidevInputSink, ToHwnd32(w.handle)}};
    std::uint32_t error = 0;
    // Both devices are registered as input sinks on this window in one call; on failure the
    // system's error code is printed.
    ASSERT_TRUE(input.RegisterDevices(devices, 2, error)) << "error " << error;
    // Cleared after registration, so only records caused by the input below are counted.
    RawCapture::events.clear();

    wintest::SendKey(VK_ESCAPE, true);
    wintest::SendKey(VK_ESCAPE, false);
    INPUT wheel = {};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // The wheel amount is one notch downward. The check reads the high 16 bits of the
    // buttons-and-wheel field as signed, so it expects -120, the negative of WHEEL_DELTA.
    wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    SendInput(1, &wheel, sizeof wheel);

    auto has = [](auto predicate) {
        return std::any_of(RawCapture::events.begin(), RawCapture::events.end(), predicate);
    };
    auto escDown = [](const RawInputEvent& e) {
        return e.type == kRimTypeKeyboard && e.vkey == VK_ESCAPE && e.message == WM_KEYDOWN;
    };
    auto escUp = [](const RawInputEvent& e) {
        return e.type == kRimTypeKeyboard && e.vkey == VK_ESCAPE && e.message == WM_KEYUP;
    };
    auto wheelDown = [](const RawInputEvent& e) {
        return e.type == kRimTypeMouse && (e.buttonsAndWheel & kRiMouseWheel) != 0 &&
               static_cast<std::int16_t>(e.buttonsAndWheel >> 16) == -WHEEL_DELTA;
    };
    // Records arrive only as the window's messages are handled, so the check waits for all three
    // kinds rather than reading the list at once.
    EXPECT_TRUE(WaitUntil([&] { return has(escDown) && has(escUp) && has(wheelDown); }))
        << RawCapture::events.size() << " records read";

    // A handle that is no raw-input record is refused, not misread.
    RawInputEvent event;
    EXPECT_FALSE(input.ReadEvent(0x12345, event));

    // Removal entries carry no target window, and undo both registrations so later tests' input is
    // not routed here.
    const RawInputDevice remove[2] = {{1, 6, 0x1 /* RIDEV_REMOVE */, 0}, {1, 2, 0x1, 0}};
    input.RegisterDevices(remove, 2, error);
}

TEST(Win32Adapters, RegistrationFailureGivesTheSystemsErrorCode) {
    Win32RawInput input;
    // An input sink needs a target window: the system refuses a record without one.
    const RawInputDevice devices[1] = {{1, 6, kRidevInputSink, 0}};
    std::uint32_t error = 0;
    // The refusal must come back as false with a nonzero system error code.
    EXPECT_FALSE(input.RegisterDevices(devices, 1, error));
    EXPECT_NE(error, 0u);
}

// The shared rename contract runs against the real file system. The four callbacks let it write,
// read, test for and delete files by code page 932 name inside the temporary folder.
TEST(Win32Adapters, ARenameNeverTakesThePlaceOfAFile) {
    wintest::TempFolder folder;
    Win32FileSystem files(folder.Path());
    const auto path = [&](const std::string& name) { return folder.Path() + Cp932ToWide(name); };
    contract::CheckRename(
        files, contract::Folder{
                   [&](const std::string& name, const std::string& bytes) {
                       ASSERT_TRUE(wintest::WriteFileBytes(path(name), bytes));
                   },
                   [&](const std::string& name) { return wintest::ReadFileBytes(path(name)); },
                   [&](const std::string& name) {
                       return GetFileAttributesW(path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
                   },
                   [&](const std::string& name) { DeleteFileW(path(name).c_str()); },
               });
}

// The creation of the single-instance mutex tells, in the same call, whether
// another copy made it first.
TEST(Win32Adapters, CreatingAMutexTellsWhetherItWasThere) {
    Win32Mutexes mutexes;
    // The process id in the name keeps concurrent runs from sharing a mutex.
    const std::string name = "DrovalyAdapterTest" + std::to_string(GetCurrentProcessId());
    bool existed = true;
    IMutexes::Handle first = mutexes.Create(name, existed);
    ASSERT_NE(first, 0u);
    EXPECT_FALSE(existed);
    // A second Create of the same name returns a valid handle and reports that the mutex already
    // existed.
    IMutexes::Handle second = mutexes.Create(name, existed);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(existed);
    mutexes.Close(second);
    mutexes.Close(first);
    // With both handles closed the named mutex is gone, so creating it again reports that it did
    // not exist.
    IMutexes::Handle again = mutexes.Create(name, existed);
    EXPECT_FALSE(existed) << "the mutex outlived its handles";
    mutexes.Close(again);
}

// A copy whose mutex this one may not open (an elevated copy's, made with a
// security descriptor that refuses others) runs: the refused name counts as
// a copy running, never as none.
TEST(Win32Adapters, AMutexNameRefusedToThisCopyTellsThatACopyRuns) {
    Win32Mutexes mutexes;
    const std::string name = "DrovalyRefusedTest" + std::to_string(GetCurrentProcessId());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(D;;GA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::wstring wide(name.begin(), name.end());
    HANDLE elevated = CreateMutexW(&attributes, FALSE, wide.c_str());
    LocalFree(descriptor);
    ASSERT_NE(elevated, nullptr);
    // Probes whether the system really refuses the name; where it does not, the test cannot show
    // anything and is skipped.
    HANDLE probe = CreateMutexW(nullptr, FALSE, wide.c_str());
    const DWORD probeError = GetLastError();
    if (probe != nullptr) CloseHandle(probe);
    if (probe != nullptr || probeError != ERROR_ACCESS_DENIED) {
        CloseHandle(elevated);
        GTEST_SKIP() << "this system does not refuse the name (error " << probeError << ")";
    }
    bool existed = false;
    IMutexes::Handle ours = mutexes.Create(name, existed);
    // Access denied on the name must count as another copy running.
    EXPECT_TRUE(existed) << "a refused name was taken as no copy running";
    mutexes.Close(ours);
    CloseHandle(elevated);
}

// Earlier versions created the mutex with the ANSI function from the code
// page 932 bytes, which this Wine reads through code page 1252: a running
// copy of an earlier version is seen, and sees this one.
TEST(Win32Adapters, TheMutexIsSeenUnderTheNameAnEarlierVersionGaveIt) {
    Win32Mutexes mutexes;
    // The literal is split so the hex escape ends after its two digits; otherwise the following
    // 'A' would be read as part of it.
    const std::string name =
        "Drovaly\x82\xC8"
        "AdapterTest" +
        std::to_string(GetCurrentProcessId());
    {
        SCOPED_TRACE("an earlier version runs");
        // The ANSI call passes the name's bytes through the ANSI code page, as a copy using the
        // narrow function would.
        HANDLE earlier = CreateMutexA(nullptr, FALSE, name.c_str());
        ASSERT_NE(earlier, nullptr);
        bool existed = false;
        // The adapter must find the mutex made through the ANSI call.
        IMutexes::Handle ours = mutexes.Create(name, existed);
        EXPECT_TRUE(existed) << "the earlier version's running copy was not seen";
        mutexes.Close(ours);
        CloseHandle(earlier);
    }
    {
        SCOPED_TRACE("this version runs");
        bool existed = true;
        IMutexes::Handle ours = mutexes.Create(name, existed);
        EXPECT_FALSE(existed);
        // Opening through the ANSI call must find the mutex the adapter made, so a copy using the
        // narrow name would see this one.
        HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        EXPECT_NE(seen, nullptr) << "an earlier version would not see this copy";
        if (seen != nullptr) CloseHandle(seen);
        mutexes.Close(ours);
    }
}

// The session's key lists its records, and tells a key made as an ordinary
// key (which outlives a restart) from the volatile one it makes itself.
TEST(Win32Adapters, TheSessionKeyTellsWhetherItOutlivesARestart) {
    // Starts with no key, so the first registry object must make its own.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Drovaly");
    {
        Win32Registry registry("Software");
        EXPECT_FALSE(registry.SessionKeyOutlivesRestart()) << "no key at all";
        ASSERT_TRUE(registry.WriteSessionValue(u"C:\\a\\Drovaly.exe", "one"));
        ASSERT_TRUE(registry.WriteSessionValue(u"C:\\b\\Drovaly.exe", "two"));
        std::vector<std::u16string> names = registry.SessionValueNames();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
                  (std::vector<std::u16string>{u"C:\\a\\Drovaly.exe", u"C:\\b\\Drovaly.exe"}));
        // Writing through the adapter makes a volatile key, which does not outlive a restart.
        EXPECT_FALSE(registry.SessionKeyOutlivesRestart()) << "the key it made is volatile";
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Drovaly");
    HKEY stable = nullptr;
    // An ordinary, non-volatile key is made directly, as if left by another copy.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Drovaly", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &stable, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stable);
    {
        Win32Registry registry("Software");
        // Another copy's record, in the ordinary key.
        ASSERT_TRUE(registry.WriteSessionValue(u"C:\\b\\Drovaly.exe", "two"));
        EXPECT_TRUE(registry.SessionKeyOutlivesRestart()) << "an ordinary key was not told";
        // Remaking replaces the key with a volatile one and keeps the values already there, as the
        // read of the other copy's record then checks.
        registry.RemakeSessionKey();
        EXPECT_FALSE(registry.SessionKeyOutlivesRestart()) << "the key made again is not volatile";
        std::string kept;
        EXPECT_TRUE(registry.ReadSessionValue(u"C:\\b\\Drovaly.exe", kept) && kept == "two")
            << "another copy's record went with the key";
        ASSERT_TRUE(registry.WriteSessionValue(u"C:\\a\\Drovaly.exe", "one"));
        EXPECT_FALSE(registry.SessionKeyOutlivesRestart());
    }
    // Removes the key so no later run starts with a leftover record.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Drovaly");
}

// A detached box is on the screen while the caller has gone on, and is the
// user's to close.
TEST(Win32Adapters, ADetachedBoxLeavesTheCallerGoingOn) {
    Win32MessageBoxes boxes;
    const std::wstring caption = L"Drovaly " + std::to_wstring(GetCurrentProcessId());
    // The call must return while the box is still on screen; the wait then finds the box by this
    // process and the unique caption.
    boxes.ShowDetached(texts::kSaveFailed, WideToCp932Lossy(caption), kMbIconWarning);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = wintest::FindVisibleWindow(GetCurrentProcessId(), L"#32770", caption);
        return box != nullptr;
    })) << "no box";
    // The box is owned by another thread, which is why this thread can go on while it is open.
    EXPECT_NE(GetWindowThreadProcessId(box, nullptr), GetCurrentThreadId());
    EXPECT_NE(wintest::FindChild(box, L"Static", Cp932ToWide(texts::kSaveFailed)), nullptr);
    // Posting IDOK acts as the user's OK and closes the box.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the box did not close";
}

// The restore's helper thread is made ahead of its job: the job runs on it,
// it waits again after each job, a job that comes while it is busy runs on a
// thread of its own, what a job holds is let go once it ran, and the thread
// ends with its owner.
TEST(Win32Adapters, AParkedThreadRunsEachJobAndEndsWithItsOwner) {
    // done is auto-reset, so each wait consumes one job's signal. release is manual-reset, so once
    // set it lets the held job and any later waits through.
    UniqueHandle done{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<DWORD> ranOn{0};
    const auto job = [&](bool hold) {
        // hold is captured by value; done, release and ranOn by reference. Each job records its
        // thread, signals done, and with hold waits up to 10 s for release.
        return [&, hold] {
            ranOn = GetCurrentThreadId();
            SetEvent(done.Get());
            if (hold) WaitForSingleObject(release.Get(), 10000);
        };
    };
    DWORD parked = 0;
    {
        ParkedThread thread;
        ASSERT_TRUE(thread.Prepare());
        ASSERT_TRUE(thread.Prepare()) << "a second preparation keeps the thread";
        // Handed over at once: the thread may not have reached its wait yet.
        auto held = std::make_shared<int>(1);
        // The job captures the shared pointer, so its count falls back to one only once the thread
        // has let the job go.
        ASSERT_TRUE(thread.Run([held, run = job(false)] { run(); }));
        ASSERT_EQ(WaitForSingleObject(done.Get(), 5000), WAIT_OBJECT_0);
        parked = ranOn;
        EXPECT_NE(parked, GetCurrentThreadId());
        UniqueHandle parkedThread{OpenThread(SYNCHRONIZE, FALSE, parked)};
        // A zero wait that times out means the thread that ran the first job is still alive and
        // parked.
        EXPECT_EQ(WaitForSingleObject(parkedThread.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "the first job ran on a thread that ended after it";
        EXPECT_TRUE(WaitUntil([&] { return held.use_count() == 1; })) << "the job was kept";

        // Gives the thread time to return to its wait, so the next job is handed to an idle
        // thread.
        Sleep(200);  // the thread waits again
        // This job holds the parked thread on release, so the job after it finds the thread busy.
        ASSERT_TRUE(thread.Run(job(true)));
        ASSERT_EQ(WaitForSingleObject(done.Get(), 5000), WAIT_OBJECT_0);
        EXPECT_EQ(ranOn, parked) << "the second job did not run on the parked thread";

        ASSERT_TRUE(thread.Run(job(false)));  // the parked thread is busy
        ASSERT_EQ(WaitForSingleObject(done.Get(), 5000), WAIT_OBJECT_0);
        EXPECT_NE(ranOn, parked);
        EXPECT_NE(ranOn, GetCurrentThreadId());
        // Releases the held job before the scope ends, so the parked thread is free to end with
        // its owner.
        SetEvent(release.Get());
    }
    UniqueHandle handle{OpenThread(SYNCHRONIZE, FALSE, parked)};
    // Opening the thread by id can fail once it has ended; only a handle that was obtained is
    // waited on.
    if (handle) {
        EXPECT_EQ(WaitForSingleObject(handle.Get(), 5000), WAIT_OBJECT_0)
            << "it outlived its owner";
    }
}

// The sessions of every render endpoint through the audio system's
// documented interfaces, against its test double, on the audio thread.
TEST(Win32Adapters, TheAudioThreadListsEveryEndpointsSessionsAndMutesThem) {
    wintest::AudioDouble audio;
    ASSERT_TRUE(audio.Installed()) << "the audio system's test double could not be put in place";
    const DWORD self = GetCurrentProcessId();
    // Each entry gives an endpoint, a session id, a process id, whether it is muted and whether it
    // is the system sounds. The sessions span two endpoints, and one starts muted.
    audio.Write({{0, L"{0.0.0.00000000}.{a}|one", self, false, false},
                 {1, L"{0.0.0.00000000}.{b}|two", 4321, true, false},
                 {0, L"{0.0.0.00000000}.{a}|system", 0, false, true}});
    Win32Audio thread;
    std::vector<AudioSession> listed;
    bool listedWhole = false, muted = false, unmuted = false, goneMuted = true;
    DWORD jobThread = 0;
    std::vector<int> order;
    // One job lists and then mutes and unmutes on the audio thread. The second job, posted after
    // it, shows the jobs run in posting order.
    thread.Post([&](AudioThreadServices& services) {
        jobThread = GetCurrentThreadId();
        listedWhole = services.sessions.ListSessions(listed);
        muted = services.sessions.SetMute(u"{0.0.0.00000000}.{a}|one", true);
        unmuted = services.sessions.SetMute(u"{0.0.0.00000000}.{b}|two", false);
        goneMuted = services.sessions.SetMute(u"no such session", true);
        order.push_back(1);
    });
    thread.Post([&](AudioThreadServices&) { order.push_back(2); });
    ASSERT_TRUE(thread.WaitForJobs(10000));
    EXPECT_NE(jobThread, GetCurrentThreadId()) << "a job ran on the caller's thread";
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_TRUE(listedWhole);
    ASSERT_EQ(listed.size(), 3u);
    struct Row {
        std::u16string id;
        std::uint32_t processId;
        bool muted, systemSounds;
    };
    // Each expected session is looked up by id, so the order in which the endpoints are listed
    // does not matter.
    const Row rows[] = {{u"{0.0.0.00000000}.{a}|one", self, false, false},
                        {u"{0.0.0.00000000}.{a}|system", 0, false, true},
                        {u"{0.0.0.00000000}.{b}|two", 4321, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id.begin(), row.id.end()));
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&](const AudioSession& s) { return s.id == row.id; });
        ASSERT_NE(found, listed.end());
        EXPECT_EQ(found->processId, row.processId);
        EXPECT_EQ(found->muted, row.muted);
        EXPECT_EQ(found->systemSounds, row.systemSounds);
    }
    EXPECT_TRUE(muted);
    EXPECT_TRUE(unmuted);
    // A session id absent from the last list must not be muted, and the call reports false.
    EXPECT_FALSE(goneMuted) << "a session the last list did not find was muted";
    EXPECT_TRUE(audio.Muted(L"{0.0.0.00000000}.{a}|one"));
    EXPECT_FALSE(audio.Muted(L"{0.0.0.00000000}.{b}|two"));
    // Each request carries the program's own event context.
    EXPECT_EQ(audio.Requests(), (std::vector<std::string>{"{0.0.0.00000000}.{a}|one 1 context",
                                                          "{0.0.0.00000000}.{b}|two 0 context"}));

    // A job that takes its time: the wait gives up, and a longer one does not.
    thread.Post([](AudioThreadServices&) { Sleep(400); });
    // The job sleeps for 400 ms, so a 20 ms wait must give up while a 10 s wait succeeds.
    EXPECT_FALSE(thread.WaitForJobs(20));
    EXPECT_TRUE(thread.WaitForJobs(10000));
    // The audio system with nothing to play on: a list of none.
    audio.Write({});
    // An empty double still lists successfully, with no sessions.
    thread.Post([&](AudioThreadServices& services) {
        listedWhole = services.sessions.ListSessions(listed);
    });
    ASSERT_TRUE(thread.WaitForJobs(10000));
    EXPECT_TRUE(listedWhole);
    EXPECT_TRUE(listed.empty());
}

}  // namespace
}  // namespace drovaly::win32
