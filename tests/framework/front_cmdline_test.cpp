// Running command rows, the hand-over of the front end, the switch check,
// the help and error-information texts and the return-code printer.
#include "framework/cfgn.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_main.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {


// Exercises the command-line front end with small tables in place of the real ones: rows are run,
// tables are bound and unbound, and switches, help, error information and return codes are
// checked. Binding is global state, so the fixture binds a table of commands before a test and
// unbinds it afterwards. Help parameters are bound separately, by the tests that need them. Text
// tests capture the output and compare it with the source tables or with the return-code
// catalogue.
int g_calls = 0;
// Counts the call and returns 29, a value that shows the action's own result reaches the caller
// unchanged.
int test_action() { return ++g_calls, 29; }
// Accepts exactly one argument, "1". The count is tested first, so the list is not read when there
// are no arguments.
int test_args(int count, char** list) { return count == 1 && std::strcmp(list[0], "1") == 0 ? 0 : 100; }

// A small command table in place of the front end's.
CFI_PARAM_ROW g_commands[] = {
    cfi_cmdRow(3, "-i", "CNAINFO", "info", &test_args, &test_action),
    cfi_cmdRow(17, "-h", "help", "help", nullptr, &cfi_printHelp),
    cfi_cmdRow(58, "-lp", "LP", "none", nullptr, nullptr, 0x3b),
    cfi_endRow(),
};
CFI_PARAM_ROW g_main_items[] = {cfi_menuItem("E", "exit", "Exit", &test_action), cfi_endRow()};
CFI_PARAM_ROW g_host_items[] = {cfi_menuItem("x", "Host Item", &test_action), cfi_endRow()};
// Pairs a global menu object with the rows it is to show; the null pair ends the list.
const CFI_MENU_BINDING g_menus[] = {
    {&cfi_mainMenu, g_main_items},
    {&cfi_hostLevelInfoAndOperationsTbl, g_host_items},
    {nullptr, nullptr},
};
int g_headers = 0;
int test_header() { return ++g_headers; }
const CFI_EARLY_SWITCH g_early[] = {{"-x", 0, [](int, char**) { return 7; }, true}, {nullptr, 0, nullptr, false}};
const CFI_FRONT_END g_front_end = {g_commands, g_menus, g_early, &test_header};
// The fixture's usual binding: commands without menus, early switches or a header. The full
// binding is used by the hand-over test, which has to restore the menus itself.
const CFI_FRONT_END g_commands_only = {g_commands, nullptr, nullptr, nullptr};

class FrontCmdline : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfi_bind_frontEnd(&g_commands_only);
    }
    // Unbinding leaves no command table behind; the lookup then returns null.
    void TearDown() override { cfi_bind_frontEnd(nullptr); }
};


TEST_F(FrontCmdline, RunningARow) {
    char one[] = "1";
    char* list[] = {one, nullptr};
    g_calls = 0;
    EXPECT_EQ(cfi_runArgs(&g_commands[0], 1, list), 0);
    // A count of 0 is turned down by test_args, and its 100 comes back as the result.
    EXPECT_EQ(cfi_runArgs(&g_commands[0], 0, list), 100);
    EXPECT_EQ(cfi_runAction(&g_commands[0]), 29);
    // One call in total: checking the arguments, whether they pass or fail, does not run the
    // action.
    EXPECT_EQ(g_calls, 1);
    // A row without functions: no argument check, and "not supported".
    EXPECT_EQ(cfi_runArgs(&g_commands[2], 0, nullptr), 0);
    // 131 is the catalogue's "Function not supported."
    EXPECT_EQ(cfi_runAction(&g_commands[2]), 131);
    EXPECT_EQ(cfi_runAction(nullptr), 131);
    // A null row differs from a row without an argument check: the first gives 131, the second
    // accepts the arguments with 0.
    EXPECT_EQ(cfi_runArgs(nullptr, 0, nullptr), 131);
}

