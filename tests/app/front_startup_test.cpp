// The lanvora program end to end on a host without adapters: the switches
// answered before any adapter is looked at, the switch check, the exit codes
// and the descriptions printed with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::expect_in_order;
using testsupport::run_program;
using testsupport::split_lines;
using testsupport::TempDir;

// Runs the lanvora program once per command line against a simulated host with nothing in it, and
// checks exit code, output and error text. Tests go through run(), which gives the program no
// input. InteractiveRuns calls run_program itself because the menus need their choices as input
// text. GoogleTest builds a new fixture, and so a new host folder, for each test, while runs
// within one test share it. The text "Loading CNA Data" serves as the marker of how far a run got:
// it is absent where a switch is refused up front.
class FrontStartup : public ::testing::Test {
protected:
    testsupport::RunResult run(const std::vector<std::string>& args) {
        return run_program("lanvora", args, host_.path(), "", host_.path());
    }
    TempDir host_;  // an empty simulated host: no adapters, no configuration
};

TEST_F(FrontStartup, HelpPrints388LinesAndExits0) {
    for (const char* sw : {"-h", "-?", "?", "-help", "help"}) {
        const auto r = run({sw});
        EXPECT_EQ(r.exit_code, 0) << sw;
        EXPECT_EQ(r.err, "") << sw;
        const auto lines = split_lines(r.out);
        ASSERT_EQ(lines.size(), 388u) << sw;
        EXPECT_EQ(lines.front(), "");
        EXPECT_EQ(lines.back(), "");
        EXPECT_EQ(lines[1], "The following is a simplified help.");
        EXPECT_EQ(lines[386], "*** The End ***");
    }
}

TEST_F(FrontStartup, ErrorInfoPrints299LinesThenTheReturnCodes) {
    const auto r = run({"-ei"});
    EXPECT_EQ(r.exit_code, 0);
    const auto lines = split_lines(r.out);
    // The 154 lines after the first 299 are the list that -rc prints alone, so a new return code
    // changes this sum, the -rc test and the -flashsupport -ei check together. Index 299 is the
    // first line of that list.
    ASSERT_EQ(lines.size(), 299u + 154u);
    EXPECT_EQ(lines[0], " Return Codes for non-interactive mode commands:");
    EXPECT_EQ(lines[299], std::string(78, '-'));
    EXPECT_EQ(lines[300].rfind("Code  Name", 0), 0u);
    EXPECT_NE(lines.back().find("206 CLI_ERR_CLI_FLASH_VALIDATION_ERROR"), std::string::npos);
}

TEST_F(FrontStartup, ReturnCodeListWithoutAdapters) {
    const auto r = run({"-rc"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 154u);
}

TEST_F(FrontStartup, FirstArgumentThatIsNoSwitch) {
    // Only the first element spells out its type, which fixes the element type for the others. The
    // cases cover an unknown switch, a wrong letter case (-h is help, -H is not), an instance
    // placed before the switch, and -eoeiim with a further argument, which is accepted only when
    // alone.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-bogus"}, {"-H"}, {"1", "-i"}, {"-eoeiim", "-i"}}) {
        const auto r = run(args);
        // The process exits with 1 although the printed rc is 115. For the unsupported and
        // no-adapter cases below, exit code and rc are the same number.
        EXPECT_EQ(r.exit_code, 1) << args[0];
        expect_in_order(r.out + r.err, {"Error Command Line Parameter Invalid", "Error encountered.",
                                        "rc=115 (0x73)"});
        EXPECT_EQ((r.out + r.err).find("Loading CNA Data"), std::string::npos);
    }
}

TEST_F(FrontStartup, VersionAnswers) {
    for (const char* sw : {"-v", "-ver"}) {
        const auto r = run({sw});
        EXPECT_EQ(r.exit_code, 0) << sw;
        expect_in_order(r.out, {"Vistrel CNA Networking CLI\n", "Program Version : 1.1.03.60\n"});
    }
    auto r = run({"-flashsupport", "/VERSION"});
    EXPECT_EQ(r.exit_code, 0);
    // Compares the whole output, so this form must print the bare number without the banner that
    // -v gives.
    EXPECT_EQ(r.out, "1.1.03.60\n");
    r = run({"-vndiag", "--Version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Velnor Diagnostic Tool: VNDiag version: 1.1.03.60"), std::string::npos);
}

