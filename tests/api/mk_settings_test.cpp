// The mk back end's flash-kept settings: DCBX regions per chip family and
// the bandwidth split derived from them, parity, the capability records.
#include "cna/cna_mk.h"

#include "mk_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mktest;

// Flash addresses of the DCBX regions in the simulated adapters' layouts.
constexpr size_t kRegion76 = 0x3C0000, kRegion85 = 0x3C1000, kRegionA7 = 0x3C2000, kRegionA8 = 0x3C3000;

// Changes single bytes of an adapter's flash image by reading the whole file, patching it and
// writing it back. Offsets count from the start of the region, and the size check makes sure a
// full 1024-byte region fits behind that start.
void poke(const std::string& adapter, size_t at, std::initializer_list<std::pair<size_t, CNA_UINT8>> bytes) {
    const std::string path = "sim/adapters/" + adapter + "/flash.bin";
    std::string flash = testsupport::sim_read(path);
    ASSERT_GT(flash.size(), at + 1024);
    for (auto [off, v] : bytes) flash[at + off] = static_cast<char>(v);
    testsupport::sim_write(path, flash);
}

// A Kestra/Vintra region: FCoE priority 3 in group 2 holding 40 percent.
std::vector<std::pair<size_t, CNA_UINT8>> kestra_bytes(CNA_UINT8 group_of_prio3) {
    // Byte 32 is 0x10 | (2 << 5) = 0x50: bit 4 turns DCBX on and the bits from 5 up hold the pause
    // type. Byte 338 comes to 0x3B, with the FCoE priority in its high half. Byte 372 packs two
    // priorities, the low half naming the group of priority 3, so group 2 gives 0x12.
    return {{32, 0x10 | (2 << 5)},            // DCBX on, pause type 2
            {338, 0x01 | 0x02 | 0x08 | (3 << 4)},  // willing, LAN->SAN, strict, FCoE priority 3
            {344, 25}, {345, 40}, {346, 20}, {347, 15},  // groups 3, 2, 1, 0
            {351, 1}, {350, 0}, {349, 0}, {348, 7},      // groups 4 to 7
            {372, static_cast<CNA_UINT8>(0x10 | group_of_prio3)},  // priority 2 -> 1, priority 3 -> ?
            {412, 0x0F}};
}

// The fields both chip families read, as one row.
struct DcbxWant {
    // Rows are filled by position in a braced list, so changing the order of these fields would
    // silently change what each test expects.
    CNA_BOOLEAN enabled;
    CNA_UINT32 pause;
    CNA_BOOLEAN willing, lanToSan, sanToLan;
    // SAN comes before LAN; in the rows used here the two add up to 100.
    CNA_UINT32 san, lan;
};

void expect_dcbx(const CNA_DCBX_PORT_CONFIG& c, const DcbxWant& w) {
    EXPECT_EQ(c.IsDCBXEnabled, w.enabled);
    EXPECT_EQ(c.Port_Pause_Type, w.pause);
    EXPECT_EQ(c.IsWilling, w.willing);
    EXPECT_EQ(c.LAN_BW_to_SAN, w.lanToSan);
    EXPECT_EQ(c.SAN_BW_to_LAN, w.sanToLan);
    EXPECT_EQ(c.SAN_Bandwidth_Percentage, w.san);
    EXPECT_EQ(c.LAN_Bandwidth_Percentage, w.lan);
    // Fixed at 3 for both families, so it is not part of the row.
    EXPECT_EQ(c.SAN_Priority_CoS, 3u);
}

class MkDcbx : public ::testing::Test {
protected:
    void SetUp() override { testsupport::reset_sim_host(); }  // eth1 R4V, eth3 Kestra, eth5 Vintra
};

