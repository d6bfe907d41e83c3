// The journal of hidden windows: HWND.dat next to the executable.
#include <cstring>
#include <vector>

#include "hiding/Journal.h"
#include "platform/LittleEndian.h"

namespace drovaly {
namespace {

constexpr char kMagic[4] = {'H', 'W', 'N', 'D'};

}  // namespace

void AppendJournal(IFileSystem& files, const Hwnd32* windows, int count) {
    if (count <= 0) return;
    std::vector<unsigned char> handles(static_cast<std::size_t>(count) * 4);
    for (int i = 0; i < count; ++i) PutLe32(&handles[static_cast<std::size_t>(i) * 4], windows[i]);

    if (auto file = files.Open(kJournalFile, FileAccess::ReadWrite, FileCreation::OpenExisting)) {
        unsigned char head[8];
        if (file->Read(head, sizeof head) == sizeof head && std::memcmp(head, kMagic, 4) == 0) {
            // The handles go first and the count follows only when they are
            // all there, so that a failed append never counts handles that
            // are missing. The count is a running sum; it wraps rather than
            // overflows.
            if (!file->Seek(0, SeekOrigin::End) || !file->Write(handles.data(), handles.size()))
                return;
            unsigned char total[4];
            PutLe32(total, GetLe32(head + 4) + static_cast<std::uint32_t>(count));
            file->Seek(4, SeekOrigin::Begin);
            file->Write(total, sizeof total);
            return;
        }
    }
    auto file = files.Open(kJournalFile, FileAccess::ReadWrite, FileCreation::CreateAlways);
    if (!file) return;
    unsigned char head[8];
    std::memcpy(head, kMagic, 4);
    PutLe32(head + 4, static_cast<std::uint32_t>(count));
    file->Write(head, sizeof head);
    file->Write(handles.data(), handles.size());
}

}  // namespace drovaly
