// The simulator learns of changes to its state files without reading the
// change notices at every request: whatever another process or thread wrote
// before this thread heard of it (through waiting for it, as here) is seen
// by this thread's next request, however many requests came before.
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

class SimChangeNotice : public ::testing::Test {
protected:
    void SetUp() override {
        reset_sim_host();
        // The files changed in place below become the host's own (not shared
        // with the pristine host).
        for (const char* file : {"sim/if/eth1/driver", "sim/if/eth2/driver"}) sim_write(file, sim_read(file));
    }
};

int mtu_of(const char* ifname) {
    ifreq r{};
    std::strncpy(r.ifr_name, ifname, IFNAMSIZ - 1);
    return plat::if_ioctl(SIOCGIFMTU, &r) == 0 ? r.ifr_mtu : -1;
}

// Rewrites the interface's driver state in place (the same file, so only a
// change of content is noticed) with another MTU, by plain system calls.
void set_mtu_in_place(const char* ifname, int mtu) {
    const std::string path = sim_path(std::string("sim/if/") + ifname + "/driver");
    std::string text = sim_read(std::string("sim/if/") + ifname + "/driver");
    const size_t at = text.find("mtu=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('\n', at) - at, "mtu=" + std::to_string(mtu));
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

}  // namespace

TEST_F(SimChangeNotice, AnotherProcessesChangeIsSeenByTheNextRequest) {
    for (int round = 0; round < 3; ++round) {
        const int mtu = 1600 + round;
        // Requests that find nothing changed, then one after the change.
        for (int i = 0; i < 20; ++i) ASSERT_NE(mtu_of("eth1"), mtu);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            set_mtu_in_place("eth1", mtu);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(mtu_of("eth1"), mtu) << "round " << round;
    }
}

TEST_F(SimChangeNotice, ChangesOfOtherThreadsAreSeenEitherWay) {
    ASSERT_EQ(mtu_of("eth2"), mtu_of("eth2"));  // this thread has looked
    std::thread writer([] { set_mtu_in_place("eth2", 1700); });
    writer.join();
    EXPECT_EQ(mtu_of("eth2"), 1700);

    int seen = 0;
    std::thread reader([&] {
        seen = mtu_of("eth2");
        set_mtu_in_place("eth2", 1800);
    });
    reader.join();
    EXPECT_EQ(seen, 1700);
    EXPECT_EQ(mtu_of("eth2"), 1800);
    std::thread late([&] { seen = mtu_of("eth2"); });
    late.join();
    EXPECT_EQ(seen, 1800);
}
