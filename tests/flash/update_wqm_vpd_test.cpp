/*
 * Runs the VPD updaters and the older field editor against a fake WQM library that keeps flash as
 * one byte vector per region. A typical test sets the layout and the stored bytes, calls an
 * updater, then checks the return code, the order of the region writes and the fields left in
 * flash. The editor and end-tag tests leave flash out and work on plain buffers. The lib pointer
 * must follow the latest install() call, because the helpers read the recorded writes through it.
 */
#include <gtest/gtest.h>

#include "simhost_fixture.h"
#include "vpd_fixture.h"
#include "wqm_fake.h"

namespace {

constexpr WQ_UINT32 kVpdSize = 0x100;
// Numbers become two-digit texts: {3, 4} ends up in V1 as 03.04, and the last group {4, 12, 1} in
// RM as 041201, without dots.
const WqmVpdVersions kVersions = {{3, 4}, {7, 2, 3}, {2, 10}, {4, 1}, {4, 12, 1}};

// The stored texts are as long as the ones that replace them, for example 06.01.00 and 07.02.03,
// so no value has to be cut or padded.
std::vector<uint8_t> fc_vpd() {
    return vpdfix::make({{"V1", "01.02"}, {"V3", "06.01.00"}, {"V4", "01.01"}, {"V5", "01.01"}, {"RM", "041001"}},
                        kVpdSize);
}

class WqmVpd : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        lib = &wqmfake::install();
        lib->layout = {{0x14, kVpdSize}, {0x16, kVpdSize}, {0x2C, kVpdSize}, {0x2D, kVpdSize}};
    }
    // Lists regions in the order they were written, repeats included, so an expected list also
    // fixes which half of a pair goes first.
    std::vector<WQ_UINT32> written() const {
        std::vector<WQ_UINT32> r;
        for (const auto& w : lib->writes) r.push_back(w.region);
        return r;
    }
    wqmfake::Library* lib = nullptr;
    WQMDevice dev = wqmfake::device();
};

TEST_F(WqmVpd, FcPairGetsTheNewVersionsWithAValidChecksum) {
    lib->flash[0x14] = fc_vpd();
    lib->flash[0x16] = fc_vpd();
    ASSERT_EQ(UpdateAndRestoreFCVpds(&dev, &kVersions, kVpdSize), 0);
    EXPECT_EQ(written(), (std::vector<WQ_UINT32>{0x14, 0x16}));
    for (WQ_UINT32 r : {0x14u, 0x16u}) {
        const auto& v = lib->flash[r];
        EXPECT_EQ(vpdfix::field(v, "V1"), "03.04");
        EXPECT_EQ(vpdfix::field(v, "V3"), "07.02.03");
        EXPECT_EQ(vpdfix::field(v, "V4"), "02.10");
        EXPECT_EQ(vpdfix::field(v, "V5"), "04.01");
        EXPECT_EQ(vpdfix::field(v, "RM"), "041201");
        EXPECT_TRUE(vpdfix::checksum_ok(v));
    }
}

TEST_F(WqmVpd, PairRestoreCases) {
    const auto sound = fc_vpd();
    const std::vector<uint8_t> ones(kVpdSize, 0xFF), zeros(kVpdSize, 0x00);
    auto noEnd = sound;
    // Changing every 0x78 leaves no end tag anywhere in the buffer, which is what makes this VPD
    // count as damaged.
    std::replace(noEnd.begin(), noEnd.end(), uint8_t{0x78}, uint8_t{0x79});
    auto noRm = vpdfix::make({{"V1", "01.02"}, {"V3", "06.01.00"}}, kVpdSize);
    // The sound VPD is written first and its partner after it: 0x14 then 0x16 when VPD 1 is
    // damaged, the reverse when VPD 0 is. An all-0xFF VPD 1 is not restored, and two of them give
    // 166. A missing RM ends with 164 before any write, while a missing V1 is no error.
    struct Case {
        const char* what;
        std::vector<uint8_t> vpd0, vpd1;
        int32_t result;
        std::vector<WQ_UINT32> writes;
        bool sameBytes;  // both regions hold the same bytes afterwards
    } cases[] = {
        {"single port: VPD 1 blank stays blank", sound, ones, 0, {0x14}, false},
        {"VPD 1 damaged: restored from VPD 0", sound, noEnd, 0, {0x14, 0x16}, true},
        {"VPD 0 all zeros: restored from VPD 1", zeros, sound, 0, {0x16, 0x14}, true},
        {"both blank", ones, ones, 166, {}, false},
        {"no RM in VPD 0: nothing written", noRm, sound, 164, {}, false},
        {"V1 missing is passed over", vpdfix::make({{"V3", "06.01.00"}, {"RM", "041001"}}, kVpdSize), sound, 0,
         {0x14, 0x16}, false},
    };
    for (const Case& c : cases) {
        // A new install for each case keeps earlier writes out of written(); layout and flash have
        // to be set again on it.
        lib = &wqmfake::install();
        lib->layout = {{0x14, kVpdSize}, {0x16, kVpdSize}};
        lib->flash[0x14] = c.vpd0;
        lib->flash[0x16] = c.vpd1;
        EXPECT_EQ(UpdateAndRestoreFCVpds(&dev, &kVersions, kVpdSize), c.result) << c.what;
        EXPECT_EQ(written(), c.writes) << c.what;
        // A false flag only skips the comparison; it does not claim that the two regions differ.
        if (c.sameBytes) {
            EXPECT_EQ(lib->flash[0x14], lib->flash[0x16]) << c.what;
        }
    }
}

