// The image layout table: the structural check on damaged tables, the
// accessors, the sums and the time-stamped copy.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_ilt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace flashtest;

namespace {

// The image in a heap block of exactly its size, so a read past the end is
// caught by the address sanitizer.
struct Exact {
    // The block is owned here, so what bytes() returns is valid no longer than this object. A
    // temporary Exact lasts to the end of the full expression, long enough for a call that takes
    // its bytes.
    std::unique_ptr<uint8_t[]> p;
    size_t n;
    explicit Exact(const Buf& b) : p(std::make_unique<uint8_t[]>(b.size())), n(b.size()) {
        // An empty Buf may return a null data(), which must not be passed to memcpy even for zero
        // bytes.
        if (n) std::memcpy(p.get(), b.data(), n);
    }
    flash::Bytes bytes() const { return {p.get(), n}; }
};

// Two components at index 0 and 1, with the timestamp entry behind them. The card list of type 2
// comes second, after the one from serves().
Buf two_component_image() {
    return ImageBuilder()
        .serves(0x8020)
        .list({2, {{0x8020, 0x1077, 0x0001}}})
        .add({0x70, trailer_blob(0x40400000, 1, 2, 3)})
        .add({0x97, firmware_blob(5, 6, 7)})
        .build();
}

// damage edits a fresh image in place. A null line means that no logged text is checked.
struct Case {
    const char* name;
    std::function<void(Buf&)> damage;
    bool valid;
    const char* line;  // logged refusal
};

}  // namespace

