// Feeds arbitrary bytes to the settings reader: it must never read or write
// past its buffers, never loop or allocate without bound, and what it reads
// whole must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/SettingsFile.h"

namespace {

class MemoryFile : public drovaly::IFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        std::size_t n = std::min(size, size_ - position_);
        std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return n;
    }
    bool Write(const void*, std::size_t) override { return false; }
    bool Seek(std::int64_t, drovaly::SeekOrigin) override { return false; }
    bool Flush() override { return false; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile file(data, size);
    drovaly::DecodedSettings first = drovaly::DecodeSettings(file);
    if (first.complete != drovaly::SettingsStage::ExcludedCount) return 0;

    const std::string again = drovaly::EncodeSettings(first.data);
    MemoryFile copy(reinterpret_cast<const std::uint8_t*>(again.data()), again.size());
    drovaly::DecodedSettings second = drovaly::DecodeSettings(copy);
    const auto& a = first.data;
    const auto& b = second.data;
    bool same = second.complete == first.complete && a.triggerKey == b.triggerKey &&
                a.triggerKeyText == b.triggerKeyText && a.mouseActionIndex == b.mouseActionIndex &&
                a.residentFlag == b.residentFlag && a.password == b.password &&
                a.excludedPaths == b.excludedPaths;
    for (int k = 0; k < 3; ++k) {
        same = same && a.comboKeys[k] == b.comboKeys[k] && a.comboKeyTexts[k] == b.comboKeyTexts[k];
    }
    if (!same) std::abort();  // a file read whole did not survive a write
    return 0;
}
