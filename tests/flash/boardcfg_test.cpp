// Board-configuration descriptions: the parser table, and updates of region
// 0x71 on a device.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_boardcfg.h"
#include "flash/vnfu_ilt.h"

#include <gtest/gtest.h>

#include <string>

using namespace flashtest;

namespace {

// The length goes in without the string's terminator, so a text with no final line break ends
// exactly at its last character.
VNFU_STATUS parse(const std::string& text, std::vector<DATFILE_ENTRY_T>& items) {
    return parseBoardConfigBuffer(static_cast<VN_UINT32>(text.size()), text.data(), &items);
}

char port[] = "eth1";

// The upper half 0x0001 and lower half 0x1590 of the first value, and the device ID, must agree
// with the arguments of the update calls below. The two items take 4 + 2 bytes, so whatever
// follows them starts at byte 6.
const std::string kHeader =
    "SUBVEND_SUBDEV_0 [0-FFFFFFFFh] = 0x00011590\n"
    "DEVICE_ID_0 [0-FFFFh] = 8020\n";

}  // namespace

TEST(BoardConfigParser, Table) {
    const struct {
        const char* text;
        VNFU_STATUS st;
        // The width comes from the upper end of the range, read as decimal unless it ends in h:
        // 255 gives 8 bits and 3FFh gives 10. 3F without the h gives 2 bits, as for a plain 3.
        std::vector<uint32_t> bits;  // per item
        const char* line;            // logged error, if any
    } rows[] = {
        {"\n   \n; note\n   ; note\nA [0-FFh] = 1\n", 0, {8}, nullptr},
        {"A[0-FFh]=1\n", 0, {8}, nullptr},
        {"   [0-FFh] = 1\n", 9, {}, "parseBoardConfigBuffer() - blank ID"},
        {"[0-FFh] = 1\n", 9, {}, "parseBoardConfigBuffer() - missing missing ID"},
        {"A 0-FFh = 1\n", 9, {}, "missing '[' marker for item 'A 0-FFh = 1'"},
        {"A [0-FFh = 1\n", 9, {}, "missing ']' marker"},
        {"A [1-FFh] = 1\n", 9, {}, "invalid range, expected 0-xxxxx"},
        {"A [0-ffh] = 1\n", 9, {}, "unexpected char in upper range [f]"},
        {"A [0-FFh] 1\n", 9, {}, "missing '=' marker"},
        {"A [0-FFh] =   \n", 9, {}, "missing VALUE"},
        {"A [0-255] = 1\nB [0-FFFFh] = 2\nC [0-FFFFFFFFh] = 3\nD [0-7h] = 4\nE [0-3FFh] = 5\n", 0,
         {8, 16, 32, 3, 10}, nullptr},
        {"A [0-3F] = 1\n", 0, {2}, nullptr},
        // The last line needs no line break: its value is read whole.
        {"A [0-FFh] = 42", 0, {8}, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        install();
        std::vector<DATFILE_ENTRY_T> items;
        EXPECT_EQ(parse(r.text, items), r.st);
        // A refused text must leave no items behind, which is why the failing rows list no widths.
        // The size is asserted because the loop below indexes both vectors.
        ASSERT_EQ(items.size(), r.bits.size());
        for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].bits, r.bits[i]);
        if (r.line) {
            EXPECT_TRUE(logged(r.line)) << r.line;
        }
    }
    install();
    std::vector<DATFILE_ENTRY_T> items;
    ASSERT_EQ(parse("A [0-FFh] = 42", items), 0);
    // Values are hexadecimal even without a prefix. A parser that lost the last character would
    // read 4 here.
    EXPECT_EQ(items[0].value, 0x42u);
    // Values: hexadecimal up to the first other character; a sign is none.
    const struct {
        const char* value;
        uint32_t read;
    } values[] = {{"-1", 0}, {"+5", 0}, {"0x1F", 0x1F}, {"0X1f", 0x1F}, {"1Fz", 0x1F},
                  {"0x", 0},  {"ffffffff", 0xFFFFFFFF}, {"12 34", 0x12}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.value);
        // The same vector is passed again without being cleared, so the parser has to start a new
        // list; if it appended, items[0] would still hold the first value. Lower-case digits are
        // fine in a value, though not in a range.
        ASSERT_EQ(parse(std::string("A [0-FFFFFFFFh] = ") + v.value + "\n", items), 0);
        EXPECT_EQ(items[0].value, v.read);
    }
    ASSERT_EQ(parse("A [0-ffh] = 1\n", items), 9);
    // Two messages are expected for a range with two lower-case digits.
    EXPECT_EQ(std::count_if(fake().log.begin(), fake().log.end(),
                            [](const auto& l) { return l.second.find("unexpected char") != std::string::npos; }),
              2);

    // Offsets: bit by bit, a spill over a byte is not carried.
    ASSERT_EQ(parse("A [0-1h] = 1\nB [0-7h] = 1\nC [0-FFFFh] = 1\nD [0-7h] = 1\nE [0-7h] = 1\nF [0-1h] = 1\n", items), 0);
    // C takes 16 bits from bit 4 of byte 0, so D starts at byte 2, bit 4. E takes 3 bits from bit
    // 7 of byte 2 and would end at byte 3, bit 2, yet F is placed at bit 0 of byte 3.
    const uint32_t at[][2] = {{0, 0}, {0, 1}, {0, 4}, {2, 4}, {2, 7}, {3, 0}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i].byteOffset, at[i][0]) << i;
        EXPECT_EQ(items[i].bitOffset, at[i][1]) << i;
    }
}

