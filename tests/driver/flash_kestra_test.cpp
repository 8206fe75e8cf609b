// Kestra and Vintra: flags in the board data with their checksum, identity
// from the fixture flash, the choice of the current firmware image, the chip
// reads in diagnostic mode and the flash test.
#include "driver/vn_flash.h"
#include "flash_testing.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace flashtest;
using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

// Runs the driver's flag, identity, register and self-test calls against simulated Kestra and
// Vintra adapters. The calls name a port, while the checks read the adapter's flash image or
// device files back, so a result is judged by what reached the simulated hardware as well as by
// the return code. Tests that need a special flash state load the image, patch words and store it
// before calling the driver; failures are armed through fault settings. All tests share one
// simulated host, which the fixture resets before a test starts and checks for recorded violations
// after it ends.
const std::string kKestra = "kestra0";
const std::string kVintra = "vintra0";
constexpr uint32_t kBoard = 0x10000;  // region 0x71 of the fixture
char kPort0[] = "eth3";
char kPort1[] = "eth4";
char kVintraPort[] = "eth5";

// Adds the region's 5120 words with 32-bit wraparound. A region with a correct checksum sums to
// zero, so the tests need not know where the checksum word sits.
uint32_t board_sum(const std::string& img) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 20480; i += 4) sum += word_at(img, kBoard + i);
    return sum;
}

class Kestra : public testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
    void TearDown() override { EXPECT_EQ(flashtest::violations(), ""); }
};

}  // namespace

TEST_F(Kestra, PxeAndWakeOnLanRoundTripsKeepTheBoardChecksum) {
    struct Step {
        char* port;
        bool pxe;
        VN_UINT32 enable;
        uint32_t mask;  // the mask word in flash afterwards
    };
    // The steps run in order on one flash image without a reset, so each mask builds on the one
    // before. Disabling PXE on eth3 takes 0x3 to 0x2, which makes eth3 bit 0 and eth4 bit 1; the
    // wake-on-LAN mask goes 0x1, 0x3, 0x2 in the same way.
    const Step steps[] = {
        {kPort1, true, 1, 0x3}, {kPort0, true, 0, 0x2}, {kPort0, true, 1, 0x3},
        {kPort0, false, 1, 0x1}, {kPort1, false, 1, 0x3}, {kPort0, false, 0, 0x2},
    };
    // The fixture must start with a zero sum, or the checks after each step would say nothing
    // about the change just made.
    ASSERT_EQ(board_sum(image(kKestra)), 0u);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.port << (s.pxe ? " pxe " : " wol ") << s.enable);
        ASSERT_EQ(s.pxe ? vn_change_pxe_status(s.port, s.enable) : vn_change_wol_status(s.port, s.enable), 0u);
        std::string img = image(kKestra);
        // Both mask words, at 132 and 6332, lie inside the 20480 summed bytes, so changing a mask
        // without adjusting the checksum would leave a nonzero sum.
        EXPECT_EQ(word_at(img, kBoard + (s.pxe ? 132 : 6332)), s.mask);
        EXPECT_EQ(board_sum(img), 0u);
        // 9 is neither flag value, so a call that succeeds without filling in its output is
        // noticed.
        VN_UINT32 st = 9;
        ASSERT_EQ(s.pxe ? vn_check_pxe_status(s.port, &st) : vn_check_wol_status(s.port, &st), 0u);
        EXPECT_EQ(st, s.enable);
    }
}

