// Runs bodies in processes of their own, all at once: for tests of what two
// processes doing the same thing at the same time leave behind.
#pragma once

#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Forks one process per body and waits for all; their exit codes (128 for
// a process that did not exit normally).
inline std::vector<int> run_at_once(const std::vector<std::function<int()>>& bodies) {
    // Free heap the allocator keeps (the test environment asks it to keep
    // everything) would be mapped into every child and copied on write:
    // after many suites in one process that is most of a fork's cost.
    ::malloc_trim(0);
    std::vector<pid_t> pids;
    for (const auto& body : bodies) {
        pid_t p = ::fork();
        if (p == 0) ::_exit(body());
        pids.push_back(p);
    }
    std::vector<int> codes;
    for (pid_t p : pids) {
        int status = -1;
        ::waitpid(p, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    }
    return codes;
}

// Rounds of such a test: LANVORA_FLASH_ROUNDS when set (long runs), else
// the test's own default.
inline int flash_rounds(int fallback) {
    const char* r = std::getenv("LANVORA_FLASH_ROUNDS");
    int n = r ? std::atoi(r) : 0;
    return n > 0 ? n : fallback;
}

}  // namespace testsupport
