// The port model as the built program shows it: the instances a load gives
// on simulated hosts of every family, the partitioning filter, disabled
// ports, the DCBX switches and the host export switch.
#include "host_cache.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using testsupport::count_of;
using testsupport::run_program;
using testsupport::RunResult;
using testsupport::TempDir;

// The tool library lists Vintra's ports only with bit 4 of its mask.
constexpr const char* kShowVintra = "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n";
// Bit 25 of the program's own mask switches the partitioning filter off.
constexpr const char* kNoPartitionFilter = "net.cli.trace.param.lanvora.mask.1.bit.25 = L64-1\n";

class Host {
public:
    Host(const std::vector<std::string>& options, const std::string& config = "") : host_(root(), options) {
        if (!config.empty()) testsupport::write_text(root() + "/install/lanvora.cfg", config);
    }
    std::string root() const { return dir_.file("host"); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    RunResult lanvora(const std::vector<std::string>& args) const {
        return run_program("lanvora", args, root(), "", dir_.path());
    }

private:
    TempDir dir_;
    testsupport::hostcache::Host host_;  // as lanvora-simhost writes it
};

// "instance adapter model MAC" of every port `lanvora -i` lists.
std::vector<std::string> listed_ports(const std::string& out) {
    static const std::regex kHead(R"( *(\d+)\. CNA: (\d+) CNA Port index: \d+ \(CNA Physical Port: \d+\) CNA Model: (\S+))");
    static const std::regex kMac(R"( *Mac Phys\. Address: (\S+) .*)");
    std::vector<std::string> v;
    const std::vector<std::string> lines = testsupport::split_lines(out);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch head, mac;
        if (std::regex_match(lines[i], head, kHead) && std::regex_match(lines[i + 1], mac, kMac))
            v.push_back(head[1].str() + " " + head[2].str() + " " + head[3].str() + " " + mac[1].str());
    }
    return v;
}

