#pragma once

// The system's own texts, as code page 932 bytes. The Japanese beside each is
// the same text for the reader; a unit test checks that the two agree.
namespace drovaly::texts {

// 入力機器の取得に失敗しました
inline constexpr char kRawInputFailed[] =
    "\x93\xFC\x97\xCD\x8B@\x8A\xED\x82\xCC\x8E\xE6\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC"
    "\x82\xB5\x82\xBD";
// エラーコード: 
inline constexpr char kErrorCodeLabel[] = "\x83G\x83\x89\x81[\x83R\x81[\x83h: ";
// エラー
inline constexpr char kErrorCaption[] = "\x83G\x83\x89\x81[";
// パスワードが一致しません
inline constexpr char kPasswordMismatch[] =
    "\x83p\x83X\x83\x8F\x81[\x83h\x82\xAA\x88\xEA\x92v\x82\xB5\x82\xDC\x82\xB9\x82\xF1";
// スタート
inline constexpr char kStartTitle[] = "\x83X\x83^\x81[\x83g";
inline constexpr char kProgramManagerTitle[] = "Program Manager";
// なし
inline constexpr char kNone[] = "\x82\xC8\x82\xB5";
// Esc
inline constexpr char kEscName[] = "Esc";

}  // namespace drovaly::texts
