// R4V: the flash semaphore on the virtual clock, the chip-register tests,
// identity from the fixture flash and the flags kept in flash.
#include "driver/vn_flash.h"
#include "driver/vn_regs.h"
#include "flash_testing.h"
#include "testsupport.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace flashtest;
using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

const std::string kAdapter = "r4v0";
char kPort0[] = "eth1";
char kPort1[] = "eth2";

class R4v : public testing::Test {
protected:
    void SetUp() override { reset_sim_host({"--adapters", "r4v"}); }
    void TearDown() override { EXPECT_EQ(flashtest::violations(), ""); }
    void bind() { ASSERT_EQ(set_tkr_interface(kPort0, 0), 0); }
};

// Whether process `pid` has not ended (a child that ended and was not yet
// waited for shows as Z).
bool running(pid_t pid) {
    std::string stat = testsupport::read_text("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace

TEST_F(R4v, SemaphoreNeverGrantedGivesUpAfterItsRetriesInVirtualTime) {
    bind();
    sim_write(adapter_file(kAdapter, "flash_sem"), "held\n");
    uint64_t t0 = plat::monotonic_ms();
    EXPECT_EQ(vn_rom_lock(), VN_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(plat::monotonic_ms() - t0, 300u * 100u);
    EXPECT_EQ(g_rom_locked, 0);
    // Nothing marks a holder that never got the semaphore.
    EXPECT_EQ(sim_read(adapter_file(kAdapter, "crb_regs")).find(reg_line(0x8202100)), std::string::npos);

    // Region access finds no layout table then.
    std::vector<VN_UINT32> buf(16);
    t0 = plat::monotonic_ms();
    EXPECT_EQ(vn_r4v_read_flash_region(kPort0, VN_REGION_BOARD_DATA, 64, buf.data()), VN_STATUS_FLASH_INVALID_DATA);
    EXPECT_EQ(vn_r4v_write_flash_region(kPort0, VN_REGION_BOARD_DATA, 64, buf.data()), VN_STATUS_FLASH_INVALID_DATA);
    EXPECT_EQ(plat::monotonic_ms() - t0, 2u * 300u * 100u);
    sim_write(adapter_file(kAdapter, "flash_sem"), "free\n");  // the other holder lets go
}

TEST_F(R4v, SemaphoreGrantedAfterOneWaitProceeds) {
    bind();
    sim_write(adapter_file(kAdapter, "flash_sem_script"), "2\n");
    uint64_t t0 = plat::monotonic_ms();
    std::vector<VN_UINT32> buf(4092 / 4 + 1);
    ASSERT_EQ(vn_r4v_read_flash_region(kPort0, VN_REGION_BOARD_DATA, 4092, buf.data()), 0u);
    // The table read waited once; the region read got it at once.
    EXPECT_EQ(plat::monotonic_ms() - t0, 100u);
    EXPECT_NE(sim_read(adapter_file(kAdapter, "crb_regs")).find(reg_line(0x8202100) + "0x06a106a1"), std::string::npos);
    EXPECT_EQ(buf[8 / 4], 0x17u);  // board_type
    EXPECT_EQ(sim_read(adapter_file(kAdapter, "flash_sem")), "free\n");
}

TEST_F(R4v, AVpdReadWaitsForTheProcessRewritingTheVpd) {
    // One process erases the VPD's sector and writes it anew under the flash
    // semaphore; a second reads the serial number meanwhile. The reader
    // waits for the writer, which runs in real time whatever the virtual
    // clock says, and reads the new VPD whole: never the erased sector.
    bind();
    const VN_UINT32 vpd = region_start(kPort0, VN_REGION_VPD);
    const VN_UINT32 base = vpd - vpd % VN_FLASH_SECTOR_SIZE;
    char before[VN_VPD_FIELD_SIZE] = {};
    ASSERT_EQ(vn_get_serial_id(kPort0, before), 0u);
    std::string img = image(kAdapter);
    const std::string after = "NEW" + std::string(before).substr(3);
    const size_t at = img.find(before, vpd);
    ASSERT_NE(at, std::string::npos);
    img.replace(at, after.size(), after);
    const std::string sector = img.substr(base, VN_FLASH_SECTOR_SIZE);

    int erased[2], go[2], got[2];
    ASSERT_EQ(::pipe(erased), 0);
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(got), 0);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        pid_t waiting = 0;
        bool ok = set_tkr_interface(kPort0, 0) == 0 && rom_lock() == 0 && flash_unlock() == VN_STATUS_SUCCESS &&
                  do_rom_se(base) == 0 && ::write(erased[1], "e", 1) == 1 &&
                  ::read(go[0], &waiting, sizeof waiting) == static_cast<ssize_t>(sizeof waiting);
        // The VPD stays erased until the reader has found the semaphore
        // taken and waited (its waits move the shared virtual clock).
        const uint64_t t0 = plat::monotonic_ms();
        while (ok && plat::monotonic_ms() < t0 + 100 && running(waiting)) ::sched_yield();
        for (VN_UINT32 i = 0; ok && i < VN_FLASH_SECTOR_SIZE; i += 4)
            if (word_at(sector, i) != 0xFFFFFFFFu) ok = do_rom_fast_write(base + i, word_at(sector, i)) == 0;
        ok = rom_unlock() == 0 && ok;
        ::_exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(erased[0], &c, 1), 1);
    pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        char serial[VN_VPD_FIELD_SIZE] = {};
        const VN_STATUS st = vn_get_serial_id(kPort0, serial);
        const bool sent = ::write(got[1], serial, sizeof serial) == static_cast<ssize_t>(sizeof serial);
        ::_exit(sent ? static_cast<int>(st) : 100);
    }
    ASSERT_EQ(::write(go[1], &reader, sizeof reader), static_cast<ssize_t>(sizeof reader));
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    char serial[VN_VPD_FIELD_SIZE] = {};
    ASSERT_EQ(::read(got[0], serial, sizeof serial), static_cast<ssize_t>(sizeof serial));
    EXPECT_EQ(std::string(serial), after);
    EXPECT_EQ(image(kAdapter).substr(base, VN_FLASH_SECTOR_SIZE), sector);
    for (int* p : {erased, go, got}) {
        ::close(p[0]);
        ::close(p[1]);
    }
}

