// The suite guard linked into this program: a suite that leaves the process
// changed fails by name, and the suite after it starts as if nothing had
// been left.
#include "cna/cna_library.h"
#include "cna/wqm_binding.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Run only in a child (below), one leak a suite.
TEST(LeakyLoad, DISABLED_LeavesTheLibraryLoaded) { ASSERT_EQ(cnaLoadLibrary(), 0u); }
TEST(LeakyFolder, DISABLED_LeavesTheWorkingDirectory) { ASSERT_EQ(::chdir("/"), 0); }
TEST(LeakyHost, DISABLED_LeavesAnotherHost) { ::setenv("LANVORA_SIM_ROOT", "/nowhere", 1); }
TEST(LeakyThread, DISABLED_LeavesAThreadRunning) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Blocked until the process ends.
    std::thread([fd = fds[0]] {
        char c;
        [[maybe_unused]] auto n = ::read(fd, &c, 1);
    }).detach();
}
TEST(LeakyStorage, DISABLED_LeavesAFailedLoadBehind) { VNWQMInitStatus = VNWQM_FAILED; }
TEST(AfterTheLeaks, DISABLED_StartsClean) {
    EXPECT_EQ(gLibLoaded.load(), 0);
    EXPECT_EQ(VNWQMInitStatus, VNWQM_NOT_TRIED);
    EXPECT_EQ(std::string(std::getenv("LANVORA_SIM_ROOT")), testsupport::sim_host());
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STRNE(cwd, "/");
}

TEST(SuiteGuard, FailsEachSuiteThatLeavesTheProcessChangedAndCleansUpAfterIt) {
    const testsupport::RunResult r = testsupport::run_program(
        // In the order declared, whatever order this process runs in.
        "/proc/self/exe",
        {"--gtest_filter=Leaky*.*:AfterTheLeaks.*", "--gtest_also_run_disabled_tests", "--gtest_shuffle=0"},
        testsupport::sim_host());
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    testsupport::expect_in_order(r.out, {
                                            "LeakyLoad left the API library loaded",
                                            "LeakyFolder left the working directory at /\n",
                                            "LeakyHost left LANVORA_SIM_ROOT =/nowhere",
                                            "LeakyThread left 1 thread(s) running",
                                            "[       OK ] AfterTheLeaks.DISABLED_StartsClean",
                                            "[  FAILED  ] LeakyLoad: ",
                                            "[  FAILED  ] LeakyFolder: ",
                                            "[  FAILED  ] LeakyHost: ",
                                            "[  FAILED  ] LeakyThread: ",
                                        });
    // The product's own failed-load memory is no fault of a suite.
    EXPECT_EQ(r.out.find("LeakyStorage left"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[  FAILED  ] LeakyStorage"), std::string::npos) << r.out;
}

}  // namespace
