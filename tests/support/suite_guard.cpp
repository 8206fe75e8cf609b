// Linked into the test programs that use the API: a test program runs many
// suites in one process, so a suite that leaves the process changed (the API
// or the storage library loaded, the working directory moved, the simulated
// host's variable changed, a thread running) would make later suites pass or
// fail by their order alone. Each such change fails the suite that made it,
// by name, and is then undone so the suites after it still say something of
// their own. What the product itself keeps for the rest of a process is put
// back as a new process has it.
#include "cna/cna_cache.h"
#include "cna/cna_features.h"
#include "cna/cna_library.h"
#include "cna/wqm_binding.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string working_dir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? buf : "";
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string("=") + v : "unset";
}

void set_env(const char* name, const std::string& was) {
    if (was == "unset")
        ::unsetenv(name);
    else
        ::setenv(name, was.c_str() + 1, 1);
}

int thread_count() {
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return 0;
    int n = 0;
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
    return n;
}

struct State {
    std::string cwd, sim_root, child_root;
    int threads = 0;
};

State now() {
    return {working_dir(), env("LANVORA_SIM_ROOT"), env("LANVORA_TEST_SIM_ROOT"), thread_count()};
}

class SuiteGuard : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override { before_ = now(); }

    // Runs before the result printer ends the suite, so a failure added here
    // is printed and counted with the suite.
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
        const std::string name = suite.name();
        State after = now();
        // A joined thread's task can still be listed for a moment after the
        // join returns (the kernel wakes the joiner before it reaps the
        // task), so only a count that stays high is a thread left running.
        for (int i = 0; i < 100 && after.threads > before_.threads; ++i) {
            ::usleep(10000);
            after.threads = thread_count();
        }
        if (gLibLoaded.load()) {
            ADD_FAILURE() << name << " left the API library loaded";
            cnaFreeLibrary();
        }
        if (VNWQMInitStatus == VNWQM_OPEN) {
            ADD_FAILURE() << name << " left the storage library open";
            wqCloseVNWQMLibrary();
        }
        if (after.cwd != before_.cwd) {
            ADD_FAILURE() << name << " left the working directory at " << after.cwd;
            if (::chdir(before_.cwd.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << before_.cwd;
        }
        if (after.sim_root != before_.sim_root) {
            ADD_FAILURE() << name << " left LANVORA_SIM_ROOT " << after.sim_root;
            set_env("LANVORA_SIM_ROOT", before_.sim_root);
        }
        if (after.child_root != before_.child_root) {
            ADD_FAILURE() << name << " left LANVORA_TEST_SIM_ROOT " << after.child_root;
            set_env("LANVORA_TEST_SIM_ROOT", before_.child_root);
        }
        if (after.threads > before_.threads)
            ADD_FAILURE() << name << " left " << after.threads - before_.threads << " thread(s) running";
        // A model load sets the option mask, turns cache mode on and fills
        // the port cache, and a load that found no storage library is never
        // retried, all for the rest of the process; but each suite makes a
        // host of its own, as a new process meets it, and a look-up in cache
        // mode would find another host's ports.
        cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
        if (GetCacheCNAPortList()->count != 0) {
            cnaSetCacheDataMode(CNA_TRUE);  // the records are deleted only in cache mode
            cnaDeleteCacheData();
        }
        cnaSetCacheDataMode(CNA_FALSE);
        if (VNWQMInitStatus == VNWQM_FAILED) VNWQMInitStatus = VNWQM_NOT_TRIED;
    }

    State before_;
};

const bool kGuardAdded = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<SuiteGuard>().release());
    return true;
}();

}  // namespace
