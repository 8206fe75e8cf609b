// A simulated host whose adapter the API's flash calls find: the adapter
// behind one interface in the port cache (cache mode on), its adapter handle,
// and a VPD holding the image-version keywords a load updates.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_vnfu.h"
#include "image_builder.h"
#include "simhost_fixture.h"
#include "vpd_fixture.h"

namespace flashtest {

class ApiFlashHost : public ::testing::Test {
protected:
    // Call from SetUp after the host was written. `own_vpd`: the adapter's
    // VPD is replaced by one with the keywords a load updates.
    void open_adapter(const char* ifname, const char* serial, CNA_UINT16 device, bool own_vpd = true) {
        cnaLoadLibrary();
        cnaSetCacheDataMode(CNA_TRUE);
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        CacheCNAPort* p = CreateNewCacheCNAPort();
        ASSERT_NE(p, nullptr);
        p->PortType = CNA_CACHE_PORT_TYPE_MK;
        p->DriversInstalled = CNA_DRIVERS_INSTALLED_NIC;
        p->isAnEthernetAdapter = 1;
        std::snprintf(reinterpret_cast<char*>(p->DeviceNodeProperty.SerialNumber), 32, "%s", serial);
        std::snprintf(reinterpret_cast<char*>(p->WMI_GuidInstName), 128, "%s", ifname);
        p->CnaAdapterProperty.DeviceID = device;
        p->CnaAdapterProperty.SubSystemID = 0x3733;
        p->CnaAdapterProperty.SubVendorID = 0x1077;
        p->CnaAdapterProperty.PhysicalPortIDCount = 2;
        std::snprintf(p->CnaAdapterProperty.Model, 32, "VC-9000");
        std::snprintf(p->CnaAdapterProperty.FlashVersion, 32, "4.8.17");
        p->SubsysIDsRead = 1;
        p->ModelRead = 1;
        ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(p), 0);
        cna_adapter_data a{};
        std::snprintf(a.serialNo, sizeof a.serialNo, "%s", serial);
        a.accessMode = CNA_ACCESS_MODE_MK;
        a.deviceID = device;
        std::snprintf(a.netCfgGuid, sizeof a.netCfgGuid, "%s", ifname);
        ASSERT_EQ(cnaCreateAdapterHandle(&handle, &a), 0u);
        ifname_ = ifname;
        if (!own_vpd) return;
        Buf vpd = vpdfix::make({{"V3", "00.00.00"}, {"RM", "040815"}}, 0x1000);
        ASSERT_EQ(cnaVNFUWriteFlashRegion(ifname_.data(), 0x81, 0x1000, vpd.data()), 0);
    }
    void TearDown() override {
        // A call under test may have switched the cache off; its ports are
        // freed all the same.
        cnaSetCacheDataMode(CNA_TRUE);
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        cnaSetCacheDataMode(CNA_FALSE);
        cnaDeleteCacheHandles();
        cnaFreeLibrary();
    }
    // An image for the R4V adapter, version 4.9.1.
    static Buf r4v_image() {
        return ImageBuilder()
            .serves(0x8020)
            .image_version(4, 9, 1)
            .add({0x74, firmware_blob(4, 9, 1, 0x2000)})
            .build();
    }
    // The adapter's VPD region as it is now.
    Buf vpd_region() {
        Buf v(0x1000);
        EXPECT_EQ(cnaVNFUReadFlashRegion(ifname_.data(), 0x81, 0x1000, v.data()), 0);
        return v;
    }

    CNA_HANDLE handle = 0;
    std::string ifname_;
};

}  // namespace flashtest
