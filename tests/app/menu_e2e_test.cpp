// The interactive menus of the built program, driven through standard input
// on a simulated host with adapters, and their gates on hosts where a menu
// may not be entered.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using e2e::SimHost;
using testsupport::count_of;
using testsupport::RunResult;

// The team and VLAN menus open only through the configuration's override:
// the host has no VLAN/teaming driver.
class Menus : public ::testing::Test {
protected:
    Menus() {
        testsupport::write_text(host_.root() + "/install/lanvora.cfg", "net.cli.trace.generic.params.00 = true\n");
    }
    RunResult run(const std::string& script, const std::vector<std::string>& args = {}) {
        return host_.lanvora(args, script);
    }
    SimHost host_{{}};
};

TEST_F(Menus, MainMenuShowsItsItemsAndExits) {
    for (const char* exit_input : {"11\n", "e\n", "E\n"}) {
        SCOPED_TRACE(exit_input);
        const RunResult r = run(exit_input);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(count_of(r.out, "main Interactive Menu\n"), 1);
        EXPECT_NE(r.out.find(" 1. Display Program Version Information\n"), std::string::npos);
        EXPECT_NE(r.out.find(" 7. List All Velnor CNA Ports detected\n"), std::string::npos);
        EXPECT_NE(r.out.find("10. Refresh\n11. Exit\n"), std::string::npos);
        EXPECT_NE(r.out.find("enter selection: "), std::string::npos);
        EXPECT_EQ(count_of(r.err, "Invalid input."), 0);
    }
}

TEST_F(Menus, ItemsAreReachedByNumberAndHotKey) {
    // Host level by number, its exit by number; refresh by hot key (it
    // pauses); then the main menu's exit by hot key.
    const RunResult r = run("2\n4\nr\n\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Host Level Info & Operations Menu\n"), 1);
    EXPECT_NE(r.out.find(" 1. Display General System Information\n"), std::string::npos);
    EXPECT_EQ(count_of(r.out, "main Interactive Menu\n"), 3);
    EXPECT_EQ(count_of(r.out, "Press the Enter key to continue."), 1);
}

TEST_F(Menus, NestedMenusAndPortItems) {
    // CNA level, hardware diagnostics, hardware test, then out again.
    const RunResult r = run("5\n4\n1\n\nE\ne\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "CNA Level Info & Operations Menu\n"), 2);
    EXPECT_EQ(count_of(r.out, "CNA Hardware Diagnostics\n"), 2);
    EXPECT_NE(r.out.find(" 7. Transceiver DMI Data Test\n"), std::string::npos);
    EXPECT_EQ(count_of(r.out + r.err, "No CNAs Detected in system"), 0);
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 0);
}

TEST(MenuAlias, ChangeCnaAliasNameAsksAndStores) {
    // Port 3 selected, the CNA level menu, then "Change CNA Alias Name":
    // once with a new alias, once keeping it with an empty answer.
    const e2e::DemoHost demo;
    const std::string store = demo.folder() + "/agent.properties";
    const RunResult r = demo.lanvora({}, "9\n3\n5\n2\nLabX\n\n2\n\n\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "CNA_Alias [rack12-storage]: "), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "CNA_Alias [LabX]: "), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "Successfully saved CNA Alias\n"), 1) << r.out;
    EXPECT_NE(testsupport::read_text(store).find("host.cna.ethernet.hba.1.hba.alias=LabX\n"), std::string::npos);
}

TEST(MenuGates, AdapterAndPortMenusNeedAPort) {
    // Without adapters the CNA and port level menus are not entered: their
    // items write the message and pause, and the main menu comes back.
    const SimHost empty({}, false);
    const RunResult r = empty.lanvora({}, "5\n\n6\n\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, "No CNAs Detected in system\n"), 2);
    EXPECT_EQ(count_of(r.out, " 1. CNA Information\n"), 0);
    EXPECT_EQ(count_of(r.out, " 8. Data Center Bridging Menu\n"), 0);
    EXPECT_EQ(count_of(r.out, "main Interactive Menu\n"), 3);
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 0);
}

TEST(MenuGates, TeamsAndVlansWithoutTheDriverOrSwitchedOff) {
    // Neither menu opens; back in the main menu after the item's own pause,
    // which the configuration's switch precedes with the gate's, and no
    // message at the default trace level.
    struct Case {
        const char* cfg;  // install/lanvora.cfg, or null for none
        int pauses;
    };
    for (const Case& c : {Case{nullptr, 2}, Case{"net.cli.trace.generic.params.25 = l\n", 4},
                          Case{"net.cli.trace.generic.params.00 = true\nnet.cli.trace.generic.params.25 = l\n", 4},
                          Case{"net.cli.trace.generic.params.00 = yes\n", 2}}) {
        SCOPED_TRACE(c.cfg != nullptr ? c.cfg : "no configuration");
        const SimHost host({});
        if (c.cfg != nullptr) testsupport::write_text(host.root() + "/install/lanvora.cfg", c.cfg);
        const RunResult r = host.lanvora({}, c.pauses == 2 ? "3\n\n4\n\nE\n" : "3\n\n\n4\n\n\nE\n");
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(count_of(r.out, " 1. Display Teams List\n"), 0);
        EXPECT_EQ(count_of(r.out, " 1. Display VLAN List\n"), 0);
        EXPECT_EQ(count_of(r.out, "Press the Enter key to continue."), c.pauses);
        EXPECT_EQ(count_of(r.out, "main Interactive Menu\n"), 3);
        EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 0);
        EXPECT_EQ(count_of(r.out + r.err, "Vlan/Teaming"), 0);
    }
}