TEST_F(WqmVpd, NicPairTakesTheImageVersionFromTheLayoutTable) {
    lib->flash[0x2C] = vpdfix::make({{"RM", "000000"}}, kVpdSize);
    lib->flash[0x2D] = std::vector<uint8_t>(kVpdSize, 0xFF);
    std::vector<WQ_UINT8> combined(64, 0);
    // The image version is taken from bytes 13 to 15, so 4, 9, 1 become 040901 in RM.
    combined[13] = 4, combined[14] = 9, combined[15] = 1;
    EXPECT_EQ(UpdateAndRestoreNicVpds(&dev, combined.data(), combined.size(), kVpdSize), 0);
    EXPECT_EQ(vpdfix::field(lib->flash[0x2C], "RM"), "040901");
    // Region 0x2D is all 0xFF, so like a blank FC partner it is passed over and does not appear
    // among the writes.
    EXPECT_EQ(written(), (std::vector<WQ_UINT32>{0x2C}));
    // Each updater refuses a region of the other function, with a code of its own: 26 from the NIC
    // one, 36 from the FC one.
    EXPECT_EQ(UpdateNicVpdRegion(&dev, combined.data(), combined.size(), 0x14, kVpdSize, nullptr), 26);
    EXPECT_EQ(UpdateFCVpdRegion(&dev, &kVersions, 0x2C, kVpdSize, nullptr), 36);
}

TEST_F(WqmVpd, PartnerLargerThanThePairSizeIsNotRead) {
    // The partner has 0x200 bytes while the call gives 0x100, so the size check has to fail with
    // 37 before the partner is read.
    lib->layout = {{0x14, kVpdSize}, {0x16, kVpdSize * 2}};
    lib->flash[0x14] = fc_vpd();
    lib->flash[0x16] = vpdfix::make({{"RM", "041001"}}, kVpdSize * 2);
    EXPECT_EQ(UpdateAndRestoreFCVpds(&dev, &kVersions, kVpdSize), 37);
    EXPECT_FALSE(lib->wasRead(0x16));
}

TEST(WqmVpdEditor, OlderEditorBoundsItsCopyBySourceAndBuffer) {
    wqmfake::install();
    // A 40-byte stored value and a 32-byte source: 32 bytes copied, the rest zeros.
    auto v = vpdfix::make({{"V4", std::string(40, 'x')}, {"RM", "041001"}}, 0x100);
    const char data[32] = "02.10";
    ASSERT_EQ(UpdateVpdField(v.data(), static_cast<uint32_t>(v.size()), "V4", data, sizeof data), 0);
    // The 35 zeros are the 27 that follow the text in the 32-byte source plus 8 that fill the
    // stored field up to its 40 bytes.
    EXPECT_EQ(vpdfix::field(v, "V4"), std::string("02.10") + std::string(35, '\0'));
    EXPECT_TRUE(vpdfix::checksum_ok(v));

    // A length that points past the buffer is refused, nothing written past it.
    auto cut = vpdfix::make({{"V4", "01.01"}}, 0);
    // With the 10-byte name, V4's keyword and length sit at offsets 16 to 18, so 20 bytes keep a
    // single value byte, at 19. That byte then becomes 0x78, so that an end tag is present.
    std::vector<uint8_t> shortBuf(cut.begin(), cut.begin() + 20);
    shortBuf[shortBuf.size() - 1] = 0x78;
    shortBuf[14] = 0x40;  // V4's length
    EXPECT_EQ(UpdateVpdField(shortBuf.data(), static_cast<uint32_t>(shortBuf.size()), "V4", data, sizeof data), 160);

    // Here the source is the longer side, 32 bytes for a 5-byte field. An absent keyword gives
    // 164, and asking for RV gives 161.
    struct Case {
        vpdfix::Fields fields;
        const char* keyword;
        int32_t result;
    } cases[] = {
        {{{"V4", "01.01"}}, "V4", 0}, {{{"V4", "01.01"}}, "V9", 164}, {{{"V4", "01.01"}}, "RV", 161},
    };
    for (const Case& c : cases) {
        auto x = vpdfix::make(c.fields, 0x80);
        EXPECT_EQ(UpdateVpdField(x.data(), static_cast<uint32_t>(x.size()), c.keyword, data, sizeof data), c.result)
            << c.keyword;
    }
    std::vector<uint8_t> none(0x40, 0x00);
    EXPECT_EQ(UpdateVpdField(none.data(), 0x40, "V4", data, sizeof data), 160);
}

}  // namespace

// The tag lies at offset 4, so size 6 reaches it and size 4, covering offsets 0 to 3, does not. A
// missing tag and a null pointer both give 2.
TEST(WqmVpdEditor, OlderEndTagCheckLooksOnlyWithinTheSize) {
    const uint8_t with[] = {0x82, 0x01, 0x00, 'A', 0x78, 0xFF};
    const uint8_t without[] = {0x82, 0x01, 0x00, 'A', 0xFF, 0xFF};
    EXPECT_EQ(cnaVerifyVpdEndTag(with, sizeof with), 0);
    EXPECT_EQ(cnaVerifyVpdEndTag(without, sizeof without), 2);
    EXPECT_EQ(cnaVerifyVpdEndTag(with, 4), 2) << "0x78 only past the given size";
    EXPECT_EQ(cnaVerifyVpdEndTag(nullptr, 16), 2);
}
