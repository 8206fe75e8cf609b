// Region writes on the simulated NOR flash of an R4V (SPI controller) and a
// Kestra adapter ("flash" attribute): only changed sectors are erased and
// programmed, every write is read back, and a failure puts the old content
// and the flash's protection back.
#include "driver/vn_flash.h"
#include "flash_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

struct Family {
    const char* name;
    const char* ifname;
    const char* adapter;  // folder under sim/adapters
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

const Family kFamilies[] = {
    {"R4V", "eth1", "r4v0"},
    {"Kestra", "eth3", "kestra0"},
};

// A three-sector region of each fixture: R4V's firmware image region and the
// first three sectors of Kestra's primary image.
struct Target {
    VN_UINT32 region;
    VN_UINT32 start;
};
Target target_of(const Family& f) {
    return std::string(f.name) == "R4V" ? Target{VN_REGION_R4V_FW_IMAGE, 0x20000} : Target{VN_REGION_FW_PRIMARY, 0x100000};
}
constexpr VN_UINT32 kThreeSectors = 3 * VN_FLASH_SECTOR_SIZE;

std::string adapter_file(const Family& f, const std::string& name) {
    return std::string("sim/adapters/") + f.adapter + "/" + name;
}

std::string flash_image(const Family& f) { return sim_read(adapter_file(f, "flash.bin")); }

// Whole images compare without printing four megabytes on a mismatch.
#define EXPECT_SAME_IMAGE(a, b) EXPECT_TRUE((a) == (b)) << "flash content differs"

std::vector<std::string> ops(const Family& f) {
    std::vector<std::string> lines;
    std::istringstream in(sim_read(adapter_file(f, "flash_ops")));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The region's current content, taken from the flash image itself.
std::vector<VN_UINT32> current(const Family& f, VN_UINT32 start, VN_UINT32 size) {
    std::string img = flash_image(f);
    std::vector<VN_UINT32> buf(size / 4);
    std::memcpy(buf.data(), img.data() + start, size);
    return buf;
}

VN_STATUS write_region(const Family& f, VN_UINT32 region, std::vector<VN_UINT32>& data) {
    char ifname[16];
    std::strcpy(ifname, f.ifname);
    return vn_r4v_write_flash_region(ifname, region, static_cast<VN_SIZE>(data.size() * 4), data.data());
}

void set_byte(std::vector<VN_UINT32>& buf, size_t at, uint8_t v) { reinterpret_cast<uint8_t*>(buf.data())[at] = v; }

class RegionWrite : public testing::TestWithParam<Family> {
protected:
    void SetUp() override {
        reset_sim_host({"--adapters", "r4v,kestra"});
        sim_write(adapter_file(GetParam(), "flash_ops"), "");
    }
    void TearDown() override { EXPECT_EQ(flashtest::violations(), ""); }
};

}  // namespace

TEST_P(RegionWrite, IdenticalDataErasesNothing) {
    const Family& f = GetParam();
    Target t = target_of(f);
    auto data = current(f, t.start, kThreeSectors);
    std::string before = flash_image(f);
    EXPECT_EQ(write_region(f, t.region, data), 0u);
    EXPECT_TRUE(ops(f).empty());
    EXPECT_SAME_IMAGE(flash_image(f), before);
    EXPECT_EQ(sim_read(adapter_file(f, "flash_sr")), "0x08\n");
}

TEST_P(RegionWrite, OneChangedByteRewritesOnlyItsSector) {
    const Family& f = GetParam();
    Target t = target_of(f);
    auto data = current(f, t.start, kThreeSectors);
    set_byte(data, VN_FLASH_SECTOR_SIZE + 0x123, 0x5A);
    std::string expected = flash_image(f);
    expected[t.start + VN_FLASH_SECTOR_SIZE + 0x123] = 0x5A;

    EXPECT_EQ(write_region(f, t.region, data), 0u);
    auto lines = ops(f);
    ASSERT_FALSE(lines.empty());
    char erase[32];
    std::snprintf(erase, sizeof erase, "erase 0x%06x", t.start + VN_FLASH_SECTOR_SIZE);
    EXPECT_EQ(lines[0], erase);
    for (size_t i = 1; i < lines.size(); ++i) {
        unsigned addr = 0, len = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "program 0x%x %u", &addr, &len), 2) << lines[i];
        EXPECT_GE(addr, t.start + VN_FLASH_SECTOR_SIZE);
        EXPECT_LE(addr + len, t.start + 2 * VN_FLASH_SECTOR_SIZE);
    }
    EXPECT_SAME_IMAGE(flash_image(f), expected);
    // The protection the flash had is back.
    EXPECT_EQ(sim_read(adapter_file(f, "flash_sr")), "0x08\n");
}

TEST_P(RegionWrite, ReadBackCatchesABadProgram) {
    const Family& f = GetParam();
    Target t = target_of(f);
    auto data = current(f, t.start, kThreeSectors);
    set_byte(data, 0x40, 0x11);
    std::string before = flash_image(f);
    sim_write(adapter_file(f, "flash_faults"), "bad_program 0\n");
    EXPECT_EQ(write_region(f, t.region, data), VN_STATUS_FLASH_WRITE_ERROR);
    EXPECT_SAME_IMAGE(flash_image(f), before);
}

