// The command table, its binding to the layers above, the switch check, the
// help and error-information texts and the return-code printer.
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

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class FrontCmdline : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfi_bind_reset();
        cfi_bind_resetServices();
    }
    void TearDown() override {
        cfi_bind_reset();
        cfi_bind_resetServices();
    }
};

CFI_PARAM_ROW* find_row(const char* sw) {
    for (CFI_PARAM_ROW* r = cfi_cmdline; !cfi_isEndRow(*r); ++r)
        if (std::strcmp(r->name, sw) == 0) return r;
    return nullptr;
}

TEST_F(FrontCmdline, TableHas144RowsAndTheEndRow) {
    int rows = 0;
    std::set<std::string> switches;
    while (!cfi_isEndRow(cfi_cmdline[rows])) {
        const CFI_PARAM_ROW& r = cfi_cmdline[rows];
        EXPECT_EQ(r.name[0], '-') << r.name;
        EXPECT_TRUE(switches.insert(r.name).second) << "duplicate " << r.name;
        EXPECT_EQ(r.paramIndexes[0], -1);
        EXPECT_EQ(r.flags, std::strcmp(r.name, "-lp") == 0 ? 0x3b : 0x3f) << r.name;
        ++rows;
    }
    EXPECT_EQ(rows, CFI_CMDLINE_ROWS);
    const CFI_PARAM_ROW& end = cfi_cmdline[CFI_CMDLINE_ROWS];
    EXPECT_STREQ(end.name, "NULL CMD");
    EXPECT_STREQ(end.keyword, "end of");
    EXPECT_STREQ(end.text, "end of table");
    EXPECT_STREQ(cfi_cmdline[0].name, "-b_obsolete_for_reuse");
    EXPECT_STREQ(cfi_cmdline[2].name, "-i");
    EXPECT_STREQ(cfi_cmdline[CFI_CMDLINE_ROWS - 1].name, "-validateflash");
}

TEST_F(FrontCmdline, RowsSharingIdsAndFunctions) {
    EXPECT_EQ(find_row("-h")->id, 17);
    EXPECT_EQ(find_row("-ei")->id, 17);
    EXPECT_EQ(find_row("-minidump")->id, 180);
    EXPECT_EQ(find_row("-minidump_mask")->id, 180);
    EXPECT_STREQ(find_row("-wip")->actionName, find_row("-cwd")->actionName);
    EXPECT_STREQ(find_row("-wip")->argsName, find_row("-cwd")->argsName);
    EXPECT_STREQ(find_row("-vtrestore")->argsName, find_row("-vt_restore")->argsName);
    EXPECT_STRNE(find_row("-vtrestore")->actionName, find_row("-vt_restore")->actionName);
    EXPECT_EQ(find_row("-H"), nullptr);  // matched exactly, case included
}

TEST_F(FrontCmdline, RowsWithoutAnActionAnswerNotSupported) {
    for (const char* sw : {"-lp", "-dumpnvram", "-dumpcore", "-la", "-isnstable"}) {
        CFI_PARAM_ROW* row = find_row(sw);
        ASSERT_NE(row, nullptr) << sw;
        EXPECT_EQ(row->actionName, nullptr) << sw;
        EXPECT_EQ(cfi_runArgs(row, 0, nullptr), 0) << sw;
        EXPECT_EQ(cfi_runAction(row), 131) << sw;
    }
}

TEST_F(FrontCmdline, FrameworkActionsAreBoundDirectly) {
    EXPECT_EQ(find_row("-h")->action, &cfi_printHelp);
    EXPECT_EQ(find_row("-ei")->action, &cfi_printErrorInfo);
    EXPECT_EQ(find_row("-ic")->action, &cfi_printInternalCode);
    EXPECT_EQ(find_row("-i")->action, nullptr);  // bound only once its layer registers
}

