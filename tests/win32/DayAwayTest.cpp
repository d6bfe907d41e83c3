// A day away, in a minute or two: while the desk is hidden, a hidden program
// opens and closes more notifications than the list holds, one every few tens
// of milliseconds, and shows its main window again now and then; another
// opens windows owned by its hidden main window. Every one of them is hidden
// before it closes, Drovaly's list, handles and memory stay flat, and the
// restore brings back every window that still exists, each in its state.
// DROVALY_DAY_POPUPS sets the number of notifications (scripts/bench.sh runs
// a longer day).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "hiding/HiddenRecord.h"
#include "hiding/WindowHider.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

// What a helper wrote of its churn, waited for.
std::map<std::string, unsigned long long> ReadChurn(const std::wstring& file, milliseconds limit) {
    std::map<std::string, unsigned long long> out;
    WaitUntil([&] { return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }, limit);
    const std::string text = ReadFileBytes(file);
    char name[32];
    unsigned long long value = 0;
    for (const char* p = text.c_str(); std::sscanf(p, "%31s %llu", name, &value) == 2;) {
        out[name] = value;
        p = std::strchr(p, '\n');
        if (p == nullptr) break;
        ++p;
    }
    return out;
}

// The handles the process holds, from the system's handle table (Wine keeps
// no count for another process); 0 when it cannot be read.
DWORD HandlesOf(DWORD processId) {
    using Query = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return 0;
    struct Entry {  // SYSTEM_HANDLE_TABLE_ENTRY_INFO
        USHORT processId, creatorBackTraceIndex;
        UCHAR objectType, attributes;
        USHORT handle;
        void* object;
        ULONG access;
    };
    std::vector<char> buffer(1 << 20);
    ULONG needed = 0;
    LONG status = 0;
    while ((status = query(16 /* SystemHandleInformation */, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &needed)) ==
               static_cast<LONG>(0xC0000004) /* STATUS_INFO_LENGTH_MISMATCH */
           && buffer.size() < (64u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) return 0;
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(void*));
    DWORD mine = 0;
    for (ULONG i = 0; i < count; ++i) mine += entries[i].processId == processId;
    return mine;
}

int RecordedWindows(const std::wstring& exe) {
    HiddenRecord record;
    return DecodeHiddenRecord(HiddenRecordBytes(exe), kHiddenWindowsCapacity, record)
               ? static_cast<int>(record.entries.size())
               : -1;
}

