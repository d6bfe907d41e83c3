// Where each control of the main window is at 96 DPI, relative to its parent
// (a group box, or the form itself).
#pragma once
#include <vector>

namespace drovaly::wintest {

struct Expected {
    const char* parent;
    const wchar_t* className;
    const wchar_t* text;
    int left, top, width, height;
    bool visible;
    bool growsToItsText;  // labels size themselves to their text
};

inline const std::vector<Expected>& MainWindowLayout() {
    static const std::vector<Expected> table = {
        {"", L"Button", L"", 8, 24, 609, 193, true, false},
        {"GroupBox1", L"Static", L"実行キー 1", 72, 24, 90, 19, true, true},
        {"GroupBox1", L"Edit", L"Esc", 176, 20, 249, 27, true, false},
        {"GroupBox1", L"Button", L"クリア", 432, 20, 57, 21, true, false},
        {"GroupBox1", L"Static", L"実行キー 2", 72, 76, 90, 19, true, true},
        {"GroupBox1", L"Edit", L"なし", 176, 76, 89, 21, true, false},
        {"GroupBox1", L"Static", L"+", 274, 80, 6, 12, true, true},
        {"GroupBox1", L"Edit", L"なし", 288, 76, 89, 21, true, false},
        {"GroupBox1", L"Static", L"+", 386, 80, 6, 12, true, true},
        {"GroupBox1", L"Edit", L"なし", 400, 76, 89, 21, true, false},
        {"GroupBox1", L"Button", L"クリア", 208, 100, 57, 21, true, false},
        {"GroupBox1", L"Button", L"クリア", 320, 100, 57, 21, true, false},
        {"GroupBox1", L"Button", L"クリア", 432, 100, 57, 21, true, false},
        {"GroupBox1", L"Static", L"マウス", 72, 136, 52, 19, true, true},
        // The closed box is as high as its font needs: 27 with the interface's
        // font, more with a taller stand-in.
        {"GroupBox1", L"ComboBox", L"なし", 176, 136, 313, 27, true, true},
        {"", L"Button", L"ウィンドウを隠さないプログラム", 8, 248, 609, 225, true, false},
        {"GroupBox2", L"SysListView32", L"", 8, 32, 585, 137, true, false},
        {"GroupBox2", L"Button", L"新規追加", 208, 184, 75, 25, true, false},
        {"GroupBox2", L"Button", L"削除", 312, 184, 75, 25, true, false},
        {"", L"Button", L"オプション", 8, 488, 609, 73, true, false},
        {"GroupBox3", L"Button", L"常駐する", 32, 24, 97, 17, true, false},
        {"GroupBox3", L"Button", L"復帰時にパスワードを求める", 160, 24, 169, 17, true, false},
        {"GroupBox3", L"Edit", L"", 160, 40, 225, 20, true, false},
        {"GroupBox3", L"Button", L"隠している間は音を消す", 400, 24, 193, 17, true, false},
        {"", L"Button", L"Dummy", 120, 0, 75, 25, false, false},
    };
    return table;
}

}  // namespace drovaly::wintest
