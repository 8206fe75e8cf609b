// A watchdog for a call that might wait on a FIFO: a test of a reader that
// must not wait fails instead of hanging when it does.
#pragma once

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <unistd.h>

namespace testsupport {

// Waits for `run` up to `limit`; true when it was done by then. A run still
// going is taken as held on the FIFO at `fifo`: writers let it go (each
// open and close ends a wait to open it or a read of it) until it is done,
// and the answer is false.
template <class T>
bool done_unheld(std::future<T>& run, const std::string& fifo, std::chrono::seconds limit) {
    if (run.wait_for(limit) == std::future_status::ready) return true;
    while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return false;
}

}  // namespace testsupport