TEST(IltStructure, DamagedTablesAreRefusedWithoutReadingOutside) {
    // The same shape as two_component_image() but with empty components, since table_size() counts
    // entries and not data. Both must be changed together, or the cut at this length no longer
    // falls right behind the table.
    const size_t table = ImageBuilder().serves(0x8020).list({2, {{0x8020}}}).add({0x70, {}}).add({0x97, {}}).table_size();
    // Each case breaks one thing, and the logged line shows which check caught it. 257 is one
    // above the limit of 256 entries and 1025 one above the 1024 of a list. Raising the size of
    // entry 1 by 1 suffices because its data ends the image. A wrong checksum passes, so the
    // structural check does not vouch for the sum.
    const Case cases[] = {
        {"good", [](Buf&) {}, true, nullptr},
        {"wrong checksum still passes", [](Buf& b) { b[kChecksumOff] ^= 1; }, true, nullptr},
        {"shorter than a header", [](Buf& b) { b.resize(31); }, false, "buffer is too small - no ILT_Header_t"},
        {"257 entries", [](Buf& b) { put16(b, kNumEntriesOff, 257); }, false, "invalid ILT Region count"},
        {"no entry at all", [](Buf& b) { put16(b, kNumEntriesOff, 0); }, false, "invalid ILT Region count"},
        {"entries past the buffer", [](Buf& b) { put16(b, kNumEntriesOff, 200); }, false,
         "buffer is too small - missing ILT_Region_t"},
        {"more lists than the buffer holds", [table](Buf& b) { put16(b, card_header_off(2), 900); b.resize(table); }, false,
         "buffer is too small - no ILT_CardTypeList_t header"},
        {"a list of 1025 entries", [](Buf& b) { put16(b, card_header_off(2) + 8 + 2, 1025); }, false,
         "invalid ILT Region count"},
        {"list entries past the buffer", [](Buf& b) { put16(b, card_header_off(2) + 8 + 2, 1000); }, false,
         "buffer is too small - missing ILT_CardTypeList_Entry_t"},
        {"odd tableLength", [](Buf& b) { put16(b, kTableLengthOff, get16(b, kTableLengthOff) - 1); }, false,
         "invalid ILT tableLength"},
        {"tableLength beyond the buffer", [](Buf& b) { put16(b, kTableLengthOff, static_cast<uint16_t>(b.size() + 2)); },
         false, "invalid ILT tableLength"},
        {"component past the end", [](Buf& b) { put16(b, region_entry_off(1) + 10, get16(b, region_entry_off(1) + 10) + 1); },
         false, "component of region 0x97 lies outside the image"},
        {"component offset past the end", [](Buf& b) { put16(b, region_entry_off(0) + 8, 0x7FFF); }, false,
         "component of region 0x70 lies outside the image"},
        {"image cut behind the table", [table](Buf& b) { b.resize(table); }, false, "lies outside the image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install();
        Buf image = two_component_image();
        c.damage(image);
        // Copied after the damage, so a shortened image gets an equally short heap block.
        Exact exact(image);
        EXPECT_EQ(vnfuILT_ValidateILTHeader(exact.bytes()), c.valid);
        if (c.line) {
            EXPECT_TRUE(logged(c.line)) << c.line;
        }
        // Every accessor is safe on whatever the check refused.
        for (int i = -1; i < 300; ++i) vnfuILT_Region_GetRegionByIndex(exact.bytes(), i);
        // The image has two lists, so indices 2 and 3 are out of range even where the table is
        // good. Results are ignored here: what counts is that no access leaves the block.
        for (int i = 0; i < 4; ++i) vnfuILT_CardTypeList_GetCardTypeListByIndex(exact.bytes(), i);
        vnfuILT_Region_GetTimeStampEntry(exact.bytes());
    }
}

TEST(IltStructure, LimitsAndExactLengths) {
    install();
    // 256 entries (255 regions and the timestamp) and a list of 1024 entries pass.
    ImageBuilder big;
    // Empty components take up an entry but add no data. The table comes to 32 * 257 + 8 + 8 *
    // 1025 = 16432 bytes, which still fits the 16-bit tableLength.
    for (int i = 0; i < 255; ++i) big.add({0x81, {}});
    big.list({0, std::vector<CardEntry>(1024, CardEntry{0x8020})});
    Buf image = big.build();
    EXPECT_TRUE(vnfuILT_ValidateILTHeader(Exact(image).bytes()));

    // A table without components ends with its last list entry: exactly that
    // length passes, one byte less fails.
    Buf table = ImageBuilder().serves(0x8020).list({3, {{0x8030}, {0x8040}}}).build();
    EXPECT_TRUE(vnfuILT_ValidateILTHeader(Exact(table).bytes()));
    table.pop_back();
    // tableLength is lowered to an even value inside the buffer, because the size after pop_back()
    // is odd. Otherwise the tableLength check could be the one to refuse, and not the missing last
    // list entry this case is about.
    put16(table, kTableLengthOff, static_cast<uint16_t>(table.size() - 1));
    EXPECT_FALSE(vnfuILT_ValidateILTHeader(Exact(table).bytes()));
    EXPECT_TRUE(logged("vnfuILT_ValidateILTHeader buffer is too small - missing ILT_CardTypeList_Entry_t"));

    // No card-type list at all, the 8-byte section header present.
    Buf none = ImageBuilder().build();
    // A 32-byte header, a 32-byte timestamp entry and the 8-byte section header make 72 bytes.
    EXPECT_EQ(none.size(), 32u * 2 + 8);
    EXPECT_TRUE(vnfuILT_ValidateILTHeader(Exact(none).bytes()));
    EXPECT_FALSE(vnfuILT_ValidateILTHeader(nullptr, 100));
}

TEST(IltAccessors, ReadTheFieldsWhereTheFormatPutsThem) {
    install();
    Buf image = two_component_image();
    flash::Bytes b(image);
    EXPECT_TRUE(vnfuILT_Header_CompareSignature(b));
    // The count includes the timestamp entry, so two components give 3. That entry is not a
    // component, which is why index 2 is refused below.
    EXPECT_EQ(vnfuILT_Header_GetNumOfRegionEntries(b), 3);
    char text[16];
    EXPECT_STREQ(vnfuILT_Header_GetImageVersion(b, text, sizeof text), "04.08.12");
    auto r1 = vnfuILT_Region_GetRegionByIndex(b, 1);
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->regionType, 0x97);
    EXPECT_FALSE(vnfuILT_Region_GetRegionByIndex(b, 2));
    EXPECT_TRUE(logged("vnfuILT_Region_GetRegionByIndex: invalid index 2"));
    auto l1 = vnfuILT_CardTypeList_GetCardTypeListByIndex(b, 1);
    ASSERT_TRUE(l1);
    EXPECT_EQ(l1->header.listForCardType, 2);
    ASSERT_EQ(l1->entries.size(), 1u);
    EXPECT_EQ(l1->entries[0].subSystemDID, 0x0001);
    EXPECT_FALSE(vnfuILT_CardTypeList_GetCardTypeListByIndex(b, 2));

    // "VILT" is the second signature; anything else is not one.
    put16(image, 0, 0x4956);
    // The 16-bit write above stored 0x56 'V' and then 0x49 'I', low byte first.
    image[2] = 'L';
    image[3] = 'T';
    EXPECT_TRUE(vnfuILT_Header_CompareSignature(flash::Bytes(image)));
    image[3] = 'X';
    EXPECT_FALSE(vnfuILT_Header_CompareSignature(flash::Bytes(image)));

    // The offset and size are hi * 65536 + lo.
    Buf far(0x10010 + 4, 0);
    // swap() hands the small image to far, whose former contents go away with the temporary. The
    // resize after it brings far back above 64 KiB and keeps the table in front.
    ImageBuilder().add({0x81, {}}).build().swap(far);
    far.resize(0x10020, 0);
    // Low word 0x0010 and high word 1 give 1 * 65536 + 16 = 0x10010, where the marker is put. A
    // reader that dropped the high word would look at offset 0x10, inside the header.
    put16(far, region_entry_off(0) + 6, 0x0010);
    put16(far, region_entry_off(0) + 8, 1);
    put16(far, region_entry_off(0) + 10, 4);
    put32(far, 0x10010, 0xCAFEF00D);
    auto region = vnfuILT_Region_GetRegionByIndex(flash::Bytes(far), 0);
    ASSERT_TRUE(region);
    Buf out(4);
    EXPECT_EQ(vnfuGetSpecificImageComponentInBuffer(out, flash::Bytes(far), &*region), 0);
    EXPECT_EQ(get32(out, 0), 0xCAFEF00Du);
    // One byte less than the component's 4 must be refused, not filled in part.
    Buf small(3);
    EXPECT_EQ(vnfuGetSpecificImageComponentInBuffer(small, flash::Bytes(far), &*region), -1);
    EXPECT_EQ(vnfuGetSpecificImageComponentInBuffer(out, flash::Bytes(far), nullptr), -1);
}

