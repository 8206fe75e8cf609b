// The simulated chips hold a driver to the hardware's rules: small drivers
// written here, each breaking one rule, fail against the simulator while the
// library's own sequences pass.
#include "driver/vn_flash.h"
#include "driver/vn_regs.h"
#include "flash_testing.h"
#include "testsupport.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace flashtest;
using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_set_faults;
using testsupport::sim_write;

namespace {

constexpr uint32_t kRomInstr = 0x9310004;
constexpr uint32_t kRomAddr = 0x9310008;
constexpr uint32_t kRomAbyteCnt = 0x9310010;
constexpr uint32_t kRomRdata = 0x9310018;
constexpr uint32_t kSpareSector = 0x2F0000;  // in no region of the generated layout
char kR4vPort[] = "eth1";
char kKestraPort[] = "eth3";

class SimStrictness : public testing::Test {
protected:
    void SetUp() override {
        reset_sim_host({"--adapters", "r4v,kestra"});
        ASSERT_EQ(set_tkr_interface(kR4vPort, 0), 0);
    }
    void TearDown() override {
        rom_cleanup_lock();
        clear_violations();
    }
};

// Erases a sector with the controller's registers, polling for the end of
// the write only when told to, then programs one word there.
int erase_then_program(bool poll_after_erase) {
    if (rom_lock() != 0) return -2;
    int rc = flash_unlock() == VN_STATUS_SUCCESS ? 0 : -3;
    tkr_crb_writelit(kRomAddr, kSpareSector);
    tkr_crb_writelit(kRomAbyteCnt, 3);
    tkr_crb_writelit(kRomInstr, 0xD8);
    if (rc == 0 && wait_rom_done() != 0) rc = -4;
    if (rc == 0 && poll_after_erase) rc = rom_wip_poll();
    if (rc == 0) rc = do_rom_fast_write(kSpareSector, 0x12345678);
    rom_wip_poll();
    flash_lock();
    rom_unlock();
    return rc;
}

TEST_F(SimStrictness, ADriverThatSkipsTheWriteInProgressPollLosesItsNextCommand) {
    set_image("r4v0", std::string(4 << 20, '\0'));  // the spare sector holds data to erase
    EXPECT_EQ(erase_then_program(false), -1);
    EXPECT_EQ(word_at(image("r4v0"), kSpareSector), 0xFFFFFFFFu);  // erased, never programmed
    EXPECT_NE(violations().find("while a write is in progress"), std::string::npos) << violations();

    clear_violations();
    EXPECT_EQ(erase_then_program(true), 0);
    EXPECT_EQ(word_at(image("r4v0"), kSpareSector), 0x12345678u);
    EXPECT_EQ(violations(), "");
}

TEST_F(SimStrictness, FlashCommandsWithoutTheSemaphoreOrWithWrongAddressBytesAreRecorded) {
    const uint32_t layout_word = word_at(image("r4v0"), 0x3F1000);
    struct Case {
        const char* what;
        int (*read)(uint32_t addr, uint32_t* out);
        bool right_word;
        const char* violation;  // nullptr: none
    };
    const Case cases[] = {
        {"the library's read", [](uint32_t a, uint32_t* v) { return rom_fast_read(a, v); }, true, nullptr},
        {"a read without the semaphore", [](uint32_t a, uint32_t* v) { return do_rom_fast_read(a, v); }, true,
         "without the flash semaphore"},
        {"a read without address bytes",
         [](uint32_t a, uint32_t* v) {
             if (rom_lock() != 0) return -1;
             tkr_crb_writelit(kRomAddr, static_cast<int32_t>(a));
             tkr_crb_writelit(kRomAbyteCnt, 0);
             tkr_crb_writelit(kRomInstr, 0x0B);
             int rc = wait_rom_done();
             *v = tkr_crb_read_val(kRomRdata);
             rom_unlock();
             return rc;
         },
         false, "with 0 address and 0 dummy bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_violations();
        uint32_t v = 0;
        EXPECT_EQ(c.read(0x3F1000, &v), 0);
        EXPECT_EQ(v == layout_word, c.right_word);
        if (c.violation) EXPECT_NE(violations().find(c.violation), std::string::npos) << violations();
        else EXPECT_EQ(violations(), "");
    }
}

bool erase_and_program(uint32_t word) {
    return flash_unlock() == VN_STATUS_SUCCESS && do_rom_se(kSpareSector) == 0 &&
           do_rom_fast_write(kSpareSector, word) == 0;
}

// The op log of a run under the flash semaphore holds every operation once,
// in order, whenever anyone can look: after the release, after a release
// the driver could not make, and after a process that ended holding it.
TEST_F(SimStrictness, TheOpLogOfARunUnderTheSemaphoreIsCompleteWheneverItCanBeRead) {
    const std::string ops = adapter_file("r4v0", "flash_ops");
    const std::string done = "erase 0x2f0000\nprogram 0x2f0000 4\n";

    // Released, after a forked child that released it too: the child made
    // none of the operations and puts none in the log.
    sim_write(ops, "");
    ASSERT_EQ(rom_lock(), 0);
    ASSERT_TRUE(erase_and_program(0x11111111));
    pid_t child = ::fork();
    if (child == 0) ::_exit(rom_unlock());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(rom_unlock(), 0);
    EXPECT_EQ(sim_read(ops), done);

    // The release refused by an injected fault.
    sim_write(ops, "");
    ASSERT_EQ(rom_lock(), 0);
    ASSERT_TRUE(erase_and_program(0x22222222));
    sim_set_faults("eth1 read crb errno=EIO\n");
    ASSERT_EQ(set_tkr_interface(kR4vPort, 0), 0);  // the binding takes the faults in
    EXPECT_NE(rom_unlock(), 0);
    EXPECT_EQ(sim_read(ops), done);
    sim_set_faults("");
    ASSERT_EQ(set_tkr_interface(kR4vPort, 0), 0);
    EXPECT_EQ(rom_unlock(), 0);
    EXPECT_EQ(sim_read(ops), done);

    // A process that ends holding it.
    sim_write(ops, "");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::setenv("LANVORA_TEST_SIM_ROOT", testsupport::sim_host().c_str(), 1);
    auto run = testsupport::run_program(self, {"--gtest_filter=SimStrictnessChild.EndsHoldingTheFlashSemaphore"},
                                        testsupport::sim_host());
    ::unsetenv("LANVORA_TEST_SIM_ROOT");
    ASSERT_EQ(run.exit_code, 0) << run.out;
    ASSERT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
    EXPECT_EQ(sim_read(ops), done);
    EXPECT_NE(violations().find("still held when the process ended"), std::string::npos) << violations();
    sim_write(adapter_file("r4v0", "flash_sem"), "free\n");
}

TEST(SimStrictnessChild, EndsHoldingTheFlashSemaphore) {
    const char* root = std::getenv("LANVORA_TEST_SIM_ROOT");
    if (!root || !*root) GTEST_SKIP() << "runs as a child of SimStrictness";
    ASSERT_EQ(set_tkr_interface(kR4vPort, 0), 0);
    ASSERT_EQ(rom_lock(), 0);
    ASSERT_TRUE(erase_and_program(0x33333333));
}

TEST_F(SimStrictness, AShortReadDeliversOnlyWhatItReports) {
    const std::string img = image("kestra0");
    sim_set_faults("eth3 read flash short\n");
    // A driver that takes a short read for the whole page.
    std::vector<char> page(4096, '\0');
    plat::Fd f = plat::open_device_attr(kKestraPort, "flash", O_RDWR);
    ASSERT_TRUE(f.ok());
    ssize_t n = plat::pread(f.get(), page.data(), page.size(), 0x3F1000);
    ASSERT_EQ(n, 2048);
    EXPECT_TRUE(std::string(page.data(), page.size()) != img.substr(0x3F1000, 4096));
    EXPECT_EQ(page[3000], '\0');  // untouched past what was reported

    // The library never takes the half page for the whole: with every read
    // coming up short it fails.
    std::vector<char> lib(4096, '\0');
    EXPECT_EQ(vn_kestra_read_flash_from_offset(kKestraPort, 0x3F1000, lib.data(), 4096), VN_STATUS_SYSCALL_RESULT);
    sim_set_faults("");
    EXPECT_EQ(vn_kestra_read_flash_from_offset(kKestraPort, 0x3F1000, lib.data(), 4096), VN_STATUS_SUCCESS);
    EXPECT_TRUE(std::string(lib.data(), lib.size()) == img.substr(0x3F1000, 4096));
}

TEST_F(SimStrictness, AKestraEraseOffASectorStartIsRefused) {
    const std::string before = image("kestra0");
    EXPECT_EQ(vn_kestra_erase_flash_secotr(kKestraPort, 0x3F1000), VN_STATUS_SYSCALL_RESULT);
    EXPECT_EQ(image("kestra0"), before);
}

TEST_F(SimStrictness, ScriptedRegistersAndThePcieSemaphore) {
    // A core clock about to wrap, then the free-running counter again.
    sim_write(adapter_file("r4v0", "crb_script"), "0x08800220 0xfffffff0 0x00000010\n");
    ASSERT_EQ(set_tkr_interface(kR4vPort, 0), 0);
    EXPECT_EQ(tkr_crb_read_val(0x8800220), 0xFFFFFFF0u);
    EXPECT_EQ(tkr_crb_read_val(0x8800220), 0x10u);
    EXPECT_EQ(sim_read(adapter_file("r4v0", "crb_script")), "");

    EXPECT_EQ(vn_pcie_sem_lock(), 0);
    uint64_t t0 = plat::monotonic_ms();
    EXPECT_EQ(vn_pcie_sem_lock(), -1);  // held: 10,000 waits of 1 ms
    EXPECT_EQ(plat::monotonic_ms() - t0, 10000u);
    EXPECT_EQ(vn_pcie_sem_unlock(), 0);
    EXPECT_EQ(vn_pcie_sem_lock(), 0);
    EXPECT_EQ(vn_pcie_sem_unlock(), 0);
}

}  // namespace