int g_calls = 0;
int test_action() { return ++g_calls, 29; }
int test_args(int count, char** list) { return count == 1 && std::strcmp(list[0], "1") == 0 ? 0 : 100; }

TEST_F(FrontCmdline, BindingByName) {
    static const CFI_BIND_ENTRY table[] = {
        CFI_BIND_ENTRY{"row_action", &test_action, nullptr},
        CFI_BIND_ENTRY{"row_args", nullptr, &test_args},
        CFI_BIND_END,
    };
    CFI_PARAM_ROW rows[] = {
        cfi_cmdRow(1, "-x", "X", "bound", "row_args", "row_action"),
        cfi_cmdRow(2, "-y", "Y", "unbound action", nullptr, "missing_action"),
        cfi_cmdRow(3, "-z", "Z", "unbound args", "missing_args", "row_action"),
        cfi_endRow(),
    };
    EXPECT_EQ(cfi_bind_register(nullptr), 100);
    ASSERT_EQ(cfi_bind_register(table), 0);
    EXPECT_EQ(cfi_bind_table(rows), 2);  // the two missing names
    EXPECT_EQ(rows[0].action, &test_action);
    EXPECT_EQ(rows[0].args, &test_args);

    char one[] = "1";
    char* list[] = {one, nullptr};
    EXPECT_EQ(cfi_runArgs(&rows[0], 1, list), 0);
    EXPECT_EQ(cfi_runArgs(&rows[0], 0, list), 100);
    g_calls = 0;
    EXPECT_EQ(cfi_runAction(&rows[0]), 29);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(cfi_runAction(&rows[1]), 131);
    EXPECT_EQ(cfi_runArgs(&rows[2], 0, nullptr), 131);
    EXPECT_EQ(cfi_runAction(nullptr), 131);
}

TEST_F(FrontCmdline, LazyBindingAtFirstRun) {
    CFI_PARAM_ROW row = cfi_cmdRow(1, "-x", "X", "late", nullptr, "row_action");
    EXPECT_EQ(cfi_runAction(&row), 131);
    static const CFI_BIND_ENTRY table[] = {CFI_BIND_ENTRY{"row_action", &test_action, nullptr}, CFI_BIND_END};
    cfi_bind_register(table);
    EXPECT_EQ(cfi_runAction(&row), 29);
    EXPECT_EQ(row.action, &test_action);
}

TEST_F(FrontCmdline, SwitchCheck) {
    char prog[] = "lanvora";
    char h[] = "-h";
    char capH[] = "-H";
    char i[] = "-i";
    char one[] = "1";
    char e[] = "-eoeiim";
    char end[] = "NULL CMD";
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
        argv.push_back(nullptr);
        EXPECT_EQ(checkOnLineParam(static_cast<int>(c.argv.size()), argv.data()), c.rc) << c.argv.back();
    }
    EXPECT_EQ(checkOnLineParam(2, nullptr), 100);
}

TEST_F(FrontCmdline, SearchedTablesInOrder) {
    cfi_initAllCmdTbl();
    ASSERT_NE(cfi_allCmdsTbl, nullptr);
    EXPECT_EQ(cfi_allCmdsTbl[0], cfi_cmdline);
    EXPECT_EQ(cfi_allCmdsTbl[1], cfi_cmdList1);
    EXPECT_EQ(cfi_allCmdsTbl[2], portDataCenterBridbingSettings);
    EXPECT_EQ(cfi_allCmdsTbl[3], cnaOptions);
    EXPECT_EQ(cfi_allCmdsTbl[4], cfi_hostLevelInfoAndOperations);
    EXPECT_EQ(cfi_allCmdsTbl[5], cfi_portLevelInfoAndOperations);
    EXPECT_EQ(cfi_allCmdsTbl[6], nullptr);
}

