// The DCBX region writer of the mk back end, the reader it mirrors, and the
// conversion of the driver's DCBX parameter record.
#include "cna/cna_flash.h"
#include "cna/cna_mk.h"

#include "driver/vn_flash.h"
#include "driver/vn_read_once.h"
#include "mk_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace mktest;

// Tests how DCBX settings travel between a configuration record and a flash region, and how the
// driver's own record becomes TLVs. The encoder runs on plain buffers first, then behind the set
// and get calls on simulated adapters, where a log of flash operations shows whether anything was
// written. The partial reader is held against a decode of the whole region, over contents from
// erased to random. The record made here is the valid starting point: it encodes for the three
// chip layouts, and tests spoil single fields of it.
CNA_DCBX_PORT_CONFIG sample() {
    CNA_DCBX_PORT_CONFIG c{};
    c.IsDCBXEnabled = 1;
    c.Port_Pause_Type = 2;
    c.IsWilling = 1;
    c.SAN_BW_to_LAN = 1;
    // These two shares must add up to 100 for the R4V set call to accept the record.
    c.SAN_Bandwidth_Percentage = 30;
    c.LAN_Bandwidth_Percentage = 70;
    c.FCoE_Priority_CoS = 5;
    c.PriorityTXMode = 1;
    const CNA_UINT8 groups[8] = {10, 20, 30, 40, 0, 0, 0, 0};
    std::memcpy(c.GroupPercentages, groups, 8);
    c.IsIEEEDCBXEnabled = 1;
    c.PFCConfigWilling = 1;
    return c;
}

void noise(std::vector<CNA_UINT8>& r, unsigned seed) {
    std::mt19937 g(seed);
    for (CNA_UINT8& b : r) b = static_cast<CNA_UINT8>(g());
}

