// The command table and the menu items as linked into the program, and the
// binding the entry point hands to the framework: every row and every item
// reaches a handler, and the program record is complete.
#include "app/program.h"
#include "commands/cl2_sriov.h"
#include "commands/commands.h"
#include "commands/front_end.h"
#include "commands/menu_items.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "portmodel/portmodel.h"

#include "bound_commands.h"
#include "test_program.h"
#include "test_params.h"
#include "test_reports.h"
#include "test_upper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace {

// Walks the linked command table, the menus and the early switches to their ends and checks that
// each entry leads to a function, apart from a few rows that are meant to have none. It then
// checks how records of function pointers are bound: an incomplete or null record is refused and
// the one bound before stays in force. The fixture holds a BoundCommands object for the length of
// each test. Menu item and early switch counts are written into the tests, so adding an entry
// means changing them here too.
class FrontTables : public ::testing::Test {
protected:
    BoundCommands bound_;
};

// Gives the first row with exactly this name, or null. The end row is not compared, so its name
// "NULL CMD" cannot be found. Several tests use the result without a null check, so the names they
// pass must be in the table.
CFI_PARAM_ROW* find_row(const char* sw) {
    for (CFI_PARAM_ROW* r = cfi_cmdline; !cfi_isEndRow(*r); ++r)
        if (std::strcmp(r->name, sw) == 0) return r;
    return nullptr;
}

// Compares the characters and not the pointers, so equal texts from different places match. text
// must not be null.
bool among(const char* text, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (std::strcmp(text, s) == 0) return true;
    return false;
}

TEST_F(FrontTables, CommandTableHas144RowsAndTheEndRow) {
    // The accessor hands out the linked table itself, not a copy.
    EXPECT_EQ(cfi_commandTable(), cfi_cmdline);
    int rows = 0;
    std::set<std::string> switches;
    while (!cfi_isEndRow(cfi_cmdline[rows])) {
        const CFI_PARAM_ROW& r = cfi_cmdline[rows];
        EXPECT_EQ(r.name[0], '-') << r.name;
        EXPECT_TRUE(switches.insert(r.name).second) << "duplicate " << r.name;
        EXPECT_EQ(r.paramIndexes[0], -1);
        // "-lp" differs from the other rows in one bit: 0x3f without 0x04 is 0x3b.
        EXPECT_EQ(r.flags, std::strcmp(r.name, "-lp") == 0 ? 0x3b : 0x3f) << r.name;
        ++rows;
    }
    // The counted rows must equal the constant, because that constant is then used as the index of
    // the end row and, less one, of the last command.
    EXPECT_EQ(rows, CFI_CMDLINE_ROWS);
    const CFI_PARAM_ROW& end = cfi_cmdline[CFI_CMDLINE_ROWS];
    EXPECT_STREQ(end.name, "NULL CMD");
    EXPECT_STREQ(end.keyword, "end of");
    EXPECT_STREQ(end.text, "end of table");
    EXPECT_STREQ(cfi_cmdline[0].name, "-b_obsolete_for_reuse");
    EXPECT_STREQ(cfi_cmdline[2].name, "-i");
    EXPECT_STREQ(cfi_cmdline[CFI_CMDLINE_ROWS - 1].name, "-validateflash");
}

TEST_F(FrontTables, RowsSharingIdsAndFunctions) {
    EXPECT_EQ(find_row("-h")->id, 17);
    EXPECT_EQ(find_row("-ei")->id, 17);
    // Two switches share an id here, so an id alone does not tell which row was given; the name
    // does.
    EXPECT_EQ(find_row("-minidump")->id, 180);
    EXPECT_EQ(find_row("-minidump_mask")->id, 180);
    EXPECT_EQ(find_row("-wip")->action, find_row("-cwd")->action);
    EXPECT_EQ(find_row("-wip")->args, find_row("-cwd")->args);
    EXPECT_EQ(find_row("-vtrestore")->args, find_row("-vt_restore")->args);
    // These two take their arguments the same way but do different work, so their names must not
    // be treated as two spellings of one switch.
    EXPECT_NE(find_row("-vtrestore")->action, find_row("-vt_restore")->action);
    EXPECT_EQ(find_row("-H"), nullptr);  // matched exactly, case included
}

