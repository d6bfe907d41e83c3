#include "hiding/WindowSelection.h"

#include <cstring>

#include "texts/Texts.h"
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

}  // namespace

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

namespace {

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

namespace {

// Whether the part of path from `from` on equals the same part of one of the
// entries, ignoring the case of single-byte letters; part gives where each
// text's part begins.
template <typename Part>
bool PartMatchesAny(const char* path, const std::vector<std::string>& entries, Part part) {
    const std::size_t length = std::strlen(path);
    const std::size_t from = part(path, length);
    const std::size_t size = length - from;
    char lowered[kPathBufferSize];
    if (size >= sizeof lowered) return false;
    std::memcpy(lowered, path + from, size);
    LowerSingleByteLetters(lowered, size);

    char entry[kPathBufferSize];
    for (const std::string& candidate : entries) {
        const std::size_t start = part(candidate.c_str(), candidate.size());
        // An entry part of another length can never be equal.
        if (candidate.size() - start != size) continue;
        std::memcpy(entry, candidate.data() + start, size);
        LowerSingleByteLetters(entry, size);
        if (std::memcmp(entry, lowered, size) == 0) return true;
    }
    return false;
}

}  // namespace

bool PathMatchesAny(const char* path, const std::vector<std::string>& entries) {
    return PartMatchesAny(path, entries, [](const char*, std::size_t) { return std::size_t{0}; });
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
    return PartMatchesAny(path, entries, &FileNameStart);
}

}  // namespace drovaly
