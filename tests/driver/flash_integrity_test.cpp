// What a region write reports when the flash misbehaves after its data is
// in: write protection that will not come back, and a restore that cannot
// put the old content back.
#include "driver/vn_flash.h"
#include "flash_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace flashtest;
using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

char kPort[] = "eth1";

// The flash-test region's new content and where it lies.
struct Write {
    VN_UINT32 start = 0, size = 0;
    std::vector<VN_UINT32> data;
};

Write prepare() {
    Write w;
    EXPECT_EQ(vn_get_flash_region_size(kPort, VN_REGION_FLASH_TEST, &w.size), 0u);
    w.start = flashtest::region_start(kPort, VN_REGION_FLASH_TEST);
    w.data.resize(w.size / 4);
    for (size_t i = 0; i < w.data.size(); ++i) w.data[i] = 0xC0DE0000u + static_cast<VN_UINT32>(i);
    return w;
}

VN_STATUS run(Write& w) { return vn_r4v_write_flash_region(kPort, VN_REGION_FLASH_TEST, w.size, w.data.data()); }

std::string with_region(std::string img, const Write& w) {
    img.replace(w.start, w.size, reinterpret_cast<const char*>(w.data.data()), w.size);
    return img;
}

// Write enables the whole write asks for, counted down by the simulator.
unsigned write_enables(Write& w, const std::string& before) {
    constexpr unsigned kMany = 1000000;
    sim_write(adapter_file("r4v0", "flash_faults"), "refuse_wren " + std::to_string(kMany) + "\n");
    EXPECT_EQ(run(w), 0u);
    unsigned left = 0;
    EXPECT_EQ(std::sscanf(sim_read(adapter_file("r4v0", "flash_faults")).c_str(), "refuse_wren %u", &left), 1);
    sim_write(adapter_file("r4v0", "flash_faults"), "");
    set_image("r4v0", before);
    return kMany - left;
}

}  // namespace

TEST(FlashProtection, ARefusedWriteEnableWhileProtectingAgainIsRetried) {
    reset_sim_host({"--adapters", "r4v"});
    Write w = prepare();
    const std::string before = image("r4v0");
    unsigned n = write_enables(w, before);
    ASSERT_GT(n, 3u);
    // The last one sets the protection back.
    sim_write(adapter_file("r4v0", "flash_faults"), "refuse_wren " + std::to_string(n - 1) + "\n");
    EXPECT_EQ(run(w), 0u);
    EXPECT_EQ(sim_read(adapter_file("r4v0", "flash_faults")), "");
    EXPECT_TRUE(image("r4v0") == with_region(before, w));
    EXPECT_EQ(sim_read(adapter_file("r4v0", "flash_sr")), "0x08\n");
    EXPECT_EQ(violations(), "");
}

TEST(FlashProtection, ProtectionThatStaysOffAfterAGoodWriteHasItsOwnStatus) {
    reset_sim_host({"--adapters", "r4v"});
    Write w = prepare();
    const std::string before = image("r4v0");
    unsigned n = write_enables(w, before);
    // Every write enable from the last one on is refused.
    std::string faults = "refuse_wren " + std::to_string(n - 1) + "\n";
    for (int i = 0; i < 10; ++i) faults += "refuse_wren 0\n";
    sim_write(adapter_file("r4v0", "flash_faults"), faults);
    EXPECT_EQ(run(w), VN_STATUS_FLASH_PROTECTION_OFF);
    EXPECT_TRUE(image("r4v0") == with_region(before, w)) << "the data is written and read back";
    EXPECT_NE(sim_read(adapter_file("r4v0", "flash_sr")), "0x08\n");
    sim_write(adapter_file("r4v0", "flash_faults"), "");
    EXPECT_EQ(violations(), "");
}

// Kestra: the erase goes through, every later write to the flash fails, so
// neither the new nor the old content can be programmed.
TEST(FlashRestore, ARestoreThatFailsIsReportedAsSuch) {
    reset_sim_host({"--adapters", "kestra"});
    Write w = prepare();
    ASSERT_EQ(run(w), 0u);  // content that an erase loses
    for (VN_UINT32& v : w.data) v = ~v;
    const std::string before = image("kestra0");
    testsupport::sim_set_faults("eth1 write flash errno=EIO after=1\n");
    EXPECT_EQ(run(w), VN_STATUS_FLASH_RESTORE_FAILED);
    testsupport::sim_set_faults("");
    const std::string after = image("kestra0");
    VN_UINT32 sector = w.start / VN_FLASH_SECTOR_SIZE * VN_FLASH_SECTOR_SIZE;
    EXPECT_EQ(after.compare(0, sector, before, 0, sector), 0);
    EXPECT_EQ(after.compare(sector + VN_FLASH_SECTOR_SIZE, std::string::npos, before, sector + VN_FLASH_SECTOR_SIZE,
                            std::string::npos),
              0);
    EXPECT_EQ(after.substr(sector, VN_FLASH_SECTOR_SIZE), std::string(VN_FLASH_SECTOR_SIZE, '\xFF'));

    // A failure the restore could undo stays the failure it was.
    set_image("kestra0", before);
    testsupport::sim_set_faults("eth1 write flash errno=EIO after=3 times=1\n");
    VN_STATUS st = run(w);
    testsupport::sim_set_faults("");
    EXPECT_NE(st, 0u);
    EXPECT_NE(st, VN_STATUS_FLASH_RESTORE_FAILED);
    EXPECT_TRUE(image("kestra0") == before);
}