TEST_F(Menus, DisplayConfiguredPortSettingsShowsTheCurrentPort) {
    // Port 2 selected in the port level menu, then the settings menu's
    // display: the report of -iset 2, then one pause.
    const RunResult r = run("6\n9\n2\n4\n1\n\nE\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const RunResult iset = run("", {"-iset", "2"});
    ASSERT_EQ(iset.exit_code, 0) << iset.out << iset.err;
    // The report without the load's progress lines ahead of it.
    const size_t last_load = iset.out.rfind("\nLoading");
    const size_t body = last_load == std::string::npos ? 0 : iset.out.find('\n', last_load + 1) + 1;
    const std::string report = iset.out.substr(body);
    ASSERT_NE(report.find("Port_Alias"), std::string::npos) << iset.out;
    EXPECT_NE(r.out.find(report + "Press the Enter key to continue."), std::string::npos) << r.out << "\n" << report;
    EXPECT_EQ(count_of(r.out + r.err, "Function not supported"), 0);
}

TEST_F(Menus, PortLevelMenusNumberTheirItemsOnce) {
    // Port level twice; the second time down to the loopback menu and back.
    const RunResult r = run("6\nE\n6\n6\n2\nE\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, " 1. SR-IOV TEST\n"), 3);
    EXPECT_EQ(count_of(r.out, " 8. Data Center Bridging Menu\n 9. Select CNA Port\n10. Refresh\n11. Exit\n"), 3);
    EXPECT_EQ(count_of(r.out, " 7. FW Mini Dump\n"), 2);
    EXPECT_EQ(count_of(r.out, " 4. Start Diagnostics Test\n"), 1);
    EXPECT_EQ(count_of(r.out, "main Interactive Menu\n"), 3);
}

// Selects `numbers` in turn; each item answers with one pause, which the
// empty line after it ends. Then, when given, the menu's "Select CNA Port"
// item, answered with port 1.
std::string items(std::initializer_list<int> numbers, int select = 0) {
    std::string script;
    for (int n : numbers) script += std::to_string(n) + "\n\n";
    if (select != 0) script += std::to_string(select) + "\n1\n";
    return script;
}

TEST_F(Menus, EveryItemOfEveryMenuReachesItsAction) {
    // An item without its action would leave the line after it to the menu,
    // which reports it as invalid input.
    const std::string script =
        items({1}) + "7\n\n" + items({}, 9) +                                 // main (the list pauses once)
        "2\n" + items({1}, 2) + "E\n" +                                      // host level
        "3\n" + items({1, 2, 3}) + "4\n9\n\n" + items({5, 6}) +              // teams (the new team asks its
        "7\n\n\n" + items({8, 9, 10, 11, 12}) + "E\n" +                     // type first; the interface table
                                                                             // and its item pause each)
        "4\n" + items({1, 2}) + "3\ne\n" + items({4, 5}) + "6\n\n\n" +     // VLANs (the addition asks first)
        items({7}) + "E\n" +
        "5\n" + items({1}) + "2\n\n\n" + items({5}, 6) +                     // CNA level (the alias asks first)
        "3\n" + "1\n\n\n" + items({}, 2) + "E\n" +                           // utilities (no file typed)
        "4\n" + items({1, 2, 3, 4, 5, 6, 7}, 8) + "E\n" + "E\n" +          // hardware diagnostics
        "6\n" + items({1, 2}) + "7\n\n\n\n" + items({}, 9) +                   // port level (two MAC aliases asked)
        "3\n" + items({1, 2}, 3) + "E\n" +                                   // link
        "4\n" + items({1}) + "2\n" + std::string(9, '\n') + "\n" +          // settings: configure asks nine rows,
        "3\n\n\n" + items({4}) + "5\n\n\n" +                                  // the alias and the save ask first
        items({6, 7, 8, 9, 10, 11}, 12) + "E\n" +
        "5\n" + items({1, 2, 3}, 4) + "E\n" +                                // statistics
        "6\n" + "1\n" + std::string(6, '\n') +                                // port diagnostics: ping, its
        items({3, 4, 5, 6}) + "7\n\n\n" + items({}, 8) +                      // five answers; no dump file
        "2\n" + items({1, 2, 3, 4}, 5) + "E\n" + "E\n" +                   // loopback
        "8\n" + items({1}, 2) + "E\n" + "E\n" +                             // data center bridging
        "E\n";
    const RunResult r = run(script);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, "No CNAs Detected in system\n"), 0);
    EXPECT_EQ(count_of(r.out, "Select an CNA Port Index: Set value 0\n"), 12);
    EXPECT_NE(r.out.find("Host Name   : "), std::string::npos);
    EXPECT_EQ(count_of(r.out, "main Interactive Menu\n"), 9);
}