// vnfuCalculateChksum returns the plain 16-bit sum and vnfuHLPR_Sum16 its two's complement: for
// the word 2 they give 2 and 0xFFFE. With 32 bits, 0x80000000 + 0x80000001 wraps to 1, whose
// complement is 0xFFFFFFFF.
TEST(IltSums, SixteenAndThirtyTwoBitComplements) {
    const Buf words = {0x01, 0x00, 0xFF, 0xFF};  // 1 + 0xFFFF = 0 (16-bit)
    EXPECT_EQ(vnfuCalculateChksum(words), 0);
    EXPECT_EQ(vnfuHLPR_Sum16(words), 0);
    const Buf one = {0x02, 0x00};
    EXPECT_EQ(vnfuCalculateChksum(one), 2);
    EXPECT_EQ(vnfuHLPR_Sum16(one), 0xFFFE);
    Buf dwords;
    put32(dwords, 0, 0x80000000);
    put32(dwords, 4, 0x80000001);
    EXPECT_EQ(vnfuHLPR_Sum32(dwords), 0xFFFFFFFFu);
    EXPECT_EQ(vnfuHLPR_GetDoubleWord(0x0010, 1), 0x10010u);
}

TEST(IltTimestamp, CopyIsStampedAndSumsToZero) {
    install();
    Buf image = two_component_image();
    const size_t table = get16(image, kTableLengthOff);
    // Ten bytes more than the table, filled with 0xEE, reveal a write behind its end.
    Buf copy(table + 10, 0xEE);
    ASSERT_TRUE(vnfuUdpateTimeStamp(copy, flash::Bytes(image)));
    EXPECT_EQ(vnfuCalculateChksum(flash::Bytes(copy.data(), table)), 0);
    const size_t ts = timestamp_off(2);
    EXPECT_EQ(copy[ts + 12], 0);
    EXPECT_EQ(copy[ts + 13], 4);
    EXPECT_GE(get16(copy, ts + 6), 2000);
    // Bytes 6 to 13 of the timestamp entry and the two checksum bytes may differ from the image.
    // Everything else in the table has to be copied as it was.
    for (size_t i = 0; i < table; ++i) {
        const bool stamp = i >= ts + 6 && i < ts + 14;
        if (!stamp && i != kChecksumOff && i != kChecksumOff + 1) {
            ASSERT_EQ(copy[i], image[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(copy[table], 0xEE);  // nothing behind the table touched
    EXPECT_TRUE(logged("UdpateTimeStamp: "));

    // A copy buffer shorter than the table, or a table too short for its stamp, is refused.
    Buf short_copy(table - 1);
    EXPECT_FALSE(vnfuUdpateTimeStamp(short_copy, flash::Bytes(image)));
    // The table now ends halfway through the 32-byte timestamp entry. copy is still large enough,
    // so the refusal is due to the table's length.
    put16(image, kTableLengthOff, static_cast<uint16_t>(ts + 16));
    EXPECT_FALSE(vnfuUdpateTimeStamp(copy, flash::Bytes(image)));
}
