// The main window and the password dialog at 150 % (144 DPI): every place,
// size and font scaled by 1.5 from the 96-DPI layout. Wine reads the DPI
// from HKCU\Control Panel\Desktop LogPixels when a process starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>

#include "MainWindowLayout.h"
#include "WinTestSupport.h"

namespace drovaly::wintest {
namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// Sets the DPI the next processes start with, and puts the old value back.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi) {
        DWORD size = sizeof previous_;
        had_ = RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr,
                            &previous_, &size) == ERROR_SUCCESS;
        Set(dpi);
    }
    ~LogPixels() {
        if (had_) {
            Set(previous_);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels");
        }
    }

private:
    static void Set(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }
    DWORD previous_ = 96;
    bool had_ = false;
};

int Scaled(int value) { return MulDiv(value, 144, 96); }

// The height a text takes in the interface's font of the given pixel height,
// as this process sets it.
int TextHeight(const std::wstring& text, int fontHeight) {
    HFONT font = CreateFontW(-fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return extent.cy;
}

// The child of parent with the class whose place is within a pixel or two of
// the scaled place (rounding); null when there is none.
HWND ChildNear(HWND parent, const wchar_t* className, int left, int top) {
    for (HWND child : Children(parent)) {
        const RECT r = PlaceIn(child, parent);
        if (ClassOf(child) == className && std::abs(r.left - left) <= 2 &&
            std::abs(r.top - top) <= 2) {
            return child;
        }
    }
    return nullptr;
}

TEST(Dpi, AtOneHundredFiftyPercentTheFormsAreScaled) {
    LogPixels dpi(144);
    DrovalySession session;
    HWND main = session.WaitForMainWindow();
    ASSERT_NE(main, nullptr);

    RECT client;
    GetClientRect(main, &client);
    EXPECT_NEAR(client.right, Scaled(623), 2);
    EXPECT_NEAR(client.bottom, Scaled(579), 2);

    std::map<std::string, HWND> parents = {{"", main}};
    const std::pair<const char*, int> groups[] = {
        {"GroupBox1", 24}, {"GroupBox2", 248}, {"GroupBox3", 488}};
    for (auto& [name, top] : groups) {
        parents[name] = ChildNear(main, L"Button", Scaled(8), Scaled(top));
        ASSERT_NE(parents[name], nullptr) << name << " not found";
    }
    for (const Expected& e : MainWindowLayout()) {
        SCOPED_TRACE(testing::Message() << e.parent << " " << e.left << "," << e.top);
        HWND parent = parents.at(e.parent);
        HWND found = ChildNear(parent, e.className, Scaled(e.left), Scaled(e.top));
        ASSERT_NE(found, nullptr) << "no control of its kind at its scaled place";
        const RECT r = PlaceIn(found, parent);
        if (e.growsToItsText) {
            EXPECT_GE(r.right - r.left, Scaled(e.width) - 2);
            EXPECT_GE(r.bottom - r.top, Scaled(e.height) - 2);
        } else {
            EXPECT_NEAR(r.right - r.left, Scaled(e.width), 2);
            EXPECT_NEAR(r.bottom - r.top, Scaled(e.height), 2);
        }
    }
    // A label is as high as its text in its font: "+" in the 12-pixel font
    // of the layout must take the height of an 18-pixel font.
    HWND plus = ChildNear(parents.at("GroupBox1"), L"Static", Scaled(274), Scaled(80));
    ASSERT_NE(plus, nullptr);
    const RECT r = PlaceIn(plus, parents.at("GroupBox1"));
    EXPECT_EQ(r.bottom - r.top, std::max(TextHeight(L"+", 18), Scaled(12)))
        << "the label's font is not 18 pixels high";

    // The password dialog, made at the end of the start-up (just after the
    // main window shows) and hidden until a restore asks.
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        dialog = FindProcessWindow(session.Process().Id(), L"TPasswordDlg");
        return dialog != nullptr && Children(dialog).size() == 4;
    })) << "no password dialog with its four controls";
    GetClientRect(dialog, &client);
    EXPECT_NEAR(client.right, Scaled(233), 2);
    EXPECT_NEAR(client.bottom, Scaled(93), 2);
    struct Control {
        const wchar_t* className;
        int left, top, width, height;
    } controls[] = {
        {L"Edit", 8, 27, 217, 20},
        {L"Button", 70, 59, 75, 25},
        {L"Button", 150, 59, 75, 25},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(testing::Message() << "dialog " << c.left << "," << c.top);
        HWND found = ChildNear(dialog, c.className, Scaled(c.left), Scaled(c.top));
        ASSERT_NE(found, nullptr);
        const RECT place = PlaceIn(found, dialog);
        EXPECT_NEAR(place.right - place.left, Scaled(c.width), 2);
        EXPECT_NEAR(place.bottom - place.top, Scaled(c.height), 2);
    }
    HWND prompt = ChildNear(dialog, L"Static", Scaled(8), Scaled(9));
    ASSERT_NE(prompt, nullptr);
    const RECT label = PlaceIn(prompt, dialog);
    EXPECT_EQ(label.bottom - label.top, std::max(TextHeight(L"パスワードの入力 :", 18), Scaled(12)))
        << "the dialog's font is not 18 pixels high";
}

}  // namespace
}  // namespace drovaly::wintest
