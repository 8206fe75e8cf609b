// The command-line parser over a small command table and parameter table.
#include "framework/cfi_parser.h"
#include "framework/cfi_row.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drives cfi_parseCmdLine with two small command tables and one parameter table whose functions
// record what the parser hands them. The parse helper builds an argv, the parser finds the switch
// through the global cfi_allCmdsTbl, and the recording functions write into g, g_stored and
// g_flag_sets, which the expectations read afterwards. The fixture resets that state and swaps the
// table pointer before a test and restores the pointer after it. Within one test the call counts
// add up over several parses unless the test resets g itself.
struct Calls {
    int args_calls = 0;
    int action_calls = 0;
    int args_count = -1;
    std::vector<std::string> args;
    int args_rc = 0;
    int action_rc = 0;
};
Calls g;

int record_args(int count, char** list) {
    ++g.args_calls;
    g.args_count = count;
    g.args.clear();
    // Looks at all CFI_MAX_POSITIONAL slots and not just the first count, so a stray entry beyond
    // the count would show up in args. The parser must therefore pass a list of that full length
    // with its unused slots null.
    for (int i = 0; i < CFI_MAX_POSITIONAL; ++i)
        if (list[i] != nullptr) g.args.emplace_back(list[i]);
    return g.args_rc;
}

int record_action() {
    ++g.action_calls;
    return g.action_rc;
}

CFI_PARAM_ROW cmd(const char* sw, bool with_args, bool with_action) {
    CFI_PARAM_ROW r = cfi_cmdRow(1, sw, "KW", "text", nullptr, nullptr);
    if (with_args) r.args = &record_args;
    if (with_action) r.action = &record_action;
    return r;
}

CFI_PARAM_ROW g_commands[] = {
    cmd("-i", true, true),
    cmd("-c", true, true),
    cmd("-noargs", false, true),
    cfi_cmdRow(58, "-lp", "LP", "none", nullptr, nullptr, 0x3b),
    cfi_endRow(),
};
CFI_PARAM_ROW g_more_commands[] = {
    cmd("-second", false, true),
    cfi_endRow(),
};
// The null entry ends the list of tables. A hit on -second shows that the search goes on past the
// end row of the first table.
CFI_PARAM_ROW* g_tables[] = {g_commands, g_more_commands, nullptr};

std::string g_stored;
int g_flag_sets = 0;

CFI_PARAM_ROW param(const char* name, int type, CFI_SET_FN set, CFI_CHECK_FN check) {
    CFI_PARAM_ROW r{};
    r.name = name;
    r.valueType = type;
    r.set = set;
    r.check = check;
    // The tests still set these hidden rows from the command line, so the parser must not skip a
    // row because of this mask.
    r.groupMask = CFI_GROUP_HIDDEN;
    return r;
}

// -BAD stores its value but fails its check with 113, which the parser reports as 100. -F has type
// 10 and takes no value word. The row with id -1 ends the table.
CFI_PARAM_ROW g_params[] = {
    param("-X", 1, [](const char* t) { g_stored = t; return 0; }, nullptr),
    param("-BAD", 1, [](const char*) { return 0; }, []() { return 113; }),
    param("-F", 10, [](const char* t) { g_stored = t; ++g_flag_sets; return 0; }, nullptr),
    param("-NOSET", 1, nullptr, nullptr),
    CFI_PARAM_ROW{-1},
};

class Parser : public ::testing::Test {
protected:
    void SetUp() override {
        g = Calls{};
        g_stored.clear();
        g_flag_sets = 0;
        saved_ = cfi_allCmdsTbl;
        cfi_allCmdsTbl = g_tables;
    }
    void TearDown() override { cfi_allCmdsTbl = saved_; }

    // The argv entries point into the strings of words, so that vector must outlive the parser
    // call. For {"-i", "1"} argc is 3, counting the program name but not the closing null.
    int parse(std::vector<std::string> words) {
        words.insert(words.begin(), "lanvora");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        return cfi_parseCmdLine(static_cast<int>(words.size()), argv.data(), g_params);
    }

private:
    CFI_PARAM_ROW** saved_ = nullptr;
};

