// The API's flash load on the simulated Kestra and Vintra adapters: a
// builder-made image written through the flash-update library into the
// simulated NOR flash, post-validated, and a second load that finds every
// sector already holding its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_vnfu.h"
#include "api_flash_host.h"
#include "image_builder.h"
#include "simhost_fixture.h"
#include "vpd_fixture.h"

namespace {

using flashtest::Buf;

// One row per adapter. The fields have to agree with each other: ifname and device open the
// adapter and choose what the image serves, while adapter picks the folder whose flash_ops log is
// counted. A mismatched folder would make the counts speak for another card.
struct Family {
    const char* name;
    const char* ifname;
    const char* adapter;  // its folder under sim/adapters
    CNA_UINT16 device;
};

// Global because the progress callback receives nothing but the code. Both suites below share it,
// so each SetUp empties it; otherwise the codes of an earlier test would still be there.
std::vector<CNA_UINT32> gSteps;
void step(CNA_UINT32 code) { gSteps.push_back(code); }

// Counts the log lines that begin with op: rfind with position 0 can match only at the start of a
// line, so the word further along in a line does not count. An empty log gives 0.
size_t ops_named(const std::string& adapter, const char* op) {
    std::istringstream in(testsupport::sim_read("sim/adapters/" + adapter + "/flash_ops"));
    size_t n = 0;
    for (std::string l; std::getline(in, l);) n += l.rfind(op, 0) == 0;
    return n;
}

class ApiFlashFamily : public flashtest::ApiFlashHost, public ::testing::WithParamInterface<Family> {
protected:
    void SetUp() override {
        const Family& f = GetParam();
        testsupport::reset_sim_host();
        open_adapter(f.ifname, (std::string("SN") + f.adapter).c_str(), f.device);
        // The only component is firmware for region 0x97, and its version equals the image
        // version, 4.9.1, which the VPD check later expects as "040901".
        image = flashtest::ImageBuilder()
                    .serves(f.device)
                    .image_version(4, 9, 1)
                    .add({0x97, flashtest::firmware_blob(4, 9, 1, 0x2000)})
                    .build();
        gSteps.clear();
    }
    Buf image;
};

// The first load must program something, otherwise the zero counts after the second load would
// prove nothing about sectors being skipped.
TEST_P(ApiFlashFamily, WrittenPostValidatedAndNotRewrittenASecondTime) {
    const Family& f = GetParam();
    const auto size = static_cast<CNA_UINT32>(image.size());
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), size, 0, 0, 1, step), 0u);
    // Guards the two lookups from the end of the vector below, and asks for at least one code
    // ahead of the closing pair 103, 102.
    ASSERT_GE(gSteps.size(), 3u);
    EXPECT_EQ(gSteps[gSteps.size() - 2], 103u) << "post-validation announced";
    EXPECT_EQ(gSteps.back(), 102u);
    EXPECT_GT(ops_named(f.adapter, "program"), 0u);
    EXPECT_EQ(cnaPostValidateFlashImage(handle, image.data(), size), 0u);
    // Two digits per part: 4, 9, 1 becomes 04 09 01.
    EXPECT_EQ(vpdfix::field(vpd_region(), "RM"), "040901");
    EXPECT_TRUE(vpdfix::checksum_ok(vpd_region()));

    // Empties the operation log between the loads, so that the counts below belong to the second
    // load alone.
    testsupport::sim_write("sim/adapters/" + std::string(f.adapter) + "/flash_ops", "");
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), size, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(ops_named(f.adapter, "erase"), 0u);
    EXPECT_EQ(ops_named(f.adapter, "program"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, ApiFlashFamily,
                         ::testing::Values(Family{"Kestra", "eth3", "kestra0", 0x8030},
                                           Family{"Vintra", "eth5", "vintra0", 0x8040}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The texts in before and after follow the family's own VPD format: version 4.10.2 reads "041002"
// in RM and V9, but "FFV04.10.02" in VA.
struct HostFamily {
    const char* name;
    const char* ifname;
    CNA_UINT16 device;
    const char* versionKeyword;  // where the adapter's VPD names the flash image version
    const char* before;
    const char* after;  // once image 4.10.2 is loaded
    bool chipReset;     // the family's chip can be reset after the load
};

// A fresh simulated host, its VPD as generated, loaded with the image the
// builder makes for its adapter family.
class HostImage : public flashtest::ApiFlashHost, public ::testing::WithParamInterface<HostFamily> {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        open_adapter(GetParam().ifname, "SNHOST", GetParam().device, false);
        gSteps.clear();
    }
};

TEST_P(HostImage, LoadsOnAFreshHostWithResetAndReadsTheNewVersions) {
    const HostFamily& f = GetParam();
    // Pins the starting text, so that the changed text after the load can only come from the load.
    EXPECT_EQ(vpdfix::field(vpd_region(), f.versionKeyword), f.before);
    CNA_IMAGEVERSIONS v;
    ASSERT_EQ(cnaGetAdapterVersions(handle, &v), 0u) << "every region of the walk is there";
    EXPECT_STREQ(v.NicBiosBoot, "3.0.1.5");

    Buf older = flashtest::host_image(f.device, 3, 1, 0);
    CNA_BOOLEAN downgrade = 0;
    // A downgrade is not an error: the status stays 0 and only the flag tells the caller.
    EXPECT_EQ(cnaValidateFlashImage(handle, older.data(), static_cast<CNA_UINT32>(older.size()), &downgrade), 0u);
    EXPECT_EQ(downgrade, 1) << "3.01.00 under the adapter's version";

    Buf image = flashtest::host_image(f.device, 4, 10, 2);
    const auto size = static_cast<CNA_UINT32>(image.size());
    // Set to the opposite of the expected answer, so that the check fails if the call leaves the
    // flag untouched.
    downgrade = 1;
    EXPECT_EQ(cnaValidateFlashImage(handle, image.data(), size, &downgrade), 0u);
    EXPECT_EQ(downgrade, 0);
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), size, f.chipReset, 0, 1, step), 0u);
    EXPECT_EQ(gSteps.back(), 102u);
    // Checks both directions: code 101 must appear where a reset was asked for and must be absent
    // where it was not.
    EXPECT_EQ(std::find(gSteps.begin(), gSteps.end(), 101u) != gSteps.end(), f.chipReset) << "the chip reset";
    EXPECT_EQ(cnaPostValidateFlashImage(handle, image.data(), size), 0u);
    EXPECT_EQ(vpdfix::field(vpd_region(), f.versionKeyword), f.after);
    EXPECT_TRUE(vpdfix::checksum_ok(vpd_region()));

    ASSERT_EQ(cnaGetAdapterVersions(handle, &v), 0u);
    EXPECT_STREQ(v.NicBiosBoot, "3.0.2.7") << "the image's NIC boot code";
    EXPECT_STREQ(v.PegTune, "1.3.5");
}

// The name function turns each row into a readable test suffix. The names must stay unique and
// hold only letters, digits or underscores, or the test framework rejects them.
INSTANTIATE_TEST_SUITE_P(Families, HostImage,
                         ::testing::Values(HostFamily{"R4V", "eth1", 0x8020, "RM", "040915", "041002", true},
                                           HostFamily{"Kestra", "eth3", 0x8030, "V9", "050412", "041002", false},
                                           HostFamily{"Vintra", "eth5", 0x8040, "VA", "FFV06.01.04", "FFV04.10.02", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