TEST_F(FrontCmdline, FrontEndHandOver) {
    // Binding overwrites the item pointers inside these global menus, so the old ones are kept
    // here and put back at the end.
    CFI_PARAM_ROW* const main_items = cfi_mainMenu.items;
    CFI_PARAM_ROW* const host_items = cfi_hostLevelInfoAndOperationsTbl.items;
    cfi_bind_frontEnd(&g_front_end);
    EXPECT_EQ(cfi_commandTable(), g_commands);
    EXPECT_EQ(cfi_earlySwitches(), g_early);
    EXPECT_EQ(cfi_mainMenu.items, g_main_items);
    EXPECT_EQ(cfi_hostLevelInfoAndOperationsTbl.items, g_host_items);
    // Each menu handed over shows the front end's header.
    EXPECT_EQ(cfi_mainMenu.header, &test_header);
    EXPECT_EQ(cfi_hostLevelInfoAndOperationsTbl.header, &test_header);
    // The parser searches the command table, then the menus handed over.
    cfi_initAllCmdTbl();
    // The list is built from what is bound at that moment, so it is set up after the binding. Its
    // order is the search order: commands first, then the main menu.
    ASSERT_NE(cfi_allCmdsTbl, nullptr);
    EXPECT_EQ(cfi_allCmdsTbl[0], g_commands);
    EXPECT_EQ(cfi_allCmdsTbl[1], g_main_items);
    // Unbinding clears the command table and the early switches; the menu items are restored by
    // hand below.
    cfi_bind_frontEnd(nullptr);
    EXPECT_EQ(cfi_commandTable(), nullptr);
    EXPECT_EQ(cfi_earlySwitches(), nullptr);
    cfi_mainMenu.items = main_items;
    cfi_hostLevelInfoAndOperationsTbl.items = host_items;
}

TEST_F(FrontCmdline, SwitchCheck) {
    char prog[] = "lanvora";
    char h[] = "-h";
    char capH[] = "-H";
    char i[] = "-i";
    char one[] = "1";
    char e[] = "-eoeiim";
    char end[] = "NULL CMD";
    // The argument after the program name must be a known switch, in its exact case: "-h" passes
    // and "-H" gives 100. In "-i 1" the "1" is accepted as an argument of the switch, but with "1"
    // first the line is refused.
    const struct {
        std::vector<char*> argv;
        int rc;
    } cases[] = {
        {{prog}, 0},
        {{prog, h}, 0},
        {{prog, i, one}, 0},
        {{prog, capH}, 100},
        {{prog, one, i}, 100},
        {{prog, e}, 0},      // alone: the menus
        {{prog, e, i}, 100},  // with more: an ordinary command line
        {{prog, end}, 100},   // the end row is no switch
    };
    for (const auto& c : cases) {
        std::vector<char*> argv = c.argv;
        // Adds the null that ends an argument list, as main would receive it. The count passed on
        // comes from the original vector and leaves the null out.
        argv.push_back(nullptr);
        EXPECT_EQ(checkOnLineParam(static_cast<int>(c.argv.size()), argv.data()), c.rc) << c.argv.back();
    }
    // A null list is refused with 100 even though the count claims two entries.
    EXPECT_EQ(checkOnLineParam(2, nullptr), 100);
}

