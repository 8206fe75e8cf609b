// The register access layer on the simulated driver's files.
#include "driver/vn_flash.h"
#include "driver/vn_regs.h"
#include "driver/vntools.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_set_faults;
using testsupport::sim_write;

namespace {

// These tests check that register accesses follow one process-wide interface binding, and that the
// binding is replaced only when the new interface passes its checks. The fixture resets the
// simulated host and binds eth1, and the tests then rebind, inject faults or call the accessors.
// Results are judged by return codes and by the diagnostic mode log, to which each switch adds a
// '1' or a '0'. The transport lock and shadow buffer tests do without the fixture.
std::string diag_log(const char* ifname) { return sim_read(std::string("sim/if/") + ifname + "/diag_mode_log"); }

class ToolRegaccess : public ::testing::Test {
protected:
    void SetUp() override {
        reset_sim_host();
        // The binding lives for the process; start each test bound to eth1.
        ASSERT_EQ(set_tkr_interface("eth1", 0), 0);
        ASSERT_EQ(tkr_selected_transport(), 1);
    }
};

}  // namespace

TEST_F(ToolRegaccess, BindingMovesTheDiagnosticMode) {
    // Binding eth1 in SetUp has already logged a switch, so the checks compare against snapshots
    // and look only at what is appended afterwards.
    std::string a = diag_log("eth1"), b = diag_log("eth2");
    ASSERT_EQ(set_tkr_interface("eth2", 0), 0);
    EXPECT_EQ(diag_log("eth1"), a + "0");
    EXPECT_EQ(diag_log("eth2"), b + "1");
    ASSERT_EQ(set_tkr_interface("eth1", 0), 0);
    // eth2 gained '1' when bound and '0' when the binding went back to eth1.
    EXPECT_EQ(diag_log("eth2"), b + "10");
    EXPECT_EQ(diag_log("eth1"), a + "01");
    // The same interface again: '1' once more, never '0'.
    ASSERT_EQ(set_tkr_interface("eth1", 0), 0);
    EXPECT_EQ(diag_log("eth1"), a + "011");
    EXPECT_EQ(mksys_has_sysfs_diag(), 0);
}

// Three different steps fail here: the vendor text, the maker check and the write that switches
// the mode on. Because eth1's log stays unchanged even for the last, the old port may be switched
// off only after the new one has been switched on.
TEST_F(ToolRegaccess, AFailedCheckKeepsTheEarlierBinding) {
    std::string a = diag_log("eth1");
    sim_write("/sys/class/net/eth2/device/vendor", "0x1077");  // no line end
    EXPECT_EQ(set_tkr_interface("eth2", 0), -1);
    EXPECT_EQ(set_tkr_interface("eth0", 0), -1);  // another maker
    sim_set_faults("eth3 write diag_mode errno=EIO\n");
    EXPECT_EQ(set_tkr_interface("eth3", 0), -1);
    EXPECT_EQ(diag_log("eth1"), a);  // still on, never switched off
    ASSERT_EQ(tkr_crb_writelit(0x1000, 0x5A5A), 0);
    EXPECT_EQ(tkr_crb_read_val(0x1000), 0x5A5Au);
}

TEST_F(ToolRegaccess, OnlyWholeTransfersSucceed) {
    uint32_t v = 0x12345678;
    ASSERT_EQ(tkr_crb_write(0x2000, &v), 0);
    uint32_t r = 0;
    ASSERT_EQ(tkr_crb_read(0x2000, &r), 0);
    EXPECT_EQ(r, v);
    uint64_t w = 0;
    EXPECT_EQ(tkr_imb_read(0x2000, &w), 0);

    // Faults apply to descriptors opened after they are set: bind again.
    sim_set_faults("eth1 read crb short\neth1 write crb short\n");
    ASSERT_EQ(set_tkr_interface("eth1", 0), 0);
    EXPECT_EQ(tkr_crb_read(0x2000, &r), -1);
    // This reader returns the value itself and has no status, so a failure shows as all ones, just
    // as a register holding that value would.
    EXPECT_EQ(tkr_crb_read_val(0x2000), 0xFFFFFFFFu);
    EXPECT_EQ(tkr_crb_write(0x2000, &v), -1);
    EXPECT_EQ(tkr_imb_read(0x2000, &w), -1);
    sim_set_faults("eth1 read crb errno=EIO\n");
    ASSERT_EQ(set_tkr_interface("eth1", 0), 0);
    EXPECT_EQ(tkr_crb_read(0x2000, &r), -1);
}

TEST_F(ToolRegaccess, UnofferedTransportsAnswerMinusOne) {
    char b[8] = {};
    EXPECT_EQ(tkr_db_read(0, 3, b), -1);
    EXPECT_EQ(tkr_io_read(0, 4, b), -1);
    EXPECT_EQ(tkr_io_write(0, 4, b), -1);
    EXPECT_EQ(tkr_db_write(0, 4, b), -1);
    EXPECT_EQ(tkr_pci_config_read(0, 4, b), -1);
    EXPECT_EQ(tkr_dma_buff_size(), 0u);
    EXPECT_EQ(tkr_crb_debug(0, 0), 0);
}

TEST_F(ToolRegaccess, SemaphoreReadsWriteTheirTraceLine) {
    // One line per access: the semaphores' grant reads as any other read.
    tkr_crb_debug(1, 0);
    testsupport::capture_stdout();
    ASSERT_EQ(vn_pcie_sem_lock(), 0);
    vn_pcie_sem_unlock();
    ASSERT_EQ(rom_lock(), 0);
    rom_unlock();
    const std::string out = testsupport::captured_stdout();
    // The trace setting stays on between calls, so it is cleared before the checks to keep later
    // tests quiet.
    tkr_crb_debug(0, 0);
    EXPECT_NE(out.find("CRB:  0x061fc140 == 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("CRB:  0x0611c010 == 0x"), std::string::npos) << out;
}

TEST_F(ToolRegaccess, CleanupSwitchesEveryListedPortsDiagnosticModeOff) {
    vn_nic_set_api_features({0x10});
    ASSERT_EQ(vn_module_cleanup(), 0u);
    vn_nic_set_api_features({0});
    for (const char* ifname : {"eth1", "eth2", "eth3", "eth4", "eth5", "eth8"}) {
        EXPECT_EQ(sim_read(std::string("/sys/class/net/") + ifname + "/device/diag_mode"), "0\n") << ifname;
        // Only the last entry counts, since eth1 already has a '1' from SetUp.
        EXPECT_EQ(diag_log(ifname).back(), '0') << ifname;
    }
}

TEST(ToolTransportLock, NestsForItsHolder) {
    EXPECT_EQ(tkr_xport_lock(), 0u);
    EXPECT_EQ(tkr_xport_lock(), 0u);
    tkr_xport_unlock(0);
    tkr_xport_unlock(0);
    // Two locks were matched by two unlocks, so this third one has no holder and must abort. The
    // result is a wait status, hence the macros that look for the signal.
    const int ending = testsupport::ending_of([] { tkr_xport_unlock(0); });
    EXPECT_TRUE(WIFSIGNALED(ending) && WTERMSIG(ending) == SIGABRT) << ending;
}

TEST(ToolShadow, IsAlignedAndFilled) {
    auto* p = static_cast<unsigned char*>(tkr_epg_shadow_init());
    // The mask keeps the low 11 bits, so the address must be a multiple of 2048.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) & 0x7FF, 0u);
    EXPECT_EQ(p[0], 0xEF);
    EXPECT_EQ(p[0x3C8000 - 1], 0xEF);
}
