// The texts made without printf give the printf forms' characters.
#include "driver/vn_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using vn::text::Case;

// The printf form of `n` bytes: `fmt` for each, `sep` between unless '\0'.
std::string printf_form(const unsigned char* bytes, size_t n, const char* fmt, char sep) {
    std::string text;
    // Two hex digits and the terminator need three characters, so a cell of four never cuts a
    // byte.
    char cell[4];
    for (size_t i = 0; i < n; ++i) {
        // The separator goes in front of each byte but the first, so none trails. With '\0' the
        // bytes simply run together.
        if (i && sep) text += sep;
        std::snprintf(cell, sizeof cell, fmt, bytes[i]);
        text += cell;
    }
    return text;
}

TEST(TextForms, EveryByteInEveryFormMatchesPrintf) {
    struct Form {
        const char* fmt;
        Case c;
        char sep;
    };
    const Form forms[] = {
        {"%2.2x", Case::lower, ':'}, {"%2.2X", Case::upper, '-'}, {"%02x", Case::lower, '\0'},
        {"%.2X", Case::upper, ':'},  {"%.2X", Case::upper, '\0'},
    };
    unsigned char all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
    for (const Form& f : forms) {
        SCOPED_TRACE(f.fmt);
        // With 0 bytes the result must be an empty, terminated string: the buffer is then two
        // characters, the terminator and the guard.
        for (size_t n : {size_t{0}, size_t{1}, size_t{6}, size_t{256}}) {
            // A guard past the widest text shows nothing is written beyond it.
            std::string out(3 * n + 2, '#');
            char* end = vn::text::put_hex_bytes(out.data(), all, n, f.sep, f.c);
            const std::string want = printf_form(all, n, f.fmt, f.sep);
            EXPECT_EQ(std::string(out.data()), want);
            // The returned pointer stands on the terminator, so its distance from the start is the
            // text length.
            EXPECT_EQ(static_cast<size_t>(end - out.data()), want.size());
            EXPECT_EQ(out.back(), '#');
        }
    }
}

TEST(TextForms, CopyCutMatchesPrintfOfAString) {
    const std::string text = "LocallyAdministeredAddress [024C56110000]";
    // A capacity of 1 has room for the terminator alone, size() loses the last character and
    // size() + 1 fits exactly.
    for (size_t cap : {size_t{1}, size_t{2}, size_t{10}, text.size(), text.size() + 1, text.size() + 9}) {
        SCOPED_TRACE(cap);
        std::string mine(cap + 1, '#'), theirs(cap + 1, '#');
        vn::text::copy_cut(mine.data(), cap, text.data(), text.size());
        std::snprintf(theirs.data(), cap, "%s", text.c_str());
        // Whole buffers are compared, so bytes after the terminator and the one past the capacity
        // must still be '#'.
        EXPECT_EQ(mine, theirs);
    }
    char untouched = '#';
    // With no capacity not even a terminator may be written.
    vn::text::copy_cut(&untouched, 0, text.data(), text.size());
    EXPECT_EQ(untouched, '#');
}

}  // namespace
