// The API's flash load on a simulated R4V adapter: the image goes through
// the flash-update library into the simulated NOR flash, then post-
// validation and a chip reset run, each announced to the caller.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_vnfu.h"
#include "image_builder.h"
#include "simhost_fixture.h"
#include "vpd_fixture.h"

namespace {

using flashtest::Buf;

std::vector<CNA_UINT32> gSteps;
void step(CNA_UINT32 code) { gSteps.push_back(code); }

std::vector<std::string> flash_ops() {
    std::vector<std::string> lines;
    std::istringstream in(testsupport::sim_read("sim/adapters/r4v0/flash_ops"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

size_t count_of(const std::vector<std::string>& lines, const char* op) {
    size_t n = 0;
    for (const auto& l : lines) n += l.rfind(op, 0) == 0;
    return n;
}

class ApiFlash : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();  // eth1: the R4V adapter, chip revision 0x54
        cnaLoadLibrary();
        cnaSetCacheDataMode(CNA_TRUE);
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        CacheCNAPort* p = CreateNewCacheCNAPort();
        ASSERT_NE(p, nullptr);
        p->PortType = CNA_CACHE_PORT_TYPE_MK;
        p->DriversInstalled = CNA_DRIVERS_INSTALLED_NIC;
        std::snprintf(reinterpret_cast<char*>(p->DeviceNodeProperty.SerialNumber), 32, "SNR4V");
        std::snprintf(reinterpret_cast<char*>(p->WMI_GuidInstName), 128, "eth1");
        p->CnaAdapterProperty.DeviceID = 0x8020;
        p->CnaAdapterProperty.SubSystemID = 0x3733;
        p->CnaAdapterProperty.SubVendorID = 0x1077;
        p->CnaAdapterProperty.PhysicalPortIDCount = 2;
        std::snprintf(p->CnaAdapterProperty.Model, 32, "VC-9000");
        std::snprintf(p->CnaAdapterProperty.FlashVersion, 32, "4.8.17");
        ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(p), 0);
        cna_adapter_data a{};
        std::snprintf(a.serialNo, sizeof a.serialNo, "SNR4V");
        a.accessMode = CNA_ACCESS_MODE_MK;
        a.deviceID = 0x8020;
        std::snprintf(a.netCfgGuid, sizeof a.netCfgGuid, "eth1");
        ASSERT_EQ(cnaCreateAdapterHandle(&handle, &a), 0u);
        // The VPD gets an image-version keyword to update.
        Buf vpd = vpdfix::make({{"V3", "00.00.00"}, {"RM", "040815"}}, 0x1000);
        char ifName[] = "eth1";
        ASSERT_EQ(cnaVNFUWriteFlashRegion(ifName, 0x81, 0x1000, vpd.data()), 0);
        image = flashtest::ImageBuilder()
                    .serves(0x8020)
                    .image_version(4, 9, 1)
                    .add({0x74, flashtest::firmware_blob(4, 9, 1, 0x2000)})
                    .build();
        gSteps.clear();
    }
    void TearDown() override {
        RemoveAllCacheCNAPortsFromCacheCNAPortList();
        cnaSetCacheDataMode(CNA_FALSE);
        cnaDeleteCacheHandles();
        cnaFreeLibrary();
    }
    CNA_HANDLE handle = 0;
    Buf image;
};

TEST_F(ApiFlash, LoadWithPostValidationAndResetReportsEachStep) {
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), static_cast<CNA_UINT32>(image.size()), 1, 0, 1, step), 0u);
    EXPECT_EQ(gSteps, (std::vector<CNA_UINT32>{1, 8, 9, 10, 103, 101, 102}));
    char ifName[] = "eth1";
    Buf vpd(0x1000);
    ASSERT_EQ(cnaVNFUReadFlashRegion(ifName, 0x81, 0x1000, vpd.data()), 0);
    EXPECT_EQ(vpdfix::field(vpd, "RM"), "040901");
    EXPECT_TRUE(vpdfix::checksum_ok(vpd));
    EXPECT_EQ(cnaPostValidateFlashImage(handle, image.data(), static_cast<CNA_UINT32>(image.size())), 0u);

    // The same image again: every sector already holds its bytes.
    testsupport::sim_write("sim/adapters/r4v0/flash_ops", "");
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), static_cast<CNA_UINT32>(image.size()), 0, 0, 0, nullptr),
              0u);
    auto ops = flash_ops();
    EXPECT_EQ(count_of(ops, "erase"), 0u);
    EXPECT_EQ(count_of(ops, "program"), 0u);
}

TEST_F(ApiFlash, ValidationDowngradeAndArgumentChecks) {
    CNA_BOOLEAN downgrade = 1;
    EXPECT_EQ(cnaValidateFlashImage(handle, image.data(), static_cast<CNA_UINT32>(image.size()), &downgrade), 0u);
    EXPECT_EQ(downgrade, 0) << "4.09.01 over 4.8.17";
    CNA_UINT8 path[] = "/nonexistent/image.bin";
    EXPECT_EQ(cnaLoadFlashImage(handle, path, 0), 1u);
    EXPECT_EQ(cnaLoadFlashImageBuffer(handle, image.data(), static_cast<CNA_UINT32>(image.size()), 7), 1u);
    EXPECT_EQ(cnaLoadFlashImageBufferV3(handle, nullptr, 10, 0, 0, 0, nullptr), 1u);
    EXPECT_EQ(cnaLoadFlashImage(handle, path, 255), 12u);
    EXPECT_EQ(cnaPostValidateFlashImage(handle, nullptr, 1), 1u);
}

TEST_F(ApiFlash, FlashThatDiffersFromTheImageGives74) {
    Buf other = flashtest::ImageBuilder()
                    .serves(0x8020)
                    .add({0x74, flashtest::firmware_blob(4, 9, 2, 0x2000)})
                    .build();
    EXPECT_EQ(cnaPostValidateFlashImage(handle, other.data(), static_cast<CNA_UINT32>(other.size())), 74u);
}

}  // namespace

namespace {

TEST_F(ApiFlash, VersionTextsOfTheImageAndArgumentChecks) {
    CNA_IMAGEVERSIONS v{};
    ASSERT_EQ(cnaGetFlashImageVersion(&v, image.data(), static_cast<CNA_UINT32>(image.size())), 0u);
    EXPECT_STREQ(v.ImageVersionF2, "4.09.01");
    EXPECT_STREQ(v.ImageVersion, "4.9.1");
    EXPECT_EQ(cnaGetFlashImageVersion(&v, nullptr, 1), 1u);
    EXPECT_EQ(cnaGetAdapterVersions(handle, nullptr), 1u);
    CNA_UINT8 path[] = "/nonexistent/board.dat";
    EXPECT_EQ(cnaReplaceBoardConfig(handle, path), 12u);
}

}  // namespace
