// The console route: every user-visible text of the program (the trace
// facility's console output and the few direct prints of the lower layers)
// leaves through here, in the order it was written. Text written while held
// waits in one buffer, whichever descriptor it is for, and leaves before any
// later text.
//
// Once the program asks for it, standard output that is no terminal (a pipe,
// a file) is held as well: a reader there gets the same text, in the same
// order with standard error, but a long report leaves in a few writes
// instead of one a line. Held text leaves before anything is written to
// standard error, before standard input is read, before a program is run or
// a sleep begins, and at exit.
#include "platform/platform.h"

#include "platform/immortal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {

namespace {

constexpr size_t kHeldLimit = 4096;

struct Console {
    std::recursive_mutex lock;
    // Held pieces in writing order, each with its descriptor.
    std::vector<std::pair<int, std::string>> held;
    size_t held_bytes = 0;
    bool exit_flush_registered = false;
    // Set once the exit flush ran: text written after it (by later exit
    // handlers or static destructors) leaves at once, as nothing flushes
    // again.
    bool exited = false;
    // Only a terminal shows a line the moment it is written; anywhere else
    // fewer, larger writes read the same.
    bool stdout_held = false;
};

Console& console() {
    // Never destroyed: static destructors may still print.
    static Immortal<Console> c;
    return *c;
}

void write_all(int fd, const char* data, size_t len) {
    while (len > 0) {
        const ssize_t n = plat::write(fd, data, len);
        if (n <= 0) return;  // a closed console drops the text
        data += n;
        len -= static_cast<size_t>(n);
    }
}

void flush_locked(Console& c) {
    for (const auto& [fd, text] : c.held) write_all(fd, text.data(), text.size());
    c.held.clear();
    c.held_bytes = 0;
}

// Sections of this thread whose text still shows once a termination is
// recorded: another thread (a port test's worker) says nothing meanwhile.
thread_local int t_kept = 0;

}  // namespace

ConsoleKept::ConsoleKept(bool on) : on_(on) {
    if (on_) ++t_kept;
}

ConsoleKept::~ConsoleKept() {
    if (on_) --t_kept;
}

void console_write(int fd, const char* data, size_t len, bool hold) {
    if (data == nullptr || len == 0) return;
    // The one gate of everything a command prints: whichever loop, wait or
    // worker is still on its way to the next check says nothing more; a
    // change that began still tells its result.
    if (interrupted() && t_kept == 0 && !change_to_tell()) return;
    if (fd != 2) fd = 1;
    Console& c = console();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (c.exited || (!hold && !(fd == 1 && c.stdout_held))) {
        flush_locked(c);
        write_all(fd, data, len);
        return;
    }
    if (!c.exit_flush_registered) {
        c.exit_flush_registered = true;
        // The seam the flush writes through is set up first, so that it is
        // torn down only after this exit handler ran.
        (void)plat::is_simulated();
        std::atexit([] {
            Console& at_exit = console();
            std::lock_guard<std::recursive_mutex> last(at_exit.lock);
            flush_locked(at_exit);
            at_exit.exited = true;
        });
    }
    if (c.held.empty() || c.held.back().first != fd) c.held.emplace_back(fd, std::string());
    c.held.back().second.append(data, len);
    c.held_bytes += len;
    if (c.held_bytes >= kHeldLimit) flush_locked(c);
}

void console_write(int fd, const std::string& text, bool hold) {
    console_write(fd, text.data(), text.size(), hold);
}

void console_hold_stdout_unless_terminal(bool on) {
    Console& c = console();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    if (!on) flush_locked(c);
    c.stdout_held = on && ::isatty(1) == 0;
}

int console_printf(int fd, const char* format, ...) {
    if (format == nullptr) return 0;
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(again);
        return n;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        console_write(fd, small, static_cast<size_t>(n));
        return n;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    console_write(fd, big.data(), static_cast<size_t>(n));
    return n;
}

void console_flush() {
    Console& c = console();
    std::lock_guard<std::recursive_mutex> guard(c.lock);
    flush_locked(c);
}

}  // namespace plat
