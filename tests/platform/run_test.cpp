/*
 * Runs child programs through plat::run and checks argument passing, captured output, the exit
 * status and a program that cannot start.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

TEST(PlatformRun, RunsWithArgumentVectorAndCapturesStatus) {
    std::string out;
    int status = -1;
    ASSERT_EQ(plat::run({"sh", "-c", "printf '%s' \"$0\"; exit 3", "a b;c"}, out, status), 0);
    EXPECT_EQ(out, "a b;c");  // the argument reached the program untouched
    EXPECT_EQ(status, 3);
    EXPECT_LT(plat::run({"/nonexistent/program"}, out, status), 0);
}
