// The menu engine driven through standard input: numbering, selection by
// number and hot key, invalid input, parameter prompts, clearing of values
// after an action and the end of input.
#include "framework/cfgn.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_main.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "test_program.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Drives the menu engine with scripted standard input and checks which actions ran, what was
// printed and how the menus ended. Actions leave their traces in one shared object of this type,
// which the fixture clears before each test. A run feeds a script, captures both output streams
// and enters the top menu, which returns once its active flag is cleared or the input ends.
// Submenus are entered from inside an action, so they nest as ordinary calls.
struct Counts {
    // The instance starts at -1, the same value the reading action uses as its fallback, so a real
    // number shows that a value was present.
    int alpha = 0, refresh = 0, sub_item = 0, seen_file = 0, seen_instance = -1;
    std::string file_in_action;
};
Counts g;

// Declared ahead because the actions refer to the menus, while the menus' item tables refer to the
// actions.
extern CFI_MENU g_top;
extern CFI_MENU g_sub;

int act_alpha() { return ++g.alpha; }
int act_refresh() { return ++g.refresh; }
int act_sub_item() { return ++g.sub_item; }
// Runs the submenu to its end before returning, so the top menu carries on where it left off.
int enter_sub() { return cfi_ui_enterMenu(&g_sub); }
// Clearing the flag is what ends the menu's loop; the submenu has its own flag, so leaving it
// keeps the top menu running.
int exit_top() { return g_top.active = 0; }
int exit_sub() { return g_sub.active = 0; }
int act_sets_values() {
    cfi_setFWFile("left.bin");
    return cfi_setInstParam("4");
}
// Turns a null text into an empty one, so a cleared value can be compared as a string.
int act_reads_values() {
    const char* file = cfi_paramText(CFI_PARAM_FWFILE);
    g.file_in_action = file ? file : "";
    g.seen_instance = cfi_paramInt(CFI_PARAM_INSTANCE, -1);
    return 0;
}
int act_reads_second_file() {
    const char* file = cfi_paramText(CFI_PARAM_FWFILE_2);
    g.file_in_action = file ? file : "";
    return 0;
}

// Gives a row one parameter to ask for; -1 ends the list.
CFI_PARAM_ROW with_params(CFI_PARAM_ROW row, int first) {
    row.paramIndexes[0] = first;
    row.paramIndexes[1] = -1;
    return row;
}

// The scripts choose by position, from 1 for Alpha to 8 for Exit, so moving or inserting a row
// changes what they select. Rows five and six carry a parameter that is asked for before their
// action runs.
CFI_PARAM_ROW g_top_items[] = {
    cfi_menuItem("alpha", "alpha", "Alpha", &act_alpha),
    cfi_menuItem("sub", "sub", "Sub Menu", &enter_sub),
    cfi_menuItem("set", "set", "Set Values", &act_sets_values),
    cfi_menuItem("read", "read", "Read Values", &act_reads_values),
    with_params(cfi_menuItem("file", "file", "Ask File", &act_reads_second_file), 8),
    with_params(cfi_menuItem("inst", "inst", "Ask Instance", &act_alpha), 1),
    cfi_menuItem("R", "refresh", "Refresh", &act_refresh),
    cfi_menuItem("E", "exit", "Exit", &exit_top),
    cfi_endRow(),
};
CFI_PARAM_ROW g_sub_items[] = {
    cfi_menuItem("item", "item", "Sub Item", &act_sub_item),
    cfi_menuItem("E", "exit", "Exit", &exit_sub),
    cfi_endRow(),
};

CFI_MENU g_top = {"Top", "Top Heading", "enter selection", 0, 0, nullptr, g_top_items, 0, "End Of Table", {}};
CFI_MENU g_sub = {"Sub", "Sub Heading", "enter selection", 0, 0, nullptr, g_sub_items, 0, "End Of Table", {}};

class MenuEngine : public ::testing::Test {
protected:
    void SetUp() override {
        g = Counts{};
        cfgn_init_trace_cfg_values();
        // Set after the defaults are loaded, since loading them comes first; TearDown loads them
        // again to undo it.
        cfgn_get_trace_cfg_values()->net_cli_clear_screen.value = 0;
        cfi_ui_resetInput();
        lnvui_menuInit(cfi_paramTable);
    }
    // Ends the redirected input first, then clears what the engine and the parameters remember.
    // The selected instance needs its own reset because it outlives an action.
    void TearDown() override {
        input_.reset();
        cfi_ui_resetInput();
        cfi___eoeiim__ = 0;
        cfi_FW_clearParamTbl(cfi_paramTable);
        forget_selected_instance();
        lnvui_menuInit(nullptr);
        cfgn_init_trace_cfg_values();
    }

