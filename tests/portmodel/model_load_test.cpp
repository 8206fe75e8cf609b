// The port model over a simulated host: the load and repeated refreshes.
#include "portmodel/nicadapter.h"

#include "simhost.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

// The process's descriptors and the simulated host's handles.
int open_descriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d) != nullptr) ++n;
        ::closedir(d);
    }
    return n + static_cast<int>(plat::sim::open_sim_handles());
}

TEST(ModelLoad, RefreshesKeepThePortsAndLeaveNothingOpen) {
    testsupport::reset_sim_host();
    ASSERT_EQ(nicadapter_loadAdapters(0), 0);
    const int ports = nicadapter_get_number_of_active_ports();
    ASSERT_GT(ports, 0);
    // The first refresh settles what a load opens once for the process.
    ASSERT_EQ(nicadapter_refreshAdapters(), 0);
    const int fds = open_descriptors();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(nicadapter_refreshAdapters(), 0) << "refresh " << i;
    EXPECT_EQ(nicadapter_get_number_of_active_ports(), ports);
    EXPECT_EQ(open_descriptors(), fds);
    nicadapter_unloadAdapters();
}

}  // namespace
