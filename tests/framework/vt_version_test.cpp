// Version comparison and the printed version text.
#include <gtest/gtest.h>

#include <string>

#include "framework/nutils.h"

namespace {

// The fifth part defaults to 4, so most rows below differ from their pair only in the four version
// parts.
VT_VERSION ver(int32_t a, int32_t b, int32_t c, int32_t d, int32_t count = 4) { return {a, b, c, d, count}; }

TEST(VtVersion, ComparesPartByPartIgnoringTheCount) {
    struct Case {
        VT_VERSION a, b;
        int expected;
    } cases[] = {
        {ver(1, 2, 3, 4), ver(1, 2, 3, 4), 0},
        {ver(1, 2, 3, 4, 4), ver(1, 2, 3, 4, 2), 0},
        {ver(2, 0, 0, 0), ver(1, 9, 9, 9), 1},
        {ver(1, 9, 9, 9), ver(2, 0, 0, 0), -1},
        {ver(1, 2, 3, 5), ver(1, 2, 3, 4), 1},
        {ver(1, 2, -1, 0), ver(1, 2, 0, 0), -1},
        {ver(0, 0, 0, -1), ver(0, 0, 0, 0), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vtdriver_compare_versions(&c.a, &c.b), c.expected)
            << c.a.major << "." << c.a.minor << "." << c.a.sub << "." << c.a.build << " vs " << c.b.major << "."
            << c.b.minor << "." << c.b.sub << "." << c.b.build;
    const VT_VERSION one = ver(1, 0, 0, 0);
    // A null version sorts before a real one, on either side.
    EXPECT_EQ(vtdriver_compare_versions(nullptr, &one), -1);
    EXPECT_EQ(vtdriver_compare_versions(&one, nullptr), 1);
}

TEST(VtVersion, TextIsTwoDigitPartsAndALineFeed) {
    // 551 shows that two digits are a minimum width: 4 is padded to 04, while a longer part is
    // printed whole.
    const VT_VERSION v = ver(4, 0, 551, 0);
    EXPECT_EQ(std::string(vtdriver_get_ver_str(&v)), "04.00.551.00\n");
    VT_VERSION parsed{};
    ASSERT_EQ(nutils_getVersionFromVerString(&parsed, "5.1.2"), 0);
    EXPECT_EQ(std::string(vtdriver_get_ver_str(&parsed)), "05.01.02.00\n");
    EXPECT_EQ(std::string(vtdriver_get_ver_str(nullptr)), "");
}

}  // namespace