TEST_F(MkDcbx, KestraPortsReadTheirOwnRegion) {
    // Port 3 of a Kestra adapter reads region 168; region 167 holds other data.
    auto bytes = kestra_bytes(2);
    // poke takes a braced list and a vector does not convert to one, so the bytes go in one at a
    // time. The wrapper is needed because a fatal failure inside poke would otherwise end just
    // poke and let the test run on wrong flash data.
    for (auto& b : bytes) ASSERT_NO_FATAL_FAILURE(poke("kestra0", kRegionA8, {b}));
    // Clears the enable bit in the neighbouring region, so reading the wrong region shows up as
    // DCBX off.
    ASSERT_NO_FATAL_FAILURE(poke("kestra0", kRegionA7, {{32, 0x00}, {338, 0x00}}));
    cna_port_data p = mk_port("eth3", 0x8030, 3);
    CNA_DCBX_PORT_CONFIG c{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &c), 0u);
    // Priority 3 belongs to group 2, which holds 40 percent, so SAN gets 40 and LAN the remaining
    // 100 - 40 = 60.
    expect_dcbx(c, {1, 2, 1, 1, 0, 40, 60});
    EXPECT_EQ(c.PriorityTXMode, 1u);
    EXPECT_EQ(c.FCoE_Priority_CoS, 3u);
    // Each half of the group table is stored in reverse: bytes 344 to 347 hold groups 3 to 0 and
    // bytes 348 to 351 hold groups 7 to 4. The decoded record lists them from group 0 upwards.
    const CNA_UINT8 groups[8] = {15, 20, 40, 25, 1, 0, 0, 7};
    EXPECT_EQ(std::memcmp(c.GroupPercentages, groups, 8), 0);
    EXPECT_EQ(c.IsIEEEDCBXEnabled, 0);  // Vintra only

    CNA_BANDWIDTH_CONFIG bw;
    // Split from the same region as the DCBX record, so the 40 and 60 have to match the
    // percentages above.
    ASSERT_EQ(mkGetBandwidthConfig(&p, &bw), 0u);
    EXPECT_EQ(bw.FCoEBandwidthPercent, 40);
    EXPECT_EQ(bw.NICBandwidthPercent, 60);
    EXPECT_EQ(bw.StrictPriority, 1);
    EXPECT_EQ(bw.FCoEBandwidthRefresh, 1);
    EXPECT_EQ(bw.FCoEPriorityList[0], 3);

    // Port 2 reads region 167.
    p.devicePortNo = 2;
    c = CNA_DCBX_PORT_CONFIG{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &c), 0u);
    EXPECT_EQ(c.IsDCBXEnabled, 0);
}

TEST_F(MkDcbx, GroupNibbleOutsideTheGroupsLeavesPercentages) {
    // The byte becomes 0x19, which puts priority 3 in group 9. The table has groups 0 to 7, so
    // there is no share to look up.
    for (auto& b : kestra_bytes(9)) ASSERT_NO_FATAL_FAILURE(poke("kestra0", kRegion76, {b}));
    cna_port_data p = mk_port("eth3", 0x8030, 0);
    CNA_DCBX_PORT_CONFIG c{};
    // Markers: with no valid group the decoder must leave both percentages alone instead of
    // reading past the table, and still report success.
    c.SAN_Bandwidth_Percentage = 11;
    c.LAN_Bandwidth_Percentage = 22;
    ASSERT_EQ(mkGetDCBXConfig(&p, &c), 0u);
    EXPECT_EQ(c.SAN_Bandwidth_Percentage, 11u);
    EXPECT_EQ(c.LAN_Bandwidth_Percentage, 22u);
    EXPECT_EQ(c.IsDCBXEnabled, 1);  // the rest is read
}

TEST_F(MkDcbx, R4VPortsAboveOneShareRegion133) {
    // R4V uses its own layout. Byte 32 is 0x30, so DCBX is on with pause type 1; byte 78 sets bits
    // 0 and 2; byte 86 is the SAN share itself, 30, leaving 70 for LAN.
    ASSERT_NO_FATAL_FAILURE(poke("r4v0", kRegion85, {{32, 0x10 | (1 << 5)}, {78, 0x05}, {86, 30}}));
    cna_port_data p = mk_port("eth1", 0x8020, 3);
    CNA_DCBX_PORT_CONFIG c{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &c), 0u);
    expect_dcbx(c, {1, 1, 1, 0, 1, 30, 70});

    // A SAN share above 100 is no percentage: refused, record untouched.
    ASSERT_NO_FATAL_FAILURE(poke("r4v0", kRegion85, {{86, 150}}));
    CNA_DCBX_PORT_CONFIG before{};
    // Makes the record differ from an all-zero one, so clearing it on failure would be noticed as
    // well as filling it.
    before.LAN_Bandwidth_Percentage = 77;
    c = before;
    EXPECT_EQ(mkGetDCBXConfig(&p, &c), 28u);
    EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
    CNA_BANDWIDTH_CONFIG bw;
    // The bandwidth call depends on the decoded region and passes its failure on.
    EXPECT_EQ(mkGetBandwidthConfig(&p, &bw), 28u);
}

