// The DCBX region writer of the mk back end, the reader it mirrors, and the
// conversion of the driver's DCBX parameter record.
#include "cna/cna_mk.h"

#include "driver/vn_flash.h"
#include "mk_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mktest;

CNA_DCBX_PORT_CONFIG sample() {
    CNA_DCBX_PORT_CONFIG c{};
    c.IsDCBXEnabled = 1;
    c.Port_Pause_Type = 2;
    c.IsWilling = 1;
    c.SAN_BW_to_LAN = 1;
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

TEST(MkDcbxEncode, WhatIsWrittenReadsBackPerFamily) {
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
            EXPECT_EQ(got.IsIEEEDCBXEnabled, r.device == 0x8040 ? 1 : 0);
        }
    }
}

TEST(MkDcbxEncode, ValuesWiderThanTheirBitsAreRefused) {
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
    testsupport::sim_set_faults("eth3 read flash errno=EIO\n");
    EXPECT_NE(mkSetDCBXConfig(&p, &c), 0u);
    testsupport::sim_set_faults("");
    CNA_DCBX_PORT_CONFIG got{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &got), 0u);
    EXPECT_NE(got.FCoE_Priority_CoS, 5u) << "nothing was written";
}

TEST(MkDcbxParams, DriverRecordToTlvs) {
    vntools_dcb_cfg in{};
    in.hdr = 1;
    in.pfc_map = 0x08;  // priority 3
    const CNA_UINT8 prio_tc[8] = {0, 0, 1, 2, 0, 0, 1, 0};
    const CNA_UINT8 pg_bw[8] = {50, 30, 20, 0, 0, 0, 0, 0};
    const CNA_UINT8 tsa[8] = {2, 2, 2, 0, 0, 0, 0, 0};
    std::memcpy(in.prio_tc, prio_tc, 8);
    std::memcpy(in.pg_bw, pg_bw, 8);
    std::memcpy(in.tsa_algo, tsa, 8);
    in.dcb_app[0] = 0x8906u << 16 | 3u << 8 | 1u;  // FCoE ethertype, priority 3
    CNA_TLV_PARAMS t;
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
        if (r.size < sizeof buf) {
            EXPECT_EQ(buf[r.size], 'x') << "nothing past the buffer";
        }
    }
}

}  // namespace