TEST(ModelE2E, FourFamiliesGiveTheirPortsInOrder) {
    const Host host({"--adapters", "r4v,kestra,vintra,tazmir"}, kShowVintra);
    const RunResult r = host.lanvora({"-i"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Adapters in the API's order (by serial number), each port once.
    EXPECT_EQ(listed_ports(r.out), (std::vector<std::string>{
                                       "1 1 VT8242 02:4c:56:13:00:00",
                                       "2 1 VT8242 02:4c:56:13:00:01",
                                       "3 2 VN8242X 02:4c:56:10:00:00",
                                       "4 2 VN8242X 02:4c:56:10:00:01",
                                       "5 3 VN8342 02:4c:56:11:00:00",
                                       "6 3 VN8342 02:4c:56:11:00:01",
                                       "7 4 VN8442 02:4c:56:12:00:00",
                                       "8 4 VN8442 02:4c:56:12:00:02",
                                       "9 4 VN8442 02:4c:56:12:00:01",
                                       "10 4 VN8442 02:4c:56:12:00:03",
                                   }))
        << r.out;
    EXPECT_EQ(count_of(r.out, "Loading: "), 4 + 10);
}

TEST(ModelE2E, SixteenFunctionAdapterShowsEightUnlessTheFilterIsOff) {
    struct Case {
        std::string config;
        int ports;  // functions loaded and listed
    };
    const Case cases[] = {
        {kShowVintra, 8},
        {std::string(kShowVintra) + kNoPartitionFilter, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        const Host host({"--adapters", "vintra16"}, c.config);
        const RunResult r = host.lanvora({"-i"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(count_of(r.out, "Loading:  1. CNA Physical Port"), c.ports) << r.out;
        EXPECT_EQ(static_cast<int>(listed_ports(r.out).size()), c.ports) << r.out;
        if (c.ports != 8) continue;
        // Functions 0, 2, 4 and 6 of the first physical port and 1, 3, 5 and
        // 7 of the second, each once.
        for (const char* line :
             {"Physical Port : 1 (Index :  1) Function ID :  0", "Physical Port : 1 (Index :  3) Function ID :  2",
              "Physical Port : 1 (Index :  5) Function ID :  4", "Physical Port : 1 (Index :  7) Function ID :  6",
              "Physical Port : 2 (Index :  9) Function ID :  1", "Physical Port : 2 (Index : 11) Function ID :  3",
              "Physical Port : 2 (Index : 13) Function ID :  5", "Physical Port : 2 (Index : 15) Function ID :  7"})
            EXPECT_EQ(count_of(r.out, line), 1) << line << "\n" << r.out;
    }
}

TEST(ModelE2E, PortWithAZeroMacIsNotedAndIsNoInstance) {
    const Host host({"--adapters", "r4v,kestra", "--set", "eth2:mac=00:00:00:00:00:00"});
    const RunResult r = host.lanvora({"-i"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err,
                       "1. CNA - One or more ports are disabled and will not be available to view or select.\n"),
              1);
    EXPECT_EQ(listed_ports(r.out), (std::vector<std::string>{"1 1 VN8242X 02:4c:56:10:00:00",
                                                             "2 2 VN8342 02:4c:56:11:00:00",
                                                             "3 2 VN8342 02:4c:56:11:00:01"}))
        << r.out;
    // Three instances: the number a fourth would have is refused.
    EXPECT_EQ(host.lanvora({"-i", "4"}).exit_code, 103);
    EXPECT_EQ(host.lanvora({"-i", "3"}).exit_code, 0);
}

TEST(ModelE2E, DcbxSwitchesReportEveryPortAndTheFirstFailure) {
    // The simulated ports refuse every DCBX change (29).
    const Host host({"--adapters", "r4v"});
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;
        int exit_code;
    };
    const Case cases[] = {
        {{"-resetdcbx"}, {"Failed DCBX reset for 1. CNA Port\n", "Failed DCBX reset for 2. CNA Port\n"}, 29},
        {{"-resetdcbx", "2"}, {"Failed DCBX reset for 2. CNA Port\n"}, 29},
        {{"-ondcbx"}, {"Failed DCBX enable for 1. CNA Port\n", "Failed DCBX enable for 2. CNA Port\n"}, 29},
        {{"-offdcbx", "1"}, {"Failed DCBX disable for 1. CNA Port\n"}, 29},
        {{"-offdcbx", "3"}, {}, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const RunResult r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        testsupport::expect_in_order(r.out + r.err, c.lines);
        EXPECT_EQ(count_of(r.out + r.err, " CNA Port\n"), static_cast<int>(c.lines.size())) << r.out << r.err;
    }
}

TEST(ModelE2E, SaveWritesTheHostElement) {
    const Host host({"--adapters", "r4v,kestra"});
    const std::string file = host.file("host.xml");
    testsupport::write_text(file, "an older export\n<port>\n");
    const RunResult r = host.lanvora({"-save", file});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(testsupport::read_text(file), "<Host>\n</Host>\n");
    EXPECT_NE(r.out.find("Successfully saved this Host info to file " + file + ".\n"), std::string::npos) << r.out;

    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* line;
    };
    const Case cases[] = {
        {{"-save", ""}, 110, "Failed to save this Host info to file.\n"},
        {{"-save", host.file("no-such-folder/host.xml")}, 110, "Failed to save this Host info to file "},
        // A name the parameter cannot hold whole is refused, not cut short.
        {{"-save", host.file(std::string(130, 'n') + ".xml")}, 100, "A parameter was invalid."},
        {{"-save"}, 100, "A parameter was invalid."},
        {{"-save", "a", "b"}, 100, "A parameter was invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RunResult e = host.lanvora(c.args);
        EXPECT_EQ(e.exit_code, c.exit_code) << e.out << e.err;
        EXPECT_NE((e.out + e.err).find(c.line), std::string::npos) << e.out << e.err;
    }
    // Nothing was written under a name cut short.
    for (const auto& entry : std::filesystem::directory_iterator(host.file("")))
        EXPECT_EQ(entry.path().filename().string().find("nnnn"), std::string::npos) << entry.path();
}

TEST(ModelE2E, LoadBuildsTheTeamAndVlanTablesBeforeTheirCheckpoints) {
    const Host host({"--adapters", "r4v,kestra", "--virtual-ifs"},
                    "net.cli.trace.output.file = true\nnet.cli.trace.level = 400\n");
    const RunResult r = host.lanvora({"-i"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string trace = testsupport::read_text(host.file("lanvora.trace.txt"));
    // The closing steps in their order, each call before the checkpoint
    // that follows it; the VLAN step loads the interface list once.
    testsupport::expect_in_order(
        trace, {"(After nicadapter_update_port_misc_properties)", "Entering: TEAM_init_teams",
                "Entering: TEAMS_set_interface_reload_needed", "Entering: VLANS_init_vlans",
                "Refreshing interfaces ... Please wait ...", "Entering: cnainterface_getVLANIDListExistingIFs",
                "(After VLANS_init_vlans)", "Entering: vtdriver_check_vtdriver_installation_set_active",
                "Entering: TEAMS_set_interface_reload_needed", "Entering: TEAMS_reload_interfaces_when_needed",
                "Entering: TEAM_init_teams", "Entering: vtdriver_isInstalled", "Entering: cnainterface_getVTDriverInfo",
                "(After loadAdapters)", "Entering: cl2_CNAINFO"});
    EXPECT_EQ(count_of(trace, "Refreshing interfaces ... Please wait ..."), 1) << trace;
    // The list is the load's: the listing's team rebuild does not read it again.
    const std::string listing = trace.substr(trace.find("Entering: cl2_CNAINFO"));
    EXPECT_NE(listing.find("Entering: TEAMS_reload_interfaces_when_needed"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Entering: cnainterface_getInterfaces"), std::string::npos) << listing;

    // The refresh goes to the trace only; what the listing shows is unchanged.
    const Host plain({"--adapters", "r4v,kestra", "--virtual-ifs"});
    const RunResult shown = plain.lanvora({"-i"});
    EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
    EXPECT_EQ(shown.out.find("Please wait"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.err, "");
}

}  // namespace