TEST_F(Kestra, IdentityTextsFromTheFixtureFlash) {
    char text[VN_VPD_FIELD_SIZE] = {};
    EXPECT_EQ(vn_get_serial_id(kPort0, text), 0u);
    EXPECT_STREQ(text, "SIM301001001");
    EXPECT_EQ(vn_get_partnumber(kPort0, text), 0u);
    EXPECT_STREQ(text, "VN8342-CK");
    char mac[VN_MAC_TEXT_SIZE] = {};
    EXPECT_EQ(vn_get_permanent_mac(kPort1, mac, sizeof mac), 0u);
    EXPECT_STREQ(mac, "02:4C:56:11:00:01");
    char version[VN_VERSION_TEXT_SIZE] = {};
    EXPECT_EQ(vn_get_fw_flash_version(kPort0, version), 0u);
    EXPECT_STREQ(version, "5.4.12");
    // The buffer still holds the longer "5.4.12", so this comparison also fails if the new text is
    // not terminated.
    EXPECT_EQ(vn_get_fw_flash_version(kVintraPort, version), 0u);
    EXPECT_STREQ(version, "6.1.4");
    EXPECT_EQ(vn_get_bios_version(kPort0, version), 0u);
    EXPECT_STREQ(version, "2.1.0");
    VN_UINT8 model[VN_ADAPTER_MODEL_SIZE] = {};
    EXPECT_EQ(vn_get_adapter_model(kPort0, model), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(model), "VN8342");
    VN_UINT32 v = 0;
    EXPECT_EQ(vn_get_brdtype(kPort0, &v), VN_STATUS_NOT_SUPPORTED);
}

TEST_F(Kestra, PermanentMacTextKeepsItsDigitsAndRefusesFunctionsPastTheBoardRecords) {
    std::string img = image(kKestra);
    // The high word gives 00:11 and the low word 02:33:44:55. Bytes below 0x10 are used on
    // purpose: a text that dropped leading zeros would not match.
    put_word(img, kBoard + 1024 + 8, 0x02334455);  // function 1, low word
    put_word(img, kBoard + 1028 + 8, 0x0011);
    set_image(kKestra, img);
    char mac[VN_MAC_TEXT_SIZE] = {};
    EXPECT_EQ(vn_get_permanent_mac(kPort1, mac, sizeof mac), 0u);
    EXPECT_STREQ(mac, "00:11:02:33:44:55");

    // Device 2, function 1 makes function number 17, for which the call must return an error and
    // not an address.
    reset_sim_host({"--set", "eth5:bus_info=0000:07:02.1"});  // Vintra function (2 << 3) | 1
    EXPECT_EQ(vn_get_permanent_mac(kVintraPort, mac, sizeof mac), VN_STATUS_INVALID_PARAM);
}

TEST_F(Kestra, ImageStatusRecordsChooseTheCurrentFirmware) {
    struct Record {
        bool valid, active;
        uint16_t generation;
    };
    struct Case {
        Record primary, secondary;
        VN_STATUS status;
        VN_UINT32 region;
    };
    // With both records valid, an active one beats an inactive one whatever the generations
    // (active 1 wins over inactive 8); otherwise the higher generation wins, and a tie goes to the
    // primary, 0x97. With neither valid the primary is used, but exactly one valid record is an
    // error.
    const Case cases[] = {
        {{false, false, 0}, {false, false, 0}, 0, 0x97},
        {{true, true, 7}, {true, true, 9}, 0, 0x98},
        {{true, true, 9}, {true, true, 7}, 0, 0x97},
        {{true, false, 4}, {true, false, 4}, 0, 0x97},
        {{true, false, 3}, {true, false, 5}, 0, 0x98},
        {{true, true, 1}, {true, false, 8}, 0, 0x97},
        {{true, false, 8}, {true, true, 1}, 0, 0x98},
        {{true, true, 2}, {false, false, 0}, VN_STATUS_FLASH_INVALID_DATA, 0},
        {{false, false, 0}, {true, true, 2}, VN_STATUS_FLASH_INVALID_DATA, 0},
    };
    auto put_record = [](std::string& img, uint32_t at, const Record& r) {
        // Bit 0 is the active flag and the generation starts at bit 8, so active generation 7
        // gives 0x701. The third word is then the negated sum of the others, which brings a valid
        // record to zero.
        uint32_t w0 = (r.active ? 1u : 0u) | (uint32_t{r.generation} << 8);
        uint32_t sig = VN_IMAGE_STATUS_SIGNATURE;
        put_word(img, at, w0);
        put_word(img, at + 4, 0);
        // An invalid record: right signature, words that do not sum to zero.
        put_word(img, at + 8, (0u - (w0 + sig)) + (r.valid ? 0 : 1));
        put_word(img, at + 12, sig);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "primary gen " << c.primary.generation << " secondary gen "
                                        << c.secondary.generation);
        std::string img = image(kVintra);
        put_record(img, 0x3A0000, c.primary);
        put_record(img, 0x3A8000, c.secondary);
        set_image(kVintra, img);
        VN_UINT32 region = 0;
        EXPECT_EQ(check_latest_fw_region(kVintraPort, &region), c.status);
        // The region is compared only on success, as the error cases define none.
        if (c.status == 0) {
            EXPECT_EQ(region, c.region);
        }
    }
    // Without a choice the version comes from the primary image.
    char version[VN_VERSION_TEXT_SIZE] = {};
    // The last case is still in flash, so the choice of region fails here while the version call
    // must still succeed.
    EXPECT_EQ(vn_get_fw_flash_version(kVintraPort, version), 0u);
    EXPECT_STREQ(version, "6.1.4");
}

