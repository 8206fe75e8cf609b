// Within a pass, the parts of one device attribute read in a row share one
// descriptor; it is the only one held, and it goes with the pass.
#include "driver/vn_flash.h"
#include "driver/vn_read_once.h"
#include "flash_testing.h"
#include "platform/platform.h"
#include "simhost.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <unistd.h>

using testsupport::reset_sim_host;

namespace {

// Descriptors of this process open on a port's "flash" attribute, and the
// simulated host's handles of it.
int open_flash_attributes() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
            if (len <= 0) continue;
            const std::string t(target, static_cast<size_t>(len));
            n += t.size() > 6 && t.compare(t.size() - 6, 6, "/flash") == 0;
        }
        closedir(d);
    }
    return n + static_cast<int>(plat::sim::open_sim_handles("flash"));
}

// Bytes [at, at + 8) of `port`'s flash as the library reads them.
std::string flash_bytes(const char* port, VN_UINT64 at) {
    char name[16];
    std::snprintf(name, sizeof name, "%s", port);
    char buf[8] = {};
    if (vn_kestra_read_page_from_flash_offset(name, at, buf, sizeof buf) != 0) return "(failed)";
    return std::string(buf, sizeof buf);
}

}  // namespace

TEST(ReadOnceDescriptor, PartsOfOneAttributeShareAnOpenThatGoesWithThePass) {
    reset_sim_host();
    const std::string img = flashtest::image("kestra0");
    const int before = open_flash_attributes();
    {
        vn::read_once::Scope pass;
        EXPECT_EQ(flash_bytes("eth3", 0), img.substr(0, 8));
        const uint64_t opens = plat::seam_counts().opens;
        EXPECT_EQ(flash_bytes("eth3", 4096), img.substr(4096, 8));
        EXPECT_EQ(flash_bytes("eth3", 65536), img.substr(65536, 8));
        EXPECT_EQ(plat::seam_counts().opens, opens) << "the flash was opened again for each part";

        // Another port's flash takes the place of the first: one is held.
        EXPECT_EQ(flash_bytes("eth4", 8), img.substr(8, 8));
        EXPECT_EQ(open_flash_attributes(), before + 1);
    }
    EXPECT_EQ(open_flash_attributes(), before) << "a descriptor outlived its pass";
}

TEST(ReadOnceDescriptor, AFailedReadIsAskedAgain) {
    reset_sim_host();
    const std::string img = flashtest::image("kestra0");
    testsupport::sim_set_faults("eth3 read flash errno=EIO after=1 times=1\n");
    {
        vn::read_once::Scope pass;
        EXPECT_EQ(flash_bytes("eth3", 0), img.substr(0, 8));
        EXPECT_EQ(flash_bytes("eth3", 4096), "(failed)");
        EXPECT_EQ(flash_bytes("eth3", 4096), img.substr(4096, 8)) << "a failure was kept";
    }
    testsupport::sim_set_faults("");
}
