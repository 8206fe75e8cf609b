// mk back end calls that take a port handle, on a simulated host: link,
// statistics, temperature, mini-dump capture mask, SR-IOV, beacon.
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_mk.h"
#include "cna/cna_porttest.h"

#include "mk_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>


namespace {

using namespace mktest;

class MkPort : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();  // eth1 R4V, eth3 Kestra
        cnaLoadLibrary();
        // Handles are made directly, without the port cache, and carry the access mode that the
        // calls under test check.
        r4v_ = mk_handle("eth1", 0x8020, CNA_ACCESS_MODE_MK);
        kestra_ = mk_handle("eth3", 0x8030, CNA_ACCESS_MODE_MK);
    }
    void TearDown() override { cnaFreeLibrary(); }

    // Replaces the text from the first "key=" up to the end of that line and leaves the other keys
    // alone, so "link=1" becomes "link=0". On a last line without a newline the replacement runs
    // to the end of the text. A missing key fails the check instead of being added.
    static void set_driver_key(const char* ifName, const std::string& key, const std::string& value) {
        const std::string path = std::string("sim/if/") + ifName + "/driver";
        std::string text = testsupport::sim_read(path);
        size_t at = text.find(key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        size_t end = text.find('\n', at);
        text.replace(at, end - at, key + "=" + value);
        testsupport::sim_write(path, text);
    }

    CNA_HANDLE r4v_ = 0, kestra_ = 0;
};

TEST_F(MkPort, LinkProperties) {
    CNA_LINK_PROPERTIES l;
    // The pattern marks fields the call does not own; rxErrors must still show it afterwards.
    std::memset(&l, 0x11, sizeof l);
    ASSERT_EQ(mkGetLinkProperties(r4v_, &l), 0u);
    EXPECT_EQ(l.Status, 1u);
    EXPECT_EQ(l.Speed, 10000u);
    EXPECT_EQ(l.Duplex, 3u);
    EXPECT_EQ(l.ConnectionType, 3);
    EXPECT_EQ(l.rxErrors, 0x1111111111111111u);  // fields not named are never touched

    set_driver_key("eth1", "link", "0");
    // 65535 must not be passed on as a speed; the caller sees 0.
    set_driver_key("eth1", "speed", "65535");
    set_driver_key("eth1", "duplex", "0");
    set_driver_key("eth1", "port", "6");
    ASSERT_EQ(mkGetLinkProperties(r4v_, &l), 0u);
    EXPECT_EQ(l.Status, 2u);
    EXPECT_EQ(l.Speed, 0u);
    EXPECT_EQ(l.Duplex, 2u);
    EXPECT_EQ(l.ConnectionType, 0xFF);

    // The connector read (the third link-settings request) fails: 0xE0, and
    // the other fields are still filled.
    set_driver_key("eth1", "link", "1");
    // The count lets two link-settings requests succeed before the error starts, so status and
    // duplex are already known when the connector read fails.
    testsupport::sim_set_faults("eth1 ethtool GSET errno=EIO after=2\n");
    std::memset(&l, 0, sizeof l);
    EXPECT_EQ(mkGetLinkProperties(r4v_, &l), 14u);
    EXPECT_EQ(l.ConnectionType, 0xE0);
    EXPECT_EQ(l.Status, 1u);
    // Still 2 because the duplex key keeps the 0 written earlier; just the link was put back.
    EXPECT_EQ(l.Duplex, 2u);
}

TEST_F(MkPort, DriverGoneGivesFourEverywhere) {
    // The handles were made while the driver still matched, so the 4 shows that the driver is
    // checked on each call and not just when a port is opened.
    set_driver_key("eth1", "driver", "otherdrv");
    CNA_LINK_PROPERTIES l{};
    EXPECT_EQ(mkGetLinkProperties(r4v_, &l), 4u);
    CNA_XGMAC_STATISTICS x;
    EXPECT_EQ(mkGetXGMACStatistics(r4v_, &x), 4u);
    CNA_UINT32 t = 0;
    EXPECT_EQ(mkGetBoardTemperature(r4v_, &t, nullptr), 4u);
    VN_ADAPTER_HANDLE h = nullptr;
    EXPECT_EQ(mkGetPortDeviceHandle(r4v_, &h), 4u);
    EXPECT_EQ(h, nullptr);
    CNA_HANDLE wq = mk_handle("eth3", 0x8030, CNA_ACCESS_MODE_WQ);
    // A live handle with another access mode gets the same 10 as a handle that does not exist.
    EXPECT_EQ(mkGetPortDeviceHandle(wq, &h), 10u);
    EXPECT_EQ(mkGetPortDeviceHandle(wq + 100, &h), 10u);
}

