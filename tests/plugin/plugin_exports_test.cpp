// The plug-in as a host framework meets it: loaded from its own folder, its
// exports called in the host's order against a scripted flash tool launcher.
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using plugintest::host_records;
using plugintest::PluginHost;
using plugintest::untouched;
using testsupport::count_of;
using testsupport::read_text;
using testsupport::write_text;

namespace {

constexpr const char* kNames[] = {
    "oem_get_debug_info", "oem_get_adapter_info", "oem_do_discovery_with_files", "oem_do_flash_with_file",
    "oem_do_full_flash_PCI", "get_interface_list", "ZrCpVerRev", "ZrCpXmlAltName", "ZrCpXmlSwKeyExpPath",
    "ZrLogFileName", "g_DefaultDiscoveryXmlFile", "g_DiscoveryXmlFile", "enable_debug", "log_enabled",
    "log_locked", "use_inbox_vncnic_drv", "eth_intf_name_not_added",
};

char* text(std::string& s) { return s.data(); }

}  // namespace

TEST(PluginLoad, ExportsExactlyTheHostsNamesWithTheirInitialValues) {
    PluginHost host;
    ASSERT_NE(host.handle(), nullptr);
    for (const char* name : kNames) EXPECT_NE(::dlsym(host.handle(), name), nullptr) << name;
    EXPECT_STREQ(*host.x().default_report, "./Velnor_disc.xml");
    EXPECT_EQ(*host.x().ver_rev, nullptr);
    EXPECT_EQ(host.x().discovery_file[0], '\0');
    EXPECT_EQ(*host.x().enable_debug, 0);

    // Nothing else in the dynamic symbol table: no helper, no platform or
    // C++ runtime symbol a host could bind to by accident.
    std::unique_ptr<FILE, int (*)(FILE*)> nm(
        ::popen(("nm -D --defined-only " + host.root("lib/libzrvenlib.so") + " 2>/dev/null").c_str(), "r"), ::pclose);
    ASSERT_TRUE(nm);
    std::set<std::string> found;
    char line[512];
    while (std::fgets(line, sizeof line, nm.get())) {
        std::string l = line;
        std::string name = l.substr(l.rfind(' ') + 1);
        name.erase(name.find_last_not_of("\n") + 1);
        found.insert(name);
    }
    if (found.empty()) GTEST_SKIP() << "nm not available";
    EXPECT_EQ(found, std::set<std::string>(std::begin(kNames), std::end(kNames)));
}

TEST(PluginAdapterInfo, CountsThenFillsTheHostsRecords) {
    PluginHost host;
    host.install_driver_file();
    std::string dir = host.image_dir();
    int count = 0;
    ASSERT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    EXPECT_EQ(count, 2);

    auto recs = host_records(3);
    count = 2;
    ASSERT_EQ(host.x().get_adapter_info(recs.data(), &count, text(dir)), 0);
    const oem_adapter_info& r = recs[0];
    EXPECT_STREQ(r.product, "R4V Dual Port 10GbE");
    EXPECT_EQ(r.venid, 4215);
    EXPECT_EQ(r.devid, 0x8020);
    EXPECT_EQ(r.subdevid, 0x246);
    EXPECT_EQ(r.busnumber, 0x0a);
    EXPECT_EQ(r.word_510, 0);
    EXPECT_EQ(r.word_544, 1);
    EXPECT_STREQ(r.mac, "02:4C:56:10:00:00");
    EXPECT_STREQ(r.fwtype, "ROM");
    EXPECT_STREQ(r.firmware_file, "r4v27105.bin");
    EXPECT_EQ((std::vector<int>{r.image_major, r.image_minor, r.image_sub, r.active_major, r.active_minor,
                                r.active_sub}),
              (std::vector<int>{4, 10, 12, 4, 9, 3}));
    // Whole leading numbers, and parts past the third ignored.
    EXPECT_EQ((std::vector<int>{recs[1].image_major, recs[1].image_minor, recs[1].active_sub}),
              (std::vector<int>{10, 2, 12}));
    EXPECT_EQ(recs[1].busnumber, 0x0b);
    for (unsigned char b : r.host_owned) ASSERT_EQ(b, 0xA5);
    EXPECT_TRUE(untouched(recs[2]));
    // Each call ran a discovery of its own, in the driver-file form.
    EXPECT_EQ(count_of(host.calls(), "--file " + host.root("lib/vncnic.ko") + " -d " + dir + "r4v27105.bin "), 2);
    EXPECT_EQ(host.temp_entries(), 0);
}

