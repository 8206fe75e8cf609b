// MD5 against RFC 1321, the digest-table layout, sector checks on the
// simulated flash, and the VPD keyword walk.
#include "driver/vn_flash.h"
#include "driver/vn_md5.h"
#include "driver/vn_regs.h"
#include "flash_testing.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace flashtest;
using testsupport::reset_sim_host;

namespace {

// Checks the MD5 code, the digest table kept in a flash image, the progress display and the VPD
// keyword search. Most tests work on buffers in memory; the sector test computes the table in a
// copy of the image, stores that copy in the simulated flash and has the driver compare sectors
// with it. Console output is captured where the text itself is checked or would clutter the run.
// The VPD tests build their input with small helpers, so each case shows only the identifier and
// keywords that matter.
std::string hex(const uint8_t d[16]) {
    // Each snprintf writes two digits and a terminator that the next one overwrites; 32 digits and
    // the last terminator need 33 bytes.
    char out[33];
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", d[i]);
    return out;
}

}  // namespace

TEST(Md5, Rfc1321TestSuite) {
    struct Vector {
        const char* text;
        const char* digest;
    };
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors) {
        uint8_t d[16];
        vn::md5::digest(v.text, std::strlen(v.text), d);
        EXPECT_EQ(hex(d), v.digest) << '"' << v.text << '"';
        // Fed in uneven chunks the result is the same.
        vn::md5::Context ctx;
        vn::md5::init(ctx);
        size_t len = std::strlen(v.text);
        // Chunks grow as 1, 3, 7, 15, 31, and the last is cut to what remains. The 80-byte text
        // ends with 23 bytes from offset 57, which crosses MD5's 64-byte block boundary; the empty
        // text gets no update at all.
        for (size_t at = 0, step = 1; at < len; at += step, step = step * 2 + 1)
            vn::md5::update(ctx, v.text + at, std::min(step, len - at));
        vn::md5::final(ctx, d);
        EXPECT_EQ(hex(d), v.digest) << "streamed \"" << v.text << '"';
    }
}

TEST(Md5, DigestSlotHoldsTheGroupsInReverseOrderMostSignificantFirst) {
    std::vector<uint8_t> img(VN_MD5_TABLE_ADDR + 0x1000, 0xFF);
    uint8_t digest[16];
    // Each byte equals its index, so the words read back show where every byte went.
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(write_md5_to_mem(img.data(), static_cast<VN_UINT32>(img.size()), VN_MD5_TABLE_ADDR, digest, 16), 0u);
    uint32_t first, last;
    std::memcpy(&first, &img[VN_MD5_TABLE_ADDR], 4);
    std::memcpy(&last, &img[VN_MD5_TABLE_ADDR + 12], 4);
    // The first word holds digest bytes 12 to 15 with byte 12 on top, and the last word holds
    // bytes 0 to 3.
    EXPECT_EQ(first, 0x0C0D0E0Fu);
    EXPECT_EQ(last, 0x00010203u);
    // Ranges outside the image are refused.
    EXPECT_EQ(write_md5_to_mem(img.data(), 16, VN_MD5_TABLE_ADDR, digest, 16), VN_STATUS_INVALID_PARAM);
}

TEST(Md5, SectorsOfTheFlashMatchTheTableWrittenForTheirImage) {
    reset_sim_host({"--adapters", "r4v"});
    std::string img = image("r4v0");
    std::vector<uint8_t> bytes(img.begin(), img.end());
    testsupport::capture_stdout();
    ASSERT_EQ(write_all_md5_to_mem(bytes.data(), static_cast<VN_UINT32>(bytes.size())), 0u);
    std::string progress = testsupport::captured_stdout();
    EXPECT_NE(progress.find(" - DONE\n"), std::string::npos);
    // The table was written only to the copy in memory; the sector checks read the flash, so the
    // copy has to be stored first.
    set_image("r4v0", std::string(bytes.begin(), bytes.end()));

    char port[] = "eth1";
    // The sector checks take no port, so the interface must be bound before them.
    ASSERT_EQ(set_tkr_interface(port, 0), 0);
    EXPECT_EQ(is_sector_intact(0), 0u);
    // The user area's status words differ from their hashed stand-ins; the
    // table's own sector still passes through its second computation.
    EXPECT_EQ(is_sector_intact(62), 0u);
    EXPECT_EQ(check_pxe_signature(), 1);

    std::string changed(bytes.begin(), bytes.end());
    // One bit flips at 0x4064, inside sector 0, while the table keeps the old digest.
    changed[0x4000 + 100] ^= 0x01;
    set_image("r4v0", changed);
    testsupport::capture_stdout();
    testsupport::capture_stderr();
    // A digest mismatch comes back as this code, so the message on stderr is what tells the reader
    // which sector differs.
    EXPECT_EQ(is_sector_intact(0), VN_STATUS_MALLOC_ERROR);
    testsupport::captured_stdout();
    EXPECT_NE(testsupport::captured_stderr().find("Error in MD5 of flash sector 0"), std::string::npos);
}