// Every row reaches a handler, its own or the framework's; the rows without
// functions answer "Function not supported.".
TEST_F(FrontTables, EveryCommandRowReachesAHandler) {
    // The deduced type is an initializer list, which is what among takes. A row that gains or
    // loses its functions has to be moved in or out of these lists.
    const auto no_functions = {"-lp", "-dumpnvram", "-dumpcore", "-la", "-isnstable"};
    const auto no_arguments = {"-h", "-ei", "-ver", "-v", "-ic"};
    for (CFI_PARAM_ROW* r = cfi_cmdline; !cfi_isEndRow(*r); ++r) {
        SCOPED_TRACE(r->name);
        if (among(r->name, no_functions)) {
            EXPECT_EQ(r->action, nullptr);
            EXPECT_EQ(r->args, nullptr);
            // With no argument function the argument step passes with 0; the refusal, 131, comes
            // from the action step.
            EXPECT_EQ(cfi_runArgs(r, 0, nullptr), 0);
            EXPECT_EQ(cfi_runAction(r), 131);
            continue;
        }
        EXPECT_NE(r->action, nullptr);
        // Checks both directions at once: the listed rows have no argument function, and a row
        // outside the list must have one.
        EXPECT_EQ(r->args == nullptr, among(r->name, no_arguments));
    }
    EXPECT_EQ(find_row("-h")->action, &cfi_printHelp);
    EXPECT_EQ(find_row("-ei")->action, &cfi_printErrorInfo);
    EXPECT_EQ(find_row("-ic")->action, &cfi_printInternalCode);
    EXPECT_EQ(find_row("-i")->action, &cl2_CNAINFO);
    EXPECT_EQ(find_row("-i")->args, &cl2_CNAINFO_params);
    EXPECT_EQ(find_row("-sriov")->action, &cl2_sriov);
    EXPECT_EQ(find_row("-sriov")->args, &cl2_sriov_params);
}

// Every menu of the tree got its items, every item has an action, and each
// menu ends with refresh and its own exit, which leaves that menu.
TEST_F(FrontTables, EveryMenuItemReachesAHandler) {
    // In the order of cfi_menuTree, since the two are compared index by index. The items counted
    // include the refresh and exit rows.
    const struct {
        CFI_MENU* menu;
        int items;
    } menus[] = {
        {&cfi_mainMenu, 11},
        {&cfi_hostLevelInfoAndOperationsTbl, 4},
        {&CNA_ConfigureTeamsMenuTbl, 14},
        {&CNA_ConfigureVLANsMenuTbl, 9},
        {&cnaLevelInfoAndOperationsTbl, 8},
        {&cnaOptionsTbl, 4},
        {&cnaHardawereDiagnosticsTbl, 10},
        {&cfi_portLevelInfoAndOperationsTbl, 11},
        {&cfi_portLinkConfigTbl, 5},
        {&portSettingsConfigTbl, 14},
        {&portStatisticsConfigTbl, 6},
        {&cfi_portDiagTbl, 10},
        {&CNA_LoopBackTestMenuTbl, 7},
        {&portDataCenterBridgingTbl, 4},
    };
    int tree = 0;
    while (cfi_menuTree[tree] != nullptr) ++tree;
    // ASSERT, because the loop below uses one index for both tables and would run past the shorter
    // one if the lengths differed.
    ASSERT_EQ(tree, static_cast<int>(std::size(menus)));
    for (int m = 0; m < tree; ++m) {
        CFI_MENU* menu = menus[m].menu;
        SCOPED_TRACE(menu->heading);
        EXPECT_EQ(cfi_menuTree[m], menu);
        ASSERT_NE(menu->items, nullptr);
        int n = 0;
        for (const CFI_PARAM_ROW* item = menu->items; !cfi_isEndRow(*item); ++item, ++n) {
            EXPECT_NE(item->action, nullptr) << item->text;
            EXPECT_EQ(item->args, nullptr) << item->text;
            EXPECT_EQ(item->flags, 0x3f) << item->text;
            EXPECT_EQ(item->paramIndexes[0], -1) << item->text;
        }
        // Stops here on a wrong count. Past this point n is at least 4, the smallest count in the
        // list, so n - 2 and n - 1 are valid indexes.
        ASSERT_EQ(n, menus[m].items);
        const CFI_PARAM_ROW& refresh = menu->items[n - 2];
        const CFI_PARAM_ROW& exit = menu->items[n - 1];
        EXPECT_STREQ(refresh.name, "R");
        EXPECT_STREQ(exit.name, "E");
        EXPECT_EQ(refresh.action, &PORT_Refresh);
        // Set to 1 first so that the exit has something to clear. The action is really run, and
        // the flag of this very menu must drop to 0; an exit wired to another menu would leave it
        // at 1.
        menu->active = 1;
        exit.action();
        EXPECT_EQ(menu->active, 0);
    }
}