TEST(DayAway, EveryNotificationIsHiddenAndTheListStaysSmall) {
    const int popups = FromEnvironment("DROVALY_DAY_POPUPS", 1500);
    constexpr int kInterval = 25;  // ms between two notifications
    DrovalySession session;
    ASSERT_NE(session.WaitForMainWindow(), nullptr);
    const std::wstring exe = session.Folder() + L"Drovaly.exe";
    HelperWindows chat(session.Folder());
    const std::wstring mailList = session.Folder() + L"mail-windows.txt";
    ChildProcess mailProcess(HelperExe(), L"\"" + mailList + L"\" other", session.Folder());
    const HWND mail = ReadHelperWindows(mailList)["other"];
    ASSERT_NE(mail, nullptr);
    FocusWindow focus;
    ASSERT_TRUE(PressUntil(focus, VK_ESCAPE,
                           [&] { return chat.QualifyingHidden() && !IsWindowVisible(mail); }));
    PumpFor(milliseconds(1500));  // the hide's passes
    ASSERT_TRUE(chat.QualifyingHidden() && !IsWindowVisible(mail));
    const int recordedAtTheHide = RecordedWindows(exe);
    ASSERT_GT(recordedAtTheHide, 0);

    const std::wstring procDir = ProcDirOfDrovalyIn(session.Folder());
    DWORD handlesEarly = 0, handlesLate = 0;
    double memoryEarly = -1, memoryLate = -1;

    // Notifications of the chat program, and every 40th its main window
    // shown again; windows owned by the mail program's hidden main window.
    PostMessageW(chat["captioned"], WM_APP + 3, static_cast<WPARAM>(popups), kInterval);
    PostMessageW(mail, WM_APP + 4, static_cast<WPARAM>(popups / 10), kInterval * 10);
    const std::wstring chatChurn = session.Folder() + L"helper-windows.txt.churn";
    const std::wstring mailChurn = mailList + L".churn";
    const DWORD began = GetTickCount();
    const DWORD length = static_cast<DWORD>(popups * kInterval);
    int mostRecorded = 0;
    while (GetFileAttributesW(chatChurn.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - began < length + 30000) {
        PumpFor(milliseconds(100));
        mostRecorded = std::max(mostRecorded, RecordedWindows(exe));
        const DWORD elapsed = GetTickCount() - began;
        if (memoryEarly < 0 && elapsed > length / 4) {
            memoryEarly = ProcStatusKiB(procDir, "RssAnon:");
            handlesEarly = HandlesOf(session.Process().Id());
        }
        if (memoryLate < 0 && elapsed > length) {
            memoryLate = ProcStatusKiB(procDir, "RssAnon:");
            handlesLate = HandlesOf(session.Process().Id());
        }
    }
    auto chatFigures = ReadChurn(chatChurn, milliseconds(1000));
    auto mailFigures = ReadChurn(mailChurn, milliseconds(10000));
    ASSERT_TRUE(chatFigures.count("shown") && mailFigures.count("shown"))
        << "a helper did not finish its notifications";
    std::printf(
        "notifications: %llu shown, %llu hidden, median %llu ms, worst %llu ms; owned windows: "
        "%llu shown, %llu hidden, worst %llu ms; list at most %d entries; private memory "
        "%.0f -> %.0f KiB, handles %lu -> %lu\n",
        chatFigures["shown"], chatFigures["hidden"], chatFigures["median"], chatFigures["worst"],
        mailFigures["shown"], mailFigures["hidden"], mailFigures["worst"], mostRecorded,
        memoryEarly, memoryLate, handlesEarly, handlesLate);
    EXPECT_GE(chatFigures["shown"], static_cast<unsigned long long>(popups));
    EXPECT_EQ(chatFigures["hidden"], chatFigures["shown"])
        << "notifications stayed on the hidden desk";
    EXPECT_EQ(mailFigures["hidden"], mailFigures["shown"])
        << "owned windows stayed on the hidden desk";
    // The list holds what exists: the desk, the notifications open at a
    // time (a second and a half's) and those closed since the ticks last
    // came to them; far from its 1024 entries, over more notifications.
    ASSERT_GT(popups, kHiddenWindowsCapacity);
    EXPECT_LT(mostRecorded, 200) << "the list fills with windows that are gone";
    if (memoryEarly > 0 && memoryLate > 0) {
        EXPECT_LT(memoryLate - memoryEarly, 1024.0) << "Drovaly's memory grew";
    }
    if (handlesEarly > 0 && handlesLate > 0) {
        EXPECT_LE(handlesLate, handlesEarly + 8) << "Drovaly's handles grew";
    }

    // The restore: every window that still exists, in its state, and nothing
    // else.
    const HWND lastChat = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(chatFigures["last"]));
    const HWND lastMail = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(mailFigures["last"]));
    ASSERT_TRUE(PressUntil(focus, VK_ESCAPE, [&] {
        return chat.QualifyingShown() && IsWindowVisible(mail) && IsWindowVisible(lastChat) &&
               IsWindowVisible(lastMail);
    })) << "the restore did not bring back every window that exists";
    EXPECT_TRUE(IsIconic(chat["minimised"])) << "the minimised window came back in another state";
    EXPECT_FALSE(IsWindowVisible(chat["hidden"])) << "a window hidden before the hide was shown";
    EXPECT_TRUE(WaitUntil([&] { return !HiddenRecordThere(exe); }))
        << "the restore left the record";
}

}  // namespace
}  // namespace drovaly::wintest
