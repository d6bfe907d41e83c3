// The system's texts are kept as code page 932 bytes; check each against the
// Japanese it stands for.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "texts/Texts.h"

namespace {

// Converts a code page 932 byte string to UTF-8 with iconv so that the test can compare it with
// readable Japanese. A missing converter or an invalid byte is reported as a test failure, and
// whatever was converted is still returned.
std::string Cp932ToUtf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "iconv lacks CP932";
    // Four output bytes for each input byte is more than UTF-8 needs for any code page 932
    // character, so a single iconv call can convert the whole input.
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    EXPECT_NE(r, static_cast<size_t>(-1)) << "not valid code page 932";
    // iconv counts dstLeft down as it writes, so this cuts the buffer to the bytes actually
    // produced.
    out.resize(out.size() - dstLeft);
    return out;
}

TEST(Texts, AreTheJapaneseTheyStandFor) {
    struct Row {
        const char* cp932;
        const char* utf8;
    } rows[] = {
#include "TextsTable.inc"
    };
    for (const Row& row : rows) {
        // Naming the row by its expected Japanese shows which text failed.
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(Cp932ToUtf8(row.cp932), row.utf8);
    }
}

}  // namespace
