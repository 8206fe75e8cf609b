// Start-up of the built program with a FIFO in the settings file's place: it
// is taken as no settings file, and the run goes on instead of waiting for a
// writer that never comes.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport.h"

namespace {

TEST(SafeFilesE2e, FifoSettingsFileDoesNotStallStartUp) {
    testsupport::TempDir host;
    ASSERT_EQ(mkdir(host.file("install").c_str(), 0755), 0);
    const std::string fifo = host.file("install/lanvora.cfg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto run = std::async(std::launch::async, [&] {
        return testsupport::run_program("lanvora", {"-i"}, host.path(), "", host.path());
    });
    // A watchdog only: a stalled run is released by writers so the test
    // fails instead of hanging.
    if (run.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "start-up blocked on a FIFO settings file";
        while (run.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    const auto r = run.get();
    EXPECT_EQ(r.exit_code, 103) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Loading CNA Data"), std::string::npos) << r.out << r.err;
}

}  // namespace
