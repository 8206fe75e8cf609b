// Port snapshots: how getter statuses fold, an uncached snapshot of each
// kind of port, the cached answer, and the interface-name read.
#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_port.h"
#include "cna/cna_snapshot.h"
#include "wq_support.h"

#include <cstring>

namespace {

using namespace wqtest;

// Folds getter statuses into one answer, then takes port snapshots by two routes: from the back
// end, and from a cached record. Fields are preset with marker values before a call, so a test can
// tell what the snapshot wrote from what it left alone. The cache tests rely on process-wide cache
// state, while MkSnapshot builds its handles from hand-filled port records. The interface-name and
// boot-version calls are checked for cut names and for the status each bad argument gives.
TEST(SnapshotStatus, FirstFailureWinsAndNotSupportedIsSkipped) {
    struct Case {
        std::vector<CNA_STATUS> steps;
        CNA_STATUS result;
    } cases[] = {
        {{0, 0, 0}, 0},    {{0, 29, 0}, 0},   {{29, 14, 0}, 14}, {{14, 29, 5}, 14},
        {{0, 13, 14}, 13}, {{29, 29}, 0},     {{3, 0, 3}, 0},    {{3, 29, 9}, 9},
    };
    // The fold starts from 0 and carries its result on: {29, 14, 0} goes 0, 14, 14. Status 3 is
    // skipped just as 29 is, so {3, 29, 9} ends at 9.
    for (const auto& c : cases) {
        CNA_STATUS st = 0;
        for (CNA_STATUS s : c.steps) st = cna::fold_snapshot_status(st, s);
        EXPECT_EQ(st, c.result);
    }
}

using WqSnapshot = WqHost;

TEST_F(WqSnapshot, UncachedSnapshotOfAHealthyPortAnswers0AndFillsEveryField) {
    testsupport::sim_write("/etc/agent.properties", "");  // the alias store, no alias in it
    CNA_HANDLE h = open("eth1");
    ASSERT_NE(h, 0u);
    CNA_PORT_PROPERTIES p{};
    // No getter writes these two, so 5 and 77 must come back. The 0xEE address below must be
    // overwritten.
    p.PortIndex = 5;
    p.TxWorkQueueSize = 77;
    std::memset(p.LocalAdminAddr.Data, 0xEE, 6);
    EXPECT_EQ(cnaGetPortPropertiesV2(h, &p, 1), 0u) << "the VLAN ID the port does not offer is no failure";
    CNA_MACADDR mac = mac_of("eth1");
    EXPECT_EQ(std::memcmp(p.PhysicalAddr.Data, mac.Data, 6), 0);
    EXPECT_EQ(std::memcmp(p.LocalAdminAddr.Data, mac.Data, 6), 0);
    EXPECT_STREQ(p.IfName, "eth1");
    EXPECT_STREQ(p.Alias, "");
    EXPECT_EQ(p.PortIndex, 5u);
    EXPECT_EQ(p.TxWorkQueueSize, 77u);
    EXPECT_NE(p.JumboFrames.rxMaxSize, 0u);

    // A getter that fails is the answer.
    testsupport::sim_set_faults("* ethtool GSET errno=EIO\n");
    EXPECT_EQ(cnaGetPortPropertiesV2(h, &p, 1), CNA_STATUS_SYSTEM_ERROR);
    // Cleared before the next step, so that the missing alias store is the only failure left to
    // report.
    testsupport::sim_set_faults("");
    // Without the alias store the alias getter's failure is the answer.
    std::filesystem::remove(testsupport::sim_path("/etc/agent.properties"));
    EXPECT_EQ(cnaGetPortPropertiesV2(h, &p, 1), CNA_STATUS_FILE_ACCESS);
}

TEST_F(WqSnapshot, CachedRecordAnswersWithoutTheBackEnd) {
    CNA_HANDLE h = open("eth1");
    ASSERT_NE(h, 0u);
    cnaSetCacheDataMode(CNA_TRUE);
    CacheCNAPort* c = CreateNewCacheCNAPort();
    ASSERT_NE(c, nullptr);
    c->CnaFlashMacAddr = identity(h).portPhysAddr;  // how a port finds its record
    // Ten characters, longer than the name buffer used below, so this one record also serves the
    // cut-off check.
    std::strcpy(c->CnaPortProperties.IfName, "cachedname");
    c->CnaPortProperties.PortIndex = 9;
    c->CnaPortProperties.LocalAdminAddr.Data[5] = 0x42;
    ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(c), 0);
    // Values the back end would not give show where the answers come from.
    CNA_PORT_PROPERTIES p{};
    // This call and the getters below with a last argument of 0 may answer from the cache; the
    // uncached tests pass 1.
    EXPECT_EQ(cnaGetPortProperties(h, &p), 0);
    EXPECT_STREQ(p.IfName, "cachedname");
    EXPECT_EQ(p.PortIndex, 9u);
    char name[8];
    EXPECT_EQ(cnaGetIfName(h, name, sizeof name, 0), 0);
    // Eight bytes hold seven characters and the terminator.
    EXPECT_STREQ(name, "cachedn");
    CNA_MACADDR cur{};
    EXPECT_EQ(cnaGetCurrentAddress(h, &cur, 0), 0);
    EXPECT_EQ(cur.Data[5], 0x42);
    // The cache and its mode outlive the test, so both are put back; otherwise later tests could
    // be answered from this record.
    cnaDeleteCacheData();
    cnaSetCacheDataMode(CNA_FALSE);
}

