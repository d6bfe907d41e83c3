/*
 * Converts text between code page 932 bytes (or the system ANSI code page) and UTF-16 with the
 * Win32 conversion calls, each in two passes: one to measure the result and one to fill a buffer
 * of that size. Empty input gives empty output, and the strict direction refuses any character
 * that would need a replacement.
 */
#include "platform/win32/Text.h"

#include <windows.h>

namespace drovaly::win32 {

namespace {
constexpr UINT kCodePage932 = 932;

std::wstring ToWide(UINT codePage, const std::string& text) {
    if (text.empty()) return std::wstring();
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    // A failed conversion gives an empty string, the same as empty input.
    if (length <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, out.data(), length);
    return out;
}

}  // namespace

std::wstring Cp932ToWide(const std::string& text) { return ToWide(kCodePage932, text); }

std::wstring AnsiToWide(const std::string& text) { return ToWide(CP_ACP, text); }

bool WideToCp932(const wchar_t* text, int length, std::string& out) {
    out.clear();
    if (length <= 0) return true;
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0,
                                   nullptr, &usedDefault);
    // WC_NO_BEST_FIT_CHARS keeps a look-alike from standing in, so usedDefault catches every
    // character with no exact form; out is still empty when this returns false.
    if (size <= 0 || usedDefault) return false;
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, text, length, out.data(), size, nullptr,
                        &usedDefault);
    return !usedDefault;
}

std::string WideToCp932Lossy(const std::wstring& text) {
    if (text.empty()) return std::string();
    int length = static_cast<int>(text.size());
    int size =
        WideCharToMultiByte(kCodePage932, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(kCodePage932, 0, text.data(), length, out.data(), size, nullptr,
                            nullptr);
    }
    return out;
}

}  // namespace drovaly::win32
