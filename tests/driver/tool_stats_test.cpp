// Statistics records filled from the driver's named counters.
#include "driver/vntools.h"
#include "simhost_fixture.h"

#include <cstring>
#include <gtest/gtest.h>

using testsupport::reset_sim_host;
using testsupport::sim_set_faults;
using testsupport::sim_write;

namespace {

// These tests check that driver counters, matched by name, land in the right field of a statistics
// record and that nothing else in the record is touched. Records are first filled with a known
// byte pattern, then filled from the simulated driver's list, and the words that no longer hold
// the pattern are counted. The same list serves both the general and the DCBX record, each taking
// only the names it knows.
class ToolStats : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};

// Eight bytes of 0xA5, which must stay equal to the memset pattern used on the records, or the
// counts of written fields mean nothing.
constexpr VN_UINT64 kUntouched = 0xA5A5A5A5A5A5A5A5ull;

VN_STATISTICS filled() {
    VN_STATISTICS s;
    std::memset(&s, 0xA5, sizeof s);
    return s;
}

}  // namespace

TEST_F(ToolStats, EveryKnownNameLandsInItsField) {
    // The generated driver reports every name the tools know, plus two more,
    // each with the value (position + 1) * 1000 + ifindex (eth1 is 3).
    char eth1[] = "eth1";
    VN_STATISTICS s = filled();
    ASSERT_EQ(vn_statistics_info(eth1, &s), 0u);
    // Position 0 gives (0 + 1) * 1000 + 3 = 1003; likewise 12003 belongs to position 11.
    EXPECT_EQ(s.txs.txCalled, 1003u);  // "xmit_called", first
    EXPECT_EQ(s.txs.txOk, 2003u);
    EXPECT_EQ(s.rxs.rxOk, 3003u);
    EXPECT_EQ(s.rxs.nullRxBuf, 12003u);
    EXPECT_EQ(s.txs.txDmaMapError, 14003u);
    EXPECT_EQ(s.macs.macTxFrames, 42003u);
    EXPECT_EQ(s.macs.macFCSError, 73003u);
    EXPECT_EQ(s.macs.reserved0, 74003u);  // "mac_crc_error"
    EXPECT_EQ(s.macs.macAlignError, 75003u);
    // Fields without a driver name stay as they were.
    EXPECT_EQ(s.ctrs.lroSessions, kUntouched);
    EXPECT_EQ(s.txs.txFramesUcast, kUntouched);
    EXPECT_EQ(s.rxs.rxCrcErrors, kUntouched);
    EXPECT_EQ(s.macs.reserved1, kUntouched);
    // 75 known names fill 75 fields.
    int written = 0;
    const auto* w = reinterpret_cast<const VN_UINT64*>(&s);
    // The record is walked as 64-bit words, so this holds only while it consists of such fields.
    // The two extra names must not add to the count.
    for (size_t i = 0; i < sizeof s / 8; ++i) written += w[i] != kUntouched;
    EXPECT_EQ(written, 75);
}

TEST_F(ToolStats, UnknownAndRepeatedNames) {
    sim_write("sim/if/eth3/stats",
              "rx_pkts=11\n"
              "tx_bytes=22\n"
              "mac_fcs_error=33\n"
              "mac_FCS_error=44\n"
              "no_such_counter=55\n"
              "rx_pkts=66\n"
              "xgmac_rx_pkts64_octets=77\n"
              "xgmac_tx_CBFC_pause_frames_3=88\n");
    char eth3[] = "eth3";
    VN_STATISTICS s = filled();
    ASSERT_EQ(vn_statistics_info(eth3, &s), 0u);
    EXPECT_EQ(s.rxs.rxOk, 66u);  // the last of the two
    EXPECT_EQ(s.txs.txBytes, 22u);
    // Names are matched with their case: "mac_fcs_error" with 33 is ignored and only the second
    // spelling is stored.
    EXPECT_EQ(s.macs.macFCSError, 44u);
    int written = 0;
    const auto* w = reinterpret_cast<const VN_UINT64*>(&s);
    for (size_t i = 0; i < sizeof s / 8; ++i) written += w[i] != kUntouched;
    // The repeated rx_pkts counts once, and the two xgmac names belong to the other record, which
    // leaves three fields.
    EXPECT_EQ(written, 3);

    VN_NIC_DCBX_STATISTICS d;
    std::memset(&d, 0xA5, sizeof d);
    ASSERT_EQ(vn_get_nic_dcbx_statistics(eth3, &d), 0u);
    EXPECT_EQ(d.rxs.xgmac_rx_pkts64_octets, 77u);
    EXPECT_EQ(d.txs.xgmac_tx_CBFC_pause_frames_3, 88u);
    EXPECT_EQ(d.txs.xgmac_tx_pkts, kUntouched);
}

TEST_F(ToolStats, DcbxCountersOfThePartitioningChip) {
    char eth5[] = "eth5";
    VN_NIC_DCBX_STATISTICS d;
    std::memset(&d, 0xA5, sizeof d);
    ASSERT_EQ(vn_get_nic_dcbx_statistics(eth5, &d), 0u);
    int written = 0;
    const auto* w = reinterpret_cast<const VN_UINT64*>(&d);
    for (size_t i = 0; i < sizeof d / 8; ++i) written += w[i] != kUntouched;
    EXPECT_EQ(written, 80);
    EXPECT_EQ(d.rxs.reserved0, kUntouched);
}

TEST_F(ToolStats, FailuresOfEachStep) {
    struct Case {
        // The faults follow the order of the requests: driver information, names, then values.
        // Each call replaces the earlier faults, otherwise the second row would still stop at 71.
        const char* faults;
        VN_STATUS nic;
    } cases[] = {
        {"eth4 ethtool GDRVINFO errno=EIO\n", 71},
        {"eth4 ethtool GSTRINGS unsupported\n", 96},
        {"eth4 ethtool GSTATS errno=EIO\n", 97},
    };
    char eth4[] = "eth4";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        sim_set_faults(c.faults);
        VN_STATISTICS s = filled();
        EXPECT_EQ(vn_statistics_info(eth4, &s), c.nic);
        VN_NIC_DCBX_STATISTICS d;
        // The DCBX query gives 14 for each of these failures, so its caller cannot tell which step
        // went wrong.
        EXPECT_EQ(vn_get_nic_dcbx_statistics(eth4, &d), 14u);
    }
    sim_set_faults("");
    sim_write("sim/if/eth4/stats", "");
    VN_STATISTICS s;
    // An empty list is an error of its own, 94, although no request failed.
    EXPECT_EQ(vn_statistics_info(eth4, &s), 94u);
    VN_NIC_DCBX_STATISTICS d;
    EXPECT_EQ(vn_get_nic_dcbx_statistics(eth4, &d), 14u);
    // The list is still empty, so 1 instead of 94 shows that the missing record is noticed first.
    EXPECT_EQ(vn_statistics_info(eth4, nullptr), 1u);
}