TEST(MkDcbxEncode, WhatIsWrittenReadsBackPerFamily) {
    // Offsets depend on the chip. Byte 32 is 0x10 with pause type 2 shifted left by 5, so 0x50;
    // byte 338 is 0x05, 0x08 and FCoE priority 5 shifted left by 4, so 0x5D. The first four group
    // percentages lie backwards in their word: group 0 at 347, group 1 at 346, group 3 at 344.
    struct Row {
        CNA_UINT16 device;
        std::vector<std::pair<size_t, CNA_UINT8>> bytes;  // region bytes the sample sets
    } rows[] = {
        {0x8020, {{32, 0x10 | 2 << 5}, {78, 0x05}, {86, 30}}},
        {0x8030, {{32, 0x10 | 2 << 5}, {338, 0x05 | 0x08 | 5 << 4}, {347, 10}, {344, 40}, {412, 0}}},
        {0x8040, {{32, 0x10 | 2 << 5}, {338, 0x05 | 0x08 | 5 << 4}, {346, 20}, {412, 0x0A}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.device);
        std::vector<CNA_UINT8> region(1024, 0);
        const CNA_DCBX_PORT_CONFIG want = sample();
        CNA_BOOLEAN changed = 0;
        ASSERT_EQ(mkEncodeDCBXRegion(r.device, &want, region.data(), 1024, &changed), 0u);
        EXPECT_EQ(changed, 1);
        for (auto [at, v] : r.bytes) EXPECT_EQ(region[at], v) << at;
        // The priority-to-group map is never written.
        EXPECT_EQ(region[372] | region[373] | region[378] | region[379], 0);
        ASSERT_EQ(mkEncodeDCBXRegion(r.device, &want, region.data(), 1024, &changed), 0u);
        EXPECT_EQ(changed, 0) << "same values again: nothing to write";

        CNA_DCBX_PORT_CONFIG got{};
        ASSERT_EQ(mkDecodeDCBXRegion(r.device, region.data(), 1024, &got), 0u);
        EXPECT_EQ(got.IsDCBXEnabled, 1);
        EXPECT_EQ(got.Port_Pause_Type, 2u);
        EXPECT_EQ(got.IsWilling, 1);
        EXPECT_EQ(got.SAN_BW_to_LAN, 1);
        if (r.device == 0x8020) {
            EXPECT_EQ(got.SAN_Bandwidth_Percentage, 30u);
            EXPECT_EQ(got.LAN_Bandwidth_Percentage, 70u);
        } else {
            EXPECT_EQ(std::memcmp(got.GroupPercentages, want.GroupPercentages, 8), 0);
            EXPECT_EQ(got.FCoE_Priority_CoS, 5u);
            EXPECT_EQ(got.PriorityTXMode, 1u);
            // Byte 412 stayed 0 for 0x8030 above, so the flag set in the sample reads back as 0
            // there; 0x8040 does keep it.
            EXPECT_EQ(got.IsIEEEDCBXEnabled, r.device == 0x8040 ? 1 : 0);
        }
    }
}

TEST(MkDcbxEncode, ValuesWiderThanTheirBitsAreRefused) {
    // Each row pushes one field of the valid sample past its limit, such as a share of 101
    // percent, or priority 8 where three bits end at 7.
    struct Row {
        CNA_UINT16 device;
        void (*spoil)(CNA_DCBX_PORT_CONFIG&);
    } rows[] = {
        {0x8020, [](CNA_DCBX_PORT_CONFIG& c) { c.Port_Pause_Type = 4; }},
        {0x8020, [](CNA_DCBX_PORT_CONFIG& c) { c.SAN_Bandwidth_Percentage = 101; }},
        {0x8030, [](CNA_DCBX_PORT_CONFIG& c) { c.FCoE_Priority_CoS = 8; }},
        {0x8030, [](CNA_DCBX_PORT_CONFIG& c) { c.GroupPercentages[6] = 200; }},
        {0x8040, [](CNA_DCBX_PORT_CONFIG& c) { c.IsIEEEDCBXEnabled = 2; }},
    };
    for (const Row& r : rows) {
        // A non-zero pattern makes a stray write visible, and changed starts at 1 so that the
        // refusal has to clear it. Values must be checked before the region is touched, or the
        // caller would be left with a half-encoded one.
        std::vector<CNA_UINT8> region(1024, 0x5A);
        const std::vector<CNA_UINT8> before = region;
        CNA_DCBX_PORT_CONFIG c = sample();
        r.spoil(c);
        CNA_BOOLEAN changed = 1;
        EXPECT_EQ(mkEncodeDCBXRegion(r.device, &c, region.data(), 1024, &changed), 9u) << r.device;
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(region, before);
    }
    std::vector<CNA_UINT8> shortRegion(1023, 0);
    CNA_DCBX_PORT_CONFIG c = sample();
    CNA_BOOLEAN changed = 0;
    EXPECT_EQ(mkEncodeDCBXRegion(0x8030, &c, shortRegion.data(), 1023, &changed), 28u);
    EXPECT_EQ(mkEncodeDCBXRegion(0x1234, &c, shortRegion.data(), 1024, &changed), 29u);
}

class MkDcbxWrite : public ::testing::Test {
protected:
    void SetUp() override { testsupport::reset_sim_host(); }  // eth1 R4V, eth3 Kestra
    // Counts the word program in the simulator's log of flash operations. Equal counts around a
    // call show that it wrote nothing, which reading the same values back could not show.
    static size_t programs(const char* adapter) {
        const std::string ops = testsupport::sim_read(std::string("sim/adapters/") + adapter + "/flash_ops");
        size_t n = 0;
        for (size_t at = ops.find("program"); at != std::string::npos; at = ops.find("program", at + 1)) ++n;
        return n;
    }
};

TEST_F(MkDcbxWrite, KestraPortThreeWritesItsRegionOnlyWhenSomethingChanged) {
    cna_port_data p = mk_port("eth3", 0x8030, 3);
    CNA_DCBX_PORT_CONFIG want = sample();
    ASSERT_EQ(mkSetDCBXConfig(&p, &want), 0u);
    CNA_DCBX_PORT_CONFIG got{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &got), 0u);
    EXPECT_EQ(std::memcmp(got.GroupPercentages, want.GroupPercentages, 8), 0);
    EXPECT_EQ(got.FCoE_Priority_CoS, 5u);
    // The port number picks the region, so the same record now reads port 2's settings, which must
    // not show what was set for port 3.
    p.devicePortNo = 2;  // region 167 is another port's
    CNA_DCBX_PORT_CONFIG other{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &other), 0u);
    EXPECT_NE(std::memcmp(other.GroupPercentages, want.GroupPercentages, 8), 0);

    p.devicePortNo = 3;
    const size_t before = programs("kestra0");
    ASSERT_EQ(mkSetDCBXConfig(&p, &want), 0u);
    EXPECT_EQ(programs("kestra0"), before) << "nothing changed, nothing written";
}

