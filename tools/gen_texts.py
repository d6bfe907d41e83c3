#!/usr/bin/env python3
"""Writes src/app/Texts.h: the system's texts as code page 932 byte strings.

The table below is the source; run this after changing it. A unit test checks
that the header and the table agree.
"""
import pathlib

TEXTS = [
    ("kRawInputFailed", "入力機器の取得に失敗しました"),
    ("kErrorCodeLabel", "エラーコード: "),
    ("kErrorCaption", "エラー"),
    ("kPasswordMismatch", "パスワードが一致しません"),
    ("kStartTitle", "スタート"),
    ("kProgramManagerTitle", "Program Manager"),
    ("kNone", "なし"),
    ("kEscName", "Esc"),
    ("kAlreadyRunning", "既にDrovalyは起動しています"),
    ("kAlreadyRunningCaption", "二重起動エラー"),
    ("kMutexName", "DrovalyなMUTEX"),
    ("kApplicationTitle", "Drovaly"),
    ("kMainCaption", "Drovaly ver1.01"),
    ("kFontName", "ＭＳ Ｐゴシック"),
    ("kTriggerKey1", "実行キー 1"),
    ("kTriggerKey2", "実行キー 2"),
    ("kMouse", "マウス"),
    ("kClear", "クリア"),
    ("kPlus", "+"),
    ("kMouseNone", "なし"),
    ("kLeftClick", "左 クリック"),
    ("kLeftDoubleClick", "左 ダブルクリック"),
    ("kRightClick", "右 クリック"),
    ("kRightDoubleClick", "右 ダブルクリック"),
    ("kMiddleClick", "中央 クリック"),
    ("kMiddleDoubleClick", "中央 ダブルクリック"),
    ("kWheelUp", "上 ホイールスクロール"),
    ("kWheelDown", "下 ホイールスクロール"),
    ("kExcludedPrograms", "ウィンドウを隠さないプログラム"),
    ("kProgramColumn", "プログラム"),
    ("kPathColumn", "パス"),
    ("kAdd", "新規追加"),
    ("kDelete", "削除"),
    ("kOptions", "オプション"),
    ("kResident", "常駐する"),
    ("kAskPassword", "復帰時にパスワードを求める"),
    ("kDummy", "Dummy"),
    ("kExit", "終了"),
    ("kExeFilter", "実行ファイル(*.exe)|*.exe"),
    ("kRegistryOpenFailed", "レジストリのオープンに失敗しました"),
    ("kRegistryWriteFailed", "レジストリの書き込みに失敗しました"),
    ("kPasswordCaption", "パスワード"),
    ("kPasswordPrompt", "パスワードの入力 :"),
    ("kOk", "OK"),
    ("kCancel", "キャンセル"),
    ("kPathNotStorable", "このパスの文字は扱えないため、登録できません"),
    ("kRunKey", "Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
    ("kAutorunSwitch", "-autorun"),
]


def literal(text):
    out, escaped = '"', False
    for byte in text.encode("cp932"):
        ch = chr(byte)
        if byte >= 0x80 or byte < 0x20:
            out += "\\x%02X" % byte
            escaped = True
        else:
            if escaped and ch in "0123456789abcdefABCDEF":
                out += '" "'
            out += "\\" + ch if ch in '"\\' else ch
            escaped = False
    return out + '"'


def main():
    lines = [
        "#pragma once",
        "",
        "// The system's own texts, as code page 932 bytes; written by",
        "// tools/gen_texts.py, which holds them in readable form.",
        "namespace drovaly::texts {",
        "",
        "// One text a line, as written.",
        "// clang-format off",
    ]
    for name, text in TEXTS:
        lines.append(f"// {text}")
        lines.append(f"inline constexpr char {name}[] = {literal(text)};")
    lines += ["// clang-format on", "", "}  // namespace drovaly::texts", ""]
    root = pathlib.Path(__file__).resolve().parent.parent
    (root / "src/app/Texts.h").write_text("\n".join(lines), encoding="utf-8")

    rows = [f'    {{drovaly::texts::{n}, "{t.replace(chr(92), chr(92) * 2)}"}},' for n, t in TEXTS]
    (root / "tests/unit/TextsTable.inc").write_text(
        "// Written by tools/gen_texts.py.\n" + "\n".join(rows) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