TEST_F(MkDcbx, VintraFlagsAndBandwidthPriority) {
    for (auto& b : kestra_bytes(2)) ASSERT_NO_FATAL_FAILURE(poke("vintra0", kRegion85, {b}));
    // Has to follow the loop, which stored priority 3 in byte 338. The new value 0x51 keeps the
    // willing bit and puts 5 in the high half.
    ASSERT_NO_FATAL_FAILURE(poke("vintra0", kRegion85, {{338, 0x01 | (5 << 4)}, {379, 0x02}}));  // FCoE priority 5
    cna_port_data p = mk_port("eth5", 0x8040, 1);
    CNA_DCBX_PORT_CONFIG c{};
    ASSERT_EQ(mkGetDCBXConfig(&p, &c), 0u);
    EXPECT_EQ(c.IsIEEEDCBXEnabled, 1);
    EXPECT_EQ(c.ETSConfigWilling, 1);
    EXPECT_EQ(c.PFCConfigWilling, 1);
    EXPECT_EQ(c.MakeRecommendation, 1);
    EXPECT_EQ(c.FCoE_Priority_CoS, 5u);
    EXPECT_EQ(c.SAN_Bandwidth_Percentage, 40u);  // priority 5 -> group 2
    CNA_BANDWIDTH_CONFIG bw;
    ASSERT_EQ(mkGetBandwidthConfig(&p, &bw), 0u);
    EXPECT_EQ(bw.FCoEPriorityList[0], 3);  // not the FCoE priority on Vintra
}

TEST_F(MkDcbx, UnreadableRegionFails) {
    // Fails flash reads alone; the port itself stays usable, so the error can come from the region
    // read.
    testsupport::sim_set_faults("eth3 read flash errno=EIO\n");
    cna_port_data p = mk_port("eth3", 0x8030, 0);
    CNA_DCBX_PORT_CONFIG c{};
    // A marker that must survive, since a failed read may not leave a half-filled record.
    c.Port_Pause_Type = 9;
    EXPECT_NE(mkGetDCBXConfig(&p, &c), 0u);
    EXPECT_EQ(c.Port_Pause_Type, 9u);
}

TEST(MkDcbxDecode, ShortRegionFailsUntouched) {
    // One byte short of a full region and filled with ones, so a decoder that started before
    // checking the length would leave visible traces.
    std::vector<CNA_UINT8> region(1023, 0xFF);
    CNA_DCBX_PORT_CONFIG c{}, before{};
    before.SAN_Bandwidth_Percentage = 5;
    c = before;
    EXPECT_EQ(mkDecodeDCBXRegion(0x8030, region.data(), 1023, &c), 28u);
    EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
    EXPECT_EQ(mkDecodeDCBXRegion(0x8020, region.data(), 1023, &c), 28u);
    // A null region is refused even when the stated length is large enough.
    EXPECT_EQ(mkDecodeDCBXRegion(0x8030, nullptr, 4096, &c), 28u);
    // Adds the one missing byte and keeps the others, so the length alone turns the refusal into
    // success.
    region.resize(1024, 0);
    EXPECT_EQ(mkDecodeDCBXRegion(0x8030, region.data(), 1024, &c), 0u);
}