// A process ended by a signal while it holds the flash semaphore leaves what
// it did under it in the op log (the semaphore stays held for good).
TEST_F(R4v, OpsUnderTheSemaphoreReachTheLogWhenASignalEndsTheProcess) {
    bind();
    const VN_UINT32 vpd = region_start(kPort0, VN_REGION_VPD);
    const VN_UINT32 base = vpd - vpd % VN_FLASH_SECTOR_SIZE;
    sim_write(adapter_file(kAdapter, "flash_ops"), "");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (rom_lock() == 0 && flash_unlock() == VN_STATUS_SUCCESS && do_rom_se(base) == 0)
            plat::end_by_signal(SIGTERM);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    char line[32];
    std::snprintf(line, sizeof line, "erase 0x%06x\n", base);
    EXPECT_NE(sim_read(adapter_file(kAdapter, "flash_ops")).find(line), std::string::npos);
    sim_write(adapter_file(kAdapter, "flash_sem"), "free\n");  // given up for the ended holder
}

TEST_F(R4v, AProcessTakingTheSemaphoreIsWaitedForFromTheMomentItIsMarkedTaken) {
    // One process (on eth1) takes the flash semaphore and stalls just after
    // the semaphore shows as taken; the other port's process asks meanwhile.
    // It must see a live holder and wait for it in real time: taken for a
    // holder that died, its waits would run out at once on the virtual clock.
    testsupport::sim_set_faults("eth1 take flash_sem pause=500 times=1\n");
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const bool ok = set_tkr_interface(kPort0, 0) == 0 && rom_lock() == 0 && rom_unlock() == 0;
        ::_exit(ok ? 0 : 1);
    }
    const std::string sem = adapter_file(kAdapter, "flash_sem");
    for (int i = 0; i < 5000 && sim_read(sem) != "held\n"; ++i) ::usleep(1000);
    ASSERT_EQ(sim_read(sem), "held\n");
    ASSERT_EQ(set_tkr_interface(kPort1, 0), 0);
    const uint64_t t0 = plat::monotonic_ms();
    EXPECT_EQ(rom_lock(), 0);
    EXPECT_LT(plat::monotonic_ms() - t0, 300u * 100u);
    EXPECT_EQ(rom_unlock(), 0);
    int status = -1;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(sim_read(sem), "free\n");
    testsupport::sim_set_faults("");
}

TEST_F(R4v, AShortReadOfTheSemaphoreGivesItsGrantBack) {
    // The register grants on being read, whether or not all bytes come back.
    testsupport::sim_set_faults("eth1 read crb short times=1\n");
    bind();
    uint64_t t0 = plat::monotonic_ms();
    ASSERT_EQ(vn_rom_lock(), VN_STATUS_SUCCESS);
    EXPECT_EQ(plat::monotonic_ms() - t0, 100u) << "the short read was a failed attempt";
    EXPECT_EQ(sim_read(adapter_file(kAdapter, "flash_sem")), "held\n");
    EXPECT_EQ(rom_unlock(), 0);
    EXPECT_EQ(sim_read(adapter_file(kAdapter, "flash_sem")), "free\n");
    testsupport::sim_set_faults("");
}

