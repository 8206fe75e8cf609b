// The API's flash load on the simulated Kestra and Vintra adapters: a
// builder-made image written through the flash-update library into the
// simulated NOR flash, post-validated, and a second load that finds every
// sector already holding its bytes.
#include <gtest/gtest.h>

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

struct Family {
    const char* name;
    const char* ifname;
    const char* adapter;  // its folder under sim/adapters
    CNA_UINT16 device;
};

std::vector<CNA_UINT32> gSteps;
void step(CNA_UINT32 code) { gSteps.push_back(code); }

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
        image = flashtest::ImageBuilder()
                    .serves(f.device)
                    .image_version(4, 9, 1)
                    .add({0x97, flashtest::firmware_blob(4, 9, 1, 0x2000)})
                    .build();
        gSteps.clear();
    }
    Buf image;
};

TEST_P(ApiFlashFamily, WrittenPostValidatedAndNotRewrittenASecondTime) {
    const Family& f = GetParam();
    const auto size = static_cast<CNA_UINT32>(image.size());
    ASSERT_EQ(cnaLoadFlashImageBufferV3(handle, image.data(), size, 0, 0, 1, step), 0u);
    ASSERT_GE(gSteps.size(), 3u);
    EXPECT_EQ(gSteps[gSteps.size() - 2], 103u) << "post-validation announced";
    EXPECT_EQ(gSteps.back(), 102u);
    EXPECT_GT(ops_named(f.adapter, "program"), 0u);
    EXPECT_EQ(cnaPostValidateFlashImage(handle, image.data(), size), 0u);
    EXPECT_EQ(vpdfix::field(vpd_region(), "RM"), "040901");
    EXPECT_TRUE(vpdfix::checksum_ok(vpd_region()));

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
