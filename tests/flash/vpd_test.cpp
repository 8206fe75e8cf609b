// VPD: the structural walk behind the look-up and the parse, on VPDs whose
// lengths point anywhere.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_vpd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace flashtest;

namespace {

// The V7 text matters beyond the look-up: the parse derives its extra RM entry, 040112, from
// FFV04.01.12.
const std::vector<std::pair<std::string, std::string>> kFields = {
    {"PN", "PX-2000"}, {"SN", "SER12345"}, {"V7", "FFV04.01.12"}};

// Exactly the VPD's bytes on the heap, so reads past them are caught.
struct Exact {
    std::unique_ptr<uint8_t[]> p;
    size_t n;
    // An empty VPD still gets one byte of storage, so the pointer is never null while the size
    // stays 0.
    explicit Exact(const Buf& b) : p(std::make_unique<uint8_t[]>(b.size() ? b.size() : 1)), n(b.size()) {
        if (n) std::memcpy(p.get(), b.data(), n);
    }
    flash::Bytes bytes() const { return {p.get(), n}; }
};

// Returns the text found, or the error code in angle brackets, so one comparison covers both
// outcomes. The buffer starts full of Z, so a text left without its terminating zero would not
// match.
std::string lookup(const Buf& vpd, const char* key, size_t out_size = 80, VN_UINT32* rc = nullptr) {
    Exact e(vpd);
    std::vector<char> out(out_size ? out_size : 1, 'Z');
    VN_UINT32 r = flash::vpd_find_keyword(e.bytes(), key, out.data(), out_size);
    if (rc) *rc = r;
    return r == 0 ? std::string(out.data()) : "<" + std::to_string(r) + ">";
}

}  // namespace

TEST(Vpd, LookUpFindsKeywordsOnlyAtKeywordPositions) {
    const Buf vpd = flashtest::vpd("ADAPTER SN CARD", kFields);
    EXPECT_EQ(lookup(vpd, "SN"), "SER12345");  // not the "SN" inside the name
    EXPECT_EQ(lookup(vpd, "PN"), "PX-2000");
    EXPECT_EQ(lookup(vpd, "XX"), "<5>");
    // The size counts the terminating zero: 1 leaves room for an empty text and 4 for three
    // characters, and neither is an error.
    EXPECT_EQ(lookup(vpd, "SN", 1), "");
    EXPECT_EQ(lookup(vpd, "SN", 4), "SER");
    const Buf longv = flashtest::vpd("N", {{"V0", std::string(100, 'a')}});
    // Even with 200 bytes of room, a 100-character value is cut to 79 characters.
    EXPECT_EQ(lookup(longv, "V0", 200).size(), 79u);

    // The read/write area is searched too.
    Buf rw = flashtest::vpd("N", kFields);
    rw.pop_back();  // end tag
    // A second area tagged 0x91: length 6 covers the keyword YA, its length byte 3 and TAG, and
    // the end tag follows.
    const Buf w = {0x91, 6, 0, 'Y', 'A', 3, 'T', 'A', 'G', 0x78};
    append(rw, w);
    EXPECT_EQ(lookup(rw, "YA"), "TAG");
}