TEST_F(R4v, HardwareTestCodesFollowTheRegisterTable) {
    struct Case {
        uint32_t reg, value;
        int32_t code;
    };
    const Case cases[] = {
        {0, 0, 0},  // the fixture passes
        {0x6120008, 0x3, -1},         {0x6130008, 0x3, -2},         {0x6140008, 0x3, -3},
        {0x6150008, 0x3, -4},         {0x6150008, 0x1, 0},          {0x6501014, 0x0, -5},
        {0x6503000, 0x20000000, -6},  {0x6505000, 0x20000000, -7},  {0x6500034, 0x1, -10},
        {0x6500034, 0x80, -17},       {0x6500034, 0x4000, -18},     {0x6500034, 0x8000, -19},
        {0x6500034, 0x100, -21},      {0x6500034, 0x2000, -26},     {0x6500034, 0x4100, -18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.reg << "=" << c.value);
        reset_sim_host({"--adapters", "r4v"});
        if (c.reg) set_reg(kAdapter, c.reg, c.value);
        VN_UINT32 status = 12345;
        ASSERT_EQ(vn_hw_test(kPort0, &status), 0u);
        EXPECT_EQ(static_cast<int32_t>(status), c.code);
    }
}

TEST_F(R4v, RegisterTestChecksTheVendorIdAndWidthsOutsideTheListAreRefused) {
    VN_UINT32 status = 9;
    set_reg(kAdapter, 0x6100000, 0x80201077);
    ASSERT_EQ(vn_cr_test(kPort0, &status), 0u);
    EXPECT_EQ(status, 0u);
    set_reg(kAdapter, 0x6100000, 0x80200000);
    ASSERT_EQ(vn_cr_test(kPort0, &status), 0u);
    EXPECT_EQ(status, 1u);

    VN_UINT32 width = 77;
    EXPECT_EQ(vn_get_bus_width(kPort0, &width), 0u);
    EXPECT_EQ(width, 8u);
    set_reg(kAdapter, 0x61000D0, 0x2u << 20);
    EXPECT_EQ(vn_get_bus_width(kPort0, &width), VN_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(width, 0u);

    // An unset board-type register falls back to the word in flash.
    set_reg(kAdapter, 0x8202248, 0x55555555);
    VN_UINT32 type = 0;
    EXPECT_EQ(vn_get_brdtype(kPort0, &type), 0u);
    EXPECT_EQ(type, 0x17u);
}

TEST_F(R4v, IdentityTextsFromTheFixtureFlash) {
    char text[VN_VPD_FIELD_SIZE] = {};
    EXPECT_EQ(vn_get_serial_id(kPort0, text), 0u);
    EXPECT_STREQ(text, "SIM201000000");
    EXPECT_EQ(vn_get_partnumber(kPort0, text), 0u);
    EXPECT_STREQ(text, "VN8242-CK");
    char mac[64] = "MAC ";
    EXPECT_EQ(vn_get_permanent_mac(kPort1, mac, sizeof mac), 0u);
    EXPECT_STREQ(mac, "MAC 02:4C:56:10:00:01");
    char version[VN_VERSION_TEXT_SIZE] = {};
    EXPECT_EQ(vn_get_fw_flash_version(kPort0, version), 0u);
    EXPECT_STREQ(version, "4.9.15");
    EXPECT_EQ(vn_get_bios_version(kPort0, version), 0u);
    EXPECT_STREQ(version, "3.0.12");
    VN_UINT8 model[VN_ADAPTER_MODEL_SIZE] = {};
    EXPECT_EQ(vn_get_adapter_model(kPort0, model), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(model), "VN8242X");
    VN_UINT8 cam[48] = {};
    EXPECT_EQ(vn_get_camram_macaddr(kPort0, cam), 0u);
    const VN_UINT8 second[6] = {0x02, 0x4C, 0x56, 0x10, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(cam + 6, second, 6), 0);
}

TEST_F(R4v, ACamRamWordThatCannotBeReadGivesNoAddress) {
    // The twelve register words hold the eight addresses; the fifth fails.
    testsupport::sim_set_faults("eth1 read crb errno=EIO times=1 after=4\n");
    VN_UINT8 cam[48];
    std::memset(cam, 0xA5, sizeof cam);
    EXPECT_EQ(vn_get_camram_macaddr(kPort0, cam), VN_STATUS_SYSCALL_FAILED);
    for (VN_UINT8 b : cam) ASSERT_EQ(b, 0xA5) << "nothing handed out";
}

TEST_F(R4v, WakeOnLanAndPxeRoundTrips) {
    VN_UINT32 st = 9;
    ASSERT_EQ(vn_check_wol_status(kPort1, &st), 0u);
    EXPECT_EQ(st, 0u);
    ASSERT_EQ(vn_change_wol_status(kPort1, 1), 0u);
    ASSERT_EQ(vn_check_wol_status(kPort1, &st), 0u);
    EXPECT_EQ(st, 1u);
    EXPECT_EQ(word_at(image(kAdapter), 0x3E8000 + 2192), 0x2u);  // port 1's bit
    ASSERT_EQ(vn_check_wol_status(kPort0, &st), 0u);
    EXPECT_EQ(st, 0u);
    ASSERT_EQ(vn_change_wol_status(kPort1, 0), 0u);
    ASSERT_EQ(vn_check_wol_status(kPort1, &st), 0u);
    EXPECT_EQ(st, 0u);

    ASSERT_EQ(vn_check_pxe_status(kPort0, &st), 0u);
    EXPECT_EQ(st, 1u);
    ASSERT_EQ(vn_change_pxe_status(kPort0, 0), 0u);
    ASSERT_EQ(vn_check_pxe_status(kPort0, &st), 0u);
    EXPECT_EQ(st, 0u);
    ASSERT_EQ(vn_change_pxe_status(kPort0, 1), 0u);
    ASSERT_EQ(vn_check_pxe_status(kPort0, &st), 0u);
    EXPECT_EQ(st, 1u);
    // The rest of the user area and the protection are as they were.
    EXPECT_EQ(word_at(image(kAdapter), 0x3E8000 + 2196), 0x80000000u);
    EXPECT_EQ(sim_read(adapter_file(kAdapter, "flash_sr")), "0x08\n");
}

TEST_F(R4v, WakeOnLanChangeOnAPortWithoutTheBoardMaskWritesNothing) {
    std::string img = image(kAdapter);
    put_word(img, 0x4000 + 388, 0x1);  // only port 0 may wake
    set_image(kAdapter, img);
    sim_write(adapter_file(kAdapter, "flash_ops"), "");
    VN_UINT32 st = 9;
    ASSERT_EQ(vn_check_wol_status(kPort1, &st), 0u);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(vn_change_wol_status(kPort1, 1), VN_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(sim_read(adapter_file(kAdapter, "flash_ops")), "");
}

TEST_F(R4v, ParityModeIsReadFromTheChipAndWrittenToTheUserArea) {
    set_reg(kAdapter, 0x8202290, 0x80020005);
    VN_UINT32 mode = 0, count = 0;
    ASSERT_EQ(vn_check_parity_control_field(kPort0, &mode, &count), 0u);
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(vn_change_parity_control_field(kPort0, 4), VN_STATUS_INVALID_PARAM);
    ASSERT_EQ(vn_change_parity_control_field(kPort0, 3), 0u);
    EXPECT_EQ(word_at(image(kAdapter), 0x3E8000 + 2196), 0x80000003u);
    set_reg(kAdapter, 0x8202290, 0x90000000);
    EXPECT_EQ(vn_check_parity_control_field(kPort0, &mode, &count), VN_STATUS_NOT_SUPPORTED);
}

TEST_F(R4v, FlashTestAskingForTooSmallATextBufferGetsTheSize) {
    VN_UINT32 status = 0;
    char info[64];
    unsigned size = 64;
    EXPECT_EQ(vn_eeprom_test(kPort0, &status, info, &size), VN_STATUS_DATA_TOO_LARGE);
    EXPECT_EQ(size, 128u);
}

TEST_F(R4v, FlashTestFailingARoundPutsTheRegionBack) {
    std::string before = image(kAdapter);
    sim_write(adapter_file(kAdapter, "flash_faults"), "bad_program 0\n");
    VN_UINT32 status = 0;
    char info[256] = "untouched";
    unsigned size = sizeof info;
    ASSERT_EQ(vn_eeprom_test(kPort0, &status, info, &size), 0u);
    EXPECT_EQ(status, VN_STATUS_FLASH_WRITE_ERROR);
    EXPECT_STREQ(info, "untouched");
    EXPECT_TRUE(image(kAdapter) == before);
}

TEST_F(R4v, ChipResetSendsTheResetCommandWordToTheDumpAttribute) {
    EXPECT_EQ(vn_nic_chip_reset(kPort0), 0u);
    EXPECT_NE(sim_read("sim/if/eth1/requests").find("fw_dump 0xdeaddead"), std::string::npos);
    char kestra[] = "eth3";
    reset_sim_host();
    EXPECT_EQ(vn_nic_chip_reset(kestra), VN_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(sim_read("sim/if/eth3/requests").find("fw_dump"), std::string::npos);
    // A command refused or cut short sent no reset.
    for (const char* fault : {"eth1 write fw_dump errno=EIO", "eth1 write fw_dump short"}) {
        reset_sim_host({"--fault", fault});
        EXPECT_EQ(vn_nic_chip_reset(kPort0), VN_STATUS_SYSCALL_FAILED) << fault;
    }
}
