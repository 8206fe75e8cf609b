// Opening mk port handles from the port cache.
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_mk.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Addresses differ in their last byte alone, so a test picks a cache entry by one number: 1 and 2
// are in the cache, 9 is not.
CNA_MACADDR mac(CNA_UINT8 last) {
    CNA_MACADDR m{};
    m.Data[0] = 0x02;
    m.Data[5] = last;
    return m;
}

class MkOpen : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();  // eth1: R4V
        cnaLoadLibrary();
        // The openers search the cache and answer 20 while this mode is off, so it has to be on
        // before a test starts.
        cnaSetCacheDataMode(CNA_TRUE);
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        add("eth1", "SNR4V", 0, mac(1), CNA_DRIVERS_INSTALLED_NIC);
        // Shares interface and index with the entry above but has another serial, address and
        // driver kind, so a match on the address alone would wrongly open it.
        add("eth1", "SNWQ", 0, mac(2), CNA_DRIVERS_INSTALLED_WQM);
    }
    void TearDown() override {
        // The list and the mode outlive a single test, so they are put back, and the handles
        // dropped, before the library is released.
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        cnaSetCacheDataMode(CNA_FALSE);
        cnaDeleteCacheHandles();
        cnaFreeLibrary();
    }

    // A failed ASSERT leaves just this helper, not the test that called it.
    static void add(const char* ifName, const char* serial, CNA_UINT32 index, CNA_MACADDR flash, int drivers) {
        CacheCNAPort* p = CreateNewCacheCNAPort();
        ASSERT_NE(p, nullptr);
        // The port type follows from the driver kind, so the two fields cannot disagree in a test
        // entry.
        p->PortType = drivers == CNA_DRIVERS_INSTALLED_NIC ? CNA_CACHE_PORT_TYPE_MK : CNA_CACHE_PORT_TYPE_WQ;
        p->DriversInstalled = drivers;
        p->isAnEthernetAdapter = CNA_TRUE;
        std::snprintf(reinterpret_cast<char*>(p->DeviceNodeProperty.SerialNumber), 32, "%s", serial);
        std::snprintf(reinterpret_cast<char*>(p->WMI_GuidInstName), 128, "%s", ifName);
        p->CnaFlashMacAddr = flash;
        p->PortIndex = index;
        p->PortNumber = 1;
        p->bus_instance = 7;
        p->DeviceChipProperty.DeviceID = 0x8020;
        p->DevicePortProperty.WWN[0] = 0xAB;
        ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(p), 0);
    }
};

TEST_F(MkOpen, ByMacFillsTheIdentity) {
    CNA_HANDLE h = 0;
    ASSERT_EQ(mkOpenPortByPhysMACAddr(mac(1), &h), 0u);
    cna_port_data* d = nullptr;
    // Resolves the handle back to its port record, which shows what the opener copied out of the
    // cache entry.
    ASSERT_EQ(cnaParsePortHandle(h, &d), 0u);
    EXPECT_EQ(d->accessMode, CNA_ACCESS_MODE_MK);
    EXPECT_STREQ(d->netCfgGuid, "eth1");
    EXPECT_STREQ(reinterpret_cast<char*>(d->serialNo), "SNR4V");
    EXPECT_EQ(d->deviceID, 0x8020);
    EXPECT_EQ(d->devicePortNo, 1u);
    EXPECT_EQ(d->deviceInstance, 7u);
    EXPECT_EQ(d->wwpn.Data[0], 0xAB);
    EXPECT_EQ(d->portPhysAddr.Data[5], 1);
    EXPECT_EQ(mkClosePort(h), 0u);
    // The first close removed the handle, so a second one finds nothing and gives 10.
    EXPECT_EQ(mkClosePort(h), 10u);
}

TEST_F(MkOpen, Refusals) {
    CNA_HANDLE h = 0;
    EXPECT_EQ(mkOpenPortByPhysMACAddr(mac(2), &h), 5u);  // storage-library port: the wq opener's
    EXPECT_EQ(mkOpenPortByPhysMACAddr(mac(9), &h), 5u);
    // The entry for mac(1) stays in the list; the mode alone turns a valid open into 20.
    cnaSetCacheDataMode(CNA_FALSE);
    EXPECT_EQ(mkOpenPortByPhysMACAddr(mac(1), &h), 20u);
    EXPECT_EQ(mkOpenPortByAdapter(1, 0, &h), 20u);
    cnaSetCacheDataMode(CNA_TRUE);
    EXPECT_EQ(mkOpenPortByAdapter(12345, 0, &h), 10u);

    // The driver was unloaded after discovery: the open fails with 4 and
    // no handle is made.
    testsupport::sim_write("sim/if/eth1/driver", "driver=otherdrv\n");
    // Counted after the earlier refusals, so the comparison covers just the open that fails on the
    // driver check.
    const size_t before = cna::handle_ids().size();
    EXPECT_EQ(mkOpenPortByPhysMACAddr(mac(1), &h), 4u);
    EXPECT_EQ(cna::handle_ids().size(), before);
}

TEST_F(MkOpen, ByAdapterAndIndex) {
    cna_adapter_data a{};
    // The serial number links the adapter handle to its cached ports. SNR4V has one entry, at
    // index 0, so index 1 gives 5.
    std::snprintf(a.serialNo, sizeof a.serialNo, "SNR4V");
    CNA_HANDLE ah = 0;
    ASSERT_EQ(cnaCreateAdapterHandle(&ah, &a), 0u);
    CNA_HANDLE h = 0;
    ASSERT_EQ(mkOpenPortByAdapter(ah, 0, &h), 0u);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(mkOpenPortByAdapter(ah, 1, &h), 5u);
}

}  // namespace