TEST_F(MkDcbxWrite, R4VSharesMustAddUpToAWhole) {
    cna_port_data p = mk_port("eth1", 0x8020, 0);
    CNA_DCBX_PORT_CONFIG c = sample();
    c.LAN_Bandwidth_Percentage = 60;  // 60 + 30
    const size_t before = programs("r4v0");
    EXPECT_EQ(mkSetDCBXConfig(&p, &c), 20u);
    c.Port_Pause_Type = 7;
    // The shares are made whole again, so the 9 can only come from the pause type.
    c.LAN_Bandwidth_Percentage = 70;
    EXPECT_EQ(mkSetDCBXConfig(&p, &c), 9u);
    EXPECT_EQ(programs("r4v0"), before);
    EXPECT_EQ(mkSetDCBXConfig(&p, nullptr), 1u);

    c = sample();
    ASSERT_EQ(mkSetDCBXConfig(&p, &c), 0u);
    CNA_DCBX_PORT_CONFIG got{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &got), 0u);
    EXPECT_EQ(got.SAN_Bandwidth_Percentage, 30u);
    EXPECT_EQ(got.LAN_Bandwidth_Percentage, 70u);

}

TEST_F(MkDcbxWrite, RefusedWritesAndUnreadableRegionsAreFailures) {
    cna_port_data p = mk_port("eth3", 0x8030, 0);
    CNA_DCBX_PORT_CONFIG c = sample();
    testsupport::sim_set_faults("eth3 write flash errno=EIO\n");
    EXPECT_NE(mkSetDCBXConfig(&p, &c), 0u) << "a write the flash refuses is no success";
    // The set call has to know the present contents to tell whether anything changes, so a failing
    // read must fail it too.
    testsupport::sim_set_faults("eth3 read flash errno=EIO\n");
    EXPECT_NE(mkSetDCBXConfig(&p, &c), 0u);
    testsupport::sim_set_faults("");
    CNA_DCBX_PORT_CONFIG got{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &got), 0u);
    EXPECT_NE(got.FCoE_Priority_CoS, 5u) << "nothing was written";
}

// Region contents the DCBX reader is tried on: 4 KiB, as the adapters have.
struct DcbxContent {
    const char* name;
    std::function<void(std::vector<CNA_UINT8>&, CNA_UINT16 device)> fill;
};

const std::vector<DcbxContent>& dcbx_contents() {
    static const std::vector<DcbxContent> k = {
        {"erased", [](auto& r, CNA_UINT16) { std::fill(r.begin(), r.end(), 0xFF); }},
        {"zeros", [](auto& r, CNA_UINT16) { std::fill(r.begin(), r.end(), 0); }},
        {"the sample written",
         [](auto& r, CNA_UINT16 device) {
             std::fill(r.begin(), r.end(), 0);
             const CNA_DCBX_PORT_CONFIG c = sample();
             CNA_BOOLEAN changed = 0;
             mkEncodeDCBXRegion(device, &c, r.data(), static_cast<CNA_UINT32>(r.size()), &changed);
             // The encoder leaves the priority-to-group map alone, so it is filled by hand; with
             // zeros there, a reader that skipped these bytes could still pass.
             r[373] = 0x01;  // priority 4 and 5 in groups 0 and 1
             r[378] = 0x23;
         }},
        {"SAN share above 100",
         [](auto& r, CNA_UINT16) {
             std::fill(r.begin(), r.end(), 0);
             // The encoder refuses 101, so this value has to be planted directly in the region.
             r[86] = 101;
         }},
        {"noise 1", [](auto& r, CNA_UINT16) { noise(r, 1); }},
        {"noise 2", [](auto& r, CNA_UINT16) { noise(r, 2); }},
        {"noise 3", [](auto& r, CNA_UINT16) { noise(r, 3); }},
    };
    return k;
}

