// The plug-in end to end on this program's simulated host, which the program
// lends to the plug-in copies it loads: the module lister and the flash
// tool launcher are the host's, and the launcher runs the built lanvora in
// the flash-support mode, so every record, flash and failure comes from
// the host's own adapters.
#include "image_builder.h"
#include "plugin_host.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using plugintest::host_records;
using plugintest::untouched;
using testsupport::count_of;
using testsupport::read_text;

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

std::vector<int> active(const oem_adapter_info& r) { return {r.active_major, r.active_minor, r.active_sub}; }

const char* kModulesWithoutDriver = "kestra_nic 208896 0 - Live 0x0000000000000000\n";

// Two R4V adapters (eth1-eth2, eth3-eth4) booting from no SAN, so that a
// flash may reset the card; the flash tool installed beside the launcher
// and an image of version 4.10.12 in the host's image folder.
class PluginOnSimulatedHost : public testing::Test {
protected:
    // The host first: the plug-in's host points TMPDIR at a folder of its
    // own, which must see nothing but the plug-in's files.
    PluginOnSimulatedHost() : reset_(reset()) {}
    static bool reset() {
        testsupport::reset_sim_host({"--adapters", "r4v:2", "--boot", "0,0"});
        return true;
    }

    void SetUp() override {
        fs::create_symlink(testsupport::bin_dir() + "/lanvora", host_.root("lib/lanvora"));
        write_image("r4v27105.bin", 0x8020);
        dir_ = host_.image_dir();
    }

    void write_image(const std::string& name, uint16_t device) {
        const auto image = flashtest::host_image(device, 4, 10, 12);
        testsupport::write_text(host_.image_dir() + name, std::string(image.begin(), image.end()));
    }

    // Count, then fill `n` records; the host's own checks of the result.
    std::vector<oem_adapter_info> fill(size_t n) {
        int count = 0;
        EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 0);
        EXPECT_EQ(count, 2);
        auto recs = host_records(n);
        EXPECT_EQ(host_.x().get_adapter_info(recs.data(), &count, dir_.data()), 0);
        return recs;
    }

    // Debug logging on, into the host's log file.
    void debug_on() { host_.x().get_debug_info(log_.data()); }

    bool reset_;
    plugintest::PluginHost host_;
    std::string dir_, log_ = host_.root("plugin.log"), input_ = host_.root("cwd/in.xml");
    std::string image_ = host_.image_dir() + "r4v27105.bin";
};

}  // namespace

TEST_F(PluginOnSimulatedHost, CountsAndFillsTheRecordsOfTwoR4vAdapters) {
    const auto recs = fill(3);
    // Each record is the first port of one adapter, its interface found by
    // the MAC address among the host's interfaces.
    const std::vector<std::string> first_ports = {"eth1", "eth3"};
    for (int i = 0; i < 2; ++i) {
        const oem_adapter_info& r = recs[i];
        const std::string net = "/sys/class/net/" + first_ports[i];
        SCOPED_TRACE("record " + std::to_string(i) + ", " + net);
        EXPECT_STREQ(r.ifname, first_ports[i].c_str());
        EXPECT_EQ(r.mac, upper(trimmed(testsupport::sim_read(net + "/address"))));
        EXPECT_EQ(r.venid, 4215);  // "1077" read as hexadecimal
        EXPECT_EQ(r.devid, 0x8020);
        EXPECT_EQ(r.word_544, 1);
        EXPECT_EQ(r.word_510, 0);
        EXPECT_STREQ(r.fwtype, "ROM");
        EXPECT_STREQ(r.firmware_file, "r4v27105.bin");
        EXPECT_EQ((std::vector<int>{r.image_major, r.image_minor, r.image_sub}), (std::vector<int>{4, 10, 12}));
        EXPECT_EQ(active(r), (std::vector<int>{4, 9, 15}));
    }
    EXPECT_EQ(recs[0].busnumber, 5);
    EXPECT_EQ(recs[1].busnumber, 6);
    EXPECT_TRUE(untouched(recs[2]));

    // Fewer records than devices: the first devices, nothing past them.
    auto one = host_records(2);
    int count = 1;
    ASSERT_EQ(host_.x().get_adapter_info(one.data(), &count, dir_.data()), 0);
    EXPECT_STREQ(one[0].ifname, "eth1");
    EXPECT_EQ(one[0].busnumber, 5);
    EXPECT_TRUE(untouched(one[1]));
    count = 0;
    ASSERT_EQ(host_.x().get_adapter_info(one.data() + 1, &count, dir_.data()), 0);
    EXPECT_TRUE(untouched(one[1]));
    EXPECT_EQ(host_.temp_entries(), 0);
}

