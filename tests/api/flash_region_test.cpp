// Whole flash regions through the storage-management library (simulated
// Tazmir adapter) and through the hardware tool library (simulated R4V).
#include "cna/cna_features.h"
#include "cna/cna_flash.h"
#include "cna/cna_read_once.h"
#include "cna/cna_wq.h"
#include "cna/wqm_binding.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Closing the library before the host is reset makes the open in SetUp load it against the new
// host, not one left from an earlier test. Device 0 is the Tazmir adapter, and its handle is
// closed before the library in TearDown.
class FlashRegion : public ::testing::Test {
protected:
    void SetUp() override {
        wqCloseVNWQMLibrary();
        testsupport::reset_sim_host({"--adapters", "tazmir,r4v"});
        cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
        ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
        ASSERT_EQ(wqWQOpenDevice(0, &device_), 0u);
    }
    void TearDown() override {
        wqWQCloseDevice(device_);
        wqCloseVNWQMLibrary();
    }
    // Appends to what the file already holds, so faults add up within a test: a line added earlier
    // stays in force when the next one is written.
    void add_prop(const std::string& line) {
        std::string path = "sim/wqm/000/props";
        testsupport::sim_write(path, testsupport::sim_read(path) + line + "\n");
    }
    int device_ = -1;
};

TEST_F(FlashRegion, StorageLibraryReadWriteAndFailures) {
    CNA_UINT8* buf = reinterpret_cast<CNA_UINT8*>(1);
    CNA_UINT32 len = 99;
    ASSERT_EQ(cnaGetFlashRegion(device_, 0x41, &buf, &len), 0u);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(len, 0x2000u) << "the whole region, at its layout size";
    // One flipped byte makes the data differ from what the flash held, so the read-back below
    // cannot match unless the write took effect.
    buf[0] ^= 0xFF;
    std::vector<CNA_UINT8> changed(buf, buf + len);
    EXPECT_EQ(cnaSetFlashRegion(device_, 0x41, buf, len), 0u);
    std::free(buf);
    ASSERT_EQ(cnaGetFlashRegion(device_, 0x41, &buf, &len), 0u);
    EXPECT_EQ(std::vector<CNA_UINT8>(buf, buf + len), changed);
    std::free(buf);

    // An invalid pointer and a false length show that the failing call resets both outputs itself;
    // the pointer must never reach free.
    buf = reinterpret_cast<CNA_UINT8*>(1);
    len = 99;
    EXPECT_EQ(cnaGetFlashRegion(device_, 0x4F, &buf, &len), 5u) << "not in the layout";
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(len, 0u);

    add_prop("fail_WQGetOptionRomEx=0x2000006F");
    EXPECT_EQ(cnaGetFlashRegion(device_, 0x41, &buf, &len), 26u);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(len, 0u);
    // The read fault is still set, so getting 14 where 26 came before shows that the layout is
    // asked for ahead of the region's bytes.
    add_prop("fail_WQGetOptionRomLayout=0x2000006F");
    EXPECT_EQ(cnaGetFlashRegion(device_, 0x41, &buf, &len), 14u);
    add_prop("fail_WQUpdateOptionRomEx2=0x2000006F");
    CNA_UINT8 one = 0;
    EXPECT_EQ(cnaSetFlashRegion(device_, 0x41, &one, 1), 27u);
}