TEST_F(MkPort, Statistics) {
    CNA_XGMAC_STATISTICS x;
    // On success, fields without a source must be cleared, so the pattern may not survive in them.
    std::memset(&x, 0x33, sizeof x);
    ASSERT_EQ(mkGetXGMACStatistics(kestra_, &x), 0u);
    EXPECT_EQ(x.txOctets, 0u);  // never supplied
    EXPECT_EQ(x.reserved[15], 0u);
    CNA_VN_NIC_STATISTICS n;
    // Zeroed so that the all-ones values can come from the call alone. They let a caller tell a
    // counter that is not supplied from one that is really 0.
    std::memset(&n, 0, sizeof n);
    ASSERT_EQ(mkGetNICStatistics(kestra_, &n), 0u);
    EXPECT_EQ(n.ctrs.lroSessions, ~0ull);  // never copied: all ones
    EXPECT_EQ(n.txs.txFramesUcast, ~0ull);
    EXPECT_EQ(n.rxs.rxErrorCnt, ~0ull);
    EXPECT_EQ(n.macs.reserved9, ~0ull);
    EXPECT_NE(n.macs.macAlignError, ~0ull);  // copied

    // Counters that cannot be read are a failure, not zeros.
    testsupport::sim_set_faults("eth3 ethtool GSTATS errno=EIO\n");
    std::memset(&x, 0x33, sizeof x);
    EXPECT_NE(mkGetXGMACStatistics(kestra_, &x), 0u);
    // On failure the record keeps its old content, unlike the successful read above.
    EXPECT_EQ(x.txPkts, 0x3333333333333333u);
    EXPECT_NE(mkGetNICStatistics(kestra_, &n), 0u);
}

TEST_F(MkPort, TemperatureIsCutNotRounded) {
    // The sensor file holds thousandths of a degree: 48999 / 1000 gives 48 in integer division,
    // where rounding would give 49.
    testsupport::sim_write("/sys/class/net/eth3/device/temp1_input", "48999\n");
    CNA_UINT32 t = 0;
    EXPECT_EQ(mkGetBoardTemperature(kestra_, &t, nullptr), 0u);
    EXPECT_EQ(t, 48u);
    // The temperature output is required, while the last argument may be null, as the call above
    // shows.
    EXPECT_EQ(mkGetBoardTemperature(kestra_, nullptr, nullptr), 1u);
}

TEST_F(MkPort, CaptureMasks) {
    // The adapter's dump state; its "level" is what the driver reports.
    const std::string state = "sim/adapters/r4v0/fwdump";
    // Rewrites the whole state, so capture stays on and the level is the one thing that varies
    // between rows.
    auto set_level = [&](const std::string& v) { testsupport::sim_write(state, "capture=1\nlevel=" + v + "\n"); };
    // Levels 3, 31, 255 and 65535 come back as they are. 0, 5 and 256 are not accepted masks and
    // are reported as 0xFFFF, still with status 0.
    struct Row {
        const char* driver;
        CNA_STATUS status;
        CNA_INT32 mask;
    } rows[] = {
        {"31", 0, 31}, {"3", 0, 3}, {"255", 0, 255}, {"65535", 0, 0xFFFF},
        {"5", 0, 0xFFFF},  {"0", 0, 0xFFFF}, {"256", 0, 0xFFFF},
    };
    for (const Row& r : rows) {
        set_level(r.driver);
        // -1 is not an expected mask in the table, so a call that writes nothing cannot pass.
        CNA_INT32 m = -1;
        EXPECT_EQ(mkGetFwMiniDumpCaptureMask(r4v_, &m), r.status) << r.driver;
        EXPECT_EQ(m, r.mask) << r.driver;
    }
    // A mask outside the accepted values is refused before the port is touched.
    set_level("31");
    const std::string before = testsupport::sim_read(state);
    EXPECT_EQ(mkSetFwMiniDumpCaptureMask(r4v_, 5), 9u);
    // The handle does not exist, yet the answer is 9 and not 10: the mask is checked before the
    // handle is looked up.
    EXPECT_EQ(mkSetFwMiniDumpCaptureMask(r4v_ + 100, 5), 9u);
    EXPECT_EQ(testsupport::sim_read(state), before);
    EXPECT_EQ(mkSetFwMiniDumpCaptureMask(r4v_, 127), 0u);
    CNA_INT32 m = 0;
    EXPECT_EQ(mkGetFwMiniDumpCaptureMask(r4v_, &m), 0u);
    EXPECT_EQ(m, 127);
    EXPECT_NE(mkSetFwMiniDumpCaptureMask(r4v_, 0xFFFF), 9u);  // accepted here; the driver decides
    EXPECT_EQ(mkGetFwMiniDumpCaptureMask(r4v_, nullptr), 1u);
}

