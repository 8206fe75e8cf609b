// The switches of the legacy slot table, the utility switches beside them
// and the menu items of the front end, through the real binary on a
// simulated host; the restore of a port's defaults in-process, against a
// recording gateway row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../app/e2e_host.h"
#include "../display/report_capture.h"
#include "bound_commands.h"
#include "commands/commands.h"
#include "commands/front_end.h"
#include "commands/menu_items.h"
#include "cna/wqm_binding.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_parser.h"
#include "framework/hostos.h"
#include "params/conf_cna_level.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/menu_items.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "test_program.h"
#include "testsupport.h"

namespace {

using report_test::captured;

namespace fs = std::filesystem;
using e2e::SimHost;
using testsupport::count_of;
using testsupport::RunResult;

// Built on the first call and shared by the tests that ask for it, so a file one of them writes
// stays in the work folder for the later ones. A test that needs other adapters, changes the
// simulated tree or wants an empty folder builds its own SimHost instead.
const SimHost& default_host() {
    static const SimHost host({});
    return host;
}

// The folder the runs of `host` work in.
std::string work_dir(const SimHost& host) { return fs::path(host.root()).parent_path().string(); }

// One run of the binary and what it must give. The exit code is compared exactly, while the text
// is only searched for, so a row does not pin the rest of the output.
struct SwitchCase {
    std::vector<std::string> args;
    int code;
    const char* shown;  // must appear in the output ("" for nothing to look for)
};

// Runs the binary once per row. The two streams are joined before the search, so a row does not
// say whether its text went to standard output or standard error. The checks are EXPECT, so a
// failing row does not hide the ones after it, and the message carries the arguments to tell the
// rows apart.
void expect_cases(const SimHost& host, const std::vector<SwitchCase>& cases) {
    for (const SwitchCase& c : cases) {
        const RunResult r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << "\n" << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << e2e::joined(c.args) << "\n" << r.out << r.err;
    }
}

// Many rows come in pairs that show which check answers first. With a value, CNA_Alias is refused
// for its prefix with 100; without one the same name gives 116, so the missing value is noticed
// before the name is judged. In the same way -model alone gives 172, but with an index 113.
TEST(LegacySwitches, EmptySlotOutcomesAndWordGrammars) {
    const SimHost& host = default_host();
    // Must exist before the rows run: -fa answers 110 for missing.bin but gets as far as 190 for
    // img.bin. The rows use the bare name because the runs work in this folder.
    testsupport::write_text(work_dir(host) + "/img.bin", "image");
    expect_cases(host, {
        {{"-import", "all", "0", "A", "host.xml"}, 103, "No ports were detected by lanvora\n"},
        {{"-import", "1,2", "0", "A", "host.xml"}, 100, "The ports specified by user were not detected by lanvora\n"},
        {{"-import", "all", "0", "BX", "host.xml"}, 100, ""},
        {{"-import", "all", "0", "BT"}, 100, ""},
        {{"-rdh", "0", "fn"}, 113, ""},
        {{"-rdh", "0", "AF"}, 100, ""},
        {{"-rdh", "32", "A"}, 100, ""},
        {{"-rdh", "0"}, 100, ""},
        {{"-model"}, 172, "No CNAs Detected in system\n\n"},
        {{"-model", "0"}, 113, ""},
        {{"-modelip"}, 172, "No CNAs Detected in system\n\n"},
        {{"-btime", "3"}, 113, ""},
        {{"-isready"}, 172, ""},
        {{"-mytest", "0"}, 113, ""},
        {{"-mytest"}, 172, ""},
        {{"-nh_obsolete", "0", "CNA_Alias", "x"}, 100, "Suspected parameter name (expecting CNA prefix): CNA_Alias\n"},
        {{"-nh_obsolete", "0", "abc", "x"}, 100, "Suspected parameter name (too short): abc\n"},
        {{"-nh_obsolete", "0", "TgtName", "x"}, 100, "Suspected parameter name (unexpected TGT prefix): TgtName\n"},
        {{"-nh_obsolete", "0", "hbaAlias", "x"}, 100, "Parameter hbaAlias is invalid.\n"},
        {{"-nh_obsolete", "0", "CNA_Alias"}, 116, ""},
        {{"-nh_obsolete", "0"}, 116, ""},
        {{"-fa", "a.bin", "b.bin"}, 108, ""},
        {{"-fa"}, 103, ""},
        {{"-fa", "missing.bin"}, 110, ""},
        // Work that is never done is not reported as done.
        {{"-fa", "img.bin"}, 190, "Function not implemented."},
        {{"-rmbootcode", "3"}, 190, ""},
        {{"-rmbootcode", "40"}, 100, ""},
        {{"-rmbootcode", "x"}, 100, ""},
        {{"-rmbootcode"}, 103, ""},
        {{"-lb", "3"}, 190, ""},
        {{"-lb"}, 103, ""},
        {{"-lb", "32"}, 100, ""},
        {{"-loopback", "1", "2", "3"}, 190, ""},
        {{"-lc", "0"}, 190, ""},
        {{"-lcd", "0"}, 0, ""},
        {{"-dv"}, 190, ""},
        {{"-b_obsolete_for_reuse", "anything"}, 0, ""},
        {{"-ping_obsolete_for_reuse"}, 0, ""},
    });
    // The switch must behave the same with and without a word after it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-ch_obsolete"}, {"-ch_obsolete", "5"}}) {
        const RunResult r = host.lanvora(args);
        EXPECT_EQ(r.exit_code, 0) << e2e::joined(args) << r.out << r.err;
        // A switch that only prints what the program prints on a run of this kind serves as the
        // yardstick, so that common text need not be spelled out here. Equality then means that
        // -ch_obsolete added nothing.
        const RunResult quiet = host.lanvora({"-b_obsolete_for_reuse"});
        EXPECT_EQ(r.out, quiet.out) << "prints nothing of its own";
    }
}

