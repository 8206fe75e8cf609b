// Word checks of the team change switches against a faked team table: the
// team parameter switch's optional team and pairs, the interface parameter
// switch's port and pairs, and the team, name and description words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "captured_call.h"
#include "commands/cl2_team_changes.h"
#include "commands/commands.h"
#include "framework/cfi_parser.h"
#include "params/port_params.h"
#include "simhost_fixture.h"
#include "team_fakes.h"
#include "testsupport.h"

namespace {

using testsupport::Captured;
using testsupport::captured;
namespace tf = teamfakes;

// The parameter cells, the team fakes and the port table are state of the whole process, shared by
// the tests in this executable. So the set-up clears the cells before use, and the tear-down
// undoes each part again.
class TeamChangeWords : public ::testing::Test {
protected:
    void SetUp() override {
        tf::start(false);
        // Two teams make 1 and 2 the valid team numbers; the cases use 9 as a number that names
        // none.
        tf::add_team("bond0");
        tf::add_team("bond1");
        tf::serve();
        clear_cells();
        cfi_setPortParamTable(PortParam);
    }
    void TearDown() override {
        tf::clear();
        clear_cells();
        nicadapter_unloadAdapters();
        cnainterface_reset_calls();
        TEAM_free_teams();
        cfi_setPortParamTable(nullptr);
    }
    static void clear_cells() {
        for (int row : {1, 6}) cfi_FW_clearParam(nicAdapterTable, row);
        cfi_FW_clearParam(PortParam, PORTPARAM_VT_NAME);
        cfi_FW_clearParam(PortParam, PORTPARAM_FRAME_SIZE);
        // This cell's text is heap memory. It is set to null right after being freed, because the
        // set-up, each case and the tear-down all come through here, and a second free of the same
        // pointer would be an error.
        std::free(cfi_paramTable[CFI_PARAM_INSTANCE].value);
        cfi_paramTable[CFI_PARAM_INSTANCE].value = nullptr;
    }
    // The words are taken by value, so argv points at writable strings that live until the check
    // returns. No null pointer closes argv; a check has to go by the count.
    static Captured run(int (*check)(int, char**), std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        return captured([&] { return check(static_cast<int>(argv.size()), argv.data()); });
    }
    static std::string cell(const CFI_PARAM_ROW* table, int row) {
        const char* text = params_cell(table, row);
        return text != nullptr ? text : "(none)";
    }
};

TEST_F(TeamChangeWords, TeamParameterSwitch) {
    struct Case {
        std::vector<std::string> words;
        int code;
        const char* team;  // the team row afterwards
        const char* name;  // the name row afterwards
        const char* shows;
    };
    // A number too large for 32 bits ends like any unknown team, with 103, while a word that is no
    // number gives 113. An odd count of words stores nothing. An unknown name does not stop the
    // pairs after it: NoSuchRow makes the result 100, yet the name n is stored.
    const Case cases[] = {
        {{"2", "User_Assigned_Name", "t2"}, 0, "2", "t2", ""},
        {{"9", "User_Assigned_Name", "x"}, 103, "(none)", "(none)", ""},
        {{"99999999999", "User_Assigned_Name", "x"}, 103, "(none)", "(none)", ""},
        {{"x", "User_Assigned_Name", "y"}, 113, "(none)", "(none)", ""},
        {{"2", "User_Assigned_Name"}, 100, "(none)", "(none)",
         "Suspected 2 parameter when even number of parameters.\n"},
        {{"User_Assigned_Name", "t.x"}, 0, "(none)", "t.x", ""},  // stored without its check
        {{"NoSuchRow", "1", "User_Assigned_Name", "n"}, 100, "(none)", "n", "Parameter NoSuchRow is invalid.\n"},
        {{"1"}, 100, "(none)", "(none)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        // Without this a team or name stored by the case before could pass for the result of this
        // one.
        clear_cells();
        tf::serve();
        const Captured out = run(&cl2_validate_port_args_for_non_int_configure_vt_switch, c.words);
        EXPECT_EQ(out.rc, c.code);
        EXPECT_EQ(cell(nicAdapterTable, 1), c.team);
        EXPECT_EQ(cell(PortParam, PORTPARAM_VT_NAME), c.name);
        EXPECT_NE(out.out.find(c.shows), std::string::npos) << out.out;
    }
}

TEST_F(TeamChangeWords, InterfaceParameterSwitch) {
    EXPECT_EQ(run(&cl2_validate_port_args_for_vtparconfig_switch, {}).rc, 100);
    EXPECT_EQ(run(&cl2_validate_port_args_for_vtparconfig_switch, {"1", "Frame_Size", "9000"}).rc, 0);
    // Port 1 is stored counting from zero, as 0. The fallback of -1 differs from that, so a cell
    // left unset cannot pass.
    EXPECT_EQ(cfi_paramInt(CFI_PARAM_INSTANCE, -1), 0);
    EXPECT_EQ(cell(PortParam, PORTPARAM_FRAME_SIZE), "9000");
    EXPECT_EQ(run(&cl2_validate_port_args_for_vtparconfig_switch, {"x", "Frame_Size", "9000"}).rc, 113);
    EXPECT_EQ(run(&cl2_validate_port_args_for_vtparconfig_switch, {"99", "Frame_Size", "9000"}).rc, 103);
    EXPECT_EQ(run(&cl2_validate_port_args_for_vtparconfig_switch, {"Frame_Size"}).rc, 100);
    // The four actions are called directly, with no word check before them, and answer 190
    // whatever the cells hold.
    EXPECT_EQ(cl2_vtparconfig(), 190);
    EXPECT_EQ(cl2_vtparview(), 190);
    EXPECT_EQ(cl2_vt_prim_clear(), 190);
    EXPECT_EQ(cl2_vt_prim_set(), 190);
}

TEST_F(TeamChangeWords, TeamNameAndDescriptionWords) {
    struct Case {
        int (*check)(int, char**);
        std::vector<std::string> words;
        int code;
    };
    // ALL is taken only in capitals. A name with a dot is refused here, though the team parameter
    // switch stores t.x, and a team that is no number gives 100 here against 113 there.
    const Case cases[] = {
        {&cl2_validate_port_args_for_team_inst, {"1"}, 0},
        {&cl2_validate_port_args_for_team_inst, {"ALL"}, 0},
        {&cl2_validate_port_args_for_team_inst, {"all"}, 100},
        {&cl2_validate_port_args_for_team_inst, {}, 100},
        {&cl2_validate_port_args_for_team_inst, {"1", "2"}, 100},
        {&cl2_validate_port_args_for_set_team_name, {"1", "my_team"}, 0},
        {&cl2_validate_port_args_for_set_team_name, {"1", "my.team"}, 100},
        {&cl2_validate_port_args_for_set_team_name, {"x", "name"}, 100},
        {&cl2_validate_port_args_for_set_team_name, {"1"}, 100},
        {&cl2_validate_port_args_for_team_prim_set, {"1", "Port one"}, 0},
        {&cl2_validate_port_args_for_team_prim_set, {"1", ""}, 100},
        {&cl2_validate_port_args_for_vt_prim_set, {"1", "d", "e"}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        clear_cells();
        EXPECT_EQ(run(c.check, c.words).rc, c.code);
    }
}

}  // namespace
