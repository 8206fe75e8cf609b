// The report switches of the real binary on a simulated host with the four
// adapter families: the IEEE DCBX settings and the VLAN/teaming report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::run_program;
using testsupport::TempDir;

// Ports 1-2 Tazmir, 3-4 R4V, 5-6 Kestra, 7-10 the NIC functions of the
// Vintra adapter (listed when the tool library is asked to).
class FourFamilies {
public:
    FourFamilies() {
        const auto r = run_program("lanvora-simhost", {"--adapters", "r4v,kestra,vintra,tazmir", root()}, "");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        testsupport::write_text(root() + "/install/lanvora.cfg", "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n");
    }
    std::string root() const { return dir_.file("host"); }
    testsupport::RunResult lanvora(const std::vector<std::string>& args) const {
        return run_program("lanvora", args, root(), "", dir_.path());
    }

private:
    TempDir dir_;
};

const FourFamilies& host() {
    static const FourFamilies h;
    return h;
}

std::string without_loading_lines(const std::string& text) {
    std::string out;
    for (const auto& line : testsupport::split_lines(text))
        if (line.rfind("Loading", 0) != 0) out += line + "\n";
    return out;
}

TEST(ReportSwitchesE2E, IeeeDcbxSettingsOnVintraPortsOnly) {
    auto r = host().lanvora({"-ieeedcbx", "7"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(without_loading_lines(r.out + r.err),
              "Display IEEE DCBX Port Settings\n-------------------------------\nIEEE DCBX                      \n"
              "-------------------------------\nIEEE DCBxEnabled: true\nMake Recommendation: false\n"
              "ETS Config Willing: true\nPFC Config Willing: true\n");
    r = host().lanvora({"-ieeedcbx", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(without_loading_lines(r.out + r.err), "-ieeedcbx option is not supported for R4V, Kestra CNAs\n");
    // Every port: a banner each, the block on the four Vintra functions.
    r = host().lanvora({"-ieeedcbx"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(testsupport::count_of(r.out, "=== Display Port IEEE DCBX Information for "), 10);
    EXPECT_EQ(testsupport::count_of(r.out, "IEEE DCBxEnabled: "), 4);
}

TEST(ReportSwitchesE2E, VlanAndTeamingReportWithoutTheDriver) {
    const auto r = host().lanvora({"-zvt"});
    EXPECT_EQ(r.exit_code, 183) << r.out << r.err;
    EXPECT_NE(r.out.find("No Vlan Information available since the VT driver is not installed\n"), std::string::npos)
        << r.out;
}

}  // namespace
