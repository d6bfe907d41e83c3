#!/usr/bin/env python3
"""Writes src/texts/Texts.h: the system's texts as code page 932 byte strings.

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
    ("kMuteWhileHidden", "隠している間は音を消す"),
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
    ("kSettingsSetAsideHead",
     "settings.dat の設定を読み込めませんでした。\r\n"
     "そのファイルは、名前を「"),
    ("kSettingsSetAsideTail",
     "」に変えて同じフォルダーに残してあります。\r\n"
     "読み込めなかった設定は、初期設定のまま起動します。"),
    ("kSettingsKept",
     "settings.dat の設定を読み込めませんでした。\r\n"
     "settings.dat はそのまま残し、この実行中は書き換えません。\r\n"
     "読み込めなかった設定は初期設定のまま起動します。この実行中に変えた設定は保存されません。"),
    ("kSaveFailed",
     "設定を settings.dat に保存できませんでした。\r\n"
     "Drovaly のフォルダーに書き込めないか（Program Files の中や読み取り専用の共有フォルダーなど）、"
     "settings.dat が読み取り専用か、ディスクに空きがありません。\r\n"
     "このままでは、変えた設定は次の起動で元に戻ります。"
     "Drovaly.exe を書き込みのできるフォルダー（ドキュメントの中など）に移してください。"),
    ("kRecordFailed",
     "隠したウィンドウの記録を書き込めませんでした"
     "（レジストリの HKEY_CURRENT_USER\\Software\\Drovaly）。\r\n"
     "Drovaly が途中で終了すると、隠したウィンドウを次の起動で元に戻せません。\r\n"
     "Drovaly を終了する前に、隠したウィンドウを必ず元に戻してください。"),
    ("kSoundFailed",
     "隠したプログラムの音を消す、または元に戻すことができませんでした。\r\n"
     "音が消えたままのプログラムは、Windows の音量ミキサーで元に戻してください。"),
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
        shown = text.replace("\r\n", "\\r\\n")
        lines.append(f"// {shown}")
        lines.append(f"inline constexpr char {name}[] = {literal(text)};")
    lines += ["// clang-format on", "", "}  // namespace drovaly::texts", ""]
    root = pathlib.Path(__file__).resolve().parent.parent
    (root / "src/texts/Texts.h").write_text("\n".join(lines), encoding="utf-8")

    def escaped(text):
        return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")

    rows = [f'    {{drovaly::texts::{n}, "{escaped(t)}"}},' for n, t in TEXTS]
    (root / "tests/engine/TextsTable.inc").write_text(
        "// Written by tools/gen_texts.py.\n" + "\n".join(rows) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
