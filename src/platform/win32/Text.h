#pragma once
#include <string>

namespace drovaly::win32 {

// The core keeps text as code page 932 bytes; Win32 is called with UTF-16.
std::wstring Cp932ToWide(const std::string& text);

// The same bytes read through the system's ANSI code page, as an ANSI ("A")
// function reads them.
std::wstring AnsiToWide(const std::string& text);

// Converts to code page 932; false when a character has no code page 932 form,
// so that no text is silently altered.
bool WideToCp932(const wchar_t* text, int length, std::string& out);

// Converts to code page 932, putting the code page's default character in
// place of what it cannot hold; for text typed by the user.
std::string WideToCp932Lossy(const std::wstring& text);

}  // namespace drovaly::win32
