// How the tests run a program: what it reads and writes goes through pipes
// that all fill at their own pace, and its end comes back as a shell tells it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using testsupport::run_program;

TEST(RunProgram, InputAndBothOutputsLargerThanAPipeArriveWhole) {
    // Each side is several pipe buffers long, so a run that fed or read
    // them one after the other would stop for good.
    std::string input;
    for (int i = 0; input.size() < 300000; ++i) input += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* script;
        bool out_is_input;
        bool err_is_input;
        const char* out_after;
    } cases[] = {
        {"cat", true, false, ""},
        {"cat >&2; printf done", false, true, "done"},
        {"tee /dev/fd/2", true, true, ""},
    };
    for (const Case& c : cases) {
        const auto r = run_program("/bin/sh", {"-c", c.script}, "", input);
        EXPECT_EQ(r.exit_code, 0) << c.script;
        // Compared whole but reported by size: the texts are long.
        EXPECT_TRUE(r.out == (c.out_is_input ? input : "") + c.out_after) << c.script << ": " << r.out.size();
        EXPECT_TRUE(r.err == (c.err_is_input ? input : "")) << c.script << ": " << r.err.size();
    }
}

TEST(RunProgram, ExitCodesAsAShellGivesThem) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string input;
        std::string cwd;
        int code;
    } cases[] = {
        {"/bin/sh", {"-c", "read line; exit 3"}, "some input\n", "", 3},
        {"/bin/sh", {"-c", "kill -TERM $$"}, "", "", 128 + 15},
        {"/no/such/program", {}, "", "", 127},
        {"/bin/sh", {"-c", "exit 0"}, "", "/no/such/folder", 126},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run_program(c.program, c.args, "", c.input, c.cwd).exit_code, c.code) << c.program << " "
                                                                                         << (c.args.empty() ? "" : c.args.back());
}

}  // namespace