TEST_F(Kestra, CamRamReadLeavesDiagnosticModeAsItWas) {
    VN_UINT8 macs[96] = {};
    ASSERT_EQ(vn_get_camram_macaddr(kPort0, macs), 0u);
    const VN_UINT8 second[6] = {0x02, 0x4C, 0x56, 0x11, 0x00, 0x01};
    // Addresses are packed six bytes apart, so the second one starts at byte 6.
    EXPECT_EQ(std::memcmp(macs + 6, second, 6), 0);
    EXPECT_EQ(sim_read("/sys/class/net/eth3/device/diag_mode"), "0\n");

    // Starting from 1 shows that the call restores the value it found; one that simply wrote 0 at
    // the end would pass the check above.
    sim_write("/sys/class/net/eth3/device/diag_mode", "1\n");
    ASSERT_EQ(vn_get_camram_macaddr(kPort0, macs), 0u);
    EXPECT_EQ(sim_read("/sys/class/net/eth3/device/diag_mode"), "1\n");

    int fd = -1;
    ASSERT_EQ(vn_kestra_open_crb_fd(kPort0, &fd), 0u);
    VN_INT32 v = 0;
    EXPECT_EQ(kestra_crb_read(fd, 0x4000000, &v), VN_STATUS_INVALID_PARAM);
    plat::close(fd);
}

// The sixteen addresses come from 24 register words (two to three words);
// any one that fails or comes back short gives no address at all.
TEST_F(Kestra, ACamRamWordNotWhollyReadGivesNoAddress) {
    for (const char* how : {"short", "errno=EIO"}) {
        for (int n = 0; n < 24; ++n) {
            SCOPED_TRACE(std::string(how) + " at word " + std::to_string(n));
            // The fault lets n register reads through and then hits one, so the loop reaches each
            // of the 24 words in turn.
            testsupport::sim_set_faults(std::string("eth3 read crb ") + how + " times=1 after=" + std::to_string(n) + "\n");
            VN_UINT8 macs[96];
            // The fill pattern makes a partly written result visible: all 96 bytes must still hold
            // it after a failure.
            std::memset(macs, 0xA5, sizeof macs);
            EXPECT_NE(vn_get_camram_macaddr(kPort0, macs), 0u);
            EXPECT_EQ(std::count(std::begin(macs), std::end(macs), 0xA5), 96) << "nothing handed out";
        }
    }
    // With the faults cleared the same call must work again, so the failed reads left nothing
    // behind that blocks it.
    testsupport::sim_set_faults("");
    VN_UINT8 macs[96] = {};
    EXPECT_EQ(vn_get_camram_macaddr(kPort0, macs), 0u);
}

