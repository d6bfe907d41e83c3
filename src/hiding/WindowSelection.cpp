#include "hiding/WindowSelection.h"

#include <cstring>

#include "app/Texts.h"
#include "platform/Cp932.h"

namespace drovaly {
namespace {

constexpr std::uint32_t kWsCaption = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr int kTitleBufferSize = 256;
constexpr int kPathBufferSize = 260;

struct Collection {
    IDesktop* desktop;
    Hwnd32* list;
    int capacity;
    int count;
    TakenFn taken;
    void* context;
};

bool Qualifies(IDesktop& desktop, Hwnd32 window) {
    // A handle that is no window (any more) is never visible: the one
    // question answers both, one server round trip a window less.
    if (!desktop.IsWindowVisible(window)) return false;
    if ((desktop.GetWindowStyle(window) & kWsCaption) == kWsCaption) return true;
    char title[kTitleBufferSize];
    int length = desktop.GetWindowTitle(window, title, kTitleBufferSize - 1);
    if (length <= 0) return false;
    return std::strcmp(title, texts::kStartTitle) != 0 &&
           std::strcmp(title, texts::kProgramManagerTitle) != 0;
}

bool Visit(void* context, Hwnd32 window) {
    auto& c = *static_cast<Collection*>(context);
    if (Qualifies(*c.desktop, window)) {
        c.list[c.count++] = window;
        if (c.taken != nullptr) c.taken(c.context, window);
        if (c.count >= c.capacity) return false;
    }
    return true;
}

}  // namespace

int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity) {
    return CollectTopLevelWindows(desktop, list, capacity, nullptr, nullptr);
}

int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity, TakenFn taken,
                           void* context) {
    Collection c{&desktop, list, capacity, 0, taken, context};
    if (capacity <= 0) return 0;
    desktop.EnumTopLevelWindows(&Visit, &c);
    return c.count;
}

bool ContainsHandle(const Hwnd32* list, Hwnd32 handle, int n) {
    for (int i = 0; i < n; ++i) {
        if (list[i] == handle) return true;
    }
    return false;
}

void LowerSingleByteLetters(char* text, std::size_t length) {
    // The trail byte belongs to its character, whatever its value.
    for (std::size_t i = 0; i < length; i += Cp932CharWidth(text, i, length)) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'A' && byte <= 'Z') text[i] = static_cast<char>(byte + 0x20);
    }
}

bool PathMatchesAny(const char* path, const std::vector<std::string>& entries) {
    char lowered[kPathBufferSize];
    std::size_t length = std::strlen(path);
    if (length >= sizeof lowered) return false;
    std::memcpy(lowered, path, length + 1);
    LowerSingleByteLetters(lowered, length);

    char entry[kPathBufferSize];
    for (const std::string& candidate : entries) {
        // An entry longer than any module path can never be equal to it.
        if (candidate.size() != length) continue;
        std::memcpy(entry, candidate.data(), length);
        LowerSingleByteLetters(entry, length);
        if (std::memcmp(entry, lowered, length) == 0) return true;
    }
    return false;
}

std::size_t FileNameStart(const char* path, std::size_t length) {
    std::size_t start = 0;
    // A trail byte of 0x5C is no backslash.
    for (std::size_t i = 0; i < length; i += Cp932CharWidth(path, i, length)) {
        if (path[i] == '\\') start = i + 1;
    }
    return start;
}

bool FileNameMatchesAny(const char* path, const std::vector<std::string>& entries) {
    const std::size_t length = std::strlen(path);
    const std::size_t start = FileNameStart(path, length);
    char name[kPathBufferSize];
    const std::size_t nameLength = length - start;
    if (nameLength >= sizeof name) return false;
    std::memcpy(name, path + start, nameLength);
    LowerSingleByteLetters(name, nameLength);

    char entry[kPathBufferSize];
    for (const std::string& candidate : entries) {
        const std::size_t from = FileNameStart(candidate.c_str(), candidate.size());
        if (candidate.size() - from != nameLength) continue;
        std::memcpy(entry, candidate.data() + from, nameLength);
        LowerSingleByteLetters(entry, nameLength);
        if (std::memcmp(entry, name, nameLength) == 0) return true;
    }
    return false;
}

}  // namespace drovaly
