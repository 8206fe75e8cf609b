// The host side of converged-adapter ports: link, statistics, wake on LAN,
// MTU and interface name through the simulated NIC driver, the settings the
// back end refuses, and the transceiver pages.
#include "cna/cna_sff.h"
#include "driver/vn_read_once.h"
#include "wq_support.h"

#include <cstring>
#include <filesystem>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/if_arp.h>

namespace {

using namespace wqtest;

using WqHostSide = WqHost;

// Each row sets the simulated driver's values first and then asks through one open handle, so the
// answers must come from the driver at the time of the call and not from the open.
TEST_F(WqHostSide, LinkProperties) {
    const CNA_HANDLE h = open("eth1");
    struct Case {
        const char* speed;
        const char* duplex;
        const char* link;
        CNA_UINT64 want_speed;
        CNA_UINT32 want_duplex, want_status;
    };
    // The rows pin the mapping: speeds 10000, 2500 and 100 pass through, while 20000 and 40000 are
    // reported as 0. Driver duplex 1 becomes 3, 0 becomes 2 and 255 becomes 1; link 1 becomes
    // status 1 and link 0 becomes 2.
    const Case cases[] = {
        {"10000", "1", "1", 10000, 3, 1}, {"2500", "0", "0", 2500, 2, 2}, {"20000", "1", "1", 0, 3, 1},
        {"40000", "255", "1", 0, 1, 1},   {"100", "255", "1", 100, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << "/" << c.duplex);
        set_driver("eth1", "speed", c.speed);
        set_driver("eth1", "duplex", c.duplex);
        set_driver("eth1", "link", c.link);
        CNA_LINK_PROPERTIES link{};
        ASSERT_EQ(wqGetLinkProperties(h, &link), 0u);
        EXPECT_EQ(link.Speed, c.want_speed);
        EXPECT_EQ(link.Duplex, c.want_duplex);
        EXPECT_EQ(link.Status, c.want_status);
    }
    // A failed request is reported; the field it could not read keeps the
    // caller's value.
    testsupport::sim_set_faults("eth1 ethtool GSET unsupported\n");
    CNA_LINK_PROPERTIES link{};
    // 77 is a speed the driver was not given, so finding it afterwards shows the field was left
    // alone. Status starts at 0 and still arrives as 1, because the link state is filled in
    // although the settings request failed; the last row left the link up.
    link.Speed = 77;
    EXPECT_EQ(wqGetLinkProperties(h, &link), 14u);
    EXPECT_EQ(link.Speed, 77u);
    EXPECT_EQ(link.Status, 1u);
    testsupport::sim_set_faults("");
}

// The statistics file of the simulated interface is rewritten between calls, so each block of
// checks depends on the text written just before it.
TEST_F(WqHostSide, StatisticsByExactName) {
    const CNA_HANDLE h = open("eth1");
    CNA_XGMAC_STATISTICS mac{};
    ASSERT_EQ(wqGetXGMACStatistics(h, &mac), 0u);
    EXPECT_EQ(mac.txPkts, 100000u) << "the simulated driver's counters";
    EXPECT_NE(mac.rxNICfifoDrop, 0u);
    EXPECT_NE(mac.rxCBFCPauseFrames7, 0u);
    EXPECT_EQ(mac.txFCoEPkts, 0u) << "no statistic fills it";

    const std::string stats = testsupport::sim_path("sim/if/eth1/stats");
    // TX_PKTS=999 stands after tx_pkts=10, so a look-up that ignored case could end with 999
    // instead of 10.
    testsupport::write_text(stats,
                            "tx_pkts=10\nTX_PKTS=999\ntx_oversize_pkts=7\ntx_undersize_pkts=5\ntx_bytes=4000\n"
                            "rx_pkts=50\nrx_pkts_ok=45\nrx_drop_events=3\nrx_ucast_pkts=40\nrx_bytes=9\n");
    ASSERT_EQ(wqGetXGMACStatistics(h, &mac), 0u);
    EXPECT_EQ(mac.txPkts, 10u) << "a name differing in case is ignored";
    EXPECT_EQ(mac.txOversizePkts, 7u);

    CNA_VN_NIC_STATISTICS nic{};
    ASSERT_EQ(wqGetNICStatistics(h, &nic), 0u);
    // Good packets are the total less the oversize and undersize ones: 10 - (7 + 5) would fall
    // below zero and wrap in an unsigned counter, so both the good and the error count are given
    // as unavailable.
    EXPECT_EQ(nic.txs.txOk, kCnaCounterUnavailable) << "10 packets, 12 errors";
    EXPECT_EQ(nic.txs.txErrorCnt, kCnaCounterUnavailable);
    EXPECT_EQ(nic.txs.txBytes, 4000u);
    EXPECT_EQ(nic.rxs.rxOk, 45u);
    // Receive errors are the difference of two counters, 50 rx_pkts less 45 rx_pkts_ok. The 3 drop
    // events are reported separately and not added.
    EXPECT_EQ(nic.rxs.rxErrorCnt, 5u);
    EXPECT_EQ(nic.rxs.rxErrorResource, 3u);
    EXPECT_EQ(nic.rxs.rxFramesUcast, 40u);
    // Two kinds of missing counter are kept apart here: this one reads 0, while lroSessions and
    // macTxFrames carry the unavailable marker.
    EXPECT_EQ(nic.rxs.rxLroFrames, 0u);
    EXPECT_EQ(nic.ctrs.lroSessions, kCnaCounterUnavailable);
    EXPECT_EQ(nic.macs.macTxFrames, kCnaCounterUnavailable);

    // The same errors with a larger total make the subtraction possible again: 20 - 12 = 8 good
    // packets.
    testsupport::write_text(stats, "tx_pkts=20\ntx_oversize_pkts=7\ntx_undersize_pkts=5\n");
    ASSERT_EQ(wqGetNICStatistics(h, &nic), 0u);
    EXPECT_EQ(nic.txs.txOk, 8u);
    EXPECT_EQ(nic.txs.txErrorCnt, 12u);

    testsupport::write_text(stats, "");
    EXPECT_EQ(wqGetXGMACStatistics(h, &mac), 5u) << "a driver without statistics";
    EXPECT_EQ(wqGetNICStatistics(h, &nic), 5u);
    // nic still held 8 from the call before, so the failing call has to overwrite the old count
    // and not leave it looking current.
    EXPECT_EQ(nic.txs.txOk, kCnaCounterUnavailable);
}

// Wake on LAN is one bit among the driver's wake options, so enabling it has to read the present
// options first and add to them.
TEST_F(WqHostSide, WakeOnLanKeepsTheOtherWakeOptions) {
    const CNA_HANDLE h = open("eth2");
    set_driver("eth2", "wol_supported", "0x22");  // unicast and magic packet
    // Option 2 is unicast wake alone. Enabled must still read 0, since it follows the magic-packet
    // bit and not whether some wake option is set.
    set_driver("eth2", "wolopts", "2");
    CNA_WAKEONLAN_CFG wol{};
    ASSERT_EQ(wqGetWOLConfig(h, &wol), 0u);
    EXPECT_EQ(wol.Enabled, 0);
    EXPECT_EQ(wol.WakeUpEvents, CNA_WOL_MAGIC_PACKET);

    wol.Enabled = 1;
    ASSERT_EQ(wqSetWOLConfig(h, wol), 0u);
    // 0x02 for unicast combined with 0x20 for magic packet is 0x22, which the driver file shows in
    // decimal as 34.
    EXPECT_EQ(driver("eth2", "wolopts"), "34") << "unicast wake stays on";
    ASSERT_EQ(wqGetWOLConfig(h, &wol), 0u);
    EXPECT_EQ(wol.Enabled, 1);
    wol.Enabled = 0;
    ASSERT_EQ(wqSetWOLConfig(h, wol), 0u);
    // Disabling is not the reverse of enabling: the options go from 34 to 0, so the unicast bit is
    // cleared along with the magic-packet bit.
    EXPECT_EQ(driver("eth2", "wolopts"), "0");

    CNA_PARAM_SUPPORT support{};
    ASSERT_EQ(wqGetCNAParamSupportInfo(h, &support), 0u);
    EXPECT_EQ(support.GetSupportedMask, CNA_PARAM_SUPPORTED_WOL);
    EXPECT_EQ(support.SetSupportedMask, CNA_PARAM_SUPPORTED_WOL);
    EXPECT_EQ(support.SetSupportedMask2, 0x4u);
    // The support query depends on the driver's wake-on-LAN request too, so one fault is enough to
    // make both calls fail with the same status.
    testsupport::sim_set_faults("eth2 ethtool GWOL unsupported\n");
    EXPECT_EQ(wqGetCNAParamSupportInfo(h, &support), 14u) << "the inner failure is reported";
    EXPECT_EQ(wqGetWOLConfig(h, &wol), 14u);
    testsupport::sim_set_faults("");
}

// The capabilities are a list of permitted values, not the ends of a range, and the setter is held
// to that list.
TEST_F(WqHostSide, MtuWithinItsCapabilities) {
    const CNA_HANDLE h = open("eth1");
    CNA_PROPERTY_CAPS caps{};
    ASSERT_EQ(wqGetMTUCaps(h, &caps), 0u);
    EXPECT_EQ(caps.type, 1u);
    ASSERT_EQ(caps.optionCount, 2u);
    EXPECT_EQ(caps.options[0], 1500u);
    EXPECT_EQ(caps.options[1], 9000u);

    ASSERT_EQ(wqSetMTU(h, 9000, 0), 0u);
    CNA_JUMBOFRAMES_CFG jumbo{};
    ASSERT_EQ(wqGetJumboFramesConfig(h, &jumbo), 0u);
    EXPECT_EQ(jumbo.rxMaxSize, 9000u);
    EXPECT_EQ(jumbo.txMaxSize, 9000u);
    // 1499 and 9001 lie just outside the two options and 4000 between them. 65536 would become 0
    // if it were cut to 16 bits, so it has to be refused before any narrowing.
    for (CNA_UINT32 bad : {0u, 1499u, 4000u, 9001u, 65536u}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(wqSetMTU(h, bad, 0), 9u);
    }
    ASSERT_EQ(wqGetJumboFramesConfig(h, &jumbo), 0u);
    EXPECT_EQ(jumbo.rxMaxSize, 9000u) << "nothing changed";

    char name[16];
    ASSERT_EQ(wqGetIfName(h, name, sizeof name), 0u);
    EXPECT_STREQ(name, "eth1");
    // A one-byte buffer has room for the terminator alone; the name is cut to fit and the call
    // still succeeds.
    ASSERT_EQ(wqGetIfName(h, name, 1), 0u);
    EXPECT_STREQ(name, "");
}

// Within a pass a port's interface is looked for once; an address set
// meanwhile through this process is seen at the next question.
TEST_F(WqHostSide, InterfaceNameWithinAPass) {
    const CNA_HANDLE h = open("eth1");
    // The pass lasts until the end of the test, so both name queries below fall within it.
    vn::read_once::Scope pass;
    char name[16] = {};
    // This query has to come before the address change: it gives the pass an answer to remember,
    // which the later query must not repeat.
    ASSERT_EQ(wqGetIfName(h, name, sizeof name), 0u);
    EXPECT_STREQ(name, "eth1");
    struct ifreq ifr {};
    std::strcpy(ifr.ifr_name, "eth1");
    ifr.ifr_hwaddr.sa_family = ARPHRD_ETHER;
    const unsigned char other[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
    std::memcpy(ifr.ifr_hwaddr.sa_data, other, 6);
    // The change goes through the read_once wrapper and not a bare ioctl, which is how the pass
    // can learn that its remembered answer is out of date.
    ASSERT_EQ(vn::read_once::if_ioctl(SIOCSIFHWADDR, &ifr), 0);
    EXPECT_EQ(wqGetIfName(h, name, sizeof name), CNA_STATUS_NOT_FOUND) << "no interface has the port's address now";
}

TEST_F(WqHostSide, SettingsTheBackEndDoesNotServe) {
    const CNA_HANDLE h = open("eth1");
    CNA_MACADDR laa{};
    EXPECT_EQ(wqSetConfigLocalAdminAddress(h, laa), 29u);
    EXPECT_EQ(wqGetConfigLocalAdminAddress(h, &laa), 29u);
    CNA_UINT32 value = 5;
    EXPECT_EQ(wqGetLargeSendOffloadEnabled(h, &value), 29u);
    // The value went in as 5, so the refused call has cleared its output; callers can't count on
    // their own default surviving.
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(wqGetPortVLANID(h, &value), 29u);
    CNA_TOE_CAPABILITIES caps;
    // Filling the record with 0xFF first proves that the zero count below was written by the call.
    // This query succeeds with no options, unlike its neighbours, which answer 29.
    std::memset(&caps, 0xFF, sizeof caps);
    EXPECT_EQ(wqGetChecksumOffloadCapabilities(h, &caps), 0u);
    EXPECT_EQ(caps.CheckSumOffloadValueCnt, 0u);
    EXPECT_EQ(wqSetJumboFramesConfig(h, CNA_JUMBOFRAMES_CFG{}), 29u);

    CNA_MACADDR mac{};
    ASSERT_EQ(wqGetPhysicalMACAddress(h, &mac), 0u);
    EXPECT_EQ(std::memcmp(mac.Data, mac_of("eth1").Data, 6), 0);
    EXPECT_EQ(wqGetCurrentAddress(0x7777, &mac), 10u);
    CNA_UINT32 bw = 0;
    EXPECT_EQ(wqGetPortBandwidth(h, &bw), 0u);
    EXPECT_EQ(bw, 10000u);
}

TEST_F(WqHostSide, AliasInThePropertiesStore) {
    // The store is put in place inside the simulated file tree before the alias is set, and the
    // alias is then read back through the same handle.
    testsupport::sim_write("/etc/agent.properties", "");
    const CNA_HANDLE h = open("eth2");
    char alias[] = "uplink-b";
    ASSERT_EQ(wqSetPortAlias(h, alias), 0u);
    char back[32] = "?";
    ASSERT_EQ(wqGetPortAlias(h, back, sizeof back), 0u);
    EXPECT_STREQ(back, "uplink-b");
}

}  // namespace
