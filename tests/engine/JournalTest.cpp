// HWND.dat on real files: what each hide appends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "fakes/FakeServices.h"

namespace drovaly {
namespace {

using testbytes::Le32;

// Builds the journal bytes a test expects: the magic "HWND", the count, then each handle, so
// Journal(1, {9}) is 12 bytes.
std::string Journal(std::uint32_t count, const std::vector<std::uint32_t>& handles) {
    std::string out = "HWND" + Le32(count);
    for (std::uint32_t h : handles) out += Le32(h);
    return out;
}

// One table case: whether HWND.dat exists beforehand and with what bytes, the handles passed to
// AppendJournal, and the whole file expected afterwards.
struct Row {
    const char* name;
    bool existing;
    std::string before;
    std::vector<std::uint32_t> listed;
    std::string after;
};

TEST(Journal, ByteLayoutOfEachAppend) {
    // Only a file that begins with "HWND" and a full count is appended to, and its count is added
    // to even when it disagrees with the length (10 + 3 = 13). Anything shorter, or with other
    // magic, is replaced. The count wraps at 32 bits: 0xFFFFFFFF + 1 = 0.
    const std::vector<Row> rows = {
        {"first hide, no file", false, "", {0x10, 0x20, 0x30}, Journal(3, {0x10, 0x20, 0x30})},
        {"second hide appends and adds to the count",
         true,
         Journal(3, {1, 2, 3}),
         {4, 5, 6, 7, 8},
         Journal(8, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"a count that disagrees with the length is added to, the handles go at the end",
         true,
         Journal(10, {1, 2}),
         {3, 4, 5},
         Journal(13, {1, 2, 3, 4, 5})},
        {"empty file is replaced", true, "", {9}, Journal(1, {9})},
        {"seven bytes are replaced", true, "HWND\x01\x00\x00", {9}, Journal(1, {9})},
        {"four bytes are replaced", true, "HWND", {9, 10}, Journal(2, {9, 10})},
        {"other magic is replaced", true, "hwnd" + Le32(1) + Le32(5), {9}, Journal(1, {9})},
        {"handles above 2^31 keep all 32 bits",
         false,
         "",
         {0xFFFFFFF0u, 0x80000000u},
         Journal(2, {0xFFFFFFF0u, 0x80000000u})},
        {"a negative stored count is added to as it stands",
         true,
         "HWND" + Le32(0xFFFFFFFFu),
         {7},
         "HWND" + Le32(0) + Le32(7)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh set of fakes for each row, so no row sees another row's file.
        fakes::HiderOnFakes f;
        if (row.existing) f.files.WriteAll("HWND.dat", row.before);
        AppendJournal(f.files, row.listed.data(), static_cast<int>(row.listed.size()));
        EXPECT_EQ(f.files.ReadAll("HWND.dat"), row.after);
    }
}

// The first hide writes a and b. The restore leaves the file alone. The next hide appends c, a, b
// in desk order, top first, and the count becomes 2 + 3 = 5.
TEST(Journal, HidesAppendTheirListsAndARestoreLeavesTheFileAlone) {
    fakes::HiderOnFakes f;
    f.Begin();
    Hwnd32 a = f.desktop.AddWindow({});
    Hwnd32 b = f.desktop.AddWindow({});
    f.hider.ToggleWindows();
    EXPECT_EQ(f.files.ReadAll("HWND.dat"), Journal(2, {a, b}));
    f.hider.ToggleWindows();
    EXPECT_EQ(f.files.ReadAll("HWND.dat"), Journal(2, {a, b}));
    Hwnd32 c = f.desktop.AddWindowOnTop({});
    f.hider.ToggleWindows();
    EXPECT_EQ(f.files.ReadAll("HWND.dat"), Journal(5, {a, b, c, a, b}));
}

TEST(Journal, AHideThatFindsNothingDoesNotTouchTheFile) {
    fakes::HiderOnFakes f;
    f.Begin();
    // Counted after Begin, so only opens made by the hide are compared.
    const int opensBefore = f.files.opens;
    f.hider.ToggleWindows();
    EXPECT_FALSE(f.files.Exists("HWND.dat"));
    EXPECT_EQ(f.files.opens, opensBefore);
}

TEST(Journal, AnUnwritableJournalDoesNotStopTheHide) {
    struct Case {
        const char* name;
        bool refuseOpen;
        long long writeBudget;
    } cases[] = {
        {"cannot be opened or created", true, -1},
        {"writes fail", false, 0},
        {"the disk fills up halfway", false, 10},
    };
    // Each case damages the journal in its own way. The window must still be hidden and counted in
    // every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::HiderOnFakes f;
        f.Begin();
        const std::string before = Journal(1, {0x99});
        f.files.WriteAll("HWND.dat", before);
        if (c.refuseOpen) f.files.refuseOpen = "HWND.dat";
        f.files.writeBudget = c.writeBudget;
        Hwnd32 w = f.desktop.AddWindow({});
        f.hider.ToggleWindows();
        EXPECT_FALSE(f.desktop.Visible(w));
        EXPECT_EQ(f.hider.WindowsHidden(), 1);
        // Only the refused open is sure to leave the bytes unchanged; failed or partial writes may
        // leave other bytes behind.
        if (c.refuseOpen) {
            EXPECT_EQ(f.files.ReadAll("HWND.dat"), before);
        }
    }
}

TEST(Journal, AFailedAppendNeverCountsHandlesThatAreNotThere) {
    // The disk fills up while the handles are written: the count must not
    // claim more handles than the file holds.
    for (long long budget : {0LL, 4LL, 8LL}) {
        SCOPED_TRACE(budget);
        fakes::HiderOnFakes f;
        f.Begin();
        f.files.WriteAll("HWND.dat", Journal(2, {0x91, 0x92}));
        for (int i = 0; i < 3; ++i) f.desktop.AddWindow({});
        // Only the journal's writes meet the full disk; the hide's record
        // has been written by the time of the dispatch step.
        f.application.onProcessMessages = [&] { f.files.writeBudget = budget; };
        f.hider.ToggleWindows();
        const std::string after = f.files.ReadAll("HWND.dat");
        // Whatever happened, the 8-byte header must still be there.
        ASSERT_GE(after.size(), 8u);
        // Only the count's first byte is read. That is enough here, because the count is at most 2
        // + 3.
        const auto count = static_cast<std::size_t>(static_cast<unsigned char>(after[4]));
        // (size - 8) / 4 is the number of whole handles present: an untouched 16-byte file holds
        // 2.
        EXPECT_LE(count, (after.size() - 8) / 4) << "the count is larger than the handles present";
        // The old header and both old handles must survive the failed append.
        EXPECT_EQ(after.substr(0, 16), Journal(2, {0x91, 0x92}));
    }
}

TEST(Journal, AFolderInThePlaceOfTheFileIsLeftAlone) {
    fakes::HiderOnFakes f;
    f.Begin();
    // A folder takes the journal's place, so opening it as a file cannot succeed; the hide must
    // still finish and the folder must stay.
    std::filesystem::create_directory(f.files.PathOf("HWND.dat"));
    Hwnd32 w = f.desktop.AddWindow({});
    f.hider.ToggleWindows();
    EXPECT_FALSE(f.desktop.Visible(w));
    EXPECT_EQ(f.hider.WindowsHidden(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(f.files.PathOf("HWND.dat")));
}

}  // namespace
}  // namespace drovaly
