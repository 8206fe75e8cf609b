// The console route with standard output held when it is no terminal: the
// text and its order with standard error stay as written, and held text
// leaves before every point where someone may be waiting for it.
#include "platform/platform.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Standard output and standard error both into one file, as `2>&1` makes
// them; standard input from a pipe holding one line.
class ConsoleHeld : public ::testing::Test {
protected:
    void SetUp() override {
        plat::console_flush();
        path_ = dir_.file("console.txt");
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        saved_out_ = ::dup(1);
        saved_err_ = ::dup(2);
        saved_in_ = ::dup(0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::write(in[1], "answer\n", 7), 7);
        ::close(in[1]);
        ::dup2(in[0], 0);
        ::close(in[0]);
        plat::console_hold_stdout_unless_terminal(true);
    }
    void TearDown() override {
        plat::console_flush();
        plat::console_hold_stdout_unless_terminal(false);
        ::dup2(saved_out_, 1);
        ::dup2(saved_err_, 2);
        ::dup2(saved_in_, 0);
        ::close(saved_out_);
        ::close(saved_err_);
        ::close(saved_in_);
        // Failures reported meanwhile went into the file too.
        if (HasFailure()) std::printf("what the console file holds:\n%s\n", shown().c_str());
    }
    std::string shown() const { return testsupport::read_text(path_); }

    testsupport::TempDir dir_;
    std::string path_;
    int saved_out_ = -1, saved_err_ = -1, saved_in_ = -1;
};

TEST_F(ConsoleHeld, HeldTextLeavesBeforeAnyoneWaitsForIt) {
    struct Case {
        const char* what;
        std::function<void()> event;
        const char* after;  // what the file shows right after the event
    };
    const Case cases[] = {
        {"an error", [] { plat::console_write(2, std::string("E\n")); }, "out\nE\n"},
        {"a read of the input",
         [] {
             char c = 0;
             plat::read(0, &c, 1);
         },
         "out\n"},
        {"a sleep", [] { plat::sleep_ms(0); }, "out\n"},
        {"a program run",
         [] {
             std::string output;
             int status = 0;
             plat::run({"true"}, output, status);
         },
         "out\n"},
        {"a flush", [] { plat::console_flush(); }, "out\n"},
    };
    std::string before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::console_write(1, std::string("out\n"));
        plat::console_printf(1, "%s", "");
        EXPECT_EQ(shown(), before) << "standard output was not held";
        c.event();
        before += c.after;
        EXPECT_EQ(shown(), before);
    }
}

// Past the held limit text leaves in order without waiting for a flush, and
// errors never overtake it.
TEST_F(ConsoleHeld, LongOutputKeepsItsOrderWithErrors) {
    std::string expected;
    for (int i = 0; i < 400; ++i) {
        const std::string line = "line " + std::to_string(i) + " of a long report\n";
        plat::console_write(1, line);
        expected += line;
        if (i % 97 == 0) {
            plat::console_printf(2, "error %d\n", i);
            expected += "error " + std::to_string(i) + "\n";
        }
    }
    EXPECT_FALSE(shown().empty());
    EXPECT_EQ(expected.compare(0, shown().size(), shown()), 0);
    plat::console_flush();
    EXPECT_EQ(shown(), expected);
}

TEST_F(ConsoleHeld, SwitchedOffStandardOutputLeavesAtOnce) {
    plat::console_hold_stdout_unless_terminal(false);
    plat::console_write(1, std::string("now\n"));
    EXPECT_EQ(shown(), "now\n");
}

// A process that ends by exit() writes what it held, and what exit handlers
// print after that is not lost either. A suite of its own, so that its
// process holds nothing before the test (ctest runs a process a suite).
class ConsoleExit : public ConsoleHeld {};

void print_at_exit() { plat::console_write(1, std::string("from a later exit handler\n")); }

TEST_F(ConsoleExit, WritesHeldTextAndLaterText) {
    std::fflush(nullptr);
    plat::monotonic_ms();  // the seam is set up first, as the program does, so it outlives the exit handlers
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Registered before the console's own exit flush, so it runs after it.
        std::atexit(print_at_exit);
        plat::console_write(1, std::string("held at exit\n"));
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(shown(), "held at exit\nfrom a later exit handler\n");
}

}  // namespace