TEST(PluginAdapterInfo, NeverWritesPastTheRecordsTheHostCounted) {
    PluginHost host;
    host.install_driver_file();
    std::string dir = host.image_dir();
    auto recs = host_records(2);
    int count = 1;
    ASSERT_EQ(host.x().get_adapter_info(recs.data(), &count, text(dir)), 0);
    EXPECT_STREQ(recs[0].product, "R4V Dual Port 10GbE");  // the first device, not the last
    EXPECT_TRUE(untouched(recs[1]));

    auto none = host_records(1);
    count = 0;
    ASSERT_EQ(host.x().get_adapter_info(none.data(), &count, text(dir)), 0);
    EXPECT_TRUE(untouched(none[0]));
}

TEST(PluginAdapterInfo, FailuresOfTheRunAndOfTheReport) {
    struct Case {
        const char* what;
        const char* report;  // fixture, or null for none
        int exit_d;
        int expected;
    } cases[] = {
        {"version n/a", "active_na.xml", 0, 3},
        {"launcher fails", "two_devices.xml", 4, 12},
        {"exit 0 but no report", nullptr, 0, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginHost host;
        host.install_driver_file();
        std::string log = host.root("plugin.log");
        host.x().get_debug_info(text(log));
        if (c.report) host.set_report(c.report);
        else host.no_report();
        host.set_exit("d", c.exit_d);
        std::string dir = host.image_dir();
        auto recs = host_records(2);
        int count = 2;
        testing::internal::CaptureStdout();
        EXPECT_EQ(host.x().get_adapter_info(recs.data(), &count, text(dir)), c.expected);
        testing::internal::GetCapturedStdout();
        if (c.expected == 3)
            EXPECT_NE(read_text(log).find("[VLNR_ERROR]    get_fw_version: Error - ROM image version not present\n"),
                      std::string::npos);
        else
            EXPECT_NE(read_text(log).find("[VLNR_ERROR]    vnflash return code: " + std::to_string(c.exit_d)),
                      std::string::npos);
        EXPECT_EQ(*host.x().log_enabled, 0);
        EXPECT_EQ(host.temp_entries(), 0);
    }
}

TEST(PluginDriverCheck, ModuleListedOrDriverFileOrNothingRuns) {
    {
        PluginHost host;  // neither loaded nor a driver file beside the library
        host.set_modules("vncnic_old            16384  0\nbonding 1 0 vncnic\n");
        std::string dir = host.image_dir(), in = host.root("in.xml"), img = host.root("img.bin");
        int count = 0;
        EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 6);
        EXPECT_EQ(host.x().discovery_with_files(text(in), text(dir)), 6);
        EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 6);
        EXPECT_EQ(host.x().full_flash_pci(text(img), 0, 0, 0x0a, 0, 0), 6);
        EXPECT_EQ(host.calls(), "");
        EXPECT_EQ(*host.x().use_inbox, 0);
    }
    {
        PluginHost host;
        host.set_modules("vncnic                 16384  0\n");
        host.install_driver_file();
        std::string dir = host.image_dir(), in = host.root("in.xml"), img = host.root("img.bin");
        int count = 0;
        EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
        EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 1);
        EXPECT_EQ(host.x().full_flash_pci(text(img), 0, 0, 0x0a, 0, 0), 1);
        EXPECT_EQ(*host.x().use_inbox, 1);
        const auto lines = testsupport::split_lines(host.calls());
        ASSERT_EQ(lines.size(), 5u);  // discovery, update, two "-info", flash
        for (const auto& l : lines) EXPECT_EQ(l.rfind("-noxdrv ", 0), 0u) << l;
    }
}

TEST(PluginFlash, UpdateRunAnswersOneOnlyForSuccess) {
    struct Case {
        int launcher;
        int expected;
    } cases[] = {{0, 1}, {1, 12}, {5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launcher);
        PluginHost host;
        host.install_driver_file();
        host.set_exit("u", c.launcher);
        std::string dir = host.image_dir(), in = host.root("update_in.xml");
        EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), c.expected);
        EXPECT_STREQ(host.x().discovery_file, in.c_str());
        EXPECT_NE(host.calls().find(" -u " + dir + "r4v27105.bin " + in + " "), std::string::npos);
        // The update report went to a folder of the call's own, gone since.
        const std::string priv = read_text(host.root("private"));
        EXPECT_EQ(priv.rfind("700 " + host.root("tmp/"), 0), 0u) << priv;
        EXPECT_EQ(host.temp_entries(), 0);
        EXPECT_FALSE(fs::exists(host.root("cwd/results.xml")));
    }
}