// The decoder over the whole region: status and record, from a record
// holding a pattern.
std::pair<CNA_STATUS, CNA_DCBX_PORT_CONFIG> decode_whole(CNA_UINT16 device, const std::vector<CNA_UINT8>& r) {
    CNA_DCBX_PORT_CONFIG c;
    // Gives fields the decoder leaves alone, and any padding, the same known bytes in each record,
    // so that two results can be compared whole with memcmp.
    std::memset(&c, 0x5A, sizeof c);
    CNA_STATUS st = mkDecodeDCBXRegion(device, r.data(), static_cast<CNA_UINT32>(r.size()), &c);
    return {st, c};
}

// A reader of the region's words that notes each it reads and fails at `bad`.
struct WordReader {
    // Keeps a reference, so the region must outlive the reader. The default bad word, SIZE_MAX, is
    // an index no region here reaches, so no read fails.
    explicit WordReader(const std::vector<CNA_UINT8>& r, size_t badWord = SIZE_MAX) : region(r), bad(badWord) {}
    const std::vector<CNA_UINT8>& region;
    size_t bad;
    std::set<size_t> words;
    DcbxPartRead read() {
        // The function captures this, so the reader must outlive it; words keeps collecting over
        // the calls.
        return [this](CNA_UINT32 off, CNA_UINT32 n, CNA_UINT8* out) -> CNA_STATUS {
            EXPECT_LE(size_t{off} + n, region.size());
            // Takes in each 4-byte word the range touches, even in part: offset 30 with 4 bytes
            // gives words 7 and 8. n must be at least 1 for the last word to come out right.
            for (size_t w = off / 4; w <= (off + n - 1) / 4; ++w) {
                if (w == bad) return 26;
                words.insert(w);
            }
            std::memcpy(out, region.data() + off, n);
            return 0;
        };
    }
};

TEST(MkDcbxRead, OnlyTheDecodedBytesAreReadAndDecodeAsTheWholeRegion) {
    for (CNA_UINT16 device : {0x8020, 0x8030, 0x8040}) {
        for (const DcbxContent& c : dcbx_contents()) {
            SCOPED_TRACE(std::to_string(device) + " " + c.name);
            std::vector<CNA_UINT8> region(4096);
            c.fill(region, device);
            const auto whole = decode_whole(device, region);
            WordReader lazy{region};
            std::vector<CNA_UINT8> bytes;
            ASSERT_EQ(mkReadDCBXRegionParts(device, 4096, lazy.read(), bytes), 0u);
            const auto parts = decode_whole(device, bytes);
            EXPECT_EQ(parts.first, whole.first);
            EXPECT_EQ(std::memcmp(&parts.second, &whole.second, sizeof whole.second), 0);
            // A few words of the region's 1024.
            EXPECT_LE(lazy.words.size(), 20u);
            // A read failing at any word it touches gives that read's
            // status and nothing to decode; one at a word it never touches
            // goes unseen.
            for (size_t w : lazy.words) {
                WordReader failing{region, w};
                EXPECT_EQ(mkReadDCBXRegionParts(device, 4096, failing.read(), bytes), 26u) << w;
                EXPECT_TRUE(bytes.empty());
            }
            // Word 200 covers bytes 800 to 803. The assertion that follows makes sure the reader
            // has not come to use it, which would turn this into the failing case.
            WordReader untouched{region, 200};
            ASSERT_FALSE(lazy.words.count(200));
            ASSERT_EQ(mkReadDCBXRegionParts(device, 4096, untouched.read(), bytes), 0u);
            EXPECT_EQ(decode_whole(device, bytes).first, whole.first);
        }
    }
    // A region shorter than the decoder needs, or a chip without a DCBX
    // layout, is left to a read of the whole region.
    std::vector<CNA_UINT8> region(4096, 0);
    WordReader none{region};
    // Starts non-empty, so the checks below show that it is cleared and not merely left alone.
    // Status 0 can come with no bytes, so a caller must test for that as well as for the status.
    std::vector<CNA_UINT8> bytes{1};
    EXPECT_EQ(mkReadDCBXRegionParts(0x8030, 1023, none.read(), bytes), 0u);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(mkReadDCBXRegionParts(0x1234, 4096, none.read(), bytes), 0u);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(none.words.empty());
}