TEST(Vpd, DamagedLengthsAreClampedToTheBuffer) {
    const Buf good = flashtest::vpd("NAME", kFields);
    const size_t r_len = 3 + 4 + 1;  // offset of R
    // The four-byte name ends at offset 6, the area tag is at 7 and its length at 8 and 9. The
    // first keyword takes 10 and 11, so its length byte is at 12.
    const size_t first_n = 3 + 4 + 3 + 2;
    // A length that is too large is cut at the buffer's end and the parse still succeeds, with
    // fewer entries when the cut hides fields. A missing end tag or a first byte other than 0x82
    // fails with 13. The good VPD's six entries are the name, PN, SN, V7, RV and the synthetic RM.
    const struct {
        const char* name;
        std::function<void(Buf&)> damage;
        VNFU_STATUS parse;
        VN_UINT32 entries;  // with the parse's synthetic entry
    } cases[] = {
        {"good", [](Buf&) {}, 0, 6},
        {"L past the end", [](Buf& b) { put16(b, 1, 0xFFFF); }, 0, 1},
        {"R past the end", [&](Buf& b) { put16(b, r_len, 0xFFFF); }, 0, 6},
        {"n past the end", [&](Buf& b) { b[first_n] = 0xFF; }, 0, 2},
        {"no end tag", [](Buf& b) { b.pop_back(); }, 13, 0},
        {"0x82 not at 0", [](Buf& b) { b.insert(b.begin(), 0x00); }, 13, 0},
        {"cut inside a field", [](Buf& b) { b.resize(20); b.push_back(0x78); }, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install();
        Buf vpd = good;
        c.damage(vpd);
        Exact e(vpd);
        VNFU_VPD_INFO info;
        // The fill pattern makes an untouched record recognisable: on failure NumEntries must
        // still read 0xABABABAB.
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(vnfuGetVPDInfoFromBuf(e.bytes(), &info), c.parse);
        if (c.parse == 0) {
            EXPECT_EQ(info.NumEntries, c.entries);
        } else {
            EXPECT_EQ(info.NumEntries, 0xABABABABu);  // untouched
        }
        char out[80];
        // The results are left unchecked on purpose: these calls only have to get through the
        // damaged lengths without reading outside the exact-size allocation.
        flash::vpd_find_keyword(e.bytes(), "SN", out, sizeof out);
        verifyVpdChecksum(e.bytes());
    }
}

TEST(Vpd, ParseFillsTheRecord) {
    install();
    VNFU_VPD_INFO info;
    ASSERT_EQ(vnfuGetVPDInfoFromBuf(flashtest::vpd("ADAPTER NAME", kFields), &info), 0);
    ASSERT_EQ(info.NumEntries, 6u);
    EXPECT_STREQ(info.Entries[0].Tag, "00");
    EXPECT_STREQ(info.Entries[0].FieldData, "ADAPTER NAME");
    EXPECT_STREQ(info.Entries[0].Description, "Description");
    EXPECT_STREQ(info.Entries[2].Tag, "SN");
    EXPECT_STREQ(info.Entries[2].Description, "Serial Number");
    EXPECT_STREQ(info.Entries[4].Tag, "RV");
    EXPECT_EQ(std::strlen(info.Entries[4].FieldData), 1u);  // the checksum byte, cut at the reserved 0 bytes
    EXPECT_STREQ(info.Entries[5].Tag, "RM");
    EXPECT_STREQ(info.Entries[5].FieldData, "040112");
    EXPECT_STREQ(info.Entries[5].Description, "Flash Image Version");
    EXPECT_TRUE(vnfuIsVPDTagAlreadyDiscovered(&info, "RM"));
    EXPECT_FALSE(vnfuIsVPDTagAlreadyDiscovered(&info, "V9"));

    // "V9" present: no synthetic entry.
    ASSERT_EQ(vnfuGetVPDInfoFromBuf(flashtest::vpd("N", {{"V9", "040812"}, {"V7", "FFV04.01.12"}}), &info), 0);
    EXPECT_FALSE(vnfuIsVPDTagAlreadyDiscovered(&info, "RM"));

    // 31 keywords: the record keeps 30 entries and nothing more.
    std::vector<std::pair<std::string, std::string>> many;
    // The second letter wraps after 26, so ZA to ZE occur twice. Name, 26 distinct keywords and RV
    // would make only 28 entries, so reaching 30 shows that repeated keywords are stored again.
    for (int i = 0; i < 31; ++i) many.push_back({"Z" + std::string(1, static_cast<char>('A' + i % 26)), "v"});
    ASSERT_EQ(vnfuGetVPDInfoFromBuf(flashtest::vpd("N", many), &info), 0);
    EXPECT_EQ(info.NumEntries, 30u);

    EXPECT_STREQ(vnfuGetVPDFieldDescripton("FF12"), "Flash Image Version");
    EXPECT_STREQ(vnfuGetVPDFieldDescripton("Q1"), "UNKNOWN");
}

TEST(Vpd, BlankAndChecksum) {
    install();
    EXPECT_TRUE(vnfuIsBlankVpd(Buf(64, 0xFF)));
    EXPECT_TRUE(vnfuIsBlankVpd(Buf(64, 0x00)));
    // Blank means every byte is 0xFF or every byte is 0x00; one other byte, or an empty buffer, is
    // not blank.
    Buf one = Buf(64, 0x00);
    one[20] = 0x82;
    EXPECT_FALSE(vnfuIsBlankVpd(one));
    EXPECT_FALSE(vnfuIsBlankVpd(Buf{}));
    EXPECT_TRUE(IsBlankVpd(Buf(8, 0xFF)));

    Buf vpd = flashtest::vpd("N", kFields);
    EXPECT_EQ(verifyVpdChecksum(vpd), 0u);
    // With a one-byte name, offset 5 is the low byte of the area length. The change upsets the sum
    // but RV is still found, hence 162 and not 161.
    vpd[5] ^= 1;
    EXPECT_EQ(verifyVpdChecksum(vpd), 162u);
    // The area has length 0 and so no RV. That gives 161 with or without the end tag.
    Buf no_rv = {0x82, 1, 0, 'N', 0x90, 0, 0, 0x78};
    EXPECT_EQ(verifyVpdChecksum(no_rv), 161u);
    no_rv.pop_back();
    EXPECT_EQ(verifyVpdChecksum(no_rv), 161u);
}
