// The VPD update after a flash load reads the VPD region, edits its version
// keywords and writes it back. Run at once with another process's
// read-modify-write of the same region (through the API's flash calls,
// under the API's semaphore), neither change may be lost.
#include "cna/cna_library.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_vnfu.h"

#include "driver/vn_flash.h"
#include "flash/vnfu_ops.h"
#include "flash/vnfu_vpd_edit.h"

#include "run_at_once.h"
#include "simhost_fixture.h"
#include "vpd_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The rounds value is a starting figure that rounds() passes through flash_rounds before use.
struct Family {
    const char* adapters;
    uint32_t device;
    int rounds;
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.adapters; }
const Family kFamilies[] = {{"kestra", 0x8030, 50}, {"r4v", 0x8020, 3}};

// Writable arrays, because the flash calls take the port name as a plain char pointer. The two
// writers use different ports to reach the one VPD region.
char kPort0[] = "eth1";
char kPort1[] = "eth2";

// The round number goes into both V1 and RM, so each round's texts differ from those of the round
// before and a lost update cannot pass for a new one. Round 7 gives 07.01 in V1 and 040701 in RM.
MultibootVersions versions_of(int round) {
    MultibootVersions v{};
    v.NewEFIVersionMajor = static_cast<uint8_t>(round % 100);
    v.NewEFIVersionMinor = 1;
    v.NewMultibootVersionMajor = 4;
    v.NewMultibootVersionMinor = static_cast<uint8_t>(round % 100);
    v.NewMultibootVersionSubMinor = 1;
    return v;
}

std::string two_digits(int n) {
    char t[8];
    std::snprintf(t, sizeof t, "%02d", n % 100);
    return t;
}

class VpdTwoProcesses : public testing::TestWithParam<Family> {
protected:
    int rounds() const { return testsupport::flash_rounds(GetParam().rounds); }
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", GetParam().adapters});
        cnaFreeLibrary();
        ASSERT_EQ(cnaLoadLibrary(), 0u);
        cnaVNFUInit();
        const DEVICE_UPDATE_FUNCTIONS* row = flash::find_device(GetParam().device);
        ASSERT_NE(row, nullptr);
        // The update function takes the table index, so the row pointer is turned into its
        // distance from the table's start.
        row_ = static_cast<int>(row - gDeviceUpdateFunctions);
        ASSERT_EQ(vn_get_flash_region_size(kPort0, VN_REGION_VPD, &size_), 0u);
        ASSERT_GE(size_, 0x100u);
        // A VPD with the keywords both writers change.
        std::vector<uint8_t> vpd = vpdfix::make({{"EC", "A00"}, {"V1", "00.00"}, {"RM", "000000"}}, size_);
        ASSERT_EQ(vn_r4v_write_flash_region(kPort0, VN_REGION_VPD, size_, reinterpret_cast<VN_UINT32*>(vpd.data())),
                  0u);
    }
    void TearDown() override {
        cnaFreeLibrary();
        // An id of 0 stands for no semaphore. Any other is destroyed and the variable reset, so
        // the next family does not start with a stale id.
        if (CNA_UINT32 id = gNPARMutexID.load()) cnaDestroyNetWQMAccessMutex(static_cast<int>(id));
        gNPARMutexID.store(0);
    }
    std::vector<uint8_t> vpd() const {
        std::vector<uint8_t> v(size_);
        // A non-fatal check, since the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(vn_r4v_read_flash_region(kPort0, VN_REGION_VPD, size_, reinterpret_cast<VN_UINT32*>(v.data())), 0u);
        return v;
    }
    // Another caller's read-modify-write of the engineering-change keyword,
    // under the API's semaphore as the API's own callers do it.
    int change_ec(const std::string& ec) const {
        // The guard has to live from before the read until after the write. If it were taken only
        // for the write, this copy could be older than the other writer's update and would put the
        // old version texts back.
        cna::AccessMutexGuard guard;
        // Each step has its own code, 90 to 93, so the comparison of codes in the test names the
        // step that failed.
        if (guard.take() != 0) return 90;
        std::vector<uint8_t> v(size_);
        if (cnaVNFUReadFlashRegion(kPort1, VN_REGION_VPD, size_, v.data()) != 0) return 91;
        if (vnfuUpdateVpdField(v.data(), size_, "EC", ec.c_str(), static_cast<uint32_t>(ec.size())) != 0) return 92;
        return cnaVNFUWriteFlashRegion(kPort1, VN_REGION_VPD, size_, v.data()) == 0 ? 0 : 93;
    }

    int row_ = -1;
    VN_UINT32 size_ = 0;
};

}  // namespace

TEST_P(VpdTwoProcesses, VersionUpdateAndAnotherKeywordChangeBothStay) {
    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE(round);
        const MultibootVersions v = versions_of(round);
        const std::string ec = "B" + two_digits(round);
        // Both writers must return 0 before the contents are judged; otherwise a writer that
        // failed would look like a lost change.
        auto codes = testsupport::run_at_once({
            [&] {
                return static_cast<int>(
                    vnfuUpdateAndRestoreR4VVPD(kPort0, row_, GetParam().device, &v, size_));
            },
            [&] { return change_ec(ec); },
        });
        ASSERT_EQ(codes, (std::vector<int>{0, 0}));
        // Read back from flash after both have finished. V1 and RM prove the first writer's
        // change, EC the second's, and the checksum that the last write left a consistent VPD.
        const std::vector<uint8_t> now = vpd();
        EXPECT_EQ(vpdfix::field(now, "V1"), two_digits(round) + ".01") << "the version update was lost";
        EXPECT_EQ(vpdfix::field(now, "RM"), "04" + two_digits(round) + "01") << "the version update was lost";
        EXPECT_EQ(vpdfix::field(now, "EC"), ec) << "the other change was lost";
        EXPECT_TRUE(vpdfix::checksum_ok(now));
    }
}

// The adapter name becomes the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Families, VpdTwoProcesses, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family>& i) { return std::string(i.param.adapters); });
