// Which settings an mk port offers, and its alias in the properties store.
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_mk.h"
#include "cna/cna_npar.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks which settings mk ports report as readable and writable, how partitioning is recognised,
// and how a port alias is stored, each on a freshly reset simulated host. Set-up resets the host
// and then loads the library. The tests create port handles from identity records, mostly through
// make_port, and pass them to the mk calls. The cached port list and the cache data mode outlive a
// single call, so tear-down clears both before it frees the library.
class MkSupport : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();  // eth1 R4V, eth3 Kestra
        cnaLoadLibrary();
    }
    void TearDown() override {
        // Tear-down also runs after a failed ASSERT, so a port added or a mode switched on halfway
        // through a test cannot leak into the next one.
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        cnaSetCacheDataMode(CNA_FALSE);
        cnaFreeLibrary();
    }
    // The serial becomes "SN" plus the interface name, such as "SNeth1", which is not the
    // adapter's own, so the port counts as unpartitioned. A failed creation is only recorded,
    // because ASSERT cannot be used in a function that returns a value.
    static CNA_HANDLE make_port(const char* ifName, CNA_UINT16 device, CNA_UINT8 last_mac) {
        cna_port_data d{};
        std::snprintf(d.netCfgGuid, sizeof d.netCfgGuid, "%s", ifName);
        std::snprintf(reinterpret_cast<char*>(d.serialNo), sizeof d.serialNo, "SN%s", ifName);
        d.deviceID = device;
        d.accessMode = CNA_ACCESS_MODE_MK;
        d.portPhysAddr.Data[0] = 0x02;
        d.portPhysAddr.Data[5] = last_mac;
        CNA_HANDLE h = 0;
        EXPECT_EQ(cnaCreatePortHandle(&h, &d), 0u);
        return h;
    }
};

TEST_F(MkSupport, MasksPerFamily) {
    CNA_PARAM_SUPPORT r4v, kestra;
    ASSERT_EQ(mkGetCNAParamSupportInfo(make_port("eth1", 0x8020, 1), &r4v), 0u);
    ASSERT_EQ(mkGetCNAParamSupportInfo(make_port("eth3", 0x8030, 3), &kestra), 0u);
    // eth1 and eth3 both offer wake-up modes.
    EXPECT_EQ(kestra.GetSupportedMask, 0x0D811004u | 0x8000u);
    // Both Kestra masks come to 0x0D819004; 0x8000 is the wake-up bit.
    EXPECT_EQ(kestra.SetSupportedMask, 0x0D811000u | 0x8000u | 4u);
    EXPECT_EQ(kestra.GetSupportedMask2, 2u);
    EXPECT_EQ(kestra.SetSupportedMask2, 2u);
    EXPECT_EQ(r4v.GetSupportedMask, kestra.GetSupportedMask);
    EXPECT_EQ(r4v.SetSupportedMask2, 2u | 4u);

    // PXE for functions 0 and 1 of a cached port.
    cnaSetCacheDataMode(CNA_TRUE);
    CacheCNAPort* p = CreateNewCacheCNAPort();
    // The cached entry gets the address 02:00:00:00:00:03, the same one make_port gives the eth3
    // handle below.
    p->CnaFlashMacAddr.Data[0] = 0x02;
    p->CnaFlashMacAddr.Data[5] = 3;
    p->CnaPortProperties.FunctionID = 1;
    ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(p), 0);
    ASSERT_EQ(mkGetCNAParamSupportInfo(make_port("eth3", 0x8030, 3), &kestra), 0u);
    // Bit 1 joins the earlier 2, giving 3, in both the readable and the writable mask.
    EXPECT_EQ(kestra.GetSupportedMask2, 3u);
    EXPECT_EQ(kestra.SetSupportedMask2, 3u);
    EXPECT_EQ(mkGetCNAParamSupportInfo(1, nullptr), 1u);
}

