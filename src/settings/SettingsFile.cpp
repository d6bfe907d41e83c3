// The byte layout of settings.dat and the password transform.
#include "settings/SettingsFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace drovaly {
namespace {

constexpr char kMagic[4] = {'D', 'V', 'X', 'X'};
constexpr std::int32_t kVersion = 100;
// The options kept in the header's first reserved byte.
constexpr unsigned char kMuteWhileHiddenBit = 1;

struct ScramblePair {
    unsigned char xorValue;
    unsigned rotation;
};
// The transform obscures the password in the file; it is no encryption.
constexpr ScramblePair kScramblePairs[4] = {{0x5A, 3}, {0xC3, 5}, {0x3C, 1}, {0xA5, 6}};

unsigned char RotateLeft(unsigned char byte, unsigned count) {
    count &= 7;
    return static_cast<unsigned char>((byte << count) | (byte >> ((8 - count) & 7)));
}

unsigned char RotateRight(unsigned char byte, unsigned count) {
    count &= 7;
    return static_cast<unsigned char>((byte >> count) | (byte << ((8 - count) & 7)));
}

void PutInt(std::string& out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void PutText(std::string& out, const std::string& text) {
    // A text holds no zero byte; a record holds at most the reader's buffer.
    std::string stored = text.substr(0, text.find('\0'));
    if (stored.size() > kTextRecordLimit - 1) stored.resize(kTextRecordLimit - 1);
    PutInt(out, static_cast<std::int32_t>(stored.size() + 1));
    out += stored;
    out.push_back('\0');
}

class Reader {
public:
    explicit Reader(IFile& file) : file_(file) {}
    bool Bytes(void* buffer, std::size_t size) { return file_.Read(buffer, size) == size; }
    bool Int(std::int32_t& value) {
        unsigned char b[4];
        if (!Bytes(b, 4)) return false;
        value = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }
    bool Text(std::string& text) {
        std::int32_t length = 0;
        if (!Int(length) || length < 1 || length > kTextRecordLimit) return false;
        char buffer[kTextRecordLimit];
        if (!Bytes(buffer, static_cast<std::size_t>(length))) return false;
        // The text ends at its terminator, and holds no more than the writer
        // can write back: a record of the full size without a terminator
        // gives its first kTextRecordLimit - 1 bytes.
        const char* end = std::find(buffer, buffer + std::min(length, kTextRecordLimit - 1), '\0');
        text.assign(static_cast<const char*>(buffer), end);
        return true;
    }

private:
    IFile& file_;
};

}  // namespace

std::string EncodeSettings(const SettingsData& data) {
    std::string out(kMagic, 4);
    PutInt(out, kVersion);
    out.push_back(data.muteWhileHidden ? static_cast<char>(kMuteWhileHiddenBit) : '\0');
    out.append(7, '\0');
    PutInt(out, data.triggerKey);
    PutText(out, data.triggerKeyText);
    for (int k = 0; k < 3; ++k) {
        PutInt(out, data.comboKeys[k]);
        PutText(out, data.comboKeyTexts[k]);
    }
    PutInt(out, data.mouseActionIndex);
    PutInt(out, data.residentFlag);
    PutInt(out, static_cast<std::int32_t>(data.password.size()));
    out.append(data.password.begin(), data.password.end());
    PutInt(out, static_cast<std::int32_t>(data.excludedPaths.size()));
    for (const std::string& path : data.excludedPaths) PutText(out, path);
    return out;
}

DecodedSettings DecodeSettings(IFile& file) {
    DecodedSettings result;
    SettingsData& d = result.data;
    Reader in(file);
    char magic[4];
    if (!in.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return result;
    // The version and the reserved bytes: any version is read, and of the
    // reserved bytes only the options this version knows.
    unsigned char header[12];
    if (!in.Bytes(header, sizeof header)) return result;
    d.muteWhileHidden = (header[4] & kMuteWhileHiddenBit) != 0;

    if (!in.Int(d.triggerKey) || !in.Text(d.triggerKeyText)) return result;
    result.complete = SettingsStage::TriggerKey;
    const SettingsStage comboStages[3] = {SettingsStage::ComboKey0, SettingsStage::ComboKey1,
                                          SettingsStage::ComboKey2};
    for (int k = 0; k < 3; ++k) {
        if (!in.Int(d.comboKeys[k]) || !in.Text(d.comboKeyTexts[k])) return result;
        result.complete = comboStages[k];
    }
    if (!in.Int(d.mouseActionIndex)) return result;
    result.complete = SettingsStage::MouseAction;
    if (!in.Int(d.residentFlag)) return result;
    result.complete = SettingsStage::ResidentFlag;

    std::int32_t count = 0;
    if (!in.Int(count) || count < 0 || count > kPasswordLimit) return result;
    unsigned char password[kPasswordLimit];
    if (!in.Bytes(password, static_cast<std::size_t>(count))) return result;
    d.password.assign(password, password + count);
    result.complete = SettingsStage::Password;

    std::int32_t excluded = 0;
    if (!in.Int(excluded)) return result;
    result.complete = SettingsStage::ExcludedCount;
    // Each path is read from the file: a count larger than the file ends at
    // its end, however large it is.
    for (std::int32_t i = 0; i < excluded; ++i) {
        std::string path;
        if (!in.Text(path)) return result;
        d.excludedPaths.push_back(std::move(path));
    }
    char after;
    result.whole = excluded >= 0 && !in.Bytes(&after, 1);
    return result;
}

std::vector<unsigned char> ScramblePassword(const std::string& text) {
    std::vector<unsigned char> bytes;
    if (text.empty()) return bytes;
    const std::size_t length = std::min<std::size_t>(text.size(), kPasswordLimit - 1);
    bytes.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    bytes.push_back(0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const ScramblePair& pair = kScramblePairs[i % 4];
        bytes[i] = RotateLeft(static_cast<unsigned char>(bytes[i] ^ pair.xorValue), pair.rotation);
    }
    return bytes;
}

void UnscramblePassword(unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        const ScramblePair& pair = kScramblePairs[i % 4];
        bytes[i] = static_cast<unsigned char>(RotateRight(bytes[i], pair.rotation) ^ pair.xorValue);
    }
}

std::string SetAsideSettingsName(int n) {
    if (n <= 1) return std::string(kSettingsFile) + ".bak";
    return std::string(kSettingsFile) + "." + std::to_string(n) + ".bak";
}

}  // namespace drovaly
