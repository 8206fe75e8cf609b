// The reports of the port model through the real binary: adapter
// information, link status, configured settings, the DCBX, IEEE DCBX and TLV
// displays, the composite report and the VLAN/teaming report, on a
// simulated host with the four families and on the shipped demo host.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using e2e::DemoHost;
using e2e::expect_golden;
using e2e::expect_goldens;
using e2e::GoldenCase;
using e2e::SimHost;
using e2e::without_loading;
using testsupport::count_of;

// Ports 1-2 Tazmir, 3-4 R4V, 5-6 Kestra, 7-10 the NIC functions of the
// Vintra adapter (listed when the tool library is asked to).
const SimHost& families() {
    static const SimHost host({"--adapters", "r4v,kestra,vintra,tazmir"});
    static const bool vintra_listed = [] {
        testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n");
        return true;
    }();
    (void)vintra_listed;
    return host;
}

TEST(ReportsE2E, FourFamilies) {
    const GoldenCase cases[] = {
        {{"-icna"}, 0, "reports/icna_all.txt"},
        {{"-icna", "4"}, 0, "reports/icna_4.txt"},
        {{"-link"}, 0, "reports/link_all.txt"},
        {{"-iset"}, 0, "reports/iset_all.txt"},
        {{"-idcbx", "3"}, 0, "reports/idcbx_r4v.txt"},
        {{"-idcbx", "5"}, 0, "reports/idcbx_kestra.txt"},
        {{"-idcbx", "1"}, 29, "reports/idcbx_tazmir.txt"},
        {{"-ieeedcbx", "7"}, 0, "reports/ieeedcbx_vintra.txt"},
        {{"-ieeedcbx", "3"}, 0, "reports/ieeedcbx_r4v.txt"},
        // The API offers no TLVs on any port here (the capability flags are
        // off): one R4V-generation port gives the display's 1, shown as
        // "Error encountered." (115); all ports give 187 after the banners
        // of the R4V-generation ports; other families show nothing.
        {{"-tlvraw", "3"}, 1, "reports/tlvraw_r4v.txt"},
        {{"-tlvdetails", "5"}, 1, "reports/tlvdetails_kestra.txt"},
        {{"-tlvraw"}, 187, "reports/tlvraw_all.txt"},
        {{"-tlvdetails"}, 187, "reports/tlvdetails_all.txt"},
        {{"-tlvraw", "1"}, 0, "reports/tlvraw_tazmir.txt"},
        {{"-tlvdetails", "7"}, 0, "reports/tlvdetails_vintra.txt"},
    };
    expect_goldens(families(), cases);
}

TEST(ReportsE2E, AdapterReportForEveryPortAndIeeeBlocksOnTheVintraFunctions) {
    auto r = families().lanvora({"-icna"});
    EXPECT_EQ(count_of(r.out, "Adapter Model               : "), 10) << r.out;
    EXPECT_EQ(count_of(r.out, "=== CNA Information for "), 10);
    r = families().lanvora({"-ieeedcbx"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "=== Display Port IEEE DCBX Information for "), 10);
    EXPECT_EQ(count_of(r.out, "IEEE DCBxEnabled: "), 4);
}

// Every active port's banner heads the report of its adapter: two adapters
// of two ports each give four reports, each adapter's twice, each the one
// the port's own -icna gives.
TEST(ReportsE2E, AdapterReportUnderEveryActivePortsBanner) {
    const SimHost host({"--adapters", "kestra,r4v"});
    const auto all = host.lanvora({"-icna"});
    ASSERT_EQ(all.exit_code, 0) << all.out << all.err;
    std::string expected;
    for (int port = 1; port <= 4; ++port) {
        const auto one = host.lanvora({"-icna", std::to_string(port)});
        ASSERT_EQ(one.exit_code, 0) << one.out << one.err;
        expected += "=== CNA Information for " + std::to_string(port) + ". CNA Port Index ===\n" + without_loading(one.out);
    }
    EXPECT_EQ(without_loading(all.out), expected);
    for (const char* serial : {"SIM201001001\n", "SIM301000000\n"}) EXPECT_EQ(count_of(all.out, serial), 2) << serial;
}

// Eleven section lines, the one closing line, and 0 whatever failed.
void expect_whole_composite_report(const testsupport::RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "\n*** ") - count_of(r.out, "\n*** End of: ") - count_of(r.out, "*** Displaying for "),
              11);
    EXPECT_EQ(count_of(r.out, "*** End of: "), 1);
}

TEST(ReportsE2E, CompositeReportGoesPastFailingSections) {
    // Port 1 (Tazmir) without its transceiver data; its DCBX negotiation
    // state cannot be read and its statistics are not available either.
    const SimHost host({"--adapters", "r4v,kestra,vintra,tazmir"});
    std::filesystem::remove(host.root() + "/sim/wqm/000/sfp.bin");
    const auto r = host.lanvora({"-z", "1"});
    expect_whole_composite_report(r);
    EXPECT_NE(r.out.find("DCBX Negotiation          : NA\n"), std::string::npos);
    expect_golden("reports/z_1_failing.txt", r.out + r.err);
}

