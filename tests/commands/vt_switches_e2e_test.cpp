// The VLAN/teaming driver switches and the state-file viewer, run as the
// real program on simulated hosts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../display/report_capture.h"
#include "bound_commands.h"
#include "commands/front_end.h"
#include "e2e_host.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "simhost_fixture.h"
#include "test_program.h"
#include "testsupport.h"

namespace {

using e2e::SimHost;
using testsupport::count_of;

const char* const kLongNotice =
    "\n\t This action cannot be performed when VLAN & Teaming driver is not installed.\n"
    "\t To install the driver use the interactive command: \"Install/Update VLAN/Teaming driver, All adapters\"\n"
    "\t under the menu \"Host Level Info & Operations\";\n"
    "\t or use non-interactive \"-update_vtdriver\".\n\n";
const char* const kR4VNotice = "The VLAN/Teaming operations are not permitted when Tazmir adapter is not installed.";

// Built at the first call and then shared by the tests of this process, so a configuration or
// state file that one test writes is still there for the next. Tests therefore clear what they set
// before they end.
const SimHost& plain_host() {
    static const SimHost host({});
    return host;
}

const SimHost& tazmir_host() {
    static const SimHost host({"--adapters", "tazmir,r4v"});
    return host;
}

// The program picks up its settings at each run, so a call has to come before the run it is meant
// for. The tests count on the new text taking the place of the old: an empty text drops an earlier
// override.
void configure(const SimHost& host, const std::string& text) {
    testsupport::write_text(host.root() + "/install/lanvora.cfg", text);
}

// The folder the runs work in.
std::string work_dir(const SimHost& host) { return std::filesystem::path(host.root()).parent_path().string(); }

// Exit code 0 means the gate is open, 183 that it is closed. No driver is present here, so the
// answer comes from the settings alone.
TEST(VtGateE2E, OverrideDecidesWithoutDriver) {
    const SimHost& host = plain_host();
    struct Case {
        const char* cfg;
        int code;
        bool installed;
    };
    // The word true is taken in either case and so is the digit 1; another word, such as yes,
    // counts as not set. The last row sets both keys, where the override alone would have given 0.
    const Case cases[] = {
        {"net.cli.trace.generic.params.00 = true\n", 0, true},
        {"net.cli.trace.generic.params.00 = TRUE\n", 0, true},
        {"net.cli.trace.generic.params.00 = 1\n", 0, true},
        {"net.cli.trace.generic.params.00 = 0\n", 183, false},
        {"net.cli.trace.generic.params.00 = false\n", 183, false},
        {"net.cli.trace.generic.params.00 = yes\n", 183, false},
        {"", 183, false},
        // VLAN/teaming switched off for Linux wins over the override.
        {"net.cli.trace.generic.params.00 = true\nnet.cli.trace.generic.params.25 = L\n", 183, false},
    };
    for (const Case& c : cases) {
        configure(host, c.cfg);
        const auto r = host.lanvora({"-vtinstalled"});
        EXPECT_EQ(r.exit_code, c.code) << c.cfg << r.out << r.err;
        const std::string out = r.out + r.err;
        EXPECT_EQ(count_of(out, "vt driver installed\n"), c.installed ? 1 : 0) << c.cfg << out;
        EXPECT_EQ(count_of(out, "vt driver NOT installed\n"), c.installed ? 0 : 1) << c.cfg << out;
        // Without a Tazmir port the gate refuses silently.
        EXPECT_EQ(count_of(out, "This action cannot be performed"), 0) << c.cfg << out;
    }
    configure(host, "");
}

TEST(VtGateE2E, TazmirPortWithoutDriverShowsTheNotice) {
    const SimHost& host = tazmir_host();
    configure(host, "");
    const auto r = host.lanvora({"-vtinstalled"});
    EXPECT_EQ(r.exit_code, 183) << r.out << r.err;
    testsupport::expect_in_order(r.out + r.err, {kLongNotice, "vt driver NOT installed\n"});
}

TEST(VtSwitchesE2E, InformationSaveAndRestore) {
    const SimHost& host = plain_host();
    configure(host, "");
    const auto info = host.lanvora({"-vttest", "x", "y"});
    EXPECT_EQ(info.exit_code, 0) << info.out << info.err;
    testsupport::expect_in_order(info.out, {"Cached VTDriverProperties\n", "  Tazmir VT Driver Loaded: false\n",
                                            "  R4+ VT Driver Loaded: false\n", "NONCached VTDriverProperties\n",
                                            "  Tazmir VT Driver Loaded: false\n", "  R4+ VT Driver Loaded: false\n"});

    const std::string existing = work_dir(host) + "/saved.cfg";
    testsupport::write_text(existing, "port-count|1|\n");
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // The codes show the order of the checks while the gate is closed. Too many words give 100 and
    // a missing file 110 before the gate is asked; only then comes its 183. So "-vtrestore
    // missing.cfg" ends in 110, but with the existing file in 183. The first two switches answer
    // 190 even with the gate closed.
    const Case closed[] = {
        {{"-isvtinstalled"}, 190},
        {{"-uninstall_vtdriver", "a"}, 190},
        {{"-vtsave", "a", "b"}, 100},
        {{"-vt_save", "a", "b"}, 100},
        {{"-vtrestore", "missing.cfg"}, 110},
        {{"-vt_restore", "missing.cfg"}, 110},
        {{"-vtrestore", existing}, 183},
        {{"-vtsave", existing}, 183},
        {{"-vtsave"}, 183},
    };
    auto run_all = [&host](const auto& cases) {
        for (const Case& c : cases) {
            const auto r = host.lanvora(c.args);
            EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << r.out << r.err;
        }
    };
    run_all(closed);
    // From here the gate is open. The save and restore calls that ended in 183 above now get past
    // it and end in 190, so this line must stay between the two runs.
    configure(host, "net.cli.trace.generic.params.00 = true\n");
    const Case open[] = {
        {{"-vtrestore", existing}, 190},
        {{"-vt_restore", existing}, 190},
        {{"-vtsave", existing}, 190},
        {{"-vt_save"}, 190},
    };
    run_all(open);
    configure(host, "");
}

TEST(VtSwitchesE2E, UpdateDriverWords) {
    {
        const auto r = plain_host().lanvora({"-update_vtdriver"});
        EXPECT_EQ(r.exit_code, 190) << r.out << r.err;
        EXPECT_EQ(count_of(r.out + r.err, kR4VNotice), 1) << r.out << r.err;
    }
    const SimHost& host = tazmir_host();
    const std::string pkg = work_dir(host) + "/pkg";
    std::filesystem::create_directories(pkg);
    const std::string good = work_dir(host) + "/good";
    std::filesystem::create_directories(good);
    testsupport::write_text(good + "/vnvtidmp.inf", "[Version]\nDriverVer=07/01/2010,4.0.551.0\n");
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // Accepted words end in 190, refused ones in 100. The word force is recognised in lower case
    // and in first place, with at most one package folder after it: "force good" passes, while
    // "good good" and "force good x" do not.
    const Case cases[] = {
        {{"-update_vtdriver"}, 190},
        {{"-update_vtdriver", "force"}, 190},
        {{"-update_vtdriver", pkg, "force"}, 100},
        {{"-update_vtdriver", "Force"}, 100},  // a package name, and no package
        {{"-update_vtdriver", good}, 190},
        {{"-update_vtdriver", "force", good}, 190},
        {{"-update_vtdriver", good, good}, 100},
        {{"-update_vtdriver", "force", good, "x"}, 100},
    };
    for (const Case& c : cases) {
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << r.out << r.err;
        EXPECT_EQ(count_of(r.out + r.err, kR4VNotice), 0) << e2e::joined(c.args);
    }
}

// One port carrying VLANs 10 and 20 and one interface on VLAN 10, matching the two counts at the
// top. The cases add lines in front or behind; a second ifce-inifo line goes past ifce-count and
// gives 188, and so does an interface line without its CHK-2 mark.
const std::string kGoodState =
    "port-count|1|\nifce-count|1|\nport-inifo|0|00:11:22:33:44:77|10,20|\n"
    "ifce-inifo|10|192.168.1.5|255.255.255.0|None|CHK-1|0|None|CHK-2|0|CHK-3|0|\n";

TEST(VtStateViewE2E, FilesAndWords) {
    const SimHost& host = plain_host();
    const std::string dir = work_dir(host);
    struct Case {
        const char* name;
        std::string text;  // null content: no file
        int code;
        std::vector<std::string> shown;
    };
    // Lines are read in pieces of at most 1023 characters. "team-count|1|" has 13, so with 1011
    // blanks the line has 1024 and its last blank arrives as a line of its own, which must do no
    // harm. In the row after it the comment fills a piece exactly, so the count behind it starts a
    // fresh piece and is read as a count. In the None row the VLAN list is taken as ID 0 and
    // refused.
    const Case cases[] = {
        {"missing", "", 182, {"Unable to find or read file: "}},
        {"teams only", "team-count|1|\nteam-inifo|0|None|1|1|00:11:22:33:44:55|\n", 100, {"Number of Teams: 1\n"}},
        {"good", kGoodState, 0,
         {"Accessing file: ", "Number of Teams: 0\n", "Number of Ports: 1\n", "----------------\n",
          "MAC :00:11:22:33:44:77 (VLAN IDs: 10 20)\n", "Number of VLANS: 1\n", "VLAN ID             : 10\n",
          "IPv4Address         : 192.168.1.5\n"}},
        {"team type 6",
         "team-count|1|\n" + kGoodState + "team-inifo|0|None|6|1|00:11:22:33:44:55|\n", 1,
         {"Suspected team type on line :team-inifo|0|None|6|1|00:11:22:33:44:55|\n; expeting 1 .. 5; got: 6\n"}},
        {"port VLAN None", "port-count|1|\nifce-count|1|\nport-inifo|0|00:11:22:33:44:77|None|\n", 1,
         {"Suspecte vlan id value: 0\n"}},
        {"no CHK-2", "port-count|1|\nifce-count|1|\nifce-inifo|10|None|None|None|CHK-1|0|None|0|CHK-3|0|\n", 188, {}},
        {"two interfaces for one",
         kGoodState + "ifce-inifo|11|None|None|None|CHK-1|0|None|CHK-2|0|CHK-3|0|\n", 188, {}},
        // A line longer than 1023 characters is read on as further lines.
        {"count line of 1024 characters",
         "team-count|1|" + std::string(1024 - 13, ' ') + "\n" + kGoodState + "team-inifo|0|None|1|1|00:11:22:33:44:55|\n",
         0, {"Number of Teams: 1\n", "Number of Ports: 1\n"}},
        {"count after a comment of 1023 characters",
         "#" + std::string(1022, 'x') + "team-count|1|\n" + kGoodState + "team-inifo|0|None|1|1|00:11:22:33:44:55|\n",
         0, {"Number of Teams: 1\n", "Number of Ports: 1\n"}},
    };
    for (const Case& c : cases) {
        // The row's place in the table gives each case a file of its own, state_0.cfg onward, and
        // the removal clears what an earlier run may have left there.
        const std::string file = dir + "/state_" + std::to_string(&c - cases) + ".cfg";
        std::filesystem::remove(file);
        // The case's name decides that no file is written; empty text alone would still make an
        // empty file.
        if (std::string(c.name) != "missing") testsupport::write_text(file, c.text);
        const auto r = host.lanvora({"-vtcfgview", file});
        EXPECT_EQ(r.exit_code, c.code) << c.name << "\n" << r.out << r.err;
        testsupport::expect_in_order(r.out + r.err, c.shown);
        if (std::string(c.name) == "missing") {
            EXPECT_EQ(count_of(r.out, "Unable to find or read file: " + file + "\n"), 1) << r.out;
        }
    }

    // Without a file name: the installation folder's state file.
    const std::string installed = host.root() + "/install/vtstate.cfg";
    // Removed first so that the run without a file name finds none. The same path is then filled
    // and the run repeated, which shows that both the 182 and the 0 come from this one default
    // place.
    std::filesystem::remove(installed);
    auto r = host.lanvora({"-vtcfgview"});
    EXPECT_EQ(r.exit_code, 182) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "/install/vtstate.cfg\n"), 1) << r.out;
    testsupport::write_text(installed, kGoodState);
    r = host.lanvora({"-vtcfgview"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Number of Ports: 1\n"), 1) << r.out;
    std::filesystem::remove(installed);

    r = host.lanvora({"-vtcfgview", "a", "b"});
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
}

// The program takes -vtcfgview itself only as the first word; a global
// parameter before it is refused by the switch check before any parsing, so
// the parser's form of the switch is reached in-process only.
TEST(VtStateViewE2E, GlobalParameterBeforeTheSwitch) {
    const SimHost& host = plain_host();
    const std::string installed = host.root() + "/install/vtstate.cfg";
    // A good file is put where the viewer looks by default. If the viewer ran after all, "Number
    // of Ports" would show, so its absence proves that the run ended before any viewing.
    testsupport::write_text(installed, kGoodState);
    const auto r = host.lanvora({"-PA", "-vtcfgview"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, "Error Command Line Parameter Invalid\n"), 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Number of Ports"), 0) << r.out;
    std::filesystem::remove(installed);
}

TEST(VtStateViewParser, PositionalWordsAfterAGlobalParameter) {
    testsupport::reset_sim_host({});
    const BoundCommands bound;
    cfi_initAllCmdTbl();
    const std::string installed = testsupport::sim_host() + "/install/vtstate.cfg";
    struct Case {
        std::vector<std::string> words;
        bool state_file;
        int code;
        const char* shown;
    };
    // The second row is the first without a state file; both use the default path. The last row's
    // empty text is found in any output, which leaves only its code 100 to be checked.
    const Case cases[] = {
        {{"-PA", "-vtcfgview"}, true, 0, "MAC :00:11:22:33:44:77 (VLAN IDs: 10 20)\n"},
        {{"-PA", "-vtcfgview"}, false, 182, "Unable to find or read file: "},
        {{"-PA", "-vtcfgview", installed}, true, 0, "Number of Ports: 1\n"},
        {{"-PA", "-vtcfgview", "a", "b"}, true, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(e2e::joined(c.words));
        std::filesystem::remove(installed);
        if (c.state_file) testsupport::write_text(installed, kGoodState);
        // The program name takes the first place, so the first case gives three words in all. The
        // list must be complete before the pointers are taken, as growing it afterwards could move
        // the strings and leave argv pointing at freed memory.
        std::vector<std::string> words = {"lanvora"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        const int argc = static_cast<int>(argv.size());
        int rc = -1;
        const std::string out = report_test::captured([&] { rc = cfi_parseCmdLine(argc, argv.data(), cfi_paramTable); });
        EXPECT_EQ(rc, c.code) << out;
        EXPECT_NE(out.find(c.shown), std::string::npos) << out;
        // The cases run in one process and each begins with -PA, so what the parser remembers of
        // it is dropped before the next parse.
        forget_global_param(CFI_PARAM_PAUSE);
    }
    std::filesystem::remove(installed);
}

TEST(VtStateViewE2E, Test1ReadsItsFixedFile) {
    const SimHost& host = plain_host();
    // On this platform the colon and the backslashes are ordinary characters, so this is a single
    // file in the folder the program runs in and no subfolder is needed.
    const std::string file = work_dir(host) + "/c:\\tmp\\temp.txt";
    std::filesystem::remove(file);
    auto r = host.lanvora({"-test1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, " *** Ports:"), 0) << r.out;
    testsupport::write_text(file, kGoodState);
    r = host.lanvora({"-test1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out, {" *** Teams:\n", " *** Ports:\n", "00:11:22:33:44:77\n", "VLAN IDs:\n",
                                         "10 \n", "20 \n"});
    std::filesystem::remove(file);
}

}  // namespace

namespace {

// On this platform the API serves no VLAN list: the lists are empty and an
// addition ends in its failure path.
TEST(VlanSwitchesE2E, ApiWithoutVlanLists) {
    const SimHost& host = plain_host();
    configure(host, "net.cli.trace.generic.params.00 = true\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> out;
    };
    // 99999999999 does not fit in 32 bits and is refused with 100, both as a VLAN ID and as a list
    // index. A valid pair such as 1 and 100 gets further, to the reading of the ID list, and ends
    // in 102. Deleting where there is nothing to delete is no failure and gives 0.
    const Case cases[] = {
        {{"-vlanlist"}, 0, {"VLAN List:\n", "Nothing to display.\n"}},
        {{"-vlanlist", "x"}, 100, {"Unexpected argument.\n"}},
        {{"-vlanadd_preview"}, 0, {"VLAN List:\n", "ListIndex:  1 CNA:  1 CNA Port:  1  VLAN ID:  None MAC: "}},
        {{"-vlandel_preview"}, 0, {"VLAN List:\n", "No VLANS to display.\n"}},
        {{"-vlanadd", "1", "100"},
         102,
         {"About to set VLAN ID(s) for ListIndex: 1\n", "Error while getting VLAN ID list.\n",
          "Error while setting VLAN ID.\n"}},
        {{"-vlanadd", "1", "99999999999"}, 100, {}},
        {{"-vlanadd", "99999999999", "100"}, 100, {"One or more values out of range.\n", "Invalid input.\n"}},
        {{"-vlandel", "1", "5"}, 0, {"VLAN List:\n", "Nothing to display.\n"}},
    };
    for (const Case& c : cases) {
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[0] << r.out << r.err;
        testsupport::expect_in_order(r.out + r.err, c.out);
    }
    configure(host, "");
    EXPECT_EQ(host.lanvora({"-vlanlist"}).exit_code, 183);
}

// A bond master and a VLAN interface carry the address of the port under
// them; each port is still its own interface (eth1 and eth2 are the slaves
// of bond0, eth1.100 sits on eth1).
TEST(VlanSwitchesE2E, BondSlavesAreTheirOwnInterfaces) {
    // Not one of the shared hosts, because bond and VLAN interfaces are wanted; it goes with the
    // test, so its configuration need not be cleared.
    const SimHost host({"--adapters", "tazmir,r4v,kestra,vintra", "--virtual-ifs"});
    auto r = host.lanvora({"-i", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("    Description: eth1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("bond0"), std::string::npos) << r.out;

    configure(host, "net.cli.trace.generic.params.00 = true\n");
    r = host.lanvora({"-vlanadd_preview"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::vector<std::string> rows;
    // Two ports to an adapter: for i = 5 this gives CNA 3, an address ending in 12:00:00 and the
    // description eth5.
    for (int i = 1; i <= 6; ++i)
        rows.push_back("ListIndex:  " + std::to_string(i) + " CNA:  " + std::to_string((i + 1) / 2) +
                       " CNA Port:  " + std::to_string(i) + "  VLAN ID:  None MAC: 02:4c:56:1" +
                       std::to_string((i - 1) / 2) + ":00:0" + std::to_string((i - 1) % 2) +
                       " Description: eth" + std::to_string(i) + "\n");
    testsupport::expect_in_order(r.out, rows);
    // The rows above prove what is there, this count that there is nothing besides: bond0 or
    // eth1.100 would make a seventh row.
    EXPECT_EQ(count_of(r.out, "ListIndex: "), 6) << r.out;
}

// The port listing rebuilds the team table before it lists.
TEST(VlanSwitchesE2E, PortListingRebuildsTheTeamTable) {
    const SimHost& host = plain_host();
    // The message about the rebuild is looked for in the trace, so the level is raised and the
    // trace sent to the console. Both settings are dropped again right after the run, as the host
    // is shared.
    configure(host, "net.cli.trace.level=400\nnet.cli.trace.output.console=true\n");
    const auto r = host.lanvora({"-i"});
    configure(host, "");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out + r.err, {"Re-initializing teams ... Please wait ...\n", " 1. CNA: 1 CNA Port index: 1 "});
    EXPECT_EQ(r.out.find("Problem with reloading interfaces"), std::string::npos) << r.out;
}

}  // namespace
