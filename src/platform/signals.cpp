// Waking a wait for input from a signal handler, and ending the process by a
// signal once its shutdown has run.
#include "backend.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace plat {

namespace detail {
Backend& current_backend();
}  // namespace detail

namespace {

// The self-pipe: a handler writes one byte; a read of standard input polls
// for it together with the input. The byte is never drained, so every later
// read answers at once as well.
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

int input_interrupt_prepare() {
    if (g_wake_read.load() >= 0) return 0;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -errno;
    g_wake_read.store(fds[0]);
    g_wake_write.store(fds[1]);
    return 0;
}

namespace {

// Per thread: how deep in write sequences it is, whether its change has
// begun (a write passed the gate and the change is not over yet), whether a
// change that ended still has its result to tell, and its writes so far.
thread_local int t_depth = 0;
thread_local bool t_begun = false;
thread_local bool t_untold = false;
thread_local uint64_t t_writes = 0;
// With changes by item, whether the item's change has begun: it lasts past
// the sequences inside it until change_over, so that every write one
// request asks of one item is made once its first one was.
thread_local bool t_by_item = false;
thread_local bool t_item_begun = false;

bool begun() { return t_begun || t_item_begun; }

}  // namespace

void changes_by_item() { t_by_item = true; }

bool interrupted() { return g_interrupted.load() && !begun(); }

bool told_to_end() { return g_interrupted.load(); }

WriteSequence::WriteSequence() : writes_at_start_(t_writes), outermost_(t_depth == 0) {
    if (t_depth++ == 0) outer_begun_ = t_begun;
}

WriteSequence::~WriteSequence() {
    // A change the sequence began is over with it; one begun before it (a
    // change made outside any sequence) goes on.
    if (--t_depth == 0 && t_begun && !outer_begun_) {
        t_begun = false;
        t_untold = true;
    }
}

bool WriteSequence::wrote() const { return t_writes != writes_at_start_; }

OwnChange::OwnChange()
    : writes_at_start_(t_writes),
      outer_depth_(t_depth),
      outer_begun_(t_begun),
      outer_item_begun_(t_item_begun),
      outer_untold_(t_untold) {
    t_depth = 1;
    t_begun = false;
    t_item_begun = false;
    t_untold = false;
}

OwnChange::~OwnChange() {
    // Begun, or a change of its own inside it began and is still to tell.
    const bool began = begun() || t_untold;
    t_depth = outer_depth_;
    t_begun = outer_begun_;
    t_item_begun = outer_item_begun_;
    // What it changed is still to tell by its caller.
    t_untold = outer_untold_ || (began && !outer_begun_ && !outer_item_begun_);
}

bool OwnChange::wrote() const { return t_writes != writes_at_start_; }

bool change_write_may_begin() {
    if (!t_begun) {
        // Just before the first write of a change call: a signal recorded by
        // now means the change never begins, unless the item it belongs to
        // already began (then it is part of a change that runs whole).
        detail::current_backend().change_point(false);
        if (g_interrupted.load() && !t_item_begun) return false;
        t_begun = true;
        if (t_by_item) t_item_begun = true;
        detail::current_backend().change_point(true);
    }
    ++t_writes;
    return true;
}

void change_over() {
    if (t_depth > 0) return;
    t_begun = false;
    t_item_begun = false;
    t_untold = false;
}

void check_passed() {
    if (!t_by_item) change_over();
}

bool change_begun() { return begun(); }

void changes_still_to_tell() {
    // The item's change is over: nothing more of it is written, what it did
    // is still told.
    if (t_depth == 0) t_item_begun = false;
    t_untold = true;
}

bool change_to_tell() { return begun() || t_untold; }

void input_interrupt() {
    g_interrupted.store(true);
    const int fd = g_wake_write.load();
    if (fd < 0) return;
    const int saved = errno;  // a handler must leave errno as it found it
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    errno = saved;
}

namespace detail {

int wait_for_input() {
    const int wake = g_wake_read.load();
    if (wake < 0) return 0;
    for (;;) {
        pollfd p[2] = {{wake, POLLIN, 0}, {0, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;  // the wake byte is there now, if it was ours
            return 0;                      // let the read itself report the fault
        }
        // The interruption first: input that is ready as well waits.
        if (p[0].revents != 0) return -EINTR;
        if (p[1].revents != 0) return 0;
    }
}

bool wait_unless_interrupted_ms(uint64_t ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    const int wake = g_wake_read.load();
    for (;;) {
        if (interrupted()) return false;
        const auto now = Clock::now();
        if (now >= end) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        if (told_to_end()) {
            // A signal is recorded, yet the wait goes on: a change begun on
            // this thread stays begun through its own wait, so it sleeps to
            // its bound (the wake byte, left for other waits, would wake
            // every poll at once).
            struct timespec ts = {static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
            ::nanosleep(&ts, nullptr);
        } else if (wake >= 0) {
            // The wake byte ends the wait the moment a handler writes it;
            // an interrupted poll just looks again.
            pollfd p{wake, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
        } else {
            // Nothing to be woken by: short steps, each followed by a look.
            const auto step = std::min<long long>(left, 50);
            struct timespec ts = {0, static_cast<long>(step) * 1000000L};
            ::nanosleep(&ts, nullptr);
        }
    }
}

}  // namespace detail

void end_by_signal(int sig) {
    for (int s : {SIGINT, SIGHUP, SIGTERM, SIGPIPE, sig}) {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        ::sigaction(s, &sa, nullptr);
    }
    console_flush();
    write_out_backend_records();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    // Only a signal whose default action is not to end the process gets here.
    ::_exit(128 + sig);
}

}  // namespace plat