// On the simulated adapters, within a pass over them and without, the
// reader answers as a decode of the region read whole.
TEST_F(MkDcbxWrite, ReadOnDemandAnswersAsTheWholeRegion) {
    struct Port {
        const char* ifname;
        const char* adapter;
        CNA_UINT16 device;
    } ports[] = {{"eth1", "r4v0", 0x8020}, {"eth3", "kestra0", 0x8030}};
    for (const Port& p : ports) {
        cna_port_data d = mk_port(p.ifname, p.device, 0);
        // The flash calls take a writable char*, so the name is copied; the + 1 brings its
        // terminating zero along.
        std::vector<char> dev(p.ifname, p.ifname + std::strlen(p.ifname) + 1);
        const CNA_UINT32 regionNo = 0x76;  // port 0's
        FLASH_LAYOUT_TABLE* flt = nullptr;
        VN_UINT32 fltSize = 0;
        ASSERT_EQ(vn_r4v_get_flt(dev.data(), &flt, &fltSize), 0u);
        s_flash_layout_entry e{};
        VN_UINT32 start = 0, size = 0;
        // Walks the flash layout table until the entry call reports the end. If the region is not
        // listed, size stays 0 and the check below stops the test.
        for (VN_UINT32 k = 0; vn_flt_entry(flt, fltSize, k, &e); ++k)
            if (e.region == regionNo) start = e.start_addr, size = e.size;
        vn_r4v_freemem(flt);
        ASSERT_EQ(size, 4096u) << p.ifname;
        const std::string flash = std::string("sim/adapters/") + p.adapter + "/flash.bin";
        const std::string original = testsupport::sim_read(flash);
        for (const DcbxContent& c : dcbx_contents()) {
            SCOPED_TRACE(std::string(p.ifname) + " " + c.name);
            std::vector<CNA_UINT8> region(size);
            c.fill(region, p.device);
            // Each content goes into a fresh copy of the original image, so no case inherits bytes
            // from the one before and the rest of the flash stays as it was.
            std::string image = original;
            std::memcpy(image.data() + start, region.data(), region.size());
            testsupport::sim_restore(flash, image);
            const auto whole = decode_whole(p.device, region);
            auto on_demand = [&d] {
                CNA_DCBX_PORT_CONFIG got;
                std::memset(&got, 0x5A, sizeof got);
                CNA_STATUS st = mkGetDCBXConfig(&d, &got);
                return std::pair{st, got};
            };
            for (int round = 0; round < 3; ++round) {
                // Outside a pass, then in one and again from what it kept.
                std::optional<vn::read_once::Scope> pass;
                // The scope ends with each turn of the loop: round 0 has no pass, round 1 asks
                // twice within one, and round 2 opens a new one.
                if (round > 0) pass.emplace();
                const auto got = on_demand();
                EXPECT_EQ(got.first, whole.first) << round;
                EXPECT_EQ(std::memcmp(&got.second, &whole.second, sizeof whole.second), 0) << round;
                if (round == 1) {
                    EXPECT_EQ(on_demand().first, whole.first);
                }
            }
        }
    }
    // Every flash read failing: the status of the whole region's read.
    cna_port_data d = mk_port("eth3", 0x8030, 0);
    testsupport::sim_set_faults("eth3 read flash errno=EIO\n");
    CNA_UINT8* raw = nullptr;
    CNA_UINT32 length = 0;
    std::vector<char> dev{'e', 't', 'h', '3', '\0'};
    const CNA_STATUS whole = mkGetFlashRegion(dev.data(), 0x76, &raw, &length);
    std::free(raw);
    // Makes sure the comparison below is between two failures and not two successes.
    EXPECT_NE(whole, 0u);
    CNA_DCBX_PORT_CONFIG got{};
    EXPECT_EQ(mkGetDCBXConfig(&d, &got), whole);
    testsupport::sim_set_faults("");
}