TEST_F(PluginOnSimulatedHost, UpdateRunFlashesTheAdaptersTheInputNames) {
    // The host's way: a discovery into a file of its own, kept as the
    // update input (each device's action is "upgrade").
    ASSERT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 0);
    EXPECT_EQ(count_of(read_text(input_), "<action value=\"upgrade\" />"), 2);
    EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 1);
    const auto recs = fill(2);
    EXPECT_EQ(active(recs[0]), (std::vector<int>{4, 10, 12}));
    EXPECT_EQ(active(recs[1]), (std::vector<int>{4, 10, 12}));
    // The update report stays in the host's working folder for it to read.
    const std::string results = read_text(host_.root("cwd/results.xml"));
    EXPECT_EQ(count_of(results, "<device>"), 2) << results;
    EXPECT_EQ(count_of(results, "<action value=\"upgrade\" />"), 2) << results;
    EXPECT_EQ(host_.temp_entries(), 0);
}

TEST_F(PluginOnSimulatedHost, FullFlashOfOnePciFunctionAndItsFailure) {
    EXPECT_EQ(host_.x().full_flash_pci(image_.data(), 0, 0, 5, 0, 0), 1);
    auto recs = fill(2);
    EXPECT_EQ(active(recs[0]), (std::vector<int>{4, 10, 12}));  // the card of 05:00.0
    EXPECT_EQ(active(recs[1]), (std::vector<int>{4, 9, 15}));

    // An image of another family: the tool refuses it, and the port's
    // interface ID and MAC address come from its "-info" lines.
    write_image("kestra.bin", 0x8030);
    std::string other = dir_ + "kestra.bin";
    debug_on();
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_.x().full_flash_pci(other.data(), 0, 0, 6, 0, 0), 6);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string mac = trimmed(testsupport::sim_read("/sys/class/net/eth3/address"));
    const std::string msg = "Command to upgrade firmware failed on \"eth3\" (MAC:" + mac + " BUS:06:00.0)\n\n";
    EXPECT_NE(out.find(msg), std::string::npos) << out;
    EXPECT_NE(read_text(log_).find("[VLNR_ERROR]    " + msg), std::string::npos);
    EXPECT_NE(read_text(log_).find("[VLNR_ERROR]    vnflash return code: "), std::string::npos);
    recs = fill(2);
    EXPECT_EQ(active(recs[1]), (std::vector<int>{4, 9, 15}));
}

TEST_F(PluginOnSimulatedHost, DriverListedByTheHostTakesTheInBoxFormOverADriverFile) {
    debug_on();
    int count = 0;
    const auto launcher_lines = [&](const std::string& out) {
        std::vector<std::string> lines;
        for (const auto& l : testsupport::split_lines(out))
            if (l.rfind("Command:" + host_.root("lib/vnflash") + " ", 0) == 0) lines.push_back(l);
        return lines;
    };

    // The host lists the driver and a driver file lies beside the library:
    // every launcher command takes the loaded driver.
    host_.install_driver_file();
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 0);
    EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 1);
    EXPECT_EQ(host_.x().full_flash_pci(image_.data(), 0, 0, 5, 0, 1), 1);
    auto lines = launcher_lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(lines.size(), 6u);  // discovery twice, update, two "-info", flash
    for (const auto& l : lines) EXPECT_NE(l.find("vnflash -noxdrv "), std::string::npos) << l;
}

TEST_F(PluginOnSimulatedHost, WithoutTheDriverTheDriverFileIsHandedOnOrNothingRuns) {
    testsupport::sim_write("/proc/modules", kModulesWithoutDriver);
    debug_on();
    int count = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 6);
    EXPECT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 6);
    EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 6);
    EXPECT_EQ(host_.x().full_flash_pci(image_.data(), 0, 0, 5, 0, 0), 6);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "Command:"), count_of(out, "Command:lsmod \n")) << out;
    EXPECT_EQ(count_of(read_text(log_), "[VLNR_ERROR]    Missing the required local vncnic driver\n"), 4);
    EXPECT_FALSE(fs::exists(input_));

    host_.install_driver_file();
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 0);
    EXPECT_EQ(count, 2);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "Command:" + host_.root("lib/vnflash") + " --file " + host_.root("lib/vncnic.ko") + " -d "),
              1)
        << out;
}

TEST_F(PluginOnSimulatedHost, LauncherThatCannotBeStartedCountsAs127) {
    testsupport::sim_set_faults("* run vnflash absent\n");
    debug_on();
    int count = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 12);
    EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 127);
    EXPECT_EQ(host_.x().full_flash_pci(image_.data(), 0, 0, 5, 0, 0), 6);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string text = read_text(log_);
    EXPECT_EQ(count_of(text, "[VLNR_ERROR]    vnflash return code: 127\n"), 3);
    // Neither "-info" run started: the failure names no interface or MAC.
    EXPECT_EQ(count_of(text, "[VLNR_ERROR]    Failed to run command: " + host_.root("lib/vnflash") +
                                 " -noxdrv -i 05:00.0 -info\n"),
              2);
    EXPECT_NE(out.find("Command to upgrade firmware failed on  (MAC:                  BUS:05:00.0)\n"),
              std::string::npos);
    EXPECT_EQ(count, 0);
}