TEST_F(MkSupport, WithoutWakeUpModes) {
    // The fault has to be in place before the masks are asked for, since it makes eth3's wake-up
    // query fail.
    testsupport::sim_set_faults("eth3 ethtool GWOL unsupported\n");
    CNA_PARAM_SUPPORT s;
    ASSERT_EQ(mkGetCNAParamSupportInfo(make_port("eth3", 0x8030, 3), &s), 0u);
    EXPECT_EQ(s.GetSupportedMask & 0x8000u, 0u);
    EXPECT_EQ(s.SetSupportedMask & 0x8000u, 0u);
}

TEST_F(MkSupport, PartitioningFoundByTheAdapterSerial) {
    // Every simulated adapter runs partitioning; its management functions
    // carry the adapter's serial number.
    for (const char* n : {"eth1", "eth3", "eth5"}) {
        SCOPED_TRACE(n);
        std::string name = n;
        char serial[64] = {};
        ASSERT_EQ(cnaNparGetSerialID(name.data(), serial), 0u);
        CNA_BOOLEAN npar = 0;
        CNA_UINT32 mask = 0;
        EXPECT_EQ(mkCheckNparCapbility(name.data(), serial, &npar, &mask), 0u);
        EXPECT_EQ(npar, 1);
        EXPECT_NE(mask, 0u);
        // An unknown serial is not an error: the call still returns 0 and sets the flag back from
        // 1 to 0.
        char other[] = "NO-SUCH-SERIAL";
        EXPECT_EQ(mkCheckNparCapbility(name.data(), other, &npar, &mask), 0u);
        EXPECT_EQ(npar, 0);
    }
    char eth1[] = "eth1", serial[64] = {};
    CNA_UINT32 mask = 0;
    EXPECT_EQ(mkCheckNparCapbility(eth1, serial, nullptr, &mask), 1u);

    // An R4V port writes checksum offload only outside partitioning.
    ASSERT_EQ(cnaNparGetSerialID(eth1, serial), 0u);
    // Built by hand because make_port would store its own serial, and the adapter's real one is
    // what marks this port as partitioned.
    cna_port_data d{};
    std::snprintf(d.netCfgGuid, sizeof d.netCfgGuid, "eth1");
    std::snprintf(reinterpret_cast<char*>(d.serialNo), sizeof d.serialNo, "%.31s", serial);
    d.deviceID = 0x8020;
    d.accessMode = CNA_ACCESS_MODE_MK;
    CNA_HANDLE partitioned = 0;
    ASSERT_EQ(cnaCreatePortHandle(&partitioned, &d), 0u);
    CNA_PARAM_SUPPORT s;
    ASSERT_EQ(mkGetCNAParamSupportInfo(partitioned, &s), 0u);
    EXPECT_EQ(s.SetSupportedMask & 4u, 0u);
    ASSERT_EQ(mkGetCNAParamSupportInfo(make_port("eth1", 0x8020, 1), &s), 0u);  // serial "SNeth1"
    EXPECT_EQ(s.SetSupportedMask & 4u, 4u);
}

TEST_F(MkSupport, AliasInTheSharedPropertiesFile) {
    CNA_HANDLE h = make_port("eth3", 0x8030, 3);
    char alias[32] = "x";
    char text[] = "lab-uplink";
    EXPECT_EQ(mkGetPortAlias(h, alias, sizeof alias), 12u);  // the shared file is never created
    // The file now exists but holds no alias, so the next read succeeds and replaces "x" with an
    // empty text.
    testsupport::sim_write("/etc/agent.properties", "host.cna.ethernet.hba.count=0\n");
    EXPECT_EQ(mkGetPortAlias(h, alias, sizeof alias), 0u);
    EXPECT_STREQ(alias, "");
    EXPECT_EQ(mkGetPortAlias(h, alias, 0), 2u);
    ASSERT_EQ(mkSetPortAlias(h, text), 0u);
    EXPECT_EQ(mkGetPortAlias(h, alias, sizeof alias), 0u);
    EXPECT_STREQ(alias, "lab-uplink");
    // A handle that was never created gives 10, unlike the zero-sized buffer above, which gives 2.
    EXPECT_EQ(mkGetPortAlias(h + 100, alias, sizeof alias), 10u);
}

}  // namespace