TEST_F(FrontCmdline, HelpText) {
    int n = 0;
    while (cfi_help[n] != nullptr) ++n;
    ASSERT_EQ(n, 388);
    EXPECT_STREQ(cfi_help[0], "");
    EXPECT_STREQ(cfi_help[387], "");
    EXPECT_STREQ(cfi_help[1], "The following is a simplified help.");
    EXPECT_STREQ(cfi_help[6], "where switch is one of the following:");
    std::set<std::string> lines(cfi_help, cfi_help + n);
    for (const char* expected :
         {"     VLANs and Teaming", "     ZVQ FW Update Tool  ", "   Flash Support Tool  ",
          "   VNDiag Diagnostic Tool  ", "   SR-IOV  ", "Description:", "*** The End ***",
          "NOTE: When optional parameter [cna_port_inst] is not present, the action",
          "      will be taken for all CNA detected by the lanvora.",
          "NOTE: Not all switches are functional in this release  ",
          "     lanvora -beacon    [cna_port_inst] <on|off>  // Enable/Disable Port Beacon"})
        EXPECT_EQ(lines.count(expected), 1u) << expected;
    // Every section heading is underlined with '='.
    for (int i = 0; i + 1 < n; ++i) {
        const std::string line = cfi_help[i];
        if (line == "     VLANs and Teaming" || line == "   VNDiag Diagnostic Tool  ") {
            EXPECT_NE(std::string(cfi_help[i + 1]).find("==="), std::string::npos) << line;
        }
    }
}

TEST_F(FrontCmdline, HelpPrintsEveryLine) {
    CaptureStdout();
    EXPECT_EQ(cfi_printHelp(), 0);
    EXPECT_EQ(testsupport::split_lines(GetCapturedStdout()).size(), 388u);
    CaptureStdout();
    EXPECT_EQ(cfi_printHelpLine(nullptr), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(FrontCmdline, ErrorInfoNamesOnlyCatalogueCodes) {
    int n = 0;
    while (cfi_errorInfo[n] != nullptr) ++n;
    ASSERT_EQ(n, 299);
    EXPECT_STREQ(cfi_errorInfo[0], " Return Codes for non-interactive mode commands:");
    EXPECT_EQ(std::string(cfi_errorInfo[1]).find_first_not_of(" -"), std::string::npos);
    std::set<std::string> names;
    for (int i = 0; i < CLIRET_ROWS; ++i) names.insert(cliRets[i].name);
    bool vtBlock = false;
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
    CaptureStdout();
    EXPECT_EQ(cfi_printErrorInfo(), 0);
    const auto lines = testsupport::split_lines(GetCapturedStdout());
    ASSERT_EQ(lines.size(), 299u + 154u);
    EXPECT_EQ(lines[299], std::string(78, '-'));
    EXPECT_EQ(lines[300].rfind("Code  Name", 0), 0u);
}

TEST_F(FrontCmdline, ReturnCodePrinter) {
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
        CaptureStdout();
        CaptureStderr();
        cfi_CORE_printErr(c.rc);
        std::string all = GetCapturedStdout() + GetCapturedStderr();
        // Error lines carry the level prefix on the console.
        std::string plain;
        for (const auto& line : testsupport::split_lines(all)) {
            const std::string prefix = "Error: ";
            plain += (line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line) + "\n";
        }
        EXPECT_EQ(plain, c.out) << c.rc;
    }
}

TEST_F(FrontCmdline, ExternalErrorTextForCode99IsShownOnce) {
    cfi_CORE_setExtErrStr("Firmware said no");
    CaptureStdout();
    CaptureStderr();
    cfi_CORE_printErr(99);
    const std::string first = GetCapturedStdout() + GetCapturedStderr();
    EXPECT_NE(first.find("Firmware said no"), std::string::npos);
    EXPECT_EQ(first.find("rc=99"), std::string::npos);
    CaptureStdout();
    CaptureStderr();
    cfi_CORE_printErr(99);
    const std::string second = GetCapturedStdout() + GetCapturedStderr();
    EXPECT_NE(second.find("does not have a message in the catalog"), std::string::npos);
}

}  // namespace
