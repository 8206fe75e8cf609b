/*
 * Edits VPD blocks in memory, without a device region. One function replaces the text of a keyword
 * and renews the checksum, and another finds the V-keyword holding an embedded flash image
 * version. The vpdfix helpers build the blocks and read fields back, and damaged lengths check
 * that parsing stays inside the buffer.
 */
#include <gtest/gtest.h>

#include "fake_device.h"
#include "flash/vnfu_vpd_edit.h"
#include "vpd_fixture.h"

namespace {

// Passes the text with its explicit length, so a value made of a null byte still counts as one
// byte.
VNFU_STATUS edit(std::vector<uint8_t>& v, const char* kw, const std::string& text) {
    return vnfuUpdateVpdField(v.data(), static_cast<uint32_t>(v.size()), kw, text.c_str(),
                              static_cast<uint32_t>(text.size()));
}

TEST(UpdateVpdField, EditsSameLengthFieldsAndRenewsTheChecksum) {
    flashtest::install();
    auto v = vpdfix::make({{"V1", "01.02"}, {"V3", "4.11.06"}, {"V1", "09.09"}, {"RM", "041001"}}, 0x100);
    EXPECT_EQ(edit(v, "V1", "03.04"), 0);
    EXPECT_EQ(vpdfix::field(v, "V1"), "03.04");
    EXPECT_TRUE(vpdfix::checksum_ok(v));
    EXPECT_EQ(std::count(v.begin(), v.end(), '9'), 0) << "both V1 fields edited";
    // The new text has 8 characters and the field has 7, so the edit is refused with 16, the same
    // status as for the absent keyword V9.
    EXPECT_EQ(edit(v, "V3", "04.12.01"), 16) << "a field never changes its length";
    EXPECT_EQ(vpdfix::field(v, "V3"), "4.11.06");
    EXPECT_EQ(edit(v, "V9", "040901"), 16);
    EXPECT_EQ(edit(v, "RV", std::string(1, '\0')), 13);
}

// A VPD block opens with a tag byte and a two-byte length. With a 10-byte identifier, the
// read-only area's tag is at 13 and its low length byte at 3 + 10 + 1 = 14.
TEST(UpdateVpdField, LengthsOutsideTheBufferAreRefused) {
    flashtest::install();
    auto good = vpdfix::make({{"V1", "01.02"}}, 0);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t cut;  // keep this many bytes (0: all)
    } cases[] = {
        {"identifier length past the end", 1, 0xF0, 0},
        {"read-only area past the end", 3 + 10 + 1, 0xF0, 0},
        {"buffer ends inside the area", 0, 0x82, 20},
    };
    for (const Case& c : cases) {
        auto v = good;
        v[c.at] = c.value;
        if (c.cut) {
            v.resize(c.cut);
            // Puts an end tag in the last kept byte, so the block looks finished although the
            // area's stated length runs past byte 20.
            v.back() = 0x78;
        }
        EXPECT_EQ(edit(v, "V1", "03.04"), 15) << c.what;
    }
    std::vector<uint8_t> blank(64, 0xFF);
    EXPECT_EQ(edit(blank, "V1", "03.04"), 15);
}

// The value has to begin with FFV, so "FF" and "xFFV" fail, and the keyword's second letter has to
// be upper case, so "Va" is passed over.
TEST(UpdateVpdField, EmbeddedFlashImageKeyword) {
    flashtest::install();
    struct Case {
        vpdfix::Fields fields;
        VNFU_STATUS result;
        const char* tag;
    } cases[] = {
        {{{"VA", "FFV04.06.11"}}, 0, "VA"},
        {{{"V1", "01.02"}, {"VZ", "FFV04.06.11"}}, 0, "VZ"},
        {{{"Va", "FFV04.06.11"}}, 15, ""},
        {{{"SN", "FFV04.06.11"}}, 15, ""},
        {{{"VB", "FF"}, {"VC", "xFFV"}}, 15, ""},
    };
    for (const Case& c : cases) {
        auto v = vpdfix::make(c.fields, 0x80);
        char tag[3] = {};
        EXPECT_EQ(vnfuFindEmbeddedFFVTag(v.data(), static_cast<uint32_t>(v.size()), tag), c.result);
        EXPECT_STREQ(tag, c.tag);
    }
}

}  // namespace