// The program record is complete, and a record with a null member is
// refused rather than bound.
TEST_F(FrontTables, ProgramRecordIsCompleteAndAnIncompleteOneIsRefused) {
    EXPECT_TRUE(cfi_programComplete(lanvora_program));
    EXPECT_TRUE(cfi_bind_program(&lanvora_program));
    // Compares addresses: the program record is bound by reference and not copied, so it has to
    // outlive its use. The incomplete record below is a local variable, and the address check
    // after it shows that it did not replace the bound one.
    EXPECT_EQ(&cfi_program(), &lanvora_program);
    CFI_PROGRAM missing = lanvora_program;
    missing.checkDriverPackage = nullptr;
    EXPECT_FALSE(cfi_bind_program(&missing));
    EXPECT_EQ(&cfi_program(), &lanvora_program);
    EXPECT_FALSE(cfi_bind_program(nullptr));
    // Puts the test program back, since the binding is shared by the process and later tests would
    // otherwise run with the real record.
    bind_test_program();
}

// Each record with one member null in turn is refused, the bound one
// staying in place; `clears` covers every member.
template <typename Record, size_t N>
void expect_null_members_refused(const Record& complete, void (*const (&clears)[N])(Record&),
                                 bool (*bind)(const Record*), const Record& (*bound)()) {
    // The records consist of function pointers, so size divided by pointer size is the number of
    // members. A member added without its own entry in clears stops the build here. The count is
    // what is checked, so each entry has to clear a different member.
    static_assert(N * sizeof(void (*)()) == sizeof(Record));
    const Record* before = &bound();
    for (size_t i = 0; i < N; ++i) {
        // A new copy in each round, so that exactly one member is null and a refusal can be put
        // down to that member.
        Record missing = complete;
        clears[i](missing);
        EXPECT_FALSE(bind(&missing)) << "member " << i;
        EXPECT_EQ(&bound(), before);
    }
}