TEST_P(RegionWrite, FailureMidWriteRestoresContentAndProtection) {
    const Family& f = GetParam();
    Target t = target_of(f);
    auto data = current(f, t.start, kThreeSectors);
    set_byte(data, VN_FLASH_SECTOR_SIZE + 8, 0x22);
    set_byte(data, 2 * VN_FLASH_SECTOR_SIZE + 8, 0x33);
    std::string before = flash_image(f);
    // The second sector goes through; programming the third fails.
    bool r4v = std::string(f.name) == "R4V";
    sim_write(adapter_file(f, "flash_faults"), r4v ? "bad_program 1\n" : "fail_program 16\n");
    EXPECT_NE(write_region(f, t.region, data), 0u);
    EXPECT_EQ(sim_read(adapter_file(f, "flash_faults")), "");
    EXPECT_SAME_IMAGE(flash_image(f), before);
    EXPECT_EQ(sim_read(adapter_file(f, "flash_sr")), "0x08\n");
}

TEST(RegionWriteR4V, EraseWithoutConfirmedWriteEnableIsNotIssued) {
    reset_sim_host({"--adapters", "r4v"});
    const Family& f = kFamilies[0];
    sim_write(adapter_file(f, "flash_ops"), "");
    auto data = current(f, 0x20000, kThreeSectors);
    set_byte(data, 4, 0x00);
    std::string before = flash_image(f);
    // Write enables: two while lifting the protection, the third for the erase.
    sim_write(adapter_file(f, "flash_faults"), "refuse_wren 2\n");
    EXPECT_EQ(write_region(f, VN_REGION_R4V_FW_IMAGE, data), VN_STATUS_FLASH_WRITE_ERROR);
    EXPECT_EQ(sim_read(adapter_file(f, "flash_faults")), "");
    EXPECT_TRUE(ops(f).empty());
    EXPECT_SAME_IMAGE(flash_image(f), before);
    EXPECT_EQ(sim_read(adapter_file(f, "flash_sr")), "0x08\n");
}

TEST_P(RegionWrite, SizeBeyondTheRegionIsRefusedUntouched) {
    const Family& f = GetParam();
    std::vector<VN_UINT32> data(0x1000 / 4 + 1, 0);
    EXPECT_EQ(write_region(f, VN_REGION_FLASH_TEST, data), VN_STATUS_FLASH_INVALID_DATA);
    EXPECT_TRUE(ops(f).empty());
}

INSTANTIATE_TEST_SUITE_P(Families, RegionWrite, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

// Moves the Kestra fixture's test region to start 2 KiB before the end of its
// sector, so that it runs into the next one; the image as it is then.
constexpr uint32_t kAcrossStart = 0x3CF800;
std::string region_across_a_sector_boundary(const Family& f) {
    std::string img = flash_image(f);
    const uint32_t table = 0x3F1000;
    uint32_t len = static_cast<uint8_t>(img[table + 2]) | (static_cast<uint8_t>(img[table + 3]) << 8);
    for (uint32_t e = table + 8; e + 16 <= table + len; e += 16) {
        if (static_cast<uint8_t>(img[e]) != VN_REGION_FLASH_TEST) continue;
        std::memcpy(&img[e + 8], &kAcrossStart, 4);
    }
    sim_write(adapter_file(f, "flash.bin"), img);
    return img;
}

std::vector<VN_UINT32> test_pattern() {
    std::vector<VN_UINT32> data(0x1000 / 4);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<VN_UINT32>(i * 2654435761u);
    return data;
}

TEST(RegionWriteKestra, RegionAcrossASectorBoundaryIsWrittenWhole) {
    reset_sim_host({"--adapters", "r4v,kestra"});
    const Family& f = kFamilies[1];
    const std::string img = region_across_a_sector_boundary(f);
    std::vector<VN_UINT32> data = test_pattern();
    EXPECT_EQ(write_region(f, VN_REGION_FLASH_TEST, data), 0u);
    std::string after = flash_image(f);
    EXPECT_EQ(std::memcmp(after.data() + kAcrossStart, data.data(), 0x1000), 0);
    EXPECT_EQ(std::memcmp(after.data() + 0x3C0000, img.data() + 0x3C0000, kAcrossStart - 0x3C0000), 0);
}

// Both sectors are written only in part: a failure in the second puts the
// first back as it was, around the part already written.
TEST(RegionWriteKestra, FailureInTheSecondSectorOfARegionAcrossTheBoundaryRestoresBoth) {
    reset_sim_host({"--adapters", "r4v,kestra"});
    const Family& f = kFamilies[1];
    const std::string img = region_across_a_sector_boundary(f);
    std::vector<VN_UINT32> data = test_pattern();
    // A sector is sixteen programmed pages: the second sector's first fails.
    sim_write(adapter_file(f, "flash_faults"), "fail_program 16\n");
    // The failed program's own status: every sector was put back.
    EXPECT_EQ(write_region(f, VN_REGION_FLASH_TEST, data), VN_STATUS_SYSCALL_RESULT);
    EXPECT_EQ(sim_read(adapter_file(f, "flash_faults")), "");
    auto lines = ops(f);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "erase 0x3c0000"), 2) << "the first sector was written and put back";
    EXPECT_SAME_IMAGE(flash_image(f), img);
}
