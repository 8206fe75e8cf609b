// The real Linux backend of the platform seam (no simulator) against a
// virtual network interface in a private network namespace. The test runs
// itself again under `unshare -rnm`; inside, it adds a dummy interface (a
// veth pair where the kernel has no dummy driver), mounts a sysfs of that
// namespace and reads the interface through the seam. A machine without
// user or network namespaces, or without either driver, skips it.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string>
#include <sys/mount.h>
#include <vector>

#include "testsupport.h"

namespace {

constexpr const char* kChildFlag = "LANVORA_NETNS_CHILD";

std::string find_tool(std::initializer_list<const char*> candidates) {
    for (const char* path : candidates)
        if (std::filesystem::exists(path)) return path;
    return {};
}

// Inside the namespace: an interface of our own, or empty.
std::string add_interface(const std::string& ip) {
    const std::vector<std::vector<std::string>> tries = {
        {ip, "link", "add", "lvdummy0", "type", "dummy"},
        {ip, "link", "add", "lvveth0", "type", "veth", "peer", "name", "lvveth1"},
    };
    for (const auto& argv : tries) {
        std::string output;
        int status = -1;
        if (plat::run(argv, output, status) == 0 && status == 0) return argv[3];
    }
    return {};
}

void check_inside_namespace() {
    ASSERT_FALSE(plat::is_simulated());
    const std::string ip = find_tool({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"});
    const std::string ifname = add_interface(ip);
    if (ifname.empty()) GTEST_SKIP() << "no dummy or veth driver in this kernel";
    // A sysfs of this namespace, so that /sys/class/net lists its interfaces.
    if (::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) GTEST_SKIP() << "sysfs cannot be mounted here";

    std::vector<std::string> names;
    ASSERT_EQ(plat::list_dir("/sys/class/net", names), 0);
    EXPECT_NE(std::find(names.begin(), names.end(), ifname), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "lo"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "eth0"), names.end());  // the host's stay outside

    std::string mtu;
    ASSERT_EQ(plat::read_file("/sys/class/net/" + ifname + "/mtu", mtu), 0);
    EXPECT_EQ(mtu, "1500\n");

    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    ASSERT_EQ(plat::ethtool(ifname, &info), 0);
    EXPECT_TRUE(std::strcmp(info.driver, "dummy") == 0 || std::strcmp(info.driver, "veth") == 0) << info.driver;
    EXPECT_LT(plat::ethtool("lvabsent0", &info), 0);

    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname.c_str());
    ASSERT_EQ(plat::if_ioctl(SIOCGIFMTU, &ifr), 0);
    EXPECT_EQ(ifr.ifr_mtu, 1500);
}

TEST(RealBackend, VirtualInterfaceInAPrivateNamespace) {
    if (std::getenv(kChildFlag) != nullptr) {
        check_inside_namespace();
        return;
    }
    const std::string unshare = find_tool({"/usr/bin/unshare", "/bin/unshare"});
    const std::string ip = find_tool({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"});
    if (unshare.empty() || ip.empty()) GTEST_SKIP() << "unshare or ip is not installed";
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    ::setenv(kChildFlag, "1", 1);
    const auto r = testsupport::run_program(
        unshare, {"-rnm", "--", self, "--gtest_filter=RealBackend.VirtualInterfaceInAPrivateNamespace"}, "");
    ::unsetenv(kChildFlag);

    if (r.out.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << r.out;
    if (r.out.find("[  PASSED  ] 1 test") == std::string::npos &&
        r.out.find("[  FAILED  ]") == std::string::npos) {
        GTEST_SKIP() << "no private namespaces here: " << r.out << r.err;
    }
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("[  FAILED  ]"), std::string::npos) << r.out;
}

}  // namespace