// Within a pass an adapter's layout, small regions and VPD are asked of the
// library once, whatever handle asks; larger regions, a write through the
// library, the pass's end, and reads outside a pass go to the library again.
TEST_F(FlashRegion, StorageLibraryAnswersKeptForAPass) {
    // Copies the region into the vector and frees the library's buffer. A failed read leaves a
    // null buffer and length 0, which gives an empty vector.
    auto region = [](int device, std::vector<CNA_UINT8>& bytes, CNA_UINT32 code = 0x46) {
        CNA_UINT8* buf = nullptr;
        CNA_UINT32 len = 0;
        CNA_STATUS st = cnaGetFlashRegion(device, code, &buf, &len);
        bytes.assign(buf, buf + len);
        std::free(buf);
        return st;
    };
    int other = -1;
    ASSERT_EQ(wqWQOpenDevice(0, &other), 0u);
    std::vector<CNA_UINT8> first, again;
    char serial[80] = {}, kept_serial[80] = {};
    {
        cna::ReadOnce pass;
        ASSERT_EQ(region(device_, first), 0u);
        // The large region is read once before the faults are set, so its later failure shows that
        // a successful read of it was not kept.
        ASSERT_EQ(region(device_, again, 0x41), 0u);
        ASSERT_EQ(wqGetVPDField2(device_, "SN", serial, sizeof serial), 0u);
        add_prop("fail_WQGetOptionRomEx=0x2000006F");
        add_prop("fail_WQGetOptionRomLayout=0x2000006F");
        add_prop("fail_WQGetVpd=0x2000006F");
        EXPECT_EQ(region(other, again), 0u) << "the same adapter through another handle";
        EXPECT_EQ(again, first);
        // Status 26 rather than 14 also shows the layout still comes from the pass, since the
        // layout fault is set as well.
        EXPECT_EQ(region(other, again, 0x41), 26u) << "8 KiB are read again";
        EXPECT_EQ(wqGetVPDField2(other, "SN", kept_serial, sizeof kept_serial), 0u);
        EXPECT_STREQ(kept_serial, serial);

        std::vector<CNA_UINT8> changed = first;
        changed[0] ^= 0xFF;
        ASSERT_EQ(cnaSetFlashRegion(device_, 0x46, changed.data(), static_cast<CNA_UINT32>(changed.size())), 0u);
        EXPECT_EQ(region(device_, again), 14u) << "a write drops what the pass kept";
        EXPECT_NE(wqGetVPDField2(other, "SN", kept_serial, sizeof kept_serial), 0u);
    }
    EXPECT_EQ(region(device_, again), 14u) << "outside a pass every read asks the library";
    wqWQCloseDevice(other);
}

// A handle of a library unloaded stands for no adapter: within a pass, a
// number the library loaded again hands out is asked afresh.
TEST_F(FlashRegion, StorageLibraryUnloadedForgetsItsHandles) {
    // The pass spans the unload on purpose: the first serial is read inside it, and if that answer
    // outlived the library, the second read under the same number would succeed despite the fault.
    cna::ReadOnce pass;
    char serial[80] = {};
    ASSERT_EQ(wqGetVPDField2(device_, "SN", serial, sizeof serial), 0u);
    wqCloseVNWQMLibrary();
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    add_prop("fail_WQGetVpd=0x2000006F");
    EXPECT_NE(wqGetVPDField2(device_, "SN", serial, sizeof serial), 0u);
}

// This path takes an interface name instead of a device handle. An unknown region code gives 5
// with both outputs cleared, as in the storage library, and a null buffer pointer gives 1.
TEST_F(FlashRegion, ToolLibraryRegionOfTheLayoutTable) {
    char ifname[] = "eth3";  // the R4V function after the Tazmir pair
    CNA_UINT8* buf = nullptr;
    CNA_UINT32 len = 0;
    ASSERT_EQ(mkGetFlashRegion(ifname, 0x81, &buf, &len), 0u);
    ASSERT_NE(buf, nullptr);
    EXPECT_GT(len, 0u);
    EXPECT_EQ(buf[0], 0x82) << "the VPD's identifier tag";
    std::free(buf);
    buf = reinterpret_cast<CNA_UINT8*>(1);
    len = 5;
    EXPECT_EQ(mkGetFlashRegion(ifname, 0xEE, &buf, &len), 5u);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(mkGetFlashRegion(ifname, 0x81, nullptr, &len), 1u);
}

}  // namespace