    // Standard input becomes `script`, ended after it.
    void feed(const std::string& script) {
        // Ends the previous redirection before the next one begins. The engine's own input state
        // is not reset here.
        input_.reset();
        input_.emplace(script, true);
    }

    // Runs the top menu on `script`; keeps standard output and error.
    void run(const std::string& script) {
        feed(script);
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        cfi_ui_enterMenu(&g_top);
        out_ = testsupport::captured_stdout();
        err_ = testsupport::captured_stderr();
    }

    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        // Resumes one character after each hit, so overlapping occurrences would count too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::string out_, err_;
    std::optional<testsupport::StdinLines> input_;
};

TEST_F(MenuEngine, NumbersItemsOnceAndShowsThem) {
    run("E\n");
    EXPECT_EQ(g_top.numbered, 1);
    EXPECT_EQ(g_top.active, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_top_items[i].id, i + 1);
    EXPECT_NE(out_.find("Top Heading\n\n"), std::string::npos);
    EXPECT_NE(out_.find(" 1. Alpha\n"), std::string::npos);
    EXPECT_NE(out_.find(" 8. Exit\n"), std::string::npos);
    EXPECT_NE(out_.find("enter selection: "), std::string::npos);

    // Entering the menu a second time must leave the numbers as they are, not continue from 9.
    run("E\n");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_top_items[i].id, i + 1);
}

TEST_F(MenuEngine, SelectsByNumberAndHotKey) {
    // "1" and "01" both reach Alpha; "r", "R" and "7" all reach Refresh, so hot keys ignore case.
    // The 8 leaves the menu before the end of input is noticed.
    run("1\n01\nr\nR\n7\n8\n");
    EXPECT_EQ(g.alpha, 2);
    EXPECT_EQ(g.refresh, 3);
    EXPECT_EQ(g_top.active, 0);
    EXPECT_EQ(count(err_, "Invalid input."), 0);
    EXPECT_EQ(cfi_ui_inputEnded(), 0);
}

TEST_F(MenuEngine, InvalidSelectionsPauseAndAskAgain) {
    // Each invalid selection is followed by the line that ends its pause.
    run("0\n\n9\n\nx\n\n\n\n 1\n\nalpha\n\n1\ne\n");
    // The six are "0", "9", "x", an empty line, " 1" and "alpha": numbers outside 1 to 8, an
    // unknown key, a leading blank and an item's long name are all refused.
    EXPECT_EQ(count(err_, "Invalid input.\n"), 6);
    EXPECT_EQ(count(out_, "Press the Enter key to continue.\n"), 6);
    EXPECT_EQ(g.alpha, 1);
    EXPECT_EQ(g_top.active, 0);
}

TEST_F(MenuEngine, SubmenusNestAndReturn) {
    // The first 1 is read by the submenu and the second, after its E, by the top menu.
    run("2\n1\nE\n1\nE\n");
    EXPECT_EQ(g.sub_item, 1);
    EXPECT_EQ(g.alpha, 1);
    EXPECT_NE(out_.find("Sub Heading"), std::string::npos);
}

TEST_F(MenuEngine, EndOfInputLeavesEveryMenu) {
    // No exit is chosen, so the end of input has to close the inner menu and then the outer one,
    // without being reported as an invalid selection.
    run("2\n1\n");
    EXPECT_EQ(g.sub_item, 1);
    EXPECT_EQ(g_sub.active, 0);
    EXPECT_EQ(g_top.active, 0);
    EXPECT_EQ(cfi_ui_inputEnded(), 1);
    EXPECT_EQ(count(err_, "Invalid input."), 0);
    char line[16];
    EXPECT_EQ(cfi_ui_readUserInput(line, sizeof line), 100);
}

TEST_F(MenuEngine, LastLineWithoutNewlineStillCounts) {
    run("1");
    EXPECT_EQ(g.alpha, 1);
    EXPECT_EQ(g_top.active, 0);
}

TEST_F(MenuEngine, EndOfInputDuringAPauseStillEnds) {
    run("x\n");
    EXPECT_EQ(count(err_, "Invalid input."), 1);
    EXPECT_EQ(g_top.active, 0);
}

TEST_F(MenuEngine, TextValuesAreClearedAfterEachAction) {
    // The first action stores "left.bin" and instance 4. The next finds the text gone but still
    // sees instance 4, so numbers chosen in one step serve the following ones.
    run("3\n4\nE\n");
    EXPECT_EQ(g.file_in_action, "");
    EXPECT_EQ(g.seen_instance, 4);
}