TEST(BoardConfigUpdate, WritesTheRegionSummingToZero) {
    install();
    // A non-zero fill makes bytes the update left alone recognisable, such as those under the ID
    // items.
    fake().regions[0x71] = Buf(64, 0x11);
    const std::string text = kHeader +
                             "WORD [0-FFFFFFFFh] = 12345678\n"
                             "HALF [0-FFFFh] = BEEF\n"
                             "BYTE [0-FFh] = 7\n"
                             "FLAG [0-1h] = 1\n"
                             "NIB [0-7h] = 5\n"
                             "PAD [0-Fh] = 0\n"
                             "PAD2 [0-FFFFh] = 0\n"
                             "CHECKSUM [0-FFFFFFFFh] = 0\n"
                             "LAST [0-FFh] = 99";  // no final line break
    ASSERT_EQ(vnfuUpdateBoardConfigData(port, 0x8020, 0x0001, 0x1590, static_cast<VN_UINT32>(text.size()), text.data()),
              0);
    const Buf& r = fake().regions[0x71];
    // ID items take room but are never written.
    EXPECT_EQ(get32(r, 0), 0x11111111u);
    EXPECT_EQ(get32(r, 6), 0x12345678u);
    EXPECT_EQ(get16(r, 10), 0xBEEF);
    EXPECT_EQ(r[12], 7);
    // FLAG is bit 0 and NIB the three bits above it: 1 + (5 << 1) = 0x0B. PAD fills the upper four
    // bits, which brings the next item back to a byte boundary.
    EXPECT_EQ(r[13], 0x0B);
    EXPECT_EQ(r[20], 0x99);  // the last value whole
    // The description gives CHECKSUM as 0; the update works out the stored value itself, over the
    // whole region including the bytes no item names.
    EXPECT_EQ(vnfuHLPR_Sum32(r), 0u);
}

TEST(BoardConfigUpdate, RefusalsWriteNothing) {
    const std::string sum = "CHECKSUM [0-FFFFFFFFh] = 0\n";
    const struct {
        const char* name;
        std::string text;
        bool replace;
        VNFU_STATUS st;
        // Whether the region was read before the refusal. Syntax and ID errors are found from the
        // description alone; layout errors show only after the read.
        bool read;
    } rows[] = {
        {"other adapter's IDs", "SUBVEND_SUBDEV_0 [0-FFFFFFFFh] = 0x00021590\nDEVICE_ID_0 [0-FFFFh] = 8020\n" + sum,
         false, 5, false},
        {"no device ID item", "SUBVEND_SUBDEV_0 [0-FFFFFFFFh] = 0x00011590\n" + sum, false, 5, false},
        {"16 bits at bit 4", kHeader + "A [0-1h] = 1\nB [0-7h] = 1\nC [0-FFFFh] = 1\n" + sum, false, 9, true},
        {"past the region", kHeader + "A [0-FFFFFFFFh] = 1\nB [0-FFFFFFFFh] = 1\nPAD [0-FFh] = 0\n" + sum, false, 9,
         true},
        {"no checksum", kHeader + "A [0-FFh] = 1\n", false, 9, true},
        {"checksum outside the region", kHeader + "A [0-FFFFFFFFh] = 1\nB [0-FFFFFFFFh] = 1\n" + sum, false, 9, true},
        {"empty description", "; nothing\n", false, 9, false},
        {"syntax error", "A [0-FFh 1\n", false, 9, false},
        {"replace with a 16-bit item", "A [0-FFFFh] = 1\nPAD [0-FFFFh] = 0\n" + sum, true, 9, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        install();
        // The size decides two rows. After the 6 header bytes, A and B end at byte 14, so a 4-byte
        // checksum there would need bytes 14 to 17 of a 16-byte region.
        fake().regions[0x71] = Buf(16, 0x22);
        const VN_UINT32 n = static_cast<VN_UINT32>(r.text.size());
        const VNFU_STATUS st = r.replace ? vnfuReplaceBoardConfigData(port, 0x8020, n, r.text.data())
                                         : vnfuUpdateBoardConfigData(port, 0x8020, 0x0001, 0x1590, n, r.text.data());
        EXPECT_EQ(st, r.st);
        EXPECT_EQ(!fake().reads.empty(), r.read);
        EXPECT_TRUE(fake().writes.empty());
        EXPECT_EQ(fake().regions[0x71], Buf(16, 0x22));
    }
    install();
    // The text "x" is no valid item, so these statuses show that the device and the port are
    // judged before the description is parsed.
    EXPECT_EQ(vnfuUpdateBoardConfigData(port, 0x8021, 1, 1, 1, "x"), 2);
    EXPECT_EQ(vnfuUpdateBoardConfigData(nullptr, 0x8020, 1, 1, 1, "x"), 27);
    const std::string ok = "A [0-FFFFFFFFh] = 5\n" + sum;
    // The item and the checksum fill these 8 bytes exactly, the largest layout that still fits.
    // Replacing needs no ID items.
    fake().regions[0x71] = Buf(8, 0);
    EXPECT_EQ(vnfuReplaceBoardConfigData(port, 0x8020, static_cast<VN_UINT32>(ok.size()), ok.data()), 0);
    EXPECT_EQ(get32(fake().regions[0x71], 0), 5u);
    EXPECT_EQ(vnfuHLPR_Sum32(fake().regions[0x71]), 0u);
}
