// The plug-in end to end: its launcher is the smallest stand-in for the real
// one (it takes the driver arguments and runs the built lanvora in the
// flash-support mode on this executable's simulated host), so the records
// come from a discovery of the host's own adapters.
#include "image_builder.h"
#include "plugin_host.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

// Loads the driver (the given file, or none with "-noxdrv") and runs the
// flash tool with the rest of its arguments.
void install_launcher(const plugintest::PluginHost& host) {
    const std::string path = host.root("lib/vnflash");
    testsupport::write_text(path, "#!/bin/sh\n"
                                  "case \"$1\" in -noxdrv) shift ;; --file) [ -f \"$2\" ] || exit 2; shift 2 ;; *) exit 2 ;; esac\n"
                                  "LANVORA_SIM_ROOT=" + quoted(testsupport::sim_host()) + " exec " +
                                      quoted(testsupport::bin_dir() + "/lanvora") + " -flashsupport \"$@\"\n");
    ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(PluginSimulatedHost, CountsAndFillsTheRecordsOfTwoR4vAdapters) {
    testsupport::reset_sim_host({"--adapters", "r4v:2"});
    plugintest::PluginHost host;
    install_launcher(host);
    host.install_driver_file();
    const auto image = flashtest::host_image(0x8020, 4, 10, 12);
    testsupport::write_text(host.image_dir() + "r4v27105.bin", std::string(image.begin(), image.end()));
    std::string dir = host.image_dir();

    int count = 0;
    ASSERT_EQ(host.x().get_adapter_info(nullptr, &count, dir.data()), 0);
    ASSERT_EQ(count, 2);
    std::vector<oem_adapter_info> recs(3);
    std::memset(recs.data(), 0xA5, recs.size() * sizeof(oem_adapter_info));
    ASSERT_EQ(host.x().get_adapter_info(recs.data(), &count, dir.data()), 0);

    // Each record is the first port of one adapter: its MAC is the address
    // of eth1 or eth3, in upper case, and its IDs are that function's. (The
    // library is built on the product platform seam, so it looks interface
    // names up on the real host and the name is not checked here.)
    const std::vector<std::string> first_ports = {"eth1", "eth3"};
    for (int i = 0; i < 2; ++i) {
        const oem_adapter_info& r = recs[i];
        const std::string net = "/sys/class/net/" + first_ports[i];
        SCOPED_TRACE("record " + std::to_string(i) + ", " + net);
        EXPECT_EQ(r.mac, upper(trimmed(testsupport::sim_read(net + "/address"))));
        EXPECT_EQ(r.venid, std::stoi(trimmed(testsupport::sim_read(net + "/device/vendor")), nullptr, 16));
        EXPECT_EQ(r.devid, std::stoi(trimmed(testsupport::sim_read(net + "/device/device")), nullptr, 16));
        EXPECT_EQ(r.devid, 0x8020);
        EXPECT_STREQ(r.fwtype, "ROM");
        EXPECT_STREQ(r.firmware_file, "r4v27105.bin");
        EXPECT_EQ((std::vector<int>{r.image_major, r.image_minor, r.image_sub}), (std::vector<int>{4, 10, 12}));
        EXPECT_EQ((std::vector<int>{r.active_major, r.active_minor, r.active_sub}), (std::vector<int>{4, 9, 15}));
    }
    EXPECT_NE(recs[0].busnumber, recs[1].busnumber);
    const unsigned char* past = reinterpret_cast<const unsigned char*>(&recs[2]);
    EXPECT_TRUE(std::all_of(past, past + sizeof(oem_adapter_info), [](unsigned char b) { return b == 0xA5; }));
    EXPECT_EQ(host.temp_entries(), 0);
}