TEST(Md5, ProgressPrintsEachPercentageOnce) {
    // The last value printed is kept for the process: start from 0 percent.
    testsupport::capture_stdout();
    show_progress_percent(1, 0, 0);
    testsupport::captured_stdout();
    testsupport::capture_stdout();
    // 31 of 64 is 48.4 percent, shown as 048; the second, identical call must print nothing.
    show_progress_percent(64, 31, 0);
    show_progress_percent(64, 31, 0);
    EXPECT_EQ(testsupport::captured_stdout(), "\r 048% ");
}

namespace {

// A VPD: identifier text, read-only keywords, end tag.
std::vector<uint8_t> vpd(const std::string& id, const std::string& keywords, bool end = true) {
    std::vector<uint8_t> v(1024, 0);
    size_t at = 0;
    // Writes a tag, a two-byte length with the low byte first, and the body: "Adapter" starts with
    // 82 07 00. Nothing checks the space, so the items together must fit the 1024 bytes.
    auto large = [&](uint8_t tag, const std::string& body) {
        v[at++] = tag;
        v[at++] = static_cast<uint8_t>(body.size());
        v[at++] = static_cast<uint8_t>(body.size() >> 8);
        std::memcpy(&v[at], body.data(), body.size());
        at += body.size();
    };
    large(0x82, id);
    large(0x90, keywords);
    if (end) v[at] = 0x78;
    return v;
}

// The length is a single byte, so data may be at most 255 bytes long. "SN" with "S123" becomes S,
// N, 4, S123.
std::string kw(const char* key, const std::string& data) {
    return std::string(key, 2) + static_cast<char>(data.size()) + data;
}

}  // namespace

TEST(Vpd, KeywordsAreFoundByWalkingTheStructure) {
    struct Case {
        const char* name;
        std::vector<uint8_t> vpd;
        const char* key;
        VN_STATUS status;
        std::string text;
    };
    // 144 bytes exceed the 79 that are kept, and the length byte is above 127, so reading it as a
    // signed value would go wrong.
    const std::string long_field(0x90, 'X');
    const Case cases[] = {
        {"letters inside the identifier", vpd("VN SNAP adapter", kw("PN", "P1") + kw("SN", "S123")), "SN", 0, "S123"},
        {"letters inside another field", vpd("Adapter", kw("PN", "XSN9") + kw("SN", "S77")), "SN", 0, "S77"},
        {"long field cut to 79", vpd("A", kw("V1", long_field) + kw("SN", "S")), "V1", 0, std::string(79, 'X')},
        {"zero byte ends the text", vpd("A", kw("SN", std::string("AB\0CD", 5))), "SN", 0, "AB"},
        {"absent keyword", vpd("A", kw("PN", "P1")), "SN", VN_STATUS_NOT_AVAILABLE, ""},
        {"no end tag", vpd("A", kw("SN", "S1"), false), "SN", VN_STATUS_SYSCALL_FAILED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[VN_VPD_FIELD_SIZE] = {};
        EXPECT_EQ(vn_vpd_find_keyword(c.vpd.data(), static_cast<VN_UINT32>(c.vpd.size()), c.key, out), c.status);
        if (c.status == 0) {
            EXPECT_EQ(std::string(out), c.text);
        }
    }
}

TEST(Vpd, ALengthRunningPastTheBufferStaysInside) {
    std::vector<uint8_t> v(64, 0);
    // The keyword's data starts at byte 10 and claims 0x50 = 80 bytes, but only 54 remain in the
    // 64-byte buffer.
    const uint8_t head[] = {0x82, 0x01, 0x00, 'A', 0x90, 0x40, 0x00, 'S', 'N', 0x50, 'x'};
    std::memcpy(v.data(), head, sizeof head);
    // The end tag sits in the last byte because a VPD without one is refused before any text is
    // returned.
    v[63] = 0x78;
    // Left unset on purpose: strlen below relies on the search terminating the text itself.
    char out[VN_VPD_FIELD_SIZE];
    ASSERT_EQ(vn_vpd_find_keyword(v.data(), static_cast<VN_UINT32>(v.size()), "SN", out), 0u);
    EXPECT_LE(std::strlen(out), 64u - 10u);
}