TEST_F(MkPort, SriovCalls) {
    CNA_UINT32 s = 9, a = 9, b = 9;
    EXPECT_EQ(mkGetSRIOVStatus(r4v_, &s, &a, &b, nullptr), 29u);
    // The 9s set at the top must survive the refusal on the R4V port.
    EXPECT_EQ(s, 9u);  // untouched on failure
    EXPECT_EQ(mkGetSRIOVStatus(kestra_, &s, &a, &b, nullptr), 0u);
    // The first three outputs are required; the last may be null, as the successful call above
    // shows.
    EXPECT_EQ(mkGetSRIOVStatus(kestra_, &s, nullptr, &b, nullptr), 1u);
    // The queue calls answer 29 before they look at their null outputs, whereas the PF query
    // reports the null with 1.
    EXPECT_EQ(mkGetVMQStatus(kestra_, nullptr, nullptr), 29u);
    EXPECT_EQ(mkGetVMQInfo(kestra_, nullptr, nullptr), 29u);
    EXPECT_EQ(mkSRIOVGetPfInfo(kestra_, nullptr, nullptr), 1u);
}

TEST_F(MkPort, Beacon) {
    CNA_UINT32 st = 0;
    ASSERT_EQ(cnaGetPortBeaconStatus(kestra_, &st), 0u);
    // A freshly reset port reports 2, the same value the test writes later to return to this
    // state.
    EXPECT_EQ(st, 2u);
    EXPECT_EQ(cnaSetPortBeaconStatus(kestra_, 1), 0u);
    ASSERT_EQ(cnaGetPortBeaconStatus(kestra_, &st), 0u);
    EXPECT_EQ(st, 1u);
    EXPECT_EQ(cnaSetPortBeaconStatus(kestra_, 2), 0u);
    ASSERT_EQ(cnaGetPortBeaconStatus(kestra_, &st), 0u);
    EXPECT_EQ(st, 2u);

    // Taken after the last accepted write, so neither the bad value 3 nor the unknown handle may
    // change the beacon file.
    const std::string before = testsupport::sim_read("/sys/class/net/eth3/device/beacon");
    EXPECT_EQ(cnaSetPortBeaconStatus(kestra_, 3), 1u);
    EXPECT_EQ(cnaSetPortBeaconStatus(kestra_ + 100, 1), 10u);
    EXPECT_EQ(testsupport::sim_read("/sys/class/net/eth3/device/beacon"), before);
    EXPECT_EQ(cnaGetPortBeaconStatus(kestra_, nullptr), 1u);

    // Same interface as kestra_ but another access mode, so the public beacon calls must choose
    // their path by mode and not by name.
    CNA_HANDLE wq = mk_handle("eth3", 0x8030, CNA_ACCESS_MODE_WQ);
    EXPECT_NE(cnaSetPortBeaconStatus(wq, 1), 0u);  // never the mk beacon
    EXPECT_NE(cnaGetPortBeaconStatus(wq, &st), 0u);
    // 7 is neither flag value, so the checks show that both outputs were written.
    CNA_BOOLEAN g = 7, s = 7;
    EXPECT_EQ(cnaGetPortBeaconCapabilities(kestra_, &g, &s), 0u);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(cnaGetPortBeaconCapabilities(kestra_, nullptr, &s), 1u);
}

// Uses no fixture, so nothing loads the library here. The loaded check has to come before the
// handle and the configuration are examined, which is why arbitrary arguments all give 11.
TEST(MkUnloaded, PublicCallsAnswerNotLoaded) {
    CNA_UINT32 st = 0;
    EXPECT_EQ(cnaGetPortBeaconStatus(1, &st), 11u);
    EXPECT_EQ(cnaSetPortBeaconStatus(1, 1), 11u);
    CNA_HANDLE t = 0;
    CNA_PORT_TEST_CFG c{};
    EXPECT_EQ(cnaStartPortTest(1, c, &t), 11u);
    EXPECT_EQ(cnaDestroyPortTest(1), 11u);
}

}  // namespace