TEST(ReportsE2E, CompositeReportOfAPortWithoutStatisticsOrTransceiver) {
    // The storage library lists only port 1 of the converged adapter, so
    // port 2 is rebuilt from flash: no statistics and no DCBX data (the
    // notice once for DCBX, once per statistics set); no transceiver data.
    const SimHost host({"--adapters", "r4v,kestra,vintra,tazmir"});
    std::filesystem::remove_all(host.root() + "/sim/wqm/001");
    std::filesystem::remove(host.root() + "/sim/wqm/000/sfp.bin");
    const auto r = host.lanvora({"-z", "2"});
    expect_whole_composite_report(r);
    EXPECT_EQ(count_of(r.out, "Statistics data and DCBX Information is unavailable for this port"), 3) << r.out;
    EXPECT_NE(r.out.find("Error: Failed with error 43 ("), std::string::npos) << r.out;
    expect_golden("reports/z_2_unavailable.txt", r.out + r.err);
}

TEST(ReportsE2E, VlanAndTeamingReportWithoutTheDriver) {
    const auto r = families().lanvora({"-zvt"});
    EXPECT_EQ(r.exit_code, 183) << r.out << r.err;
    EXPECT_NE(r.out.find("No Vlan Information available since the VT driver is not installed\n"), std::string::npos)
        << r.out;
}

TEST(ReportsE2E, VlanAndTeamingReportWithTheGateOpen) {
    // The configuration opens the VLAN/teaming gate; the host's VLAN and bond
    // are unknown to the API, which answers its team and VLAN reads with 29.
    const SimHost host({"--virtual-ifs"});
    testsupport::write_text(host.root() + "/install/lanvora.cfg", "net.cli.trace.generic.params.00 = true\n");
    const auto r = host.lanvora({"-zvt"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"***  Display Of Teams List ***\n", "*** No Teams available ***\n",
                                         "***  Display Of VLANs List ***\n", "VLAN List:\n", "Nothing to display.\n",
                                         "***  Display Of VLAN Information ***\n", "VLAN(s) Information:\n",
                                         "No VLANS to display.\n"});
    expect_golden("reports/zvt_gate_open.txt", r.out + r.err);
}

// A walk over every port told to end during port 1 goes to no further
// port: the host sends SIGTERM at a read of port 1's, and SIGKILL at the
// same read of any later port, which only a walk that went on reaches.
// What it printed is the start of the whole report.
TEST(ReportsE2E, AWalkOfEveryPortToldToEndGoesToNoFurtherPort) {
    const SimHost host({"--adapters", "r4v:2,kestra:2"});
    ASSERT_EQ(host.lanvora({"-sreset"}).exit_code, 0);  // baselines that the statistics read
    const std::string baseline = "/tmp/lnavora-stats-0/lnavora-stats-tmp.";
    const struct {
        const char* sw;
        std::string at_port_1, at_later_ports;  // what the open fault names
    } cases[] = {
        {"-statport", baseline + "0.x.root.bin", baseline + "1.x.root.bin"},
        {"-pinfo", "brd_temp", "brd_temp"},
        {"-z", "brd_temp", "brd_temp"},
    };
    const std::string faults = host.root() + "/sim/faults";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        std::filesystem::remove(faults);
        const auto whole = host.lanvora({c.sw});
        ASSERT_LT(whole.exit_code, 128) << whole.out << whole.err;  // -z ends with the VLAN report's failure
        testsupport::write_text(faults, "* open " + c.at_port_1 + " signal=15 times=1\n* open " + c.at_later_ports +
                                            " signal=9\n");
        const auto r = host.lanvora({c.sw});
        EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
        EXPECT_EQ(whole.out.compare(0, r.out.size(), r.out), 0) << r.out;
        EXPECT_EQ(r.out.find("Index 2"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("2. CNA Port Index"), std::string::npos) << r.out;
    }
}

// The demo's reports name the host it runs on, its kernel and the user;
// the golden holds the demo's own lines only.
std::string without_machine_lines(const std::string& text) {
    std::string out;
    for (const auto& line : testsupport::split_lines(text)) {
        bool machine = false;
        for (const char* label : {"Hostname", "Host Name", "Host Version", "Host Type", "User Type"})
            machine = machine || line.rfind(label, 0) == 0;
        out += (machine ? line.substr(0, line.find(':') + 1) + " <host>" : line) + "\n";
    }
    return out;
}

TEST(ReportsE2E, DemoHost) {
    const DemoHost demo;
    const GoldenCase cases[] = {
        {{"-icna"}, 0, "reports/demo_icna.txt"},
        {{"-link"}, 0, "reports/demo_link.txt"},
        {{"-iset", "1"}, 0, "reports/demo_iset_1.txt"},
        // No demo port is of the R4V generation: no TLV display, 0.
        {{"-tlvraw"}, 0, "reports/demo_tlvraw.txt"},
        {{"-tlvdetails", "1"}, 0, "reports/demo_tlvdetails_1.txt"},
        // Demo adapters have no VPD to read (29).
        {{"-vpd", "1"}, 29, "reports/demo_vpd_1.txt"},
        // Demo ports offer no DCBX configuration and no transceiver data; the
        // composite report goes past both.
        {{"-idcbx", "1"}, 0, "reports/demo_idcbx_1.txt"},
        {{"-ieeedcbx", "1"}, 0, "reports/demo_ieeedcbx_1.txt"},
        {{"-trans", "1"}, 29, "reports/demo_trans_1.txt"},
        {{"-z", "1"}, 0, "reports/demo_z_1.txt"},
    };
    expect_goldens(demo, cases, without_machine_lines);
}

}  // namespace