TEST_F(MenuEngine, ItemParametersArePromptedBeforeTheAction) {
    run("5\nreport.xml\nE\n");
    EXPECT_NE(out_.find("Firmware File Name 2 : "), std::string::npos);
    EXPECT_EQ(g.file_in_action, "report.xml");
    EXPECT_EQ(cfi_paramText(CFI_PARAM_FWFILE_2), nullptr);
}

TEST_F(MenuEngine, FailedParameterPromptSkipsTheAction) {
    // "abc" is refused as a value, the empty line ends the pause and E leaves. This item shares
    // Alpha's action, so a count of 0 proves it was skipped.
    run("6\nabc\n\nE\n");
    EXPECT_EQ(g.alpha, 0);
    EXPECT_NE(err_.find("A parameter was invalid."), std::string::npos);
    // A value whose check fails: the action does not run either.
    run("6\n77\n\nE\n");
    EXPECT_EQ(g.alpha, 0);
}

TEST_F(MenuEngine, ExitOnInvalidInputEndsWithOne) {
    // The engine ends the process at "nope" instead of pausing, so the menu call does not return
    // and has to run under a helper that reports how it ended.
    const int ending = testsupport::ending_of([&] {
        cfi___eoeiim__ = 1;
        feed("1\nnope\n\n1\n");
        cfi_ui_enterMenu(&g_top);
    });
    EXPECT_PRED2(testsupport::exited_with, ending, 1);
}

TEST_F(MenuEngine, ReadUserInput) {
    // 126 letters, the newline and the terminator add up to exactly 128, the size of the buffer.
    feed("first line\n" + std::string(126, 'a') + "\nlast");
    char line[128];
    // A null buffer is refused without using up any input: the next read still gets the first
    // line.
    EXPECT_EQ(cfi_ui_readUserInput(nullptr, 128), 100);
    EXPECT_EQ(cfi_ui_readUserInput(line, sizeof line), 0);
    EXPECT_STREQ(line, "first line");
    EXPECT_EQ(cfi_ui_readUserInput(line, sizeof line), 0);
    EXPECT_EQ(std::string(line), std::string(126, 'a'));
    EXPECT_EQ(cfi_ui_readUserInput(line, sizeof line), 0);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(cfi_ui_readUserInput(line, sizeof line), 100);
    // At the end of input the buffer is emptied, so the previous line cannot be taken for a new
    // one.
    EXPECT_STREQ(line, "");
}

std::string g_port_value;
// Passes for "9000" alone. The value is a global because the row's setter and check are plain
// functions that share no other state.
int port_value_check() { return g_port_value == "9000" ? 0 : 100; }

TEST_F(MenuEngine, PortParameterPromptSetsByNameUntilAnEmptyLine) {
    CFI_PARAM_ROW port_table[2] = {};
    port_table[0].name = "Frame_Size";
    port_table[0].keyword = "MTU";
    port_table[0].valueType = 1;
    port_table[0].set = [](const char* t) {
        g_port_value = t;
        return 0;
    };
    port_table[0].check = &port_value_check;
    // The id -1 ends the table after its single row.
    port_table[1].id = -1;
    cfi_setPortParamTable(port_table);
    CFI_PROGRAM s = test_program();
    // Supplies a selected port, so the prompt has one to work on.
    s.selectedPort = []() { return 0; };
    bind_test_program(s);

    // "MTU" finds the row by keyword, but 1500 fails the check. "nosuch" matches nothing and takes
    // no value. "Frame_Size" finds the same row by name and 9000 passes. The empty line ends the
    // prompt with 0, which makes four questions in all.
    feed("MTU\n1500\nnosuch\nFrame_Size\n9000\n\n");
    testsupport::capture_stdout();
    testsupport::capture_stderr();
    EXPECT_EQ(readPortParam(), 0);
    const std::string out = testsupport::captured_stdout();
    testsupport::captured_stderr();
    EXPECT_EQ(g_port_value, "9000");
    EXPECT_EQ(count(out, "Enter the CNA parameter to modify: "), 4);
    EXPECT_EQ(count(out, "CNA parameter value 1500 invalid for MTU.\n"), 1);

    // Without further input the prompt ends instead of asking forever.
    feed("MTU\n");
    testsupport::capture_stdout();
    EXPECT_EQ(readPortParam(), 100);
    testsupport::captured_stdout();

    bind_test_program();
    // The table is local to this test, so it is withdrawn before the test returns.
    cfi_setPortParamTable(nullptr);
}

TEST(MenuText, StrToUpper) {
    char text[] = "abc-Def1";
    // Changes the text in place; the dash and the digit stay as they are, and a null pointer is
    // accepted.
    cfi_ui_strToUpper(text);
    EXPECT_STREQ(text, "ABC-DEF1");
    cfi_ui_strToUpper(nullptr);
}

}  // namespace
