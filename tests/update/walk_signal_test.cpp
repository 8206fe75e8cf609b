// Walks of the update layer that no driver request of the simulated host
// interrupts, told to end in a child that plays the program: the per-image
// update announcements of every port, and the refresh of the adapters that
// follows a card reset in the menus.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "recorded_signals.h"
#include "simhost_fixture.h"
#include "testsupport.h"
#include "trace_capture.h"
#include "update/image_update.h"

namespace {

using testsupport::count_of;

// Eight ports: two R4V adapters and two Kestra adapters of two ports each.
class UpdateWalkSignal : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host({"--adapters", "r4v:2,kestra:2", "--boot", "0,0"});
        cnainterface_reset_calls();
        nicadapter_initPortTable();
        ASSERT_EQ(nicadapter_get_number_of_active_ports(), 8);
    }
    void TearDown() override {
        interactive(false);
        testsupport::sim_set_faults("");
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
    }
    static void interactive(bool on) {
        static char text[] = "on";
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on ? text : nullptr;
        cfi_ui_resetInput();
    }
    // Tells the parent that the call returned to the child's body.
    static void returned() {
        if (::write(testsupport::g_programLog, "returned\n", 9) < 0) ::_exit(3);
    }
};

// Told to end before the walk, the walk of every port begins no port: the
// check before the first ends the run.
TEST_F(UpdateWalkSignal, PerImageUpdatesOfEveryPortBeginNoPortOnceToldToEnd) {
    const struct Walk {
        const char* what;
        int (*all_ports)();
        const char* banner;
    } walks[] = {
        {"PXE", &image_update_PXE_for_all_ports, "=== Updating PXE for "},
        {"flash", &image_update_Flash_for_all_ports, "=== Updating Flash for "},
        {"BIOS", &image_update_BIOS_for_all_ports, "=== Updating BIOS for "},
        {"FCode", &image_update_FCode_for_all_ports, "=== Updating FCode for "},
        {"active firmware", &image_update_MPI_FW_for_all_ports, "=== Updating Active FW for "},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.what);
        const std::string whole = updatetest::capture([&] { w.all_ports(); });
        ASSERT_EQ(count_of(whole, w.banner), 8) << whole;
        const testsupport::ProgramRun run = testsupport::run_as_program([&] {
            ::kill(::getpid(), SIGTERM);
            w.all_ports();
            returned();
        });
        EXPECT_TRUE(run.ended_by(SIGTERM)) << run.status;
        EXPECT_EQ(run.log, "");
        EXPECT_EQ(run.out, "");
    }
}

// A card reset in the menus refreshes the adapters after its result. Told
// to end during the reset, the reset ends whole and tells its result, and
// no refresh begins.
TEST_F(UpdateWalkSignal, NoRefreshAfterACardResetToldToEnd) {
    interactive(true);
    const std::string whole = updatetest::capture([] { EXPECT_EQ(image_card_reset(0, 1), 0); });
    ASSERT_NE(whole.find("Successfully reset card.\n"), std::string::npos) << whole;
    ASSERT_NE(whole.find("Refreshing CNA data ..."), std::string::npos) << whole;
    testsupport::sim_set_faults("* change after signal=15 times=1\n");
    const testsupport::ProgramRun run = testsupport::run_as_program([] {
        image_card_reset(0, 1);
        returned();
    });
    EXPECT_TRUE(run.ended_by(SIGTERM)) << run.status << run.out;
    EXPECT_EQ(run.log, "");
    EXPECT_NE(run.out.find("Successfully reset card.\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Refreshing"), std::string::npos) << run.out;
}

}  // namespace
