#pragma once

// The system's own texts, as code page 932 bytes; written by
// tools/gen_texts.py, which holds them in readable form.
namespace drovaly::texts {

// One text a line, as written.
// clang-format off
// 入力機器の取得に失敗しました
inline constexpr char kRawInputFailed[] = "\x93\xFC\x97\xCD\x8B@\x8A\xED\x82\xCC\x8E\xE6\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// エラーコード: 
inline constexpr char kErrorCodeLabel[] = "\x83G\x83\x89\x81[\x83R\x81[\x83h: ";
// エラー
inline constexpr char kErrorCaption[] = "\x83G\x83\x89\x81[";
// パスワードが一致しません
inline constexpr char kPasswordMismatch[] = "\x83p\x83X\x83\x8F\x81[\x83h\x82\xAA\x88\xEA\x92v\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
// スタート
inline constexpr char kStartTitle[] = "\x83X\x83^\x81[\x83g";
// Program Manager
inline constexpr char kProgramManagerTitle[] = "Program Manager";
// なし
inline constexpr char kNone[] = "\x82\xC8\x82\xB5";
// Esc
inline constexpr char kEscName[] = "Esc";
// 既にDrovalyは起動しています
inline constexpr char kAlreadyRunning[] = "\x8A\xF9\x82\xC9" "Drovaly\x82\xCD\x8BN\x93\xAE\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// 二重起動エラー
inline constexpr char kAlreadyRunningCaption[] = "\x93\xF1\x8F" "d\x8BN\x93\xAE\x83G\x83\x89\x81[";
// DrovalyなMUTEX
inline constexpr char kMutexName[] = "Drovaly\x82\xC8MUTEX";
// Drovaly
inline constexpr char kApplicationTitle[] = "Drovaly";
// Drovaly ver1.01
inline constexpr char kMainCaption[] = "Drovaly ver1.01";
// ＭＳ Ｐゴシック
inline constexpr char kFontName[] = "\x82l\x82r \x82o\x83S\x83V\x83" "b\x83N";
// 実行キー 1
inline constexpr char kTriggerKey1[] = "\x8E\xC0\x8Ds\x83L\x81[ 1";
// 実行キー 2
inline constexpr char kTriggerKey2[] = "\x8E\xC0\x8Ds\x83L\x81[ 2";
// マウス
inline constexpr char kMouse[] = "\x83}\x83" "E\x83X";
// クリア
inline constexpr char kClear[] = "\x83N\x83\x8A\x83" "A";
// +
inline constexpr char kPlus[] = "+";
// なし
inline constexpr char kMouseNone[] = "\x82\xC8\x82\xB5";
// 左 クリック
inline constexpr char kLeftClick[] = "\x8D\xB6 \x83N\x83\x8A\x83" "b\x83N";
// 左 ダブルクリック
inline constexpr char kLeftDoubleClick[] = "\x8D\xB6 \x83_\x83u\x83\x8B\x83N\x83\x8A\x83" "b\x83N";
// 右 クリック
inline constexpr char kRightClick[] = "\x89" "E \x83N\x83\x8A\x83" "b\x83N";
// 右 ダブルクリック
inline constexpr char kRightDoubleClick[] = "\x89" "E \x83_\x83u\x83\x8B\x83N\x83\x8A\x83" "b\x83N";
// 中央 クリック
inline constexpr char kMiddleClick[] = "\x92\x86\x89\x9B \x83N\x83\x8A\x83" "b\x83N";
// 中央 ダブルクリック
inline constexpr char kMiddleDoubleClick[] = "\x92\x86\x89\x9B \x83_\x83u\x83\x8B\x83N\x83\x8A\x83" "b\x83N";
// 上 ホイールスクロール
inline constexpr char kWheelUp[] = "\x8F\xE3 \x83z\x83" "C\x81[\x83\x8B\x83X\x83N\x83\x8D\x81[\x83\x8B";
// 下 ホイールスクロール
inline constexpr char kWheelDown[] = "\x89\xBA \x83z\x83" "C\x81[\x83\x8B\x83X\x83N\x83\x8D\x81[\x83\x8B";
// ウィンドウを隠さないプログラム
inline constexpr char kExcludedPrograms[] = "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x82\xF0\x89" "B\x82\xB3\x82\xC8\x82\xA2\x83v\x83\x8D\x83O\x83\x89\x83\x80";
// プログラム
inline constexpr char kProgramColumn[] = "\x83v\x83\x8D\x83O\x83\x89\x83\x80";
// パス
inline constexpr char kPathColumn[] = "\x83p\x83X";
// 新規追加
inline constexpr char kAdd[] = "\x90V\x8BK\x92\xC7\x89\xC1";
// 削除
inline constexpr char kDelete[] = "\x8D\xED\x8F\x9C";
// オプション
inline constexpr char kOptions[] = "\x83I\x83v\x83V\x83\x87\x83\x93";
// 常駐する
inline constexpr char kResident[] = "\x8F\xED\x92\x93\x82\xB7\x82\xE9";
// 復帰時にパスワードを求める
inline constexpr char kAskPassword[] = "\x95\x9C\x8B" "A\x8E\x9E\x82\xC9\x83p\x83X\x83\x8F\x81[\x83h\x82\xF0\x8B\x81\x82\xDF\x82\xE9";
// Dummy
inline constexpr char kDummy[] = "Dummy";
// 終了
inline constexpr char kExit[] = "\x8FI\x97\xB9";
// 実行ファイル(*.exe)|*.exe
inline constexpr char kExeFilter[] = "\x8E\xC0\x8Ds\x83t\x83@\x83" "C\x83\x8B(*.exe)|*.exe";
// レジストリのオープンに失敗しました
inline constexpr char kRegistryOpenFailed[] = "\x83\x8C\x83W\x83X\x83g\x83\x8A\x82\xCC\x83I\x81[\x83v\x83\x93\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// レジストリの書き込みに失敗しました
inline constexpr char kRegistryWriteFailed[] = "\x83\x8C\x83W\x83X\x83g\x83\x8A\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// パスワード
inline constexpr char kPasswordCaption[] = "\x83p\x83X\x83\x8F\x81[\x83h";
// パスワードの入力 :
inline constexpr char kPasswordPrompt[] = "\x83p\x83X\x83\x8F\x81[\x83h\x82\xCC\x93\xFC\x97\xCD :";
// OK
inline constexpr char kOk[] = "OK";
// キャンセル
inline constexpr char kCancel[] = "\x83L\x83\x83\x83\x93\x83Z\x83\x8B";
// このパスの文字は扱えないため、登録できません
inline constexpr char kPathNotStorable[] = "\x82\xB1\x82\xCC\x83p\x83X\x82\xCC\x95\xB6\x8E\x9A\x82\xCD\x88\xB5\x82\xA6\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x81" "A\x93o\x98^\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
// Software\Microsoft\Windows\CurrentVersion\Run
inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// -autorun
inline constexpr char kAutorunSwitch[] = "-autorun";
// clang-format on

}  // namespace drovaly::texts