TEST_F(Kestra, HardwareTestWatchesTheFirmwareHeartbeat) {
    VN_UINT32 status = 9;
    ASSERT_EQ(vn_hw_test(kPort0, &status), 0u);
    EXPECT_EQ(status, 0u);
    sim_write(adapter_file(kKestra, "membar_regs"), "0x34b0=0x5\n");
    // The call itself still returns success when the hardware fails; the verdict is in status, so
    // a caller has to look at both.
    ASSERT_EQ(vn_hw_test(kPort0, &status), 0u);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(sim_read("/sys/class/net/eth3/device/diag_mode"), "0\n");
}

TEST_F(Kestra, FlashTestPassesAndPutsTheRegionBack) {
    std::string before = image(kKestra);
    VN_UINT32 status = 9;
    char info[200] = {};
    unsigned size = sizeof info;
    ASSERT_EQ(vn_eeprom_test(kPort0, &status, info, &size), 0u);
    EXPECT_EQ(status, 0u);
    // The whole text is compared, including the zero time, so this check relies on the simulated
    // flash operations taking no measured time.
    EXPECT_STREQ(info, "Flash test: Region: 0x84 :Average Time (Per 4k write/read Operation): 0.000000 Sec");
    EXPECT_TRUE(image(kKestra) == before);
}

TEST_F(Kestra, FlashTestReportsAFailedRoundAndAFailedRestore) {
    struct Case {
        const char* faults;
        VN_UINT32 status;
        bool region_intact;
    };
    const Case cases[] = {
        // The round's write fails and undoes itself; the restore has nothing to do.
        {"fail_program 0\n", VN_STATUS_FLASH_WRITE_ERROR, true},
        // Round one passes (16 chunks), round two fails, its own undo passes (16
        // chunks), and putting the original back fails: the region keeps round one's.
        {"fail_program 16\nfail_program 16\n", VN_STATUS_IMAGE_CORRUPT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        reset_sim_host();
        std::string before = image(kKestra);
        // The faults are armed after the reference image is taken, and the reset at the top of the
        // loop keeps one case's damage out of the next.
        sim_write(adapter_file(kKestra, "flash_faults"), c.faults);
        VN_UINT32 status = 9;
        char info[200] = "untouched";
        unsigned size = sizeof info;
        ASSERT_EQ(vn_eeprom_test(kPort0, &status, info, &size), 0u);
        EXPECT_EQ(status, c.status);
        EXPECT_STREQ(info, "untouched");
        // Comparing with the flag works both ways: the second case requires the region to differ
        // from the original.
        EXPECT_EQ(image(kKestra) == before, c.region_intact);
    }
}

// Processes erasing at once, the first of them counting down before the
// others were forked: no count of an armed fault is lost or taken twice.
TEST_F(Kestra, ProcessesCountingDownOneArmedFaultAtOnceLoseNoCount) {
    // The armed count is far above the 600 erases made here, so the fault never fires and only its
    // countdown is tested.
    constexpr unsigned kArmed = 100000, kErases = 150;
    constexpr uint64_t kSpare = 0x2F0000;
    sim_write(adapter_file(kKestra, "flash_faults"), "fail_erase " + std::to_string(kArmed) + "\n");
    auto erases = [] {
        for (unsigned i = 0; i < kErases; ++i)
            if (vn_kestra_erase_flash_secotr(kPort0, kSpare) != VN_STATUS_SUCCESS) return 1;
        return 0;
    };
    // This run comes before the forks so that the children inherit a process that has already
    // counted down.
    ASSERT_EQ(erases(), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        const pid_t child = ::fork();
        // The child must leave through _exit; otherwise it would carry on with the parent's test
        // and run its exit handlers.
        if (child == 0) ::_exit(erases());
        children.push_back(child);
    }
    EXPECT_EQ(erases(), 0);
    for (pid_t child : children) {
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Four runs of 150 erases, one before the forks, two in children and one in the parent, leave
    // 100000 - 600 = 99400. A lost count would leave more, a doubled one less.
    EXPECT_EQ(sim_read(adapter_file(kKestra, "flash_faults")), "fail_erase " + std::to_string(kArmed - 4 * kErases) + "\n");
}
