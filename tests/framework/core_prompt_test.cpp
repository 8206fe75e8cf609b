// Yes/no/cancel prompts, answered through standard input.
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {


using testsupport::StdinLines;

// Runs the yes/no/cancel questions against prepared input lines and checks the returned number and
// the printed text. StdinLines supplies the input and has to exist before a question is asked,
// while the console capture keeps the prompts out of the test output. The configuration is reset
// around each test.
class CorePrompt : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
    }
    void TearDown() override { cfgn_init_trace_cfg_values(); }
};

TEST_F(CorePrompt, AnswersAndDefaults) {
    struct Case {
        int (*ask)(const char*);
        const char* line;
        int result;
    };
    // The plain questions return 1 for yes and 0 for no, but the NO_default ones return 0 for yes
    // and 1 for no. Unknown text such as "sure" does not take the yes default: it counts as no, or
    // as cancel where that is offered.
    const Case cases[] = {
        {nutils_ProceedQuestion, "\n", 1},
        {nutils_ProceedQuestion, "YES\n", 1},
        {nutils_ProceedQuestion, "n\n", 0},
        {nutils_ProceedQuestion, "sure\n", 0},
        {nutils_ProceedQuestion_with_Cancel, "\n", 1},
        {nutils_ProceedQuestion_with_Cancel, "no\n", 0},
        {nutils_ProceedQuestion_with_Cancel, "c\n", -1},
        {nutils_ProceedQuestion_with_Cancel, "maybe\n", -1},
        {nutils_ProceedQuestion_NO_default, "\n", 1},
        {nutils_ProceedQuestion_NO_default, "y\n", 0},
        {nutils_ProceedQuestion_NO_default, "no\n", 1},
        {nutils_ProceedQuestion_NO_default_with_Cancel, "Cancel\n", -1},
        {nutils_ProceedQuestion_NO_default_with_Cancel, "cancelled\n", -1},
        {nutils_ProceedQuestion_NO_default_with_Cancel, "can\n", 1},
        {nutils_ProceedQuestion_NO_default_with_Cancel, "Yes\n", 0},
        {nutils_ProceedQuestion_NO_default_with_Cancel, "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        StdinLines input(c.line);
        testsupport::capture_stdout();
        EXPECT_EQ(c.ask("Proceed"), c.result);
        // The text is dropped, but the capture has to end before the next round starts its own.
        testsupport::captured_stdout();
    }
}

// With standard input at its end nobody can confirm: a "yes" default must
// not be taken, or a dialogue would go ahead unattended.
TEST_F(CorePrompt, EndOfInputNeverConfirms) {
    int (*const asks[])(const char*) = {nutils_ProceedQuestion, nutils_ProceedQuestion_with_Cancel};
    for (auto ask : asks) {
        {
            // The inner block ends this input before the reset below runs, so the second question
            // starts afresh.
            StdinLines ended("", true);
            testsupport::capture_stdout();
            EXPECT_EQ(ask("Update flash?"), 0);
            testsupport::captured_stdout();
        }
        cfi_ui_resetInput();
    }
}

TEST_F(CorePrompt, QuestionTexts) {
    // Two empty lines, one for each question, so both take their defaults.
    StdinLines input("\n\n");
    testsupport::capture_stdout();
    nutils_ProceedQuestion_with_Cancel("Update flash?");
    nutils_ProceedQuestion_NO_default("Reset?");
    EXPECT_EQ(testsupport::captured_stdout(), "Update flash? (yes, no, cancel) [yes]: Reset? (yes, no) [no]: ");
}

}  // namespace
