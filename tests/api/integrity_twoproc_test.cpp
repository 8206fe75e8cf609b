// Two processes changing one adapter's flash at once, through the tool
// library with the API loaded: every change reported as done is in flash
// afterwards. LANVORA_FLASH_ROUNDS asks for more rounds than each family's
// default (R4V's slower controller gets fewer).
#include "cna/cna_library.h"
#include "cna/cna_semaphore.h"

#include "driver/vn_flash.h"

#include "run_at_once.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Family {
    const char* adapters;
    int rounds;
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.adapters; }
const Family kFamilies[] = {{"kestra", 50}, {"r4v", 5}};

class FlashTwoProcesses : public testing::TestWithParam<Family> {
protected:
    int rounds() const { return testsupport::flash_rounds(GetParam().rounds); }
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", GetParam().adapters});
        cnaFreeLibrary();
        ASSERT_EQ(cnaLoadLibrary(), 0u);
    }
    void TearDown() override {
        cnaFreeLibrary();
        if (CNA_UINT32 id = gNPARMutexID.load()) cnaDestroyNetWQMAccessMutex(static_cast<int>(id));
        gNPARMutexID.store(0);
    }
};

char kPort0[] = "eth1";
char kPort1[] = "eth2";

}  // namespace

// PXE of one port and wake-on-LAN of the other live in one board record.
TEST_P(FlashTwoProcesses, PxeAndWolOnOneBoardRecordBothStay) {
    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE(round);
        VN_UINT32 pxe = round % 2, wol = 1 - round % 2;
        auto codes = testsupport::run_at_once({
            [&] { return static_cast<int>(vn_change_pxe_status(kPort0, pxe)); },
            [&] { return static_cast<int>(vn_change_wol_status(kPort1, wol)); },
        });
        ASSERT_EQ(codes, (std::vector<int>{0, 0}));
        VN_UINT32 got_pxe = 9, got_wol = 9;
        ASSERT_EQ(vn_check_pxe_status(kPort0, &got_pxe), 0u);
        ASSERT_EQ(vn_check_wol_status(kPort1, &got_wol), 0u);
        EXPECT_EQ(got_pxe, pxe);
        EXPECT_EQ(got_wol, wol);
    }
}

// Two writers of one region: the region ends holding one of the two
// contents whole, never a mix of their sectors.
TEST_P(FlashTwoProcesses, TwoWritersOfOneRegionLeaveOneWholeContent) {
    VN_UINT32 size = 0;
    ASSERT_EQ(vn_get_flash_region_size(kPort0, VN_REGION_FLASH_TEST, &size), 0u);
    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE(round);
        std::vector<VN_UINT32> a(size / 4), b(size / 4);
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = 0xA0000000u + static_cast<VN_UINT32>(round * 0x10000 + i);
            b[i] = 0xB0000000u + static_cast<VN_UINT32>(round * 0x10000 + i);
        }
        auto codes = testsupport::run_at_once({
            [&] { return static_cast<int>(vn_r4v_write_flash_region(kPort0, VN_REGION_FLASH_TEST, size, a.data())); },
            [&] { return static_cast<int>(vn_r4v_write_flash_region(kPort1, VN_REGION_FLASH_TEST, size, b.data())); },
        });
        ASSERT_EQ(codes, (std::vector<int>{0, 0}));
        std::vector<VN_UINT32> now(size / 4);
        ASSERT_EQ(vn_r4v_read_flash_region(kPort0, VN_REGION_FLASH_TEST, size, now.data()), 0u);
        EXPECT_TRUE(now == a || now == b) << "the region holds neither write whole";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FlashTwoProcesses, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family>& i) { return std::string(i.param.adapters); });