// Two port parameters and a deprecated name in place of the parameter
// tables' list.
const CFI_HELP_PARAM kHelpParams[] = {
    {"Frame_Size", "<size>", "MTU of the port in bytes", nullptr},
    {"Jumbo_Frames_MTU_Value", nullptr, nullptr, "Frame_Size"},
    {"VLAN_ID", "<0-4094>", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

TEST_F(FrontCmdline, HelpText) {
    int n = 0;
    while (cfi_help[n] != nullptr) ++n;
    // The parameter list is bound just for this call. The lines come back as copied strings, so
    // the checks can run after it is unbound.
    cfi_bind_helpParams(kHelpParams);
    const std::vector<std::string> help = cfi_helpLines();
    cfi_bind_helpParams(nullptr);
    // The marker gives way to the list: three parameter lines, one note, the
    // deprecated names' heading.
    ASSERT_EQ(help.size(), static_cast<size_t>(n) - 1 + 5);
    EXPECT_EQ(help.front(), "");
    EXPECT_EQ(help.back(), "");
    EXPECT_EQ(help[1], "The following is a simplified help.");
    EXPECT_EQ(help[6], "where switch is one of the following:");
    // Joining the lines lets one search check the order, the indentation and the neighbours of the
    // inserted block together.
    std::string text;
    for (const std::string& line : help) text += line + "\n";
    EXPECT_NE(text.find("           The following port parameters can be set:\n"
                        "             Frame_Size                          <size>\n"
                        "                 MTU of the port in bytes\n"
                        "             VLAN_ID                             <0-4094>\n"
                        "           Deprecated names, still accepted:\n"
                        "             Jumbo_Frames_MTU_Value              same as Frame_Size\n"
                        "     NOTE: Not every parameter is supported by every CNA model; use\n"),
              std::string::npos)
        << text;
    // Nothing bound: no parameter lines.
    EXPECT_EQ(cfi_helpLines().size(), static_cast<size_t>(n) - 1);
    // A set compares whole lines, trailing blanks included, without fixing where they stand.
    std::set<std::string> lines(help.begin(), help.end());
    for (const char* expected :
         {"     VLANs and Teaming", "     ZVQ FW Update Tool  ", "   Flash Support Tool  ",
          "   VNDiag Diagnostic Tool  ", "   SR-IOV  ", "Description:", "*** The End ***",
          "NOTE: When optional parameter [cna_port_inst] is not present, the action",
          "      will be taken for all CNA detected by the lanvora.",
          "NOTE: Not all switches are functional in this release  ",
          "     lanvora -beacon    [cna_port_inst] <on|off>  // Enable/Disable Port Beacon"})
        EXPECT_EQ(lines.count(expected), 1u) << expected;
    // The description's sentence on the trace file ends before the next
    // paragraph starts.
    for (size_t i = 0; i + 1 < help.size(); ++i) {
        if (help[i].find("when tracing to a file is") != std::string::npos) {
            EXPECT_EQ(help[i + 1], "     switched on there.");
        }
    }
    // Every section heading is underlined with '='.
    for (size_t i = 0; i + 1 < help.size(); ++i) {
        if (help[i] == "     VLANs and Teaming" || help[i] == "   VNDiag Diagnostic Tool  ") {
            EXPECT_NE(help[i + 1].find("==="), std::string::npos) << help[i];
        }
    }
}

TEST_F(FrontCmdline, HelpPrintsEveryLine) {
    cfi_bind_helpParams(kHelpParams);
    testsupport::capture_stdout();
    EXPECT_EQ(cfi_printHelp(), 0);
    // The expected lines are built again here, so the parameters must stay bound until after this
    // comparison; otherwise the inserted block would be absent from them.
    EXPECT_EQ(testsupport::split_lines(testsupport::captured_stdout()), cfi_helpLines());
    cfi_bind_helpParams(nullptr);
    testsupport::capture_stdout();
    // A null line is accepted and prints nothing, not even a newline.
    EXPECT_EQ(cfi_printHelpLine(nullptr), 0);
    EXPECT_EQ(testsupport::captured_stdout(), "");
}

TEST_F(FrontCmdline, ErrorInfoNamesOnlyCatalogueCodes) {
    int n = 0;
    while (cfi_errorInfo[n] != nullptr) ++n;
    ASSERT_EQ(n, 299);
    EXPECT_STREQ(cfi_errorInfo[0], " Return Codes for non-interactive mode commands:");
    // Finding no character other than blank or dash means the second line is purely an underline.
    EXPECT_EQ(std::string(cfi_errorInfo[1]).find_first_not_of(" -"), std::string::npos);
    // Collects the catalogue's names, so that a name in the error information without a catalogue
    // row is caught.
    std::set<std::string> names;
    for (int i = 0; i < CLIRET_ROWS; ++i) names.insert(cliRets[i].name);
    bool vtBlock = false;
    // Starts after the title and its underline. Seven leading blanks mark a code name, which is
    // looked up without them: "       CLI_ERR_NONE" becomes "CLI_ERR_NONE". Four blanks and a dash
    // mark a command heading, which must end in a colon. The two prefixes differ in the fifth
    // character, so a line cannot match both.
    for (int i = 2; i < n; ++i) {
        const std::string line = cfi_errorInfo[i];
        if (line == " for VLAN & Teaming:") vtBlock = true;
        if (line.rfind("       ", 0) == 0) {
            EXPECT_EQ(names.count(line.substr(7)), 1u) << line;
        } else if (line.rfind("    -", 0) == 0) {
            EXPECT_EQ(line.back(), ':') << line;
        }
    }
    EXPECT_TRUE(vtBlock);
}

TEST_F(FrontCmdline, ErrorInfoThenTheReturnCodeList) {
    testsupport::capture_stdout();
    EXPECT_EQ(cfi_printErrorInfo(), 0);
    const auto lines = testsupport::split_lines(testsupport::captured_stdout());
    // The 299 lines of error information come first, followed by the full listing of 154 lines, so
    // index 299 is the listing's first separator.
    ASSERT_EQ(lines.size(), 299u + 154u);
    EXPECT_EQ(lines[299], std::string(78, '-'));
    EXPECT_EQ(lines[300].rfind("Code  Name", 0), 0u);
}

TEST_F(FrontCmdline, ReturnCodePrinter) {
    // Success prints nothing. Code 1 is reported as 115, in the text and in the number alike,
    // whereas 99 and 300 keep their own number and get a substitute text. The number appears in
    // decimal and lower-case hex: 300 is 0x12c.
    const struct {
        int rc;
        const char* out;
    } cases[] = {
        {0, ""},
        {1, "Error encountered.\nrc=115 (0x73)\n"},
        {115, "Error encountered.\nrc=115 (0x73)\n"},
        {103, "CNA instance specified is invalid or no CNAs.\nrc=103 (0x67)\n"},
        {99, "The error that occurred does not have a message in the catalog.\nrc=99 (0x63)\n"},
        {300, "Unknown\nrc=300 (0x12c)\n"},
    };
    for (const auto& c : cases) {
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        cfi_CORE_printErr(c.rc);
        std::string all = testsupport::captured_stdout() + testsupport::captured_stderr();
        // Error lines carry the level prefix on the console.
        std::string plain;
        // Removes the prefix line by line and keeps lines that lack it, so the expected texts can
        // be written without it.
        for (const auto& line : testsupport::split_lines(all)) {
            const std::string prefix = "Error: ";
            plain += (line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line) + "\n";
        }
        EXPECT_EQ(plain, c.out) << c.rc;
    }
}

TEST_F(FrontCmdline, ExternalErrorTextForCode99IsShownOnce) {
    // The stored text replaces the catalogue message for the next 99, including the "rc=" line,
    // and is used up by that call. The second call therefore falls back to the general message.
    cfi_CORE_setExtErrStr("Firmware said no");
    testsupport::capture_stdout();
    testsupport::capture_stderr();
    cfi_CORE_printErr(99);
    const std::string first = testsupport::captured_stdout() + testsupport::captured_stderr();
    EXPECT_NE(first.find("Firmware said no"), std::string::npos);
    EXPECT_EQ(first.find("rc=99"), std::string::npos);
    // A fresh capture keeps the first call's output out of the second check.
    testsupport::capture_stdout();
    testsupport::capture_stderr();
    cfi_CORE_printErr(99);
    const std::string second = testsupport::captured_stdout() + testsupport::captured_stderr();
    EXPECT_NE(second.find("does not have a message in the catalog"), std::string::npos);
}

}  // namespace