TEST(MkDcbxParams, DriverRecordToTlvs) {
    vntools_dcb_cfg in{};
    in.hdr = 1;
    in.pfc_map = 0x08;  // priority 3
    // Indexed by priority, holding the group. Priorities 0, 1, 4, 5 and 7 are in group 0, which
    // gives 1 + 2 + 16 + 32 + 128 = 0xB3; 2 and 6 are in group 1, which gives 4 + 64 = 0x44.
    const CNA_UINT8 prio_tc[8] = {0, 0, 1, 2, 0, 0, 1, 0};
    const CNA_UINT8 pg_bw[8] = {50, 30, 20, 0, 0, 0, 0, 0};
    const CNA_UINT8 tsa[8] = {2, 2, 2, 0, 0, 0, 0, 0};
    std::memcpy(in.prio_tc, prio_tc, 8);
    std::memcpy(in.pg_bw, pg_bw, 8);
    std::memcpy(in.tsa_algo, tsa, 8);
    // One word packs the protocol in the upper 16 bits, the priority from bit 8 and the selector
    // from bit 0, here 0x89060301.
    in.dcb_app[0] = 0x8906u << 16 | 3u << 8 | 1u;  // FCoE ethertype, priority 3
    CNA_TLV_PARAMS t;
    // A field the conversion skipped would show up as 0x77 bytes and not pass as a lucky zero.
    std::memset(&t, 0x77, sizeof t);
    ASSERT_EQ(mkParseDCBXParams(&in, &t), 0u);
    EXPECT_EQ(t.Priorities[3].GroupID, 2);
    EXPECT_EQ(t.Priorities[3].EnablePFC, 1);
    EXPECT_EQ(t.Priorities[2].EnablePFC, 0);
    EXPECT_EQ(t.Priorities[7].Priority, 7);
    EXPECT_EQ(t.NumPFC_TCs, 1u);
    EXPECT_EQ(t.Groups[0].PriorityBits, 0xB3);  // priorities 0, 1, 4, 5, 7
    EXPECT_EQ(t.Groups[1].PriorityBits, 0x44);
    EXPECT_EQ(t.Groups[1].Bandwidth, 30);
    EXPECT_EQ(t.Groups[2].SelectionAlg, 2);
    // Groups 0, 1 and 2 have both bandwidth and priorities; the other five have neither and are
    // not counted.
    EXPECT_EQ(t.NumPG_TCs, 3u);
    EXPECT_EQ(t.app[0].AppProtocolID, 0x8906);
    EXPECT_EQ(t.app[0].UserPriority8021Q, 3);
    EXPECT_EQ(t.app[0].SelectorField, 1);
    EXPECT_EQ(t.AppProtoCount, 1);
    EXPECT_EQ(t.AreTLVsValid, 1u);
    EXPECT_EQ(t.AppSubTLV3, 0);  // the rest is cleared
    EXPECT_EQ(mkParseDCBXParams(nullptr, &t), 1u);
}

TEST(MkDcbxParams, ByteAsBits) {
    // size counts the terminating zero: 9 holds all eight digits, highest bit first, 4 holds three
    // digits, and 1 leaves an empty string.
    struct Row {
        CNA_UINT8 value;
        CNA_UINT32 size;
        const char* text;
    } rows[] = {{0xA5, 9, "10100101"}, {0x01, 16, "00000001"}, {0xFF, 4, "111"}, {0x80, 1, ""}};
    for (const Row& r : rows) {
        char buf[16];
        std::memset(buf, 'x', sizeof buf);
        bytetobit(r.value, buf, r.size);
        EXPECT_STREQ(buf, r.text);
        // With size 16 the buffer is used to its end, and there is no byte after it to look at.
        if (r.size < sizeof buf) {
            EXPECT_EQ(buf[r.size], 'x') << "nothing past the buffer";
        }
    }
}

}  // namespace