TEST_F(Parser, CollectsPositionalArgumentsOfTheCommand) {
    EXPECT_EQ(parse({"-i", "1", "2"}), 0);
    EXPECT_EQ(g.args_count, 2);
    EXPECT_EQ(g.args, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(g.action_calls, 1);
}

TEST_F(Parser, EverythingAfterTheCommandIsPositional) {
    EXPECT_EQ(parse({"-i", "-c", "-1", "-X"}), 0);
    EXPECT_EQ(g.args, (std::vector<std::string>{"-c", "-1", "-X"}));
    EXPECT_EQ(g.args_calls, 1);
    EXPECT_TRUE(g_stored.empty());
}

TEST_F(Parser, WordsBeforeTheCommandArePositionalToo) {
    EXPECT_EQ(parse({"5", "-i", "6"}), 0);
    EXPECT_EQ(g.args, (std::vector<std::string>{"5", "6"}));
}

TEST_F(Parser, ResultsOfArgumentAndActionFunctions) {
    g.action_rc = 29;
    EXPECT_EQ(parse({"-i", "1"}), 29);

    g = Calls{};
    g.args_rc = 113;
    EXPECT_EQ(parse({"-i", "x"}), 113);
    EXPECT_EQ(g.action_calls, 0);

    g = Calls{};
    EXPECT_EQ(parse({"-second"}), 0);  // found in the second table
    EXPECT_EQ(g.action_calls, 1);
    // A command without an argument function ignores extra words instead of refusing them.
    EXPECT_EQ(parse({"-noargs", "a"}), 0);
}

TEST_F(Parser, SwitchWithoutFunctionsAnswersNotSupported) { EXPECT_EQ(parse({"-lp"}), 131); }

TEST_F(Parser, UnknownSwitchesAndMissingCommand) {
    EXPECT_EQ(parse({"-nosuch"}), 100);
    EXPECT_EQ(parse({"-1", "-i"}), 100);  // a negative number before the command is a switch
    EXPECT_EQ(parse({"-I", "1"}), 100);   // switches match exactly
    EXPECT_EQ(g.action_calls, 0);
    EXPECT_EQ(parse({}), 0);
    EXPECT_EQ(parse({"word"}), 0);
    EXPECT_EQ(g.action_calls, 0);
}

TEST_F(Parser, ParametersBeforeTheCommand) {
    EXPECT_EQ(parse({"-X", "value", "-i"}), 0);
    EXPECT_EQ(g_stored, "value");
    EXPECT_EQ(g.args_count, 0);

    // -F consumes no word, so -i is still seen as the command and the parser itself supplies the
    // text "on".
    EXPECT_EQ(parse({"-F", "-i", "1"}), 0);
    EXPECT_EQ(g_stored, "on");
    EXPECT_EQ(g_flag_sets, 1);
    EXPECT_EQ(g.args, (std::vector<std::string>{"1"}));

    g = Calls{};
    EXPECT_EQ(parse({"-i", "-X"}), 0);  // after the command: positional
    EXPECT_EQ(parse({"-X"}), 100);       // value missing
    EXPECT_EQ(parse({"-BAD", "v", "-i"}), 100);
    EXPECT_EQ(parse({"-NOSET", "v", "-i"}), 100);
    // The single call comes from the "-i", "-X" line after g was reset; the three refused lines
    // ran no action.
    EXPECT_EQ(g.action_calls, 1);
}

TEST_F(Parser, SixtyFourPositionalArgumentsAreAccepted) {
    std::vector<std::string> words{"-i"};
    for (int i = 0; i < CFI_MAX_POSITIONAL; ++i) words.push_back(std::to_string(i));
    EXPECT_EQ(parse(words), 0);
    EXPECT_EQ(g.args_count, CFI_MAX_POSITIONAL);
    EXPECT_EQ(g.args.back(), "63");
}

TEST_F(Parser, MoreThanSixtyFourPositionalArgumentsAreRefused) {
    // Tries 65 and 70 words, just past the limit and well past it. Both are refused before the
    // argument function sees a partial list.
    for (int extra : {1, 6}) {
        g = Calls{};
        std::vector<std::string> words{"-i"};
        for (int i = 0; i < CFI_MAX_POSITIONAL + extra; ++i) words.push_back(std::to_string(i));
        EXPECT_EQ(parse(words), 100);
        EXPECT_EQ(g.args_calls, 0);
        EXPECT_EQ(g.action_calls, 0);
    }
}

TEST_F(Parser, NoCommandTablesFindsNothing) {
    cfi_allCmdsTbl = nullptr;
    // Starts as a valid row so that the null expected below must have been written by the search.
    CFI_PARAM_ROW* found = g_commands;
    EXPECT_EQ(searchCmdTbl("-i", &found), 100);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(parse({"-i"}), 100);
}

}  // namespace
