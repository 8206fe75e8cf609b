// The main road end to end: `lanvora -i`, `-i N` and `-pinfo` on simulated
// hosts and on the shipped demo host, compared with golden outputs, and the
// exit codes of the port-argument forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using testsupport::TempDir;
using testsupport::write_text;

using e2e::DemoHost;
using e2e::expect_golden;
using e2e::expect_goldens;
using e2e::GoldenCase;
using e2e::SimHost;

// Built on the first call and kept until the test program ends, so a test that uses it must only
// read. Tests that change settings or need other adapters or flags make a SimHost of their own.
const SimHost& default_host() {
    static const SimHost host({});
    return host;
}

TEST(ListingE2E, DefaultHost) {
    const GoldenCase cases[] = {
        {{"-i"}, 0, "listing/sim_i.txt"},
        {{"-i", "1"}, 0, "listing/sim_i_1.txt"},
        // Port 1 (eth1): IPv4 by DHCP, two IPv6 addresses, a DHCP server and
        // three name servers, so the lists take continuation lines.
        {{"-pinfo", "1"}, 0, "listing/sim_pinfo_1.txt"},
        {{"-pinfo"}, 0, "listing/sim_pinfo_all.txt"},
    };
    expect_goldens(default_host(), cases);
}

// The flag word is decimal: 2113 = 2048 (IFF_SLAVE) + 64 (IFF_RUNNING) + 1 (IFF_UP), so the port
// is up and running as well as enslaved. Without the 2048 it would be an ordinary port, and
// neither golden would test the hidden address.
TEST(ListingE2E, BondSlaveWithAnEmptyAddressBlock) {
    // eth2 enslaved (IFF_SLAVE): its summary hides the address behind the
    // note; the port information has nothing to show.
    const SimHost slave({"--set", "eth2:ifflags=2113"});
    auto r = slave.lanvora({"-i", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The error stream is appended to the output, so a stray warning breaks the golden too. The
    // golden holds the two one after the other, not as a terminal would mix them.
    expect_golden("listing/sim_slave_i_2.txt", r.out + r.err);
    r = slave.lanvora({"-pinfo", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_golden("listing/sim_slave_pinfo_2.txt", r.out + r.err);
}

TEST(ListingE2E, DemoHost) {
    const DemoHost demo;
    const GoldenCase cases[] = {
        {{"-i"}, 0, "listing/demo_i.txt"},
        {{"-i", "1"}, 0, "listing/demo_i_1.txt"},
    };
    expect_goldens(demo, cases);
}

// One run and what it must give. The text is looked for in the output followed by the error
// stream, so a row does not say which of the two carries it.
struct ExitCase {
    std::vector<std::string> args;
    int code;
    const char* shows;  // a text the output must hold, or empty
};

// The rows run in order on the same host, and what an accepted setting changes stays for the rows
// below it. A new row must hold whatever the rows above it have set.
TEST(ListingE2E, PortArgumentExitCodes) {
    // A host of its own: the accepted settings below change its ports.
    const SimHost host({});
    TempDir files;
    // The file exists but holds only the word "image". That gets it past the check for a missing
    // file (110) and as far as the load, which ends with 32; this shows that the argument form
    // itself was accepted.
    write_text(files.file("img.bin"), "image");
    const std::string img = files.file("img.bin");
    // Only the name is made, never the file, so the rows that use it get 110.
    const std::string missing = files.file("none.bin");
    // In the -i rows, 113 means the word is no port number and 103 that it is a number without a
    // port: "x" and "+1" give 113, "0" and "9" give 103. Blanks around a number are allowed, and
    // "1 2" in one word lists port 1, while "1" and "2" as two words give 100. The last -rd row
    // names its port counted from zero, so 12 is reported as 11.
    const ExitCase cases[] = {
        {{"-i"}, 0, " 4. CNA: 2 CNA Port index: 4 "},
        {{"-i", "1"}, 0, " 1. CNA: 1 CNA Port index: 1 "},
        {{"-i", "0"}, 103, "CNA instance specified is invalid or no CNAs."},
        {{"-i", "x"}, 113, "The specified CNA was invalid."},
        {{"-i", " 2 "}, 0, " 2. CNA: "},
        {{"-i", "1 2"}, 0, " 1. CNA: "},
        {{"-i", ""}, 113, ""},
        {{"-i", "+1"}, 113, ""},
        {{"-i", "1", "2"}, 100, "A parameter was invalid."},
        {{"-i", "9"}, 103, ""},
        {{"-pinfo", "x"}, 113, ""},
        // Accepted forms reach the load, which refuses a file that is no image.
        {{"-updimages", img}, 32, "Loading file "},
        {{"-updimages", "1", img}, 32, "Loading file "},
        {{"-updimages", "NoReset", img}, 32, "Loading file "},
        {{"-updimages", "1", "noreset", img}, 32, "Loading file "},
        {{"-updimages"}, 100, ""},
        {{"-updimages", "1", "reset"}, 100, ""},
        {{"-updimages", "9", img}, 100, ""},
        {{"-updimages", "9", "reset", img}, 103, ""},
        {{"-updimages", "1", "reset", "x", img}, 100, ""},
        {{"-updimages", missing}, 110, "The file name entered is invalid or does not exist."},
        {{"-updimages", "1", missing}, 110, ""},
        {{"-n", "Frame_Size"}, 100, ""},
        {{"-n", "x", "Frame_Size", "9000"}, 113, ""},
        {{"-n", "9", "Frame_Size", "9000"}, 103, ""},
        {{"-n", "1", "Frame_Size"}, 100, "Suspected 1 parameter when even number of parameters."},
        {{"-n", "1", "No_Such_Name", "1"}, 100, "Parameter No_Such_Name is invalid."},
        {{"-n", "Receive_Buffer_Count", "x", "Bogus", "1"}, 100, "Parameter Bogus is invalid."},
        {{"-n", "1", "Frame_Size", "9601"}, 100, "Parameter Frame_Size is invalid."},
        {{"-n", "1", "Frame_Size", "9000x"}, 100, "Parameter Frame_Size is invalid."},
        {{"-n", "1", "Frame_Size", "x9000"}, 100, "Parameter Frame_Size is invalid."},
        {{"-n", "1", "Large_Receive_Offload", "on"}, 100,
         "Parameter Large_Receive_Offload is not supported for this adapter/port/OS."},
        {{"-n", "1", "ping_count", "5"}, 100, "Parameter ping_count is invalid."},
        {{"-n", "Frame_Size", "9000"}, 0, "Successfully saved configured value(s) for 4. CNA Port Index ==="},
        {{"-n", "1", "Frame_Size", "9000"}, 0, "Successfully saved configured value(s) for 1. CNA Port Index ==="},
        {{"-n", "Jumbo_Frames_MTU_Value", "9000"}, 0, "Frame_Size                : 9000"},
        {{"-nh", "TEAM_TYPE", "3"}, 100, "Parameter TEAM_TYPE is invalid."},
        {{"-nh", "CNA_Alias"}, 100, ""},
        {{"-nh", "x", "CNA_Alias", "a"}, 113, ""},
        {{"-allowedvalues", "1"}, 113, ""},
        {{"-allowedvalues", "x", "Frame_Size"}, 113, ""},
        {{"-allowedvalues", "9", "Frame_Size"}, 103, ""},
        {{"-rd"}, 108, "Missing parameter."},
        {{"-rd", "1", "2"}, 108, "Missing parameter."},
        {{"-rd", "x"}, 113, "Parameter x is invalid."},
        {{"-rd", "12"}, 103, "CNA Port Instance 11 is invalid."},
    };
    for (const auto& c : cases) {
        const auto r = host.lanvora(c.args);
        std::string what;
        // Each word is quoted so that a failure shows empty and padded arguments: the row with " 2
        // " reads '-i' ' 2 '.
        for (const auto& a : c.args) what += "'" + a + "' ";
        EXPECT_EQ(r.exit_code, c.code) << what << "\n" << r.out << r.err;
        if (*c.shows) {
            EXPECT_NE((r.out + r.err).find(c.shows), std::string::npos) << what << "\n" << r.out << r.err;
        }
    }
}

// Each call is a separate run of the program, so the closing -i 1 can show the aliases only if the
// earlier runs stored them.
TEST(ListingE2E, SettingsByNameOnTheDemoHost) {
    // The demo host keeps aliases in its own properties, so they take.
    const DemoHost demo;
    const auto run = [&](const std::vector<std::string>& args) { return demo.lanvora(args); };
    // With -nh an unknown name is reported but does not stop the known one after it: Bogus gets
    // its message, CNA_Alias is still set and the exit code is 0. With -n an unknown name ends the
    // run with 100, as the rows of PortArgumentExitCodes show.
    auto r = run({"-nh", "1", "Bogus", "x", "CNA_Alias", "Lab1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Parameter Bogus is invalid."), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("CNA_Alias                 : Lab1"), std::string::npos) << r.out;
    r = run({"-n", "1", "Port_Alias", "MyPort"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("=== Changing Values for 1. CNA Port Index ==="), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Port_Alias                : MyPort"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Successfully saved configured value(s) for 1. CNA Port Index ==="), std::string::npos) << r.out;
    // The command named port 1, so a heading for port 2 would mean the setting had gone to other
    // ports too.
    EXPECT_EQ(r.out.find("2. CNA Port Index"), std::string::npos) << r.out;
    r = run({"-i", "1"});
    EXPECT_NE(r.out.find("Adapter Alias: Lab1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Port Alias: MyPort"), std::string::npos) << r.out;
}

TEST(ListingE2E, DemoFolderOnASimulatedHostListsTheStoreAndLeavesItAlone) {
    const DemoHost demo;
    const SimHost host({"--adapters", "r4v,kestra"});
    const std::string store = demo.folder() + "/agent.properties";
    // Read before either run, so the comparison at the end covers both the plain run and the one
    // on the simulated host.
    const std::string before = testsupport::read_text(store);
    const auto plain = demo.lanvora({"-i"});
    ASSERT_EQ(plain.exit_code, 0) << plain.out << plain.err;
    // The program gets the simulated host as its root but the demo folder as its working folder.
    // Its output must equal that of the plain demo run, so the folder's store decides what is
    // listed, not the host's r4v and kestra adapters.
    const auto r = testsupport::run_program("lanvora", {"-i"}, host.root(), "", demo.folder());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(testsupport::read_text(store), before);
}

// The injected fault makes the system call that sets the MTU fail with EIO, while flow control is
// not touched by it. The run still ends with 198, although one of the two values was taken.
TEST(ListingE2E, PartialCommitListsWhatThePortHolds) {
    // The frame size is refused, flow control lands: the listing shows the
    // port as it is, not the refused 9000.
    const SimHost host({"--adapters", "kestra", "--fault", "* ioctl SIOCSIFMTU errno=EIO"});
    const auto r = host.lanvora({"-n", "1", "Frame_Size", "9000", "Flow_Control", "Rx"});
    EXPECT_EQ(r.exit_code, 198) << r.out << r.err;
    EXPECT_NE(r.out.find("Frame_Size                : 1500\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Flow_Control              : Rx Enabled\n"), std::string::npos) << r.out;
    // The typed value may not appear anywhere in the output, not only on the Frame_Size line.
    EXPECT_EQ(r.out.find("9000"), std::string::npos) << r.out;
}

TEST(ListingE2E, AliasesWithoutTheSharedStoreSayWhichFileAndListWhatThePortHolds) {
    // The simulated host has no /etc/agent.properties; the API never makes one.
    const SimHost host({"--adapters", "r4v"});
    const std::string kNoStore =
        "Unable to save the alias: the properties file /etc/agent.properties is missing or cannot be written.\n";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;  // in this order
    };
    // Without a port number, a setting is tried on both ports of the adapter: the failure on port
    // 1 must not keep port 2 from being tried and listed, so its texts follow those of port 1.
    const Case cases[] = {
        {{"-n", "1", "Port_Alias", "up"},
         {"=== Changing Values for 1. CNA Port Index ===\n", "Port_Alias                : None\n",
          "Failed to save one or all values for 1. CNA Port Index ===\n"}},
        // The frame size comes after the failed alias: it never reaches the port.
        {{"-n", "1", "Port_Alias", "up", "Frame_Size", "9000"},
         {"Port_Alias                : None\n", "Frame_Size                : 1500\n",
          "Failed to save one or all values for 1. CNA Port Index ==="}},
        {{"-n", "Port_LAA_MAC_Alias", "laa"},
         {"=== Changing Values for 1. CNA Port Index ===\n", "Port_LAA_MAC_Alias        : None\n",
          "Failed to save one or all values for 1. CNA Port Index ===\n",
          "=== Changing Values for 2. CNA Port Index ===\n", "Port_LAA_MAC_Alias        : None\n",
          "Failed to save one or all values for 2. CNA Port Index ===\n"}},
        {{"-nh", "1", "CNA_Alias", "up"}, {"CNA_Alias                 : None\n"}},
        {{"-nh", "CNA_Alias", "up"},
         {"=== Changing CNA Values for 1. CNA Port Index ===\n", "CNA_Alias                 : None\n",
          "=== Changing CNA Values for 2. CNA Port Index ===\n", "CNA_Alias                 : None\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(e2e::joined(c.args));
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, 198) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(kNoStore), std::string::npos) << r.out << r.err;
        // The order matters because the same alias line is expected once for each port: a search
        // without order would find port 1's line twice and miss that port 2's is absent.
        testsupport::expect_in_order(r.out, c.shown);
        // No value the port does not hold.
        for (const char* typed : {": up\n", ": laa\n", ": 9000\n"}) EXPECT_EQ(r.out.find(typed), std::string::npos) << r.out;
    }
    // Checked after the loop, so it covers every case: none of the failed saves may leave a
    // properties file behind.
    EXPECT_FALSE(std::filesystem::exists(host.root() + "/etc/agent.properties"));
    // The second case asked for 9000 after its failed alias. The port's own MTU file shows that
    // the value was not applied, which the listing alone could not prove.
    EXPECT_EQ(testsupport::read_text(host.root() + "/sys/class/net/eth1/mtu"), "1500\n");
    const auto shown = host.lanvora({"-i", "1"});
    EXPECT_NE(shown.out.find("Adapter Alias: None"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Port Alias: None"), std::string::npos) << shown.out;
}

// The check for adapters comes before the check of the arguments. On a host with adapters "-i x"
// gives 113, "-i 1 2" as separate words gives 100 and "-rd" alone gives 108; here they all give
// 103.
TEST(ListingE2E, WithoutAdaptersEveryPortFormGives103) {
    const SimHost none({"--adapters", "none"});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i"}, {"-i", "x"}, {"-i", "1", "2"}, {"-pinfo"}, {"-rd"}, {"-n", "x", "a", "b"},
          {"-nh", "CNA_Alias", "a"}, {"-allowedvalues", "1"}}) {
        const auto r = none.lanvora(args);
        EXPECT_EQ(r.exit_code, 103) << args[0] << " " << r.out << r.err;
    }
    const auto r = none.lanvora({"-i"});
    EXPECT_NE((r.out + r.err).find("CNA instance specified is invalid or no CNAs."), std::string::npos) << r.out << r.err;
    // The load's warning comes first (14: the API's "system error").
    EXPECT_NE((r.out + r.err).find("Warning: cnaRefreshCacheData returned rc=14\n"), std::string::npos) << r.out;
    EXPECT_EQ(none.lanvora({"-n"}).exit_code, 100);  // no word at all is refused before adapters are asked for
}

TEST(ListingE2E, HelpExamplesRunOnTheDemoHost) {
    // Every example of the help, run as shown on (a copy of) the demo host,
    // succeeds without an error line.
    const DemoHost demo;
    const auto help = testsupport::split_lines(demo.lanvora({"-h"}).out);
    const auto examples = std::find(help.begin(), help.end(), "Examples:");
    // The loop starts one past this line, so the test must stop here if the heading is missing:
    // stepping beyond the end would be undefined.
    ASSERT_NE(examples, help.end());
    int run = 0;
    // The section ends at the first empty line. Lines in it that lack the indented command prefix
    // are skipped as no examples.
    for (auto line = examples + 1; line != help.end() && !line->empty(); ++line) {
        const std::string prefix = "     lanvora ";
        if (line->rfind(prefix, 0) != 0) continue;
        std::vector<std::string> args;
        // Words are split at blanks alone, without a shell's quoting: a quoted argument in an
        // example would reach the program in pieces, with its quote marks.
        std::istringstream words(line->substr(prefix.size()));
        for (std::string w; words >> w;) args.push_back(w);
        // The examples share one demo host and run in the order of the help, so each must also
        // succeed after the changes made by those above it.
        const auto r = demo.lanvora(args);
        EXPECT_EQ(r.exit_code, 0) << *line << "\n" << r.out << r.err;
        EXPECT_EQ((r.out + r.err).find("Error: "), std::string::npos) << *line << "\n" << r.out << r.err;
        ++run;
    }
    // Without this a change to the help's indentation would make every line be skipped, and the
    // test would pass without running anything.
    EXPECT_GE(run, 5);
}

}  // namespace
