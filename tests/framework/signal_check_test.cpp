// The check point of a termination signal against a flash write that has
// begun: a check reached inside it (a nested step, a callback) leaves the
// write to its end, and the first check after it ends the run.
#include "framework/cfi_signal.h"

#include <platform/platform.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a child; its exit code, or 128 + the signal that ended it.
template <typename F>
int in_child(F body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SignalCheck, ACheckInsideAChangeThatBegunWaitsForItsEnd) {
    const struct {
        const char* what;
        bool wrote, check_after, next_after;
        int expected;  // 1: every check returned; 128 + SIGTERM: one ended the run
    } cases[] = {
        {"before the first write", false, false, false, 128 + SIGTERM},
        {"after the first write", true, false, false, 1},
        {"after the write's end", true, true, false, 128 + SIGTERM},
        {"the next item after the write's end", true, false, true, 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int code = in_child([&c] {
            {
                plat::WriteSequence update;
                if (c.wrote && !plat::change_write_may_begin()) return 2;
                cfi_signalRecord(SIGTERM);
                cfi_signalCheck();
                {
                    plat::WriteSequence region;  // nested: still the same write
                    cfi_signalCheck();
                }
                cfi_signalCheck();
            }
            if (c.check_after) cfi_signalCheck();
            if (c.next_after) cfi_signalNext();
            return 1;
        });
        EXPECT_EQ(code, c.expected);
    }
}

// A change begun outside any write sequence (a setting's request) lasts
// until the next item or the run's end: checks inside it wait.
TEST(SignalCheck, AChangeOutsideASequenceEndsAtTheNextItem) {
    const int code = in_child([] {
        if (!plat::change_write_may_begin()) return 2;
        cfi_signalRecord(SIGTERM);
        cfi_signalCheck();
        if (!plat::change_write_may_begin()) return 3;
        cfi_signalNext();
        return 1;
    });
    EXPECT_EQ(code, 128 + SIGTERM);
}

}  // namespace