TEST_F(Menus, VpdAndDcbxItemsShowTheCurrentPort) {
    // Port 1 (R4V) selected in the port level menu; the settings menu's DCBX
    // configuration, then its IEEE item (nothing to show on R4V), then the
    // CNA level menu's VPD: each pauses once.
    const RunResult r = run("6\n9\n1\n4\n6\n\n9\n\nE\nE\n5\n5\n\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"Display DCBX Port Settings\n", "SAN Bandwidth Percentage: ",
                                         "Press the Enter key to continue.", "Press the Enter key to continue.",
                                         "VPD\n", "Serial Number                  : SIM201000000\n",
                                         "Press the Enter key to continue."});
    EXPECT_EQ(count_of(r.out, "Press the Enter key to continue."), 3);
    EXPECT_EQ(count_of(r.out, "Display IEEE DCBX Port Settings"), 0);
    EXPECT_EQ(count_of(r.out + r.err, "Function not supported"), 0);
}

TEST_F(Menus, InvalidInputIsReportedAndAskedAgain) {
    // Each invalid selection pauses; the empty line after it ends the pause.
    const RunResult r = run("x\n\n0\n\n12\n\n\n\n 1\n\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 5);
    EXPECT_EQ(count_of(r.out, "main Interactive Menu\n"), 6);
}

TEST_F(Menus, OverlongSelectionIsDroppedToTheEndOfItsLine) {
    const RunResult r = run(std::string(200, '1') + "\n\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 1);
    EXPECT_EQ(count_of(r.out, "main Interactive Menu\n"), 2);
}

TEST_F(Menus, ExitOnInvalidInputEndsWithOne) {
    const RunResult r = run("3\nE\nnope\n\n11\n", {"-eoeiim"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, " 1. Display Teams List\n"), 1);
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 1);
    EXPECT_NE((r.out + r.err).find("Error encountered."), std::string::npos);
    EXPECT_NE((r.out + r.err).find("rc=115 (0x73)"), std::string::npos);
}

TEST_F(Menus, ClosedInputEndsTheProgramNormally) {
    for (const char* script : {"", "6\n4\n", "x\n", "E"}) {
        SCOPED_TRACE(script);
        const RunResult r = run(script);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_LE(count_of(r.out, "main Interactive Menu\n"), 2);
        EXPECT_GE(count_of(r.out, "main Interactive Menu\n"), 1);
    }
    const RunResult r = run("", {"-eoeiim"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

TEST_F(Menus, TooManyCommandLineArgumentsAreRefused) {
    std::vector<std::string> args{"-i"};
    for (int i = 0; i < 70; ++i) args.push_back(std::to_string(i + 1));
    const RunResult r = run("", args);
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("A parameter was invalid."), std::string::npos);
}

}  // namespace