// Uses its own host, so host.xml cannot be a leftover of another test's run.
TEST(LegacySwitches, SaveHostWritesTheEmptyHostElement) {
    const SimHost host({});
    const std::string file = work_dir(host) + "/host.xml";
    RunResult r = host.lanvora({"-save", "host.xml"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Successfully saved this Host info to file host.xml.\n"), std::string::npos) << r.out;
    // The whole file is compared, so an extra element, a missing final newline or a change of
    // indentation fails here.
    EXPECT_EQ(testsupport::read_text(file), "<Host>\n</Host>\n");

    // The folder does not exist, so the file cannot be created. The reason may come on either
    // stream, but the closing failure line has to be on standard output.
    r = host.lanvora({"-save", "/no/such/dir/x.xml"});
    EXPECT_EQ(r.exit_code, 110) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("That filename is invalid.\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("Failed to save this Host info to file /no/such/dir/x.xml.\n"), std::string::npos) << r.out;
    EXPECT_EQ(host.lanvora({"-save"}).exit_code, 100);
}

// A save that ends with 190 must not look like a success: no line may say so and no file may be
// left behind. The host is shared, so another test that made x.cfg in its folder would break the
// file check.
TEST(UtilitySwitches, ConfigurationSaveAndRestoreClaimNothing) {
    const SimHost& host = default_host();
    const std::string file = work_dir(host) + "/x.cfg";
    const RunResult r = host.lanvora({"-config_save", "x.cfg"});
    EXPECT_EQ(r.exit_code, 190) << r.out << r.err;
    EXPECT_NE(r.out.find("Attempting to save Configuration.\n"), std::string::npos) << r.out;
    EXPECT_EQ(count_of(r.out + r.err, "Successfully"), 0) << r.out;
    EXPECT_FALSE(fs::exists(file));
    // A named file that is missing stops the restore with 110, while a restore without a name gets
    // as far as its "Attempting" line and ends with 190.
    expect_cases(host, {
        {{"-config_restore", "missing.cfg"}, 110, ""},
        {{"-config_save", "a", "b"}, 100, ""},
        {{"-config_restore"}, 190, "Attempting to restore Configuration.\n"},
    });
    // The argument functions under their own names: no word passes, two are refused.
    char a[] = "a", b[] = "b";
    // The words are writable arrays because a char* may not point at a string literal in C++.
    char* two[] = {a, b};
    EXPECT_EQ(cl2_validate_args_for_config_save(2, two), 100);
    EXPECT_EQ(cl2_validate_args_for_config_restore(2, two), 100);
    // With a count of 0 the array is null, so the functions have to look at the count before they
    // touch a word.
    EXPECT_EQ(cl2_validate_args_for_config_save(0, nullptr), 0);
    EXPECT_EQ(cl2_validate_args_for_config_restore(0, nullptr), 0);
}

TEST(UtilitySwitches, RangesTempTestAndRestoreWords) {
    const SimHost& host = default_host();
    const RunResult r = host.lanvora({"-viewranges", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The title has to stand between two ruled lines, hence the same ending before and after it.
    testsupport::expect_in_order(r.out, {"==\n", "Parameter ranges for port index: 1", "==\n"});
    // -rd takes exactly one word: none and two are refused with the same code and text. The
    // surplus word after -viewinterfaces is no error.
    expect_cases(host, {
        {{"-temptest"}, 0, "======== Interfaces =========== \n"},
        {{"-viewinterfaces", "x"}, 0, "======== Interfaces =========== \n"},
        {{"-rd"}, 108, "Missing parameter.\n"},
        {{"-rd", "1", "2"}, 108, "Missing parameter.\n"},
    });
    // The word counts ports from 1 and the message from 0, so the refused 5 is reported as
    // instance 4.
    const SimHost two({"--adapters", "r4v"});
    expect_cases(two, {{{"-rd", "5"}, 103, "CNA Port Instance 4 is invalid.\n"}});
}

// ---- menus ---------------------------------------------------------------------------

TEST(FrontMenus, SystemInformationLines) {
    // Asked of this process, so the expected line follows the account that runs the tests instead
    // of assuming an ordinary or a privileged user.
    const std::string user = cfi_OSD_is_privileged_usr() ? "Privileged; Adapter setup allowed"
                                                         : "Non Privileged; Adapter setup not allowed";
    // No arguments starts the menus, and the second parameter is the typed input: 2 and 1 reach
    // the page, the empty line answers its "Press the Enter key" pause, and the two E lines leave
    // the menus again.
    const RunResult r = default_host().lanvora({}, "2\n1\n\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"enter selection: \nHost Name   : simhost\nHost Version: ",
                                         "\nHost Type   : ", "\nUser Type   : " + user + "\n\n",
                                         "Press the Enter key to continue."});
}

TEST(FrontMenus, DataCenterBridgingOfAPortWithoutStatisticsStaysInThePortMenu) {
    // Port 2 of the converged adapter is rebuilt from flash: no statistics.
    const SimHost host({"--adapters", "r4v,kestra,vintra,tazmir"});
    // Done after the host has laid out its tree and before the binary reads it. A host of its own
    // is needed here, since the removal would change what other tests see.
    fs::remove_all(host.root() + "/sim/wqm/001");
    // 6 opens the port menu, 9 and 2 change to port 2, and 8 asks for the bridging menu.
    const RunResult r = host.lanvora({}, "6\n9\n2\n8\n\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, "Statistics data and DCBX Information is unavailable for this port"), 1)
        << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Port Data Center Bridging Menu\n"), 0);
    // The three headings are the entry, the return after the port change and the return after item
    // 8.
    EXPECT_EQ(count_of(r.out, "PORT Level Info & Operations Menu\n"), 3);
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 0);
}

// The menu must show the same port data as the -pinfo switch. One line that belongs to the port is
// taken from the switch's output and looked for in the menu's, because the menu text around it
// makes a full comparison useless.
TEST(FrontMenus, PortInformationOfTheCurrentPort) {
    const RunResult r = default_host().lanvora({}, "6\n9\n2\n2\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const RunResult pinfo = default_host().lanvora({"-pinfo", "2"});
    ASSERT_EQ(pinfo.exit_code, 0) << pinfo.out << pinfo.err;
    const size_t at = pinfo.out.find("Physical MAC Address        : ");
    ASSERT_NE(at, std::string::npos) << pinfo.out;
    // The length includes the newline: a line starting at 40 with its newline at 90 gives 90 - 40
    // + 1 = 51 characters. A longer value that merely begins the same way therefore does not
    // match.
    const std::string mac_line = pinfo.out.substr(at, pinfo.out.find('\n', at) - at + 1);
    EXPECT_NE(r.out.find(mac_line), std::string::npos) << r.out << "\n" << mac_line;
    EXPECT_EQ(count_of(r.out + r.err, "Function not supported"), 0);
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 0);
}

// ---- in-process: without adapters, and the restore against a recording row -------------

class PortModel : public ::testing::Test {
protected:
    // The port model is global to the process, so what an earlier test left is dropped first: the
    // library is closed and marked as not tried, and the call rows are reset. The port table comes
    // last because it is built from the new host through these.
    void load(const std::vector<std::string>& options) {
        testsupport::reset_sim_host(options);
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        cnainterface_reset_calls();
        nicadapter_initPortTable();
    }
    // Puts back the globals that load and the tests change, including a recording row, which would
    // otherwise answer calls of later tests.
    void TearDown() override {
        forget_selected_instance();
        nicadapter_unloadAdapters();
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
        cnainterface_reset_calls();
    }
};

TEST_F(PortModel, UtilitiesMenuWithoutAdapters) {
    load({"--adapters", "none"});
    int rc = -1;
    // The code starts at -1, so a call that never assigned it could not pass. The refusal must
    // also come before the menu title is printed.
    const std::string out = captured([&] { rc = CNA_OPTIONMenu(); });
    EXPECT_EQ(rc, 103);
    EXPECT_NE(out.find("No CNAs Detected in system\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("CNA Utilities Menu"), std::string::npos) << out;
}

// The table has no count; its end row stops the walk. A null value means the cell is not set.
bool any_adapter_cell_set() {
    for (const CFI_PARAM_ROW* row = nicAdapterTable; !cfi_isEndRow(*row); ++row)
        if (row->value != nullptr) return true;
    return false;
}

// The adapter-level parameters menu as the front end binds it: both items
// reach their operations on the (always empty) current legacy slot, so the
// display shows nothing and the editor only clears the value cells.
TEST_F(PortModel, CnaLevelParametersMenuItems) {
    load({});
    const BoundCommands bound;
    struct Case {
        const char* input;
        bool cells_kept;
    };
    for (const Case& c : {Case{"1\nE\n", true}, Case{"2\nE\n", false}}) {
        SCOPED_TRACE(c.input);
        // Set anew on each pass, so that item 1 keeping the cells and item 2 clearing them can be
        // told apart.
        ASSERT_EQ(CNA_set_VLAN_NUM("12"), 0);
        testsupport::StdinLines input(c.input);
        int rc = -1;
        const std::string out = captured([&] { rc = CNA_CnaLevelParametersMenu(); });
        EXPECT_EQ(rc, 0);
        testsupport::expect_in_order(out, {"CNA Level Parameters Menu", " 1. Display CNA Level Parameters\n",
                                           " 2. Configure CNA Level Parameters\n", " 5. Exit\n", "enter selection"});
        // Shown once on entry and once more after the item, before E is read.
        EXPECT_EQ(count_of(out, "CNA Level Parameters Menu\n"), 2) << out;
        EXPECT_EQ(count_of(out, "Invalid input."), 0) << out;
        EXPECT_EQ(any_adapter_cell_set(), c.cells_kept);
        EXPECT_EQ(cnaLevelParamsTbl.active, 0);
    }
    // TearDown does not clear this table, so a cell left here would reach later tests.
    cfi_FW_clearParamTbl(nicAdapterTable);
}

// Kept outside the test because a call row is a plain function pointer and cannot carry captured
// state.
std::vector<CNA_HANDLE> g_restored;
CNA_STATUS g_restore_status = 0;
CNA_STATUS recording_restore(CNA_HANDLE port) {
    g_restored.push_back(port);
    return g_restore_status;
}

TEST_F(PortModel, RestoreDefaultsOfTheNamedPort) {
    load({});
    // With a single port, a restore sent to the wrong one could not be noticed.
    ASSERT_GE(nicadapter_get_number_of_active_ports(), 2);
    const CNA_HANDLE first = static_cast<CNA_HANDLE>(nicadapter_get_instance_port(0)->info.port_handle);
    // A failing row status is not handed on: 102 comes back from the action as 1.
    for (const auto& [status, code] : {std::pair<CNA_STATUS, int>{0, 0}, {102, 1}}) {
        g_restored.clear();
        g_restore_status = status;
        cnainterface_calls().RestoreDefaultsForPort = &recording_restore;
        std::string word = "1";
        char* argv[] = {word.data()};
        // Has to run before the action, which takes no arguments and works on the port selected
        // here. The word 1 means instance 0, so the handle recorded below must be that of the
        // first port.
        ASSERT_EQ(cl2_CNAPORTRESOTREDEFAULTS_params(1, argv), 0);
        int rc = -1;
        captured([&] { rc = cl2_CNAPORTRESOTREDEFAULTS(); });
        EXPECT_EQ(rc, code) << status;
        ASSERT_EQ(g_restored.size(), 1u) << status;
        EXPECT_EQ(g_restored[0], first);
        EXPECT_EQ(nicadapter_get_current_instance(), 0);
    }
}

}  // namespace