TEST(MkCapsTable, DcbxAndPhase2PerFamily) {
    struct Row {
        CNA_UINT16 device;
        bool dcbx, ieee, sriov, minidump;
    } rows[] = {
        {0x8020, true, false, false, false},
        {0x0100, true, false, false, false},
        {0x8030, true, false, true, false},
        {0x8040, true, true, true, true},
        {0x8044, true, true, true, true},
    };
    for (const Row& r : rows) {
        // The interface is eth1 for each row, so the differences between rows can come from the
        // device ID alone.
        cna_port_data p = mk_port("eth1", r.device, 0);
        CNA_DCBX_CAPABILITIES d;
        // Here the pattern must survive in reserved1, while the SR-IOV record below must have its
        // reserved bytes cleared.
        std::memset(&d, 0x77, sizeof d);
        ASSERT_EQ(mkGetDCBXCapabilities(&p, &d), 0u);
        EXPECT_EQ(d.GetDCBXEnabled, r.dcbx) << std::hex << r.device;
        EXPECT_EQ(d.GetDCBXConfig, r.dcbx) << std::hex << r.device;
        EXPECT_EQ(d.DCBXConfigIeeeExt, r.ieee) << std::hex << r.device;
        // Joining the flags with OR gives 0 just when each of them is 0, so one check covers the
        // four operations not offered by any family in the table.
        EXPECT_EQ(d.SetDCBXConfig | d.SetDCBXEnabled | d.GetBandwidthConfig | d.GetRawDCBXTLVParams, 0);
        EXPECT_EQ(d.reserved1[0], 0x77);  // not written

        CNA_SRIOV_PHASE2_CAPS s;
        std::memset(&s, 0x77, sizeof s);
        ASSERT_EQ(mkGetSriovPhase2Caps(&p, &s), 0u);
        // The flags switch together per family, so copying them into a list lets one expected
        // value cover the group.
        for (CNA_UINT8 f : {s.GetPfInfo, s.GetVfInfo, s.GetVportInfo, s.SetVfBandwidth, s.SetVFMacaddr,
                            s.SetVfAntiMacSpoof, s.SetVfPortVlanId, s.SetVfCount})
            EXPECT_EQ(f, r.sriov ? 1 : 0) << std::hex << r.device;
        EXPECT_EQ(s.GetVMQStatus | s.GetVMQInfo | s.reserved1[7], 0);

        CNA_MINIDUMP_PHASE2_CAPS m;
        std::memset(&m, 0x77, sizeof m);
        ASSERT_EQ(mkGetMiniDumpPhase2Caps(&p, &m), 0u);
        for (CNA_UINT8 f : {m.get_dump_capture_mask, m.set_dump_capture_mask, m.get_dump_state, m.set_dump_state})
            EXPECT_EQ(f, r.minidump ? 1 : 0) << std::hex << r.device;
    }
    EXPECT_EQ(mkGetSriovPhase2Caps(nullptr, nullptr), 1u);
    EXPECT_EQ(mkGetMiniDumpPhase2Caps(nullptr, nullptr), 1u);
    EXPECT_EQ(mkGetDCBXCapabilities(nullptr, nullptr), 1u);
}

TEST(MkSettingsSim, ParityAndTlvs) {
    testsupport::reset_sim_host();
    cna_port_data r4v = mk_port("eth1", 0x8020, 0);
    cna_port_data kestra = mk_port("eth3", 0x8030, 0);
    CNA_PORT_PARITY par;
    // Settings above 3 are refused with 9; 3 is the highest accepted value.
    EXPECT_EQ(mkSetParityControl(&r4v, 4), 9u);
    EXPECT_EQ(mkSetParityControl(&r4v, 3), 0u);  // kept in flash, in force after a reset
    std::memset(&par, 0x77, sizeof par);
    EXPECT_EQ(mkGetParityInfo(&r4v, &par), 0u);
    // Checked as a range and not as 3, because the value just written does not take effect until a
    // reset.
    EXPECT_LE(par.ControlSetting, 3u);
    EXPECT_EQ(par.reserved[11], 0u);
    EXPECT_EQ(mkGetParityInfo(&kestra, &par), 29u);
    CNA_UINT8 buf[64];
    // Passed by address with the buffer's capacity; the call answers 3 even though the buffer is
    // valid.
    CNA_UINT32 size = sizeof buf;
    EXPECT_EQ(mkGetRawDCBXTLVParams(&kestra, buf, &size, nullptr), 3u);
    EXPECT_EQ(mkGetDCBXTLVParams(&kestra, nullptr), 29u);
    // Too small for "eth3", which needs five bytes with its terminator. The name is cut to "eth"
    // and still terminated, and the call reports success.
    char name[4];
    EXPECT_EQ(mkGetIfName(&kestra, name, sizeof name), 0u);
    EXPECT_STREQ(name, "eth");

    // An interface whose driver is not the maker's fails the open with 4.
    cna_port_data other = mk_port("eth0", 0x8030, 0);
    CNA_WAKEONLAN_CFG wol;
    EXPECT_EQ(mkGetWOLConfig(&other, &wol), 4u);
    EXPECT_EQ(mkGetWOLConfig(&kestra, &wol), 0u);
}

}  // namespace