// The records the port model and the reports run.
TEST_F(FrontTables, UpperRecordsWithANullMemberAreRefused) {
    using Model = NICADAPTER_UPPER_SERVICES;
    // One entry for each of the 15 members. The lambdas capture nothing and so convert to plain
    // function pointers, and the array's length gives N.
    static void (*const clearModel[])(Model&) = {
        [](Model& u) { u.listPorts = nullptr; },           [](Model& u) { u.showFamilyTotals = nullptr; },
        [](Model& u) { u.showAdapter = nullptr; },         [](Model& u) { u.statisticsAvailable = nullptr; },
        [](Model& u) { u.setPortTestDefaults = nullptr; }, [](Model& u) { u.changeAdapterAlias = nullptr; },
        [](Model& u) { u.offerSettingsSave = nullptr; },   [](Model& u) { u.askDcbxEnable = nullptr; },
        [](Model& u) { u.keepDcbxEnable = nullptr; },      [](Model& u) { u.followModel = nullptr; },
        [](Model& u) { u.reloadTeamInterfaces = nullptr; }, [](Model& u) { u.vtActionsPossible = nullptr; },
        [](Model& u) { u.vtSupportedAdapter = nullptr; },  [](Model& u) { u.vtInterfaces = nullptr; },
        [](Model& u) { u.vtDeveloperTest = nullptr; },
    };
    expect_null_members_refused(test_model_services(), clearModel, &nicadapter_bind_upper, &nicadapter_upper);
    // The helper passes real records, so a null pointer in place of a record is tried separately,
    // here and for the two records below.
    EXPECT_FALSE(nicadapter_bind_upper(nullptr));

    using Reports = DSP_UPPER_SERVICES;
    static void (*const clearReports[])(Reports&) = {
        [](Reports& u) { u.showSystemInfo = nullptr; },
        [](Reports& u) { u.showVlanTeamReport = nullptr; },
        [](Reports& u) { u.showFwMiniDump = nullptr; },
    };
    expect_null_members_refused(test_report_services(), clearReports, &dsp_bind_upper, &dsp_upper);
    EXPECT_FALSE(dsp_bind_upper(nullptr));

    using Params = PARAMS_UPPER_SERVICES;
    static void (*const clearParams[])(Params&) = {
        [](Params& u) { u.teamsCount = nullptr; },
        [](Params& u) { u.showTeams = nullptr; },
        [](Params& u) { u.teamTable = nullptr; },
        [](Params& u) { u.findPortIdxForMember = nullptr; },
        [](Params& u) { u.beforeDisplayTeamsList = nullptr; },
        [](Params& u) { u.setInterfaceReloadNeeded = nullptr; },
        [](Params& u) { u.setVlanRefreshNeeded = nullptr; },
        [](Params& u) { u.saveVtBeforeAddressChange = nullptr; },
        [](Params& u) { u.restoreVtAfterAddressChange = nullptr; },
        [](Params& u) { u.readParam = nullptr; },
        [](Params& u) { u.configurableParams = nullptr; },
        [](Params& u) { u.ifpIsValueValid = nullptr; },
        [](Params& u) { u.ifpSetValue = nullptr; },
        [](Params& u) { u.ifpFormattedValue = nullptr; },
    };
    expect_null_members_refused(test_param_services(), clearParams, &params_bind_upper, &params_upper);
    EXPECT_FALSE(params_bind_upper(nullptr));
}

// Every switch answered at start-up is a switch of the command table, so the
// switch check and the help know it too.
TEST_F(FrontTables, EarlySwitchesAreCommands) {
    ASSERT_NE(cfi_earlySwitches(), nullptr);
    int count = 0;
    // This list ends at a null word, not at an end row like the command table.
    for (const CFI_EARLY_SWITCH* e = cfi_earlySwitches(); e->word != nullptr; ++e, ++count) {
        EXPECT_NE(e->run, nullptr) << e->word;
        // The four spellings of the help request are excused from having a row of their own; they
        // still count towards the 16 below.
        if (std::strcmp(e->word, "-?") != 0 && std::strcmp(e->word, "?") != 0 &&
            std::strcmp(e->word, "-help") != 0 && std::strcmp(e->word, "help") != 0) {
            EXPECT_NE(find_row(e->word), nullptr) << e->word;
        }
    }
    EXPECT_EQ(count, 16);
}

TEST_F(FrontTables, SearchedTablesInOrder) {
    // Fills cfi_allCmdsTbl, so it has to run before the table is read.
    cfi_initAllCmdTbl();
    ASSERT_NE(cfi_allCmdsTbl, nullptr);
    EXPECT_EQ(cfi_allCmdsTbl[0], cfi_cmdline);
    EXPECT_EQ(cfi_allCmdsTbl[1], cfi_cmdList1);
    EXPECT_EQ(cfi_allCmdsTbl[2], portDataCenterBridbingSettings);
    EXPECT_EQ(cfi_allCmdsTbl[3], cnaOptions);
    EXPECT_EQ(cfi_allCmdsTbl[4], cfi_hostLevelInfoAndOperations);
    EXPECT_EQ(cfi_allCmdsTbl[5], cfi_portLevelInfoAndOperations);
    // The null after the sixth table marks the end of the list, so a table added to the search
    // must go in front of it.
    EXPECT_EQ(cfi_allCmdsTbl[6], nullptr);
}

}  // namespace
