// Start-up of the built program with a FIFO in the settings file's place: it
// is taken as no settings file, and the run goes on instead of waiting for a
// writer that never comes.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_host.h"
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

// Another user who may rename names in /etc puts his 0644 file at the alias
// store's name as the new store is committed: the store's content is not
// put under his file's mode, the alias is told as not saved, and nothing is
// left beside the store.
TEST(SafeFilesE2e, AnAliasStoreSwappedAtItsCommitIsNotReplaced) {
    const e2e::SimHost host({});
    const std::string store = host.root() + "/etc/agent.properties", theirs = host.root() + "/etc/theirs.properties";
    testsupport::write_text(store, "");
    ASSERT_EQ(::chmod(store.c_str(), 0600), 0);
    const auto registered = host.lanvora({"-n", "1", "Port_Alias", "old"});
    ASSERT_EQ(registered.exit_code, 0) << registered.out << registered.err;
    testsupport::write_text(theirs, "readable=1\n");
    ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
    testsupport::write_text(host.root() + "/sim/faults", "* commit agent.properties swap=/etc/theirs.properties\n");
    const auto r = host.lanvora({"-n", "1", "Port_Alias", "new"});
    EXPECT_EQ(r.exit_code, 198) << r.out << r.err;
    EXPECT_NE(r.out.find("Failed to save one or all values"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(testsupport::read_text(store), "readable=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    for (const auto& e : std::filesystem::directory_iterator(host.root() + "/etc"))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
