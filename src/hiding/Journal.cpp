// The journal of hidden windows: HWND.dat next to the executable.
#include <cstring>
#include <vector>

#include "app/Unit1.h"

namespace drovaly {
namespace {

constexpr char kMagic[4] = {'H', 'W', 'N', 'D'};

void PutLe32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t GetLe32(const unsigned char* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

}  // namespace

void TForm1::AppendJournal() {
    if (HiddenCount <= 0) return;
    std::vector<unsigned char> handles(static_cast<std::size_t>(HiddenCount) * 4);
    for (int i = 0; i < HiddenCount; ++i) PutLe32(&handles[static_cast<std::size_t>(i) * 4], HiddenWindows[i]);

    IFileSystem& files = platform_.files;
    if (auto file = files.Open(kJournalFile, FileAccess::ReadWrite, FileCreation::OpenExisting)) {
        unsigned char head[8];
        if (file->Read(head, sizeof head) == sizeof head && std::memcmp(head, kMagic, 4) == 0) {
            // The count is a running sum; it wraps rather than overflows.
            unsigned char count[4];
            PutLe32(count, GetLe32(head + 4) + static_cast<std::uint32_t>(HiddenCount));
            file->Seek(4, SeekOrigin::Begin);
            file->Write(count, sizeof count);
            file->Seek(0, SeekOrigin::End);
            file->Write(handles.data(), handles.size());
            return;
        }
    }
    auto file = files.Open(kJournalFile, FileAccess::ReadWrite, FileCreation::CreateAlways);
    if (!file) return;
    unsigned char head[8];
    std::memcpy(head, kMagic, 4);
    PutLe32(head + 4, static_cast<std::uint32_t>(HiddenCount));
    file->Write(head, sizeof head);
    file->Write(handles.data(), handles.size());
}

}  // namespace drovaly
