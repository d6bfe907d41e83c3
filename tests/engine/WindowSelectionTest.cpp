// Which windows a hide deals with, and which programs are excluded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/Texts.h"
#include "fakes/FakeServices.h"
#include "hiding/OpenProcesses.h"
#include "hiding/ProgramPaths.h"
#include "hiding/WindowSelection.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;
using fakes::kWsCaption;
using fakes::kWsPopup;

// Two more style bits for the rows below. Each is tried alone with kWsPopup: a border alone lets a
// titled window count, while a dialog frame alone with an empty title does not.
constexpr std::uint32_t kWsBorder = 0x00800000, kWsDlgFrame = 0x00400000;

// The rows pin the rule. A visible window counts if it has a caption, whatever its title. Without
// a caption, it counts if its title is neither empty nor exactly "Program Manager" or the
// taskbar's title. The match is whole and case-sensitive, so "program manager" and "Program
// Manager 2" are taken. A hidden window is never taken.
TEST(WindowSelection, TakesVisibleWindowsWithACaptionOrAnOrdinaryTitle) {
    struct Row {
        const char* name;
        std::uint32_t style;
        std::string title;
        bool visible;
        bool taken;
    } rows[] = {
        {"captioned, titled", kWsCaption, "Notes", true, true},
        {"captioned, empty title", kWsCaption, "", true, true},
        {"captioned, titled like the desktop", kWsCaption, "Program Manager", true, true},
        {"captioned, titled like the taskbar", kWsCaption, texts::kStartTitle, true, true},
        {"border only, titled", kWsPopup | kWsBorder, "Tool", true, true},
        {"dialog frame only, empty title", kWsPopup | kWsDlgFrame, "", true, false},
        {"no caption, titled", kWsPopup, "Palette", true, true},
        {"no caption, empty title", kWsPopup, "", true, false},
        {"no caption, Program Manager", kWsPopup, "Program Manager", true, false},
        {"no caption, the taskbar's title", kWsPopup, texts::kStartTitle, true, false},
        {"no caption, program manager in other case", kWsPopup, "program manager", true, true},
        {"no caption, title that starts like the desktop's", kWsPopup, "Program Manager 2", true,
         true},
        {"hidden, captioned", kWsCaption, "Hidden", false, false},
        {"hidden, no caption, titled", kWsPopup, "Hidden", false, false},
        {"minimised (visible, iconic)", kWsCaption | 0x20000000, "Minimised", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeDesktop desktop;
        Hwnd32 window = desktop.AddWindow({1, row.style, row.title, row.visible});
        // Room for four, with one window on the desk, so the count can only be 1 or 0, and a taken
        // window must sit at index 0.
        Hwnd32 list[4] = {};
        int n = CollectTopLevelWindows(desktop, list, 4);
        EXPECT_EQ(n, row.taken ? 1 : 0);
        if (row.taken) {
            EXPECT_EQ(list[0], window);
        }
    }
}

// Each qualifying window is followed by an untitled, captionless popup that must be skipped. The
// last window goes on top, so the expected order starts with it and then follows the order in
// which AddWindow added the others.
TEST(WindowSelection, KeepsZOrderAndStopsAtCapacity) {
    FakeDesktop desktop;
    std::vector<Hwnd32> qualifying;
    for (int i = 0; i < 6; ++i) {
        qualifying.push_back(desktop.AddWindow({}));
        desktop.AddWindow({1, kWsPopup, "", true});  // never taken
    }
    Hwnd32 top = desktop.AddWindowOnTop({});
    qualifying.insert(qualifying.begin(), top);

    Hwnd32 list[8] = {};
    // Capacity 8 with 7 qualifying windows: all 7 come back and the six popups are dropped.
    ASSERT_EQ(CollectTopLevelWindows(desktop, list, 8), 7);
    EXPECT_EQ(std::vector<Hwnd32>(list, list + 7), qualifying);

    Hwnd32 small[3] = {};
    // A capacity of 3 truncates to the three topmost qualifying windows, not to any three.
    ASSERT_EQ(CollectTopLevelWindows(desktop, small, 3), 3);
    EXPECT_EQ(std::vector<Hwnd32>(small, small + 3),
              std::vector<Hwnd32>(qualifying.begin(), qualifying.begin() + 3));
}

// The count bounds the search. With 2, the 30 at index 2 lies outside it. A count of 0 or a
// negative count finds nothing.
TEST(WindowSelection, ContainsHandleLooksAtTheFirstNEntriesOnly) {
    const Hwnd32 list[] = {10, 20, 30, 20};
    EXPECT_TRUE(ContainsHandle(list, 10, 4));
    EXPECT_TRUE(ContainsHandle(list, 30, 3));
    EXPECT_FALSE(ContainsHandle(list, 30, 2));
    EXPECT_FALSE(ContainsHandle(list, 10, 0));
    EXPECT_FALSE(ContainsHandle(list, 10, -1));
    EXPECT_FALSE(ContainsHandle(list, 40, 4));
}

// The match is on the whole path, with only ASCII letters lowered. There is no prefix match in
// either direction, and no short-name expansion. Bytes belonging to double-byte characters are
// compared as they stand.
TEST(WindowSelection, ExclusionComparesPathsIgnoringTheCaseOfSingleByteLetters) {
    struct Row {
        const char* name;
        std::string modulePath;
        std::vector<std::string> list;
        bool excluded;
    } rows[] = {
        {"same path", "C:\\Tools\\viewer.exe", {"C:\\Tools\\viewer.exe"}, true},
        {"letter case differs", "c:\\tools\\viewer.exe", {"C:\\Tools\\Viewer.EXE"}, true},
        {"found further down the list", "C:\\a.exe", {"C:\\b.exe", "C:\\c.exe", "C:\\A.EXE"}, true},
        {"other program", "C:\\Tools\\viewer.exe", {"C:\\Tools\\editor.exe"}, false},
        {"short directory name", "C:\\Program Files\\v.exe", {"C:\\PROGRA~1\\v.exe"}, false},
        {"a prefix of the path", "C:\\Tools\\viewer.exe", {"C:\\Tools\\viewer"}, false},
        {"the path is a prefix of the entry", "C:\\Tools\\v.exe", {"C:\\Tools\\v.exe2"}, false},
        // Full-width Ａ (82 60) against ASCII a.
        {"full-width letters", "C:\\a.exe", {"C:\\\x82\x60.exe"}, false},
        // ア is 83 41 and ャ is 83 61: lowering the trail byte would make them equal.
        {"double-byte characters with a trail byte in A..Z stay apart",
         "C:\\\x83\x41.exe",
         {"C:\\\x83\x61.exe"},
         false},
        {"double-byte characters followed by letters",
         "C:\\\x83\x41X.EXE",
         {"c:\\\x83\x41x.exe"},
         true},
        {"empty list", "C:\\a.exe", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::HiderOnFakes f;
        f.desktop.AddProcess(7, row.modulePath);
        Hwnd32 window = f.desktop.AddWindow({7});
        // ExcludePrograms installs the row's list in the hider. IsExcludedWindow then reads the
        // path of the window's process through the desktop and compares it with each entry.
        fakes::ExcludePrograms(f.hider, row.list);
        EXPECT_EQ(IsExcludedWindow(f.desktop, f.hider.ExcludedPaths(), window), row.excluded);
    }
}

// Each failure falls back to "not excluded", even though the path would match. This covers a
// process that cannot be opened, a process whose path cannot be read, and a window that no longer
// exists.
TEST(WindowSelection, ExclusionFailuresCountAsNotExcluded) {
    struct Row {
        const char* name;
        FakeDesktop::Access access;
        bool windowExists;
    } rows[] = {
        {"process cannot be opened", FakeDesktop::Access::CannotOpen, true},
        {"executable cannot be determined", FakeDesktop::Access::NoPath, true},
        {"window is gone", FakeDesktop::Access::Full, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::HiderOnFakes f;
        f.desktop.AddProcess(7, "C:\\Tools\\viewer.exe", row.access);
        Hwnd32 window = f.desktop.AddWindow({7});
        if (!row.windowExists) f.desktop.DestroyWindow(window);
        fakes::ExcludePrograms(f.hider, {"C:\\Tools\\viewer.exe"});
        EXPECT_FALSE(IsExcludedWindow(f.desktop, f.hider.ExcludedPaths(), window));
    }
}

// The executable's path decides, as it always has; the image name, cheap to
// ask, only spares that read for a process whose file name no entry has.
TEST(WindowSelection, TheImageNameOnlySparesProcessesNoEntryNames) {
    struct Row {
        const char* name;
        std::string modulePath;
        std::string imageName;
        std::vector<std::string> list;
        bool excluded;
        // pathReads is the expected number of full path reads. The path is read only when some
        // entry's file name equals the image name's file name, or when the image name is empty. An
        // image-name match alone never excludes: in the substituted-drive rows, only the
        // executable's path decides.
        int pathReads;
    } rows[] = {
        {"same path",
         "C:\\Tools\\viewer.exe",
         "C:\\Tools\\viewer.exe",
         {"c:\\tools\\VIEWER.exe"},
         true,
         1},
        {"no entry has the file name",
         "C:\\Tools\\viewer.exe",
         "C:\\Tools\\viewer.exe",
         {"C:\\Tools\\editor.exe", "C:\\viewer.ex"},
         false,
         0},
        // S: is a substituted drive for C:\real: the system names the image
        // by the real folder, the executable's path keeps the drive it ran from.
        {"entry names the drive it ran from",
         "S:\\viewer.exe",
         "C:\\real\\viewer.exe",
         {"S:\\viewer.exe"},
         true,
         1},
        {"entry names the resolved folder",
         "S:\\viewer.exe",
         "C:\\real\\viewer.exe",
         {"C:\\real\\viewer.exe"},
         false,
         1},
        {"the image name cannot be had",
         "C:\\Tools\\viewer.exe",
         "",
         {"C:\\Tools\\viewer.exe"},
         true,
         1},
        // ソ is 83 5C: its trail byte is no backslash.
        {"double-byte file name",
         "C:\\\x83\x5C.exe",
         "C:\\\x83\x5C.exe",
         {"D:\\x\\\x83\x5C.exe"},
         false,
         1},
        {"double-byte file name against its trail byte",
         "C:\\\x83\x5C.exe",
         "C:\\\x83\x5C.exe",
         {"C:\\x\\.exe"},
         false,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::HiderOnFakes f;
        f.desktop.AddProcess(7, row.modulePath);
        f.desktop.SetImageName(7, row.imageName);
        Hwnd32 window = f.desktop.AddWindow({7});
        fakes::ExcludePrograms(f.hider, row.list);
        EXPECT_EQ(IsExcludedWindow(f.desktop, f.hider.ExcludedPaths(), window), row.excluded);
        // ProcessQueries counts the path reads made during this row only, since each row builds a
        // fresh desk.
        EXPECT_EQ(f.desktop.ProcessQueries(), row.pathReads);
    }
    // FileNameStart returns the index just past the last separator among the first n bytes. Worked
    // through: "C:\" takes bytes 0 to 2, so the name starts at 3. With no separator the result is
    // 0, and a trailing separator gives n itself.
    EXPECT_EQ(FileNameStart("C:\\\x83\x5C.exe", 8), 3u);
    EXPECT_EQ(FileNameStart("viewer.exe", 10), 0u);
    EXPECT_EQ(FileNameStart("C:\\", 3), 3u);
}

// An empty list makes IsExcludedWindow answer false before any process query. Checking each window
// then costs nothing beyond the window itself.
TEST(WindowSelection, EmptyListAsksNoProcess) {
    fakes::HiderOnFakes f;
    f.desktop.AddProcess(7, "C:\\Tools\\viewer.exe");
    Hwnd32 window = f.desktop.AddWindow({7});
    EXPECT_FALSE(IsExcludedWindow(f.desktop, f.hider.ExcludedPaths(), window));
    EXPECT_EQ(f.desktop.ProcessQueries(), 0);
}

TEST(WindowSelection, LoweringTouchesSingleByteLettersOnly) {
    std::string text =
        "AZ@[\x83\x41"
        "B\x81\x5A"
        "C\xE0\x4D\xFC";
    // The lowering happens in place over the given length. A to Z become a to z, while '@' and
    // '[', just outside that range, stay. Each two-byte character keeps its second byte unchanged,
    // even where that byte falls in A to Z, as the three pairs in the expected text show.
    LowerSingleByteLetters(text.data(), text.size());
    // A lead byte at the very end has no trail byte and is left alone.
    EXPECT_EQ(text, std::string("az@[\x83\x41"
                                "b\x81\x5A"
                                "c\xE0\x4D\xFC"));
}

}  // namespace
}  // namespace drovaly