TEST(PluginFlash, FullFlashOfOnePciFunction) {
    PluginHost host;
    host.install_driver_file();
    std::string img = host.root("images/card.bin");
    EXPECT_EQ(host.x().full_flash_pci(text(img), 'x', 7, 0x0a, 0, 1), 1);
    EXPECT_EQ(read_text(host.root("flashed")), img + "\n");
    EXPECT_NE(host.calls().find(" -i 0a:00.1 -a " + img + "\n"), std::string::npos);
    EXPECT_EQ(count_of(host.calls(), " -i 0a:00.1 -info\n"), 2);

    std::string log = host.root("plugin.log");
    host.x().get_debug_info(text(log));
    host.set_exit("a", 3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(host.x().full_flash_pci(text(img), 0, 0, 0x0a, 0, 1), 6);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string msg = "Command to upgrade firmware failed on \"eth1\" (MAC:02:4C:56:10:00:00 BUS:0a:00.1)\n\n";
    EXPECT_NE(out.find(msg), std::string::npos) << out;
    EXPECT_NE(read_text(log).find("[VLNR_ERROR]    " + msg), std::string::npos);
    EXPECT_NE(read_text(log).find("[VLNR_ERROR]    vnflash return code: 3\n"), std::string::npos);
}

TEST(PluginLog, OffWritesAndEchoesNothingOnLogsBothKindsOfLine) {
    PluginHost host;
    host.install_driver_file();
    std::string dir = host.image_dir(), log = host.root("plugin.log");
    int count = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(fs::exists(log));

    EXPECT_EQ(host.x().get_debug_info(text(log)), 0);
    host.set_exit("u", 2);
    testing::internal::CaptureStdout();
    count = 0;
    ASSERT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    std::string in = host.root("in.xml");
    EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "Command:lsmod \n"), 2);
    EXPECT_EQ(count_of(out, "Command:" + host.root("lib/vnflash") + " --file "), 2);
    const std::string text_log = read_text(log);
    EXPECT_NE(text_log.find("[VLNR_INFO]     Command: " + host.root("lib/vnflash") + " --file "), std::string::npos);
    EXPECT_NE(text_log.find("[VLNR_ERROR]    vnflash return code: 2\n"), std::string::npos);
    EXPECT_EQ(*host.x().log_enabled, 0);
}

TEST(PluginLog, UnopenableLogFailsTheExportAndIsTriedAgain) {
    PluginHost host;
    host.install_driver_file();
    std::string dir = host.image_dir(), log = host.root("no/such/folder.log");
    host.x().get_debug_info(text(log));
    int count = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 6);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: could not open " + log), std::string::npos);
    EXPECT_EQ(host.calls(), "");
    fs::create_directory(host.root("no"));
    fs::create_directory(host.root("no/such"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(fs::exists(log));
}

TEST(PluginFolders, NothingOfTheCurrentFolderIsRunReadOrWritten) {
    PluginHost host;
    host.install_driver_file();
    // A planted launcher, driver file and stale report in the host's folder,
    // and links where the plug-in's files once had fixed names.
    write_text(host.root("cwd/vnflash"), "#!/bin/sh\necho planted >> " + host.root("planted") + "\nexit 0\n");
    fs::permissions(host.root("cwd/vnflash"), fs::perms::owner_all);
    write_text(host.root("cwd/vncnic.ko"), "planted\n");
    write_text(host.root("victim"), "keep me\n");
    for (const char* name : {"Temp.xml", "results.xml"}) fs::create_symlink(host.root("victim"), host.root("cwd/") + name);
    write_text(host.root("cwd/Velnor_disc.xml"), plugintest::fixture("three_devices.xml"));

    std::string dir = host.image_dir(), in = host.root("in.xml"), img = host.root("img.bin");
    int count = 0;
    EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 1);
    EXPECT_EQ(host.x().full_flash_pci(text(img), 0, 0, 1, 0, 0), 1);
    EXPECT_FALSE(fs::exists(host.root("planted")));
    EXPECT_EQ(read_text(host.root("victim")), "keep me\n");
    EXPECT_EQ(read_text(host.root("cwd/Velnor_disc.xml")), plugintest::fixture("three_devices.xml"));
    EXPECT_EQ(host.calls().find(host.root("cwd")), std::string::npos);
    EXPECT_EQ(host.temp_entries(), 0);
    // The host's default name still names the report, inside the call's folder.
    EXPECT_STREQ(*host.x().default_report, "./Velnor_disc.xml");
}

TEST(PluginDiscovery, HostReportIsRewrittenForTheHost) {
    PluginHost host;
    host.install_driver_file();
    std::string ver = "7.1.0", alt = "A&B \"x\"";
    *host.x().ver_rev = ver.data();
    *host.x().alt_name = alt.data();
    std::string dir = host.image_dir(), report = host.root("cwd/host_report.xml");
    ASSERT_EQ(host.x().discovery_with_files(text(report), text(dir)), 0);
    const std::string out = read_text(report);
    EXPECT_NE(out.find("<zr_rom_discovery version=\"2.0.0.0\">"), std::string::npos);
    EXPECT_NE(out.find("\t<version value=\"7.1.0\"  />"), std::string::npos);
    EXPECT_NE(out.find("<alt_name value=\"A&amp;B &quot;x&quot;\"  />"), std::string::npos);
    EXPECT_EQ(host.temp_entries(), 0);
}