// Gives each test a fresh simulated host with the library loaded over it. The ports are made by
// make_port instead of being opened by name.
class MkSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        ASSERT_EQ(cnaLoadLibrary(), 0u);
    }
    void TearDown() override { cnaFreeLibrary(); }
    // The interface name travels in netCfgGuid, and each port gets the same fixed address. EXPECT
    // is used because a gtest ASSERT cannot return from a function that yields a value, so a
    // failed create shows up as a test failure and the handle is still returned.
    static CNA_HANDLE make_port(const char* ifName, CNA_UINT16 device) {
        cna_port_data d{};
        std::snprintf(d.netCfgGuid, sizeof d.netCfgGuid, "%s", ifName);
        // Copied by length, since the address holds zero bytes that would end a string copy.
        std::memcpy(d.portPhysAddr.Data, "\x00\x0e\x1e\x10\x00\x00", 6);
        d.deviceID = device;
        d.accessMode = CNA_ACCESS_MODE_MK;
        CNA_HANDLE h = 0;
        EXPECT_EQ(cnaCreatePortHandle(&h, &d), 0u);
        return h;
    }
};

TEST_F(MkSnapshot, FieldsNoGetterWritesKeepTheCallersValues) {
    testsupport::sim_write("/etc/agent.properties", "");  // the alias store, no alias in it
    CNA_HANDLE h = make_port("eth1", 0x8020);
    CNA_PORT_PROPERTIES p{};
    p.PortIndex = 5;
    p.TxWorkQueueSize = 77;
    p.GSOEnabled = 3;
    EXPECT_EQ(cnaGetPortPropertiesV2(h, &p, 1), 0u) << "a healthy port; settings it does not offer are no failure";
    EXPECT_EQ(p.PortIndex, 5u);
    EXPECT_EQ(p.TxWorkQueueSize, 77u);
    EXPECT_EQ(p.GSOEnabled, 3u);  // not an mk setting
    EXPECT_STREQ(p.IfName, "eth1");
    EXPECT_EQ(std::memcmp(p.PhysicalAddr.Data, "\x00\x0e\x1e\x10\x00\x00", 6), 0);
    cnaClosePort(h);
}

TEST_F(MkSnapshot, AHealthyKestraPortAnswers0) {
    testsupport::sim_write("/etc/agent.properties", "");  // the alias store, no alias in it
    CNA_HANDLE h = make_port("eth3", 0x8030);
    CNA_PORT_PROPERTIES p{};
    EXPECT_EQ(cnaGetPortPropertiesV2(h, &p, 1), 0u);
    EXPECT_STREQ(p.IfName, "eth3");
    cnaClosePort(h);
}

TEST_F(MkSnapshot, InterfaceNameIsCutToTheBuffer) {
    testsupport::reset_sim_host({"--adapters", "r4v,r4v,r4v,r4v,r4v"});  // eth1 to eth10
    CNA_HANDLE h = make_port("eth10", 0x8020);
    char name[4];
    // Filled with x so that the terminator after "eth" must come from the call itself.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(cnaGetIfName(h, name, 4, 1), 0);
    EXPECT_STREQ(name, "eth");
    // No room at all is an error, not an empty name, and it has a different status from a null
    // buffer.
    EXPECT_EQ(cnaGetIfName(h, name, 0, 1), CNA_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(cnaGetIfName(h, nullptr, 4, 1), CNA_STATUS_INVALID_PARAM);
    EXPECT_EQ(cnaGetIfName(h + 1000, name, 4, 1), CNA_STATUS_INVALID_HANDLE);
    cnaClosePort(h);
}

TEST_F(MkSnapshot, BootVersionsAnswerByTheKindOfPort) {
    CNA_HANDLE h = make_port("eth1", 0x8020);
    char pxe[32] = {}, fcode[32] = {}, efi[32] = {};
    EXPECT_EQ(cnaGetNicBootVersions(h + 1000, pxe, fcode, efi, sizeof pxe), CNA_STATUS_INVALID_HANDLE);
    cna_port_data d{};
    d.accessMode = CNA_ACCESS_MODE_DEMO;
    CNA_HANDLE demo = 0;
    ASSERT_EQ(cnaCreatePortHandle(&demo, &d), 0u);
    EXPECT_EQ(cnaGetNicBootVersions(demo, pxe, fcode, efi, sizeof pxe), CNA_STATUS_NOT_SUPPORTED);
    // h was a good handle until here, so the last status comes from the library check and not from
    // the handle.
    cnaFreeLibrary();
    EXPECT_EQ(cnaGetNicBootVersions(h, pxe, fcode, efi, sizeof pxe), CNA_STATUS_LIBRARY_NOT_LOADED);
}

}  // namespace