TEST_F(FrontStartup, SpecialModesHelp) {
    auto r = run({"-sriov"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 47u);
    // A single unknown word after -sriov is not refused here: it gets the same 47 lines as -sriov
    // alone.
    r = run({"-sriov", "anything"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 47u);
    r = run({"-flashsupport"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 79u);
    // Behind a special mode, spellings such as --HELP, /bh and /VERSION are taken, unlike the
    // case-sensitive check of the first argument.
    r = run({"-netutils", "--HELP"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 27u);
    r = run({"-flashsupport", "/bh"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 50u);
    r = run({"-flashsupport", "-ei"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(split_lines(r.out).size(), 299u + 154u);
    r = run({"-vndiag"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Usage: vndiag [command-options-and-arguments]"), std::string::npos);
}

TEST_F(FrontStartup, EarlyDiagnosticHelpLeavesOutASuppressedLoopback) {
    // Before any adapter is read only the configuration can say.
    std::filesystem::create_directories(host_.path() + "/install");
    // The setting must be on disk before the run. It takes both internal loopback options, -L and
    // -nL, out of the help, while the external one, -E, has to stay.
    testsupport::write_text(host_.path() + "/install/lanvora_vndiag.cfg", "net.cli.trace.generic.params.21 = 0x1\n");
    const auto r = run({"-vndiag", "-h"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Usage: vndiag [command-options-and-arguments]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("-L, --IntLB"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("-nL, --noIntLB"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   -E,  --ExtLB     :"), std::string::npos) << r.out;
}

TEST_F(FrontStartup, RowsWithoutAnActionAnswerNotSupported) {
    for (const char* sw : {"-lp", "-dumpnvram", "-dumpcore", "-la", "-isnstable"}) {
        const auto r = run({sw});
        EXPECT_EQ(r.exit_code, 131) << sw;
        expect_in_order(r.out + r.err, {"Function not supported.", "rc=131 (0x83)"});
    }
}

TEST_F(FrontStartup, AdapterSwitchesOnAHostWithoutAdapters) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i"}, {"-i", "1"}, {"-pinfo", "2"}, {"-n", "1", "Frame_Size", "9000"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.exit_code, 103) << args[0];
        // The loading text comes first, which shows that these switches passed the switch check
        // and failed only once adapters were looked for.
        expect_in_order(r.out + r.err, {"Loading CNA Data ...", "CNA instance specified is invalid or no CNAs.",
                                        "rc=103 (0x67)"});
    }
}

TEST_F(FrontStartup, UtilitySwitchesWithoutAdapters) {
    auto r = run({"-wip"});
    EXPECT_EQ(r.exit_code, 0);
    expect_in_order(r.out, {"Installation dir : ", "Working dir      : "});
    r = run({"-test0"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    r = run({"-cwd"});  // not answered early: through the parser
    EXPECT_EQ(r.exit_code, 0);
    expect_in_order(r.out, {"Loading CNA Data", "Installation dir : ", "Working dir      : "});
    r = run({"-update_imvtdriver"});
    EXPECT_EQ(r.exit_code, 190);
    EXPECT_NE((r.out + r.err).find("Function not implemented."), std::string::npos);
}

TEST_F(FrontStartup, InteractiveRuns) {
    auto r = run_program("lanvora", {}, host_.path(), "E\n", host_.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Loading CNA Data"), std::string::npos);
    // -eoeiim alone: the menus, ended by the first invalid input.
    r = run_program("lanvora", {"-eoeiim"}, host_.path(), "x\n", host_.path());
    EXPECT_EQ(r.exit_code, 1);
    expect_in_order(r.out + r.err, {"Invalid input.", "Error encountered.", "rc=115 (0x73)"});
    // The menus run with pauses on: the help stops after every 20th line and
    // once more at its end.
    r = run_program("lanvora", {}, host_.path(), "8\n" + std::string(20, '\n') + "E\n", host_.path());
    EXPECT_EQ(r.exit_code, 0);
    size_t pauses = 0;
    // Searching again from p + 1 steps past the match just counted; without the step the loop
    // would find it forever.
    for (size_t p = r.out.find("Press the Enter key to continue."); p != std::string::npos;
         p = r.out.find("Press the Enter key to continue.", p + 1))
        ++pauses;
    EXPECT_EQ(pauses, 20u);
}

TEST_F(FrontStartup, ReuseRowsAcceptAnything) {
    const auto r = run({"-b_obsolete_for_reuse", "x", "-y"});
    EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
