// The System V semaphore sets of a simulated host go when the host goes: a
// test process's own host at its end, and a host made in a temporary folder
// with the folder.
#include "platform/platform.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>

using namespace testsupport;

namespace {

bool set_exists(int id) {
    struct semid_ds ds {};
    return ::semctl(id, 0, IPC_STAT, &ds) == 0;
}

}  // namespace

// Run by SimSemaphores.ATestProcessTakesItsHostsSetsAlong as a process of its
// own: makes a set through the seam on its own host, hands out its id, ends.
TEST(SimSemaphoresChild, MakesASet) {
    const char* out = std::getenv("LANVORA_TEST_SEM_OUT");
    if (!out) GTEST_SKIP() << "run by SimSemaphores.ATestProcessTakesItsHostsSetsAlong";
    int id = plat::sem_get(0x4C56, 1, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    std::ofstream(out) << id << "\n";
}

TEST(SimSemaphores, ATestProcessTakesItsHostsSetsAlong) {
    TempDir dir;
    const std::string out = dir.file("id");
    ::setenv("LANVORA_TEST_SEM_OUT", out.c_str(), 1);
    RunResult r = run_program("/proc/self/exe", {"--gtest_filter=SimSemaphoresChild.MakesASet"}, "");
    ::unsetenv("LANVORA_TEST_SEM_OUT");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    int id = -1;
    std::ifstream(out) >> id;
    ASSERT_GE(id, 0) << r.out;
    EXPECT_FALSE(set_exists(id)) << "the child's host left its semaphore set " << id;
}

TEST(SimSemaphores, AHostInATemporaryFolderTakesItsSetsAlong) {
    int id = -1;
    {
        TempDir dir;
        const std::string host = dir.file("host");
        RunResult g = run_program("lanvora-simhost", {host}, "");
        ASSERT_EQ(g.exit_code, 0) << g.err;
        // A program run on the host makes the set; the host lists its key.
        std::filesystem::create_directories(host + "/sim");
        const int key = 0x2F3A4B5C;
        id = ::semget(key, 1, IPC_CREAT | 0600);
        ASSERT_GE(id, 0) << errno;
        std::ofstream(host + "/sim/sem_keys", std::ios::app) << "0x2f3a4b5c\n";
    }
    EXPECT_FALSE(set_exists(id));
}

// A host folder without the simulator's own files (a host without adapters)
// still lists the sets its programs make, so they go with the folder.
TEST(SimSemaphores, AHostWithoutAdaptersTakesItsSetsAlong) {
    int id = -1;
    {
        TempDir dir;
        const std::string host = dir.file("host"), out = dir.file("id");
        std::filesystem::create_directory(host);
        ::setenv("LANVORA_TEST_SEM_OUT", out.c_str(), 1);
        ::setenv("LANVORA_TEST_SIM_ROOT", host.c_str(), 1);
        RunResult r = run_program("/proc/self/exe", {"--gtest_filter=SimSemaphoresChild.MakesASet"}, "");
        ::unsetenv("LANVORA_TEST_SIM_ROOT");
        ::unsetenv("LANVORA_TEST_SEM_OUT");
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        std::ifstream(out) >> id;
        ASSERT_GE(id, 0) << r.out;
    }
    EXPECT_FALSE(set_exists(id)) << "the host without adapters left its semaphore set " << id;
    if (set_exists(id)) ::semctl(id, 0, IPC_RMID);
}
