// The built program on a host with a FIFO at one of the host's files that
// loading the adapters reads: the file is as missing, and the run goes on
// instead of waiting for a writer that never comes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>

#include "e2e_host.h"
#include "fifo_watch.h"

namespace {

TEST(SystemFilesE2e, AFifoAtAHostFileRunsAsWithoutTheFile) {
    for (const char* path : {"etc/SuSE-release", "install/adapters.properties", "etc/resolv.conf"}) {
        SCOPED_TRACE(path);
        const e2e::SimHost without({"--adapters", "r4v"});
        const e2e::SimHost with_fifo({"--adapters", "r4v"});
        std::filesystem::remove(without.root() + "/" + path);
        const std::string fifo = with_fifo.root() + "/" + path;
        std::filesystem::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const auto expected = without.lanvora({"-i"});
        ASSERT_EQ(expected.exit_code, 0) << expected.out << expected.err;
        auto run = std::async(std::launch::async, [&] { return with_fifo.lanvora({"-i"}); });
        EXPECT_TRUE(testsupport::done_unheld(run, fifo, std::chrono::seconds(60))) << "the run waited on the FIFO";
        const auto r = run.get();
        EXPECT_EQ(r.exit_code, expected.exit_code) << r.out << r.err;
        EXPECT_EQ(r.out, expected.out);
        EXPECT_EQ(r.err, expected.err);
    }
}

}  // namespace
