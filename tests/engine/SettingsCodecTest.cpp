// settings.dat's password scrambling, and the simulated folder's renames that
// the settings file's tests rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/RenameContract.h"
#include "fakes/PosixFileSystem.h"
#include "settings/SettingsFile.h"

namespace drovaly {
namespace {

// Checks the stored length, the terminator and the round trip for lengths on both sides of the
// 254-byte cut.
TEST(SettingsFile, PasswordCountAndScrambledTerminator) {
    for (std::size_t n : {1u, 5u, 254u, 255u, 400u}) {
        SCOPED_TRACE(n);
        const std::string password(n, 'k');
        std::vector<unsigned char> stored = ScramblePassword(password);
        // A password is cut to 254 bytes and one terminator byte follows, so 5 gives 6 stored
        // bytes and 400 gives 255.
        const std::size_t expected = std::min<std::size_t>(n, 254) + 1;
        ASSERT_EQ(stored.size(), expected);
        EXPECT_NE(stored.back(), 0) << "the terminator is stored scrambled";
        // Unscrambling works in place over the whole buffer, terminator included, which must come
        // back as zero.
        UnscramblePassword(stored.data(), static_cast<int>(stored.size()));
        EXPECT_EQ(stored.back(), 0);
        EXPECT_EQ(std::string(stored.begin(), stored.end() - 1), password.substr(0, 254));
    }
    // An empty password stores no bytes at all, not even a terminator.
    EXPECT_TRUE(ScramblePassword("").empty());
}

TEST(SettingsFile, ScrambleIsReversibleForEveryByteAtEveryPosition) {
    for (int position = 0; position < 4; ++position) {
        std::vector<unsigned char> seen(256, 0);
        for (int value = 0; value < 256; ++value) {
            // The tested byte is the last one before the terminator, at a position of its own.
            std::string text(static_cast<std::size_t>(position) + 1, 'a');
            text[static_cast<std::size_t>(position)] = static_cast<char>(value);
            // A zero byte would end the text early, so value 0 is replaced by 'a' and still
            // round-tripped.
            if (value == 0) text[static_cast<std::size_t>(position)] = 'a';  // a text holds no zero
            std::vector<unsigned char> bytes = ScramblePassword(text);
            ASSERT_GT(bytes.size(), static_cast<std::size_t>(position));
            if (value != 0) seen[bytes[static_cast<std::size_t>(position)]]++;
            UnscramblePassword(bytes.data(), static_cast<int>(bytes.size()));
            EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), text);
        }
        // Distinct bytes give distinct stored bytes: the transform is a permutation.
        int collisions = 0;
        // Any stored byte reached from two or more inputs counts as one collision.
        for (unsigned char count : seen) collisions += count > 1;
        EXPECT_EQ(collisions, 0) << "position class " << position;
    }
}

TEST(SimulatedFiles, ARenameNeverTakesThePlaceOfAFile) {
    fakes::PosixFileSystem files;
    // The folder's callbacks, in order write, read, exists and delete, all act on the same fake
    // file system.
    contract::CheckRename(files, contract::Folder{
                                     [&](const std::string& name, const std::string& bytes) {
                                         files.WriteAll(name, bytes);
                                     },
                                     [&](const std::string& name) { return files.ReadAll(name); },
                                     [&](const std::string& name) { return files.Exists(name); },
                                     [&](const std::string& name) { files.Delete(name); },
                                 });
}

}  // namespace
}  // namespace drovaly
