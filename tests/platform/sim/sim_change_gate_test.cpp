// The gate a change's first write passes knows a descriptor for a setting
// by how it was opened: after a signal, a write through one opened for
// writing a setting attribute is refused, and every other write goes on, a
// descriptor number used again after a setting's close among them.
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::sim_path;
using testsupport::sim_read;

int write_text(int fd, const std::string& text) {
    const ssize_t n = plat::pwrite(fd, text.data(), text.size(), 0);
    return n < 0 ? static_cast<int>(n) : 0;
}

// In a child: the signal stays recorded for the process.
int gate_after_signal() {
    plat::change_over();  // whatever an earlier test of this process began
    plat::input_interrupt();
    const std::string dev = "/sys/class/net/eth1/device/";
    // Held by the simulator's own numbers, far above the system's.
    const int setting = plat::open(dev + "max_rss", O_RDWR);
    const int reg = plat::open(dev + "crb", O_RDWR);
    if (setting < 0 || reg < 0) return 10;
    if (write_text(setting, "2\n") != -EINTR) return 11;
    if (write_text(reg, std::string(4, '\0')) == -EINTR) return 12;
    plat::close(setting);
    plat::close(reg);
    // A system descriptor for a setting, and its number given to a plain
    // file once it is closed.
    const int made = plat::open(dev + "max_rss", O_WRONLY | O_CREAT);
    if (made < 0) return 13;
    if (write_text(made, "2\n") != -EINTR) return 14;
    plat::close(made);
    const int plain = plat::open(sim_path("plain"), O_WRONLY | O_CREAT);
    if (plain != made) return 15;
    if (write_text(plain, "text") != 0) return 16;
    plat::close(plain);
    return 0;
}

TEST(SimChangeGate, ADescriptorOpenedForASettingIsRefusedAfterASignalAndNoOtherIs) {
    testsupport::reset_sim_host();
    const std::string before = sim_read("/sys/class/net/eth1/device/max_rss");
    const pid_t child = ::fork();
    if (child == 0) ::_exit(gate_after_signal());
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(sim_read("/sys/class/net/eth1/device/max_rss"), before);
    EXPECT_EQ(sim_read("plain"), "text");
}

}  // namespace
