// The read-only walks over every adapter or port, told to end at their first
// item: the next item is not begun. Output is silent once a signal is
// recorded, so a walk that went on would show nothing more; what tells it
// is what the next item asks of the host. End to end, that is a second
// signal (SIGKILL) at the next item's driver request; in process, where the
// walk's per-item request is no driver request of the simulated host, the
// count of the faked request.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "../display/adapter_host.h"
#include "cna/cna_port_api.h"
#include "commands/cl_display_switches.h"
#include "display/dsp_reports.h"
#include "display/vndiag.h"
#include "e2e_host.h"
#include "framework/tracen.h"
#include "recorded_signals.h"
#include "testsupport.h"

namespace read_walks {

// Each walk on four R4V adapters: SIGTERM at a driver request of its first
// item, SIGKILL at the same request of its next item. The run ends by the
// SIGTERM, with what an undisturbed run prints up to the first item and
// nothing of the next one.
TEST(ReadWalkSignalE2E, AWalkToldToEndAtItsFirstItemBeginsNoOther) {
    const std::vector<std::string> kHost = {"--adapters", "r4v,r4v,r4v,r4v"};
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* faults;
        const char* first;  // shown: the first item's heading
        const char* next;   // the next item's heading
    } cases[] = {
        // Each port's report reads the resources of both ports of its adapter.
        {"adapter information", {"-icna"}, "eth1 ioctl SIOCGIFMAP signal=15 times=1\neth1 ioctl SIOCGIFMAP signal=9\n",
         "=== CNA Information for 1. CNA Port Index ===\n", "=== CNA Information for 2. CNA Port Index ===\n"},
        {"port list", {"-i"}, "eth1 ioctl SIOCGIFMAP signal=15 times=1\neth2 ioctl SIOCGIFMAP signal=9\n",
         " 1. CNA: 1 CNA Port index: 1 ", " 2. CNA: 1 CNA Port index: 2 "},
        // Start-up reads each port's wake-on-LAN setting once before the walk.
        {"configured port settings", {"-iset"},
         "eth1 ethtool GWOL signal=15 after=1 times=1\neth2 ethtool GWOL signal=9 after=1\n",
         "=== Configured Port Settings for 1. CNA Port Index ===\n",
         "=== Configured Port Settings for 2. CNA Port Index ===\n"},
        // The port's own check reads it once more before its heading.
        {"allowed values", {"-allowedvalues"},
         "eth1 ethtool GWOL signal=15 after=2 times=1\neth2 ethtool GWOL signal=9 after=1\n",
         "=== Allowed value(s) of Configuration Parameter(s) for 1. CNA Port Index ===\n",
         "=== Allowed value(s) of Configuration Parameter(s) for 2. CNA Port Index ===\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const e2e::SimHost undisturbed_host(kHost);
        const auto undisturbed = undisturbed_host.lanvora(c.args);
        ASSERT_EQ(undisturbed.exit_code, 0) << undisturbed.out << undisturbed.err;
        ASSERT_NE(undisturbed.out.find(c.next), std::string::npos) << undisturbed.out;
        const e2e::SimHost host(kHost);
        testsupport::write_text(host.root() + "/sim/faults", c.faults);
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
        EXPECT_NE(r.out.find(c.first), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(c.next), std::string::npos) << r.out;
        EXPECT_EQ(undisturbed.out.compare(0, r.out.size(), r.out), 0) << r.out << "\n----\n" << undisturbed.out;
    }
}

// ---- in process ------------------------------------------------------------------------

// The DCBX capabilities every port of the DCBX and TLV walks asks for: each
// call logged, and the first followed by SIGTERM.
bool g_first_call = true;
CNA_STATUS capabilities_then_signal(CNA_HANDLE port, CNA_DCBX_CAPABILITIES* caps) {
    if (::write(testsupport::g_programLog, "capabilities\n", 13) < 0) ::_exit(3);
    if (std::exchange(g_first_call, false)) ::kill(::getpid(), SIGTERM);
    return cnaGetDCBXCapabilities(port, caps);
}

class ReadWalkSignal : public display_test::AdapterHost {
protected:
    void SetUp() override {
        fresh_host({"--adapters", "r4v,kestra"});
        load_ports(4);
    }
};

// A process of its own plays the program. The DCBX and TLV walks are told
// at their first port's capabilities: that port is the only one asked. The
// interface view asks the host nothing of a port, and the run-time DCBX
// form's first ports here are R4V ones it only names in the trace: both are
// told before they start. None of them returns.
TEST_F(ReadWalkSignal, AWalkToldToEndAsksNoFurtherPort) {
    const struct {
        const char* what;
        int (*walk)();
        bool told_before;  // else at the first port's capabilities
        const char* log;   // what the child logged
    } cases[] = {
        {"DCBX settings", &cl2_dcbx_by_family_for_all_ports, false, "capabilities\n"},
        {"TLV details", &cl2_tlv_details_by_family_for_all_ports, false, "capabilities\n"},
        {"raw TLVs", &cl2_tlv_raw_by_family_for_all_ports, false, "capabilities\n"},
        {"the diagnostic tool's interface view", [] { return vndiag_action_viewinterfaces(nullptr); }, true, ""},
        {"the run-time DCBX form", &dsp_dispaly_DCBX_for_all_ports, true, ""},
    };
    calls().getDCBxCapabilities = &capabilities_then_signal;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = testsupport::run_as_program([&] {
            tracen_init_glob_vars();
            if (c.told_before) cfi_signalRecord(SIGTERM);
            c.walk();
            if (::write(testsupport::g_programLog, "returned\n", 9) < 0) ::_exit(3);
        });
        EXPECT_TRUE(r.ended_by(SIGTERM)) << r.status << r.out;
        EXPECT_EQ(r.log, c.log) << r.out;
    }
}

}  // namespace read_walks
