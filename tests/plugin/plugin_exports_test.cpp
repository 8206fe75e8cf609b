// The plug-in as a host framework meets it: loaded from its own folder, its
// exports called in the host's order against a scripted flash tool launcher.
#include "plugin_host.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <linux/fs.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
        testsupport::capture_stdout();
        EXPECT_EQ(host.x().get_adapter_info(recs.data(), &count, text(dir)), c.expected);
        testsupport::captured_stdout();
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
        const testsupport::UmaskAs mask(022);
        std::string dir = host.image_dir(), in = host.root("update_in.xml");
        EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), c.expected);
        EXPECT_STREQ(host.x().discovery_file, in.c_str());
        EXPECT_NE(host.calls().find(" -u " + dir + "r4v27105.bin " + in + " "), std::string::npos);
        // The launcher wrote the update report in a folder of the call's own,
        // gone since; whatever the run's result, the host finds the report in
        // its working folder.
        const std::string priv = read_text(host.root("private"));
        EXPECT_EQ(priv.rfind("700 " + host.root("tmp/"), 0), 0u) << priv;
        EXPECT_EQ(host.temp_entries(), 0);
        EXPECT_EQ(read_text(host.root("cwd/results.xml")), "<results/>\n");
        EXPECT_EQ(fs::status(host.root("cwd/results.xml")).permissions(), fs::perms(0644));
        EXPECT_EQ(entries(host.root("cwd")), std::vector<std::string>{"results.xml"});
    }
}

// As the command line refuses such a report name before it flashes, so
// does the plug-in: nothing is flashed and the name keeps what stood there.
TEST(PluginFlash, ResultsNameThatCannotTakeTheReportRefusesTheUpdateBeforeItRuns) {
    const struct {
        const char* what;
        std::function<void(const std::string& name, const std::string& victim)> make;
    } cases[] = {
        {"link to a file", [](const std::string& n, const std::string& v) { fs::create_symlink(v, n); }},
        {"dangling link", [](const std::string& n, const std::string& v) { fs::create_symlink(v + ".none", n); }},
        {"FIFO", [](const std::string& n, const std::string&) { ASSERT_EQ(::mkfifo(n.c_str(), 0644), 0); }},
        {"folder", [](const std::string& n, const std::string&) { fs::create_directory(n); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginHost host;
        host.install_driver_file();
        const std::string results = host.root("cwd/results.xml"), victim = host.root("victim");
        write_text(victim, "keep me\n");
        c.make(results, victim);
        const auto type = fs::symlink_status(results).type();
        std::string dir = host.image_dir(), in = host.root("in.xml"), log = host.root("plugin.log");
        host.x().get_debug_info(text(log));
        testsupport::capture_stdout();
        EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 6);
        testsupport::captured_stdout();
        EXPECT_EQ(host.calls(), "");
        EXPECT_EQ(fs::symlink_status(results).type(), type);
        EXPECT_EQ(read_text(victim), "keep me\n");
        EXPECT_FALSE(fs::exists(host.root("victim.none")));
        EXPECT_NE(read_text(log).find("[VLNR_ERROR]    Unable to write the report results.xml"), std::string::npos);
        EXPECT_EQ(entries(host.root("cwd")), std::vector<std::string>{"results.xml"});
        EXPECT_EQ(host.temp_entries(), 0);
    }
}

// A results.xml the update's rename could not replace (the system's
// attributes, or the sticky folder's rule for another user's file) refuses
// the update before the launcher runs, and the old report stays; root may
// replace another user's file in a sticky folder, and does.
TEST(PluginFlash, ResultsTheRenameCannotReplaceRefusesTheUpdateBeforeItRuns) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user and to set attributes";
    const struct {
        const char* what;
        const char* fixed;  // "results.xml" or "." (the working folder), with `flag`
        unsigned flag;
        int expected;
    } cases[] = {
        {"another user's, in a sticky folder", nullptr, 0, 1},
        {"immutable", "results.xml", FS_IMMUTABLE_FL, 6},
        {"append-only", "results.xml", FS_APPEND_FL, 6},
        {"in an append-only folder", ".", FS_APPEND_FL, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginHost host;
        host.install_driver_file();
        const std::string cwd = host.root("cwd"), results = host.root("cwd/results.xml");
        write_text(results, "old report\n");
        fs::permissions(cwd, fs::perms(01777));
        ASSERT_EQ(::chown(results.c_str(), 65534, 65534), 0);
        std::string dir = host.image_dir(), in = host.root("in.xml"), log = host.root("plugin.log");
        host.x().get_debug_info(text(log));
        testsupport::FileAttribute attribute(c.fixed ? cwd + "/" + c.fixed : cwd, c.flag);
        if (c.fixed && !attribute.set()) GTEST_SKIP() << "the test folder's file system keeps no attributes";
        testsupport::capture_stdout();
        EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), c.expected);
        testsupport::captured_stdout();
        EXPECT_EQ(entries(cwd), std::vector<std::string>{"results.xml"});
        EXPECT_EQ(host.temp_entries(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(results.c_str(), &st), 0);
        if (c.expected == 1) {
            EXPECT_EQ(read_text(results), "<results/>\n");
            EXPECT_EQ(st.st_uid, 0u);
            continue;
        }
        EXPECT_EQ(host.calls(), "");
        EXPECT_EQ(read_text(results), "old report\n");
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_NE(read_text(log).find("[VLNR_ERROR]    Unable to write the report results.xml: Operation not permitted"),
                  std::string::npos);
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
    testsupport::capture_stdout();
    EXPECT_EQ(host.x().full_flash_pci(text(img), 0, 0, 0x0a, 0, 1), 6);
    const std::string out = testsupport::captured_stdout();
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
    testsupport::capture_stdout();
    ASSERT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    EXPECT_EQ(testsupport::captured_stdout(), "");
    EXPECT_FALSE(fs::exists(log));

    EXPECT_EQ(host.x().get_debug_info(text(log)), 0);
    host.set_exit("u", 2);
    testsupport::capture_stdout();
    count = 0;
    ASSERT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    std::string in = host.root("in.xml");
    EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 2);
    const std::string out = testsupport::captured_stdout();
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
    testsupport::capture_stderr();
    EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 6);
    EXPECT_NE(testsupport::captured_stderr().find("ERROR: could not open " + log), std::string::npos);
    EXPECT_EQ(host.calls(), "");
    fs::create_directory(host.root("no"));
    fs::create_directory(host.root("no/such"));
    testsupport::capture_stdout();
    EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    testsupport::captured_stdout();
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
    // The update's report cannot be left at the link: refused before it runs.
    EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 6);
    EXPECT_TRUE(fs::is_symlink(host.root("cwd/results.xml")));
    EXPECT_EQ(host.calls().find(" -u "), std::string::npos);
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

namespace {

// A folder on another file system than the host's working folder (a
// tmpfs), where the machine has one; removed with its content.
class OtherFileSystemDir {
public:
    explicit OtherFileSystemDir(const std::string& than) {
        char tmpl[] = "/dev/shm/zrvenlib-test-XXXXXX";
        struct stat a {}, b {};
        if (::stat(than.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) return;
        if (::mkdtemp(tmpl)) path_ = tmpl;
    }
    ~OtherFileSystemDir() {
        if (!path_.empty()) fs::remove_all(path_);
    }
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

// A report name the host passes that another user made beforehand, and
// that user turning it into a link to a root-only file once the launcher
// has written: the plug-in neither reads the victim nor writes through the
// link, also when its private folder lies on another file system.
TEST(PluginReports, NameMadeByAnotherUserAndSwappedForALinkLeaksAndOverwritesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
    const struct {
        const char* what;
        bool swap, other_fs;
        int expected;
    } cases[] = {
        {"made by another user", false, false, 0},
        {"swapped for a link", true, false, 12},
        {"made by another user, private folder on another file system", false, true, 0},
        {"swapped for a link, private folder on another file system", true, true, 12},
    };
    const std::string secret = "root only\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginHost host;
        host.install_driver_file();
        std::string report = host.root("cwd/report.xml"), dir = host.image_dir();
        const std::string victim = host.root("victim");
        write_text(victim, secret);
        fs::permissions(victim, fs::perms(0600));
        write_text(report, "the other user's\n");
        ASSERT_EQ(::chown(report.c_str(), 65534, 65534), 0);
        if (c.swap) host.set_hook("#!/bin/sh\nrm -f '" + report + "'\nln -s '" + victim + "' '" + report + "'\n");
        OtherFileSystemDir other(host.root("cwd"));
        if (c.other_fs) {
            if (other.path().empty()) continue;  // one file system only
            ::setenv("TMPDIR", other.path().c_str(), 1);
        }
        {
            const testsupport::UmaskAs mask(022);
            EXPECT_EQ(host.x().discovery_with_files(text(report), text(dir)), c.expected);
        }
        EXPECT_EQ(read_text(victim), secret);
        EXPECT_EQ(fs::status(victim).permissions(), fs::perms(0600));
        struct stat st {};
        ASSERT_EQ(::lstat(report.c_str(), &st), 0);
        if (c.swap) {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        } else {
            // The other user's file replaced by the plug-in's own report.
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            EXPECT_NE(read_text(report).find("<zr_rom_discovery version=\"2.0.0.0\">"), std::string::npos);
        }
        // No temporary file is left, here or in the private folder.
        EXPECT_EQ(entries(host.root("cwd")), std::vector<std::string>{"report.xml"});
        EXPECT_EQ(host.temp_entries(), 0);
        if (c.other_fs) {
            EXPECT_TRUE(fs::is_empty(other.path()));
        }
    }
}

TEST(PluginArguments, MissingOrEmptyArgumentsAreRefusedBeforeAnythingRuns) {
    PluginHost host;
    host.install_driver_file();
    const plugintest::Exports& x = host.x();
    std::string dir = host.image_dir(), in = host.root("in.xml"), empty;
    char* stale[1] = {nullptr};
    char** names = stale;
    int count = 0;
    const struct {
        const char* what;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"interface list, nowhere to put it", [&] { return x.interface_list(nullptr, nullptr); }, 1},
        {"interface list, no count", [&] { return x.interface_list(&names, nullptr); }, 1},
        {"adapter info, no count", [&] { return x.get_adapter_info(nullptr, nullptr, text(dir)); }, 6},
        {"adapter info, no image folder", [&] { return x.get_adapter_info(nullptr, &count, nullptr); }, 6},
        {"discovery, no report", [&] { return x.discovery_with_files(nullptr, text(dir)); }, 6},
        {"discovery, empty report", [&] { return x.discovery_with_files(text(empty), text(dir)); }, 6},
        {"discovery, no image folder", [&] { return x.discovery_with_files(text(in), nullptr); }, 6},
        {"update, no input", [&] { return x.flash_with_file(nullptr, text(dir)); }, 6},
        {"update, empty input", [&] { return x.flash_with_file(text(empty), text(dir)); }, 6},
        {"update, no image folder", [&] { return x.flash_with_file(text(in), nullptr); }, 6},
        {"full flash, no image", [&] { return x.full_flash_pci(nullptr, 0, 0, 1, 0, 0); }, 6},
        {"full flash, empty image", [&] { return x.full_flash_pci(text(empty), 0, 0, 1, 0, 0); }, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(host.calls(), "");
    EXPECT_EQ(entries(host.root("cwd")), std::vector<std::string>{});
}

// Folders below `top`, each named with 200 characters, until their path is
// longer than `length`; made one below the other, as no path that long can
// be opened. The path of the last.
std::string deep_folders(const std::string& top, size_t length) {
    std::string path = top;
    int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (at >= 0 && path.size() <= length) {
        const std::string name(200, 'd');
        if (::mkdirat(at, name.c_str(), 0755) != 0) break;
        const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        path += "/" + name;
    }
    if (at >= 0) ::close(at);
    return path;
}

// Removes what deep_folders made below `top`, from the bottom up.
void remove_deep_folders(const std::string& top) {
    const std::string name(200, 'd');
    std::vector<int> held{::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    while (held.back() >= 0) held.push_back(::openat(held.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    held.pop_back();
    for (; !held.empty(); held.pop_back()) {
        ::unlinkat(held.back(), name.c_str(), AT_REMOVEDIR);
        ::close(held.back());
    }
}

TEST(PluginArguments, TmpdirThePluginCannotUseGivesWayToTmp) {
    enum Kind { kMissing, kFile, kTooLong };
    for (const Kind kind : {kMissing, kFile, kTooLong}) {
        SCOPED_TRACE(kind == kMissing ? "missing" : kind == kFile ? "a file" : "longer than a path may be");
        PluginHost host;
        host.install_driver_file();
        std::string tmpdir = host.root("tmpdir");
        if (kind == kFile) write_text(tmpdir, "not a folder\n");
        if (kind == kTooLong) {
            fs::create_directory(tmpdir);
            tmpdir = deep_folders(tmpdir, 4500);
            ASSERT_GT(tmpdir.size(), 4500u);
        }
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        std::string dir = host.image_dir(), in = host.root("in.xml"), report = host.root("cwd/report.xml");
        int count = 0;
        EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(host.x().discovery_with_files(text(report), text(dir)), 0);
        EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 1);
        // The update's private folder was one below /tmp, gone since.
        const std::string priv = read_text(host.root("private"));
        EXPECT_EQ(priv.rfind("700 /tmp/zrvenlib-", 0), 0u) << priv;
        EXPECT_FALSE(fs::exists(priv.substr(4, priv.size() - 5)));
        if (kind == kTooLong) remove_deep_folders(host.root("tmpdir"));
    }
}

// A TMPDIR where another user could rename the private folder away and put
// a link in its place (the launcher would write through it) gives way to
// /tmp; one only its owner writes, or with the sticky bit, is taken.
TEST(PluginFolders, TmpdirOthersCanRenameNamesInGivesWayToTmp) {
    const struct {
        const char* what;
        unsigned mode;
        bool other_owner;
        bool taken;
    } cases[] = {
        {"writable by all", 0777, false, false},
        {"writable by its group", 0775, false, false},
        {"writable by all, sticky", 01777, false, true},
        {"owner only", 0700, false, true},
        {"another user's", 0755, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.other_owner && ::geteuid() != 0) continue;  // needs root to hand a folder to another user
        PluginHost host;
        host.install_driver_file();
        const std::string tmp = host.root("tmp");
        ASSERT_EQ(::chmod(tmp.c_str(), c.mode), 0);
        if (c.other_owner) {
            ASSERT_EQ(::chown(tmp.c_str(), 65534, 65534), 0);
        }
        std::string dir = host.image_dir(), in = host.root("in.xml");
        int count = 0;
        EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 1);
        const std::string priv = read_text(host.root("private"));
        EXPECT_EQ(priv.rfind("700 " + (c.taken ? tmp : std::string("/tmp")) + "/zrvenlib-", 0), 0u) << priv;
        EXPECT_FALSE(fs::exists(priv.substr(4, priv.size() - 5)));
        EXPECT_EQ(host.temp_entries(), 0);
    }
}

// Whoever swaps the private folder for a link to a root-only folder while
// the launcher runs: the plug-in reads its report from its own folder, and
// neither reads, writes nor removes anything in the folder linked.
TEST(PluginFolders, PrivateFolderSwappedForALinkIsNeverFollowed) {
    PluginHost host;
    host.install_driver_file();
    const std::string victim = host.root("rootonly");
    fs::create_directory(victim);
    fs::permissions(victim, fs::perms::owner_all);
    const std::vector<std::string> names = {"Velnor_disc.xml", "discovery.xml", "keep", "results.xml"};
    for (const auto& n : names) write_text(victim + "/" + n, plugintest::fixture("three_devices.xml"));
    // The launcher's own folder is moved aside, and the link put in its place.
    host.set_hook("#!/bin/sh\nf=$(dirname \"$1\")\nmv \"$f\" \"$f.moved\"\nln -s '" + victim + "' \"$f\"\n");
    std::string dir = host.image_dir(), in = host.root("in.xml");
    int count = 0;
    EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
    EXPECT_EQ(count, 2);  // the launcher's report, not the linked folder's
    auto recs = host_records(2);
    EXPECT_EQ(host.x().get_adapter_info(recs.data(), &count, text(dir)), 0);
    EXPECT_STREQ(recs[1].product, "R4V Quad Port 10GbE");
    EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 1);
    EXPECT_EQ(read_text(host.root("cwd/results.xml")), "<results/>\n");

    EXPECT_EQ(entries(victim), names);
    for (const auto& n : names) EXPECT_EQ(read_text(victim + "/" + n), plugintest::fixture("three_devices.xml")) << n;
    EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_all);
    // What the plug-in left was its own folders, emptied, and the links.
    int links = 0;
    for (const auto& e : fs::directory_iterator(host.root("tmp"))) {
        if (e.is_symlink()) {
            ++links;
        } else {
            EXPECT_TRUE(e.is_directory() && fs::is_empty(e.path())) << e.path();
        }
    }
    EXPECT_EQ(links, 3);
}

// Whoever can change where a path on the way to TMPDIR leads does so once
// the private folder is there, before the launcher writes: a link at TMPDIR
// or above it pointed at a folder that holds a link of the private folder's
// name to a root-only folder; TMPDIR renamed away in a folder of another
// user's, or one anyone may write. Another user's link is not followed at
// all, root's once, and the launcher is given a path without links: it
// still writes into the private folder, and the root-only folder is
// neither written nor read.
TEST(PluginFolders, PathToTmpdirLedElsewhereBeforeTheLauncherWritesIsNeverFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand links and folders to another user";
    const auto folder = [](const std::string& path, unsigned mode) {
        fs::create_directory(path);
        fs::permissions(path, fs::perms(mode));
    };
    const auto link = [](const std::string& target, const std::string& link, bool theirs) {
        fs::create_symlink(target, link);
        if (theirs) {
            ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        }
    };
    const char* const kRepointTmpdir =
        "rm -f \"$r/tmplink\"; ln -s \"$r/theirs\" \"$r/tmplink\"; ln -s \"$r/victim\" \"$r/theirs/$p\"\n";
    const char* const kRepointAbove =
        "rm -f \"$r/uplink\"; ln -s \"$r/theirs\" \"$r/uplink\"; mkdir -p \"$r/theirs/t\"\n"
        "ln -s \"$r/victim\" \"$r/theirs/t/$p\"\n";
    const struct {
        const char* what;
        const char* tmpdir;  // below the host's root
        const char* taken;   // where the private folder is made, below the root ("": /tmp)
        std::function<void(const std::string& root)> arrange;
        const char* redirect;  // $r the host's root, $p the private folder's name
    } cases[] = {
        {"TMPDIR another user's link to a sticky folder", "tmplink", "",
         [&](const std::string& r) {
             folder(r + "/sticky", 01777);
             link(r + "/sticky", r + "/tmplink", true);
         },
         kRepointTmpdir},
        {"TMPDIR root's link to a sticky folder", "tmplink", "sticky",
         [&](const std::string& r) {
             folder(r + "/sticky", 01777);
             link(r + "/sticky", r + "/tmplink", false);
         },
         kRepointTmpdir},
        {"a folder above TMPDIR another user's link", "uplink/t", "",
         [&](const std::string& r) {
             folder(r + "/up", 0755);
             folder(r + "/up/t", 0755);
             link("up", r + "/uplink", true);
         },
         kRepointAbove},
        {"a folder above TMPDIR root's link", "uplink/t", "up/t",
         [&](const std::string& r) {
             folder(r + "/up", 0755);
             folder(r + "/up/t", 0755);
             link("up", r + "/uplink", false);
         },
         kRepointAbove},
        {"TMPDIR in another user's folder", "theirs/t", "",
         [&](const std::string& r) { folder(r + "/theirs/t", 0755); },
         "mv \"$r/theirs/t\" \"$r/theirs/t.old\"; mkdir \"$r/theirs/t\"; ln -s \"$r/victim\" \"$r/theirs/t/$p\"\n"},
        {"TMPDIR in a folder anyone may write", "open/t", "",
         [&](const std::string& r) {
             folder(r + "/open", 0777);
             folder(r + "/open/t", 0755);
         },
         "mv \"$r/open/t\" \"$r/open/t.old\"; mkdir \"$r/open/t\"; ln -s \"$r/victim\" \"$r/open/t/$p\"\n"},
    };
    const std::vector<std::string> kept = {"discovery.xml", "results.xml"};
    for (const auto& c : cases) {
        for (const bool update : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (update ? ", update" : ", discovery"));
            PluginHost host;
            host.install_driver_file();
            const std::string root = host.root("").substr(0, host.root("").size() - 1), victim = host.root("victim");
            folder(victim, 0700);
            for (const auto& n : kept) write_text(victim + "/" + n, plugintest::fixture("three_devices.xml"));
            folder(host.root("theirs"), 0777);
            ASSERT_EQ(::chown(host.root("theirs").c_str(), 65534, 65534), 0);
            c.arrange(root);
            host.set_before_write("#!/bin/sh\nr='" + root + "'\np=$(basename \"$(dirname \"$1\")\")\n" +
                                  c.redirect);
            ::setenv("TMPDIR", host.root(c.tmpdir).c_str(), 1);
            std::string dir = host.image_dir(), in = host.root("in.xml");
            int count = 0;
            if (update) {
                EXPECT_EQ(host.x().flash_with_file(text(in), text(dir)), 1);
                EXPECT_EQ(read_text(host.root("cwd/results.xml")), "<results/>\n");
            } else {
                EXPECT_EQ(host.x().get_adapter_info(nullptr, &count, text(dir)), 0);
                EXPECT_EQ(count, 2);  // the launcher's report, not the root-only folder's
            }
            // The launcher was given the private folder by a path free of links.
            const std::string taken = *c.taken ? host.root(c.taken) : std::string("/tmp");
            const std::string call = host.calls();
            EXPECT_NE(call.find(" " + taken + "/zrvenlib-"), std::string::npos) << call;
            if (*c.taken) {
                EXPECT_TRUE(fs::is_empty(taken));
            }
            EXPECT_EQ(entries(victim), kept);
            for (const auto& n : kept) EXPECT_EQ(read_text(victim + "/" + n), plugintest::fixture("three_devices.xml"));
            for (const auto& e : fs::recursive_directory_iterator(host.root("theirs")))
                EXPECT_FALSE(e.is_regular_file()) << e.path();
        }
    }
}

// A framework that frees the log path it gave, unloads the plug-in and loads
// it again: each load starts with the variables' initial values, and each
// unload takes the library out of the process.
TEST(PluginLoad, UnloadedAfterEveryCallAndReloadedWithItsInitialValues) {
    PluginHost host;
    host.install_driver_file();
    // A copy of its own, so that no other handle keeps it loaded.
    const std::string copy = host.root("lib/libzrvenlib-reload.so");
    fs::copy_file(host.root("lib/libzrvenlib.so"), copy);
    std::string dir = host.image_dir();
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        void* h = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << ::dlerror();
        auto var = [&](const char* name) { return ::dlsym(h, name); };
        EXPECT_EQ(*static_cast<char**>(var("ZrLogFileName")), nullptr);
        EXPECT_STREQ(*static_cast<char**>(var("g_DefaultDiscoveryXmlFile")), "./Velnor_disc.xml");
        EXPECT_EQ(static_cast<char*>(var("g_DiscoveryXmlFile"))[0], '\0');
        for (const char* flag : {"enable_debug", "log_enabled", "log_locked", "use_inbox_vncnic_drv",
                                 "eth_intf_name_not_added"})
            EXPECT_EQ(*static_cast<int*>(var(flag)), 0) << flag;
        const auto debug = reinterpret_cast<int (*)(char*)>(var("oem_get_debug_info"));
        const auto info = reinterpret_cast<int (*)(oem_adapter_info*, int*, char*)>(var("oem_get_adapter_info"));
        ASSERT_TRUE(debug && info);
        // The host's own copy of the path, freed before the unload.
        auto log = std::make_unique<std::string>(host.root("plugin.log"));
        EXPECT_EQ(debug(log->data()), 0);
        int count = 0;
        testsupport::capture_stdout();
        EXPECT_EQ(info(nullptr, &count, dir.data()), 0);
        testsupport::captured_stdout();
        EXPECT_EQ(count, 2);
        log.reset();
        EXPECT_EQ(::dlclose(h), 0);
        EXPECT_EQ(::dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still mapped after dlclose";
    }
}

// A framework that loads the plug-in for each operation: a load, a
// discovery with its count and an unload leave the heap as they found it.
TEST(PluginLoad, FiftyLoadCallUnloadCyclesLeaveTheHeapAsItWas) {
    PluginHost host;
    host.install_driver_file();
    // A copy of its own, so that no other handle keeps it loaded.
    const std::string copy = host.root("lib/libzrvenlib-cycles.so");
    fs::copy_file(host.root("lib/libzrvenlib.so"), copy);
    std::string dir = host.image_dir();
    // The cycles run in a thread of their own: the memory it keeps at hand
    // for reuse goes back to the heap when it ends, so the heap's count of
    // bytes in use is exact afterwards.
    const auto cycles = [&](int n) {
        int good = 0;
        std::thread([&] {
            for (int i = 0; i < n; ++i) {
                void* h = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (!h) continue;
                const auto info =
                    reinterpret_cast<int (*)(oem_adapter_info*, int*, char*)>(::dlsym(h, "oem_get_adapter_info"));
                int count = 0;
                const bool ran = info && info(nullptr, &count, dir.data()) == 0 && count == 2;
                good += ::dlclose(h) == 0 && ran;
            }
        }).join();
        return good;
    };
    // The loader's own bookkeeping grows once, at the second load of any
    // library; the shared C++ runtime and libxml2's parser state stay loaded.
    ASSERT_EQ(cycles(2), 2);
    const size_t before = ::mallinfo2().uordblks;
    EXPECT_EQ(cycles(50), 50);
    const size_t after = ::mallinfo2().uordblks;
    EXPECT_LE(after, before) << "grew by " << static_cast<long long>(after - before) << " bytes";
}

// A host that parses XML in a thread of its own while the exports run, and
// keeps a document across the calls: the plug-in leaves libxml2's global
// state (encoding handlers, dictionaries) alone.
TEST(PluginLibxml, HostParsingInAnotherThreadAndAKeptDocumentKeepWorking) {
    static const char kDoc[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"caf\xe9\"/>";
    xmlDocPtr kept = xmlReadMemory(kDoc, sizeof kDoc - 1, "kept.xml", nullptr, 0);
    ASSERT_NE(kept, nullptr);
    PluginHost host;
    host.install_driver_file();
    std::atomic<bool> stop{false};
    std::atomic<int> parsed{0}, failed{0};
    std::thread parser([&] {
        while (!stop) {
            xmlDocPtr d = xmlReadMemory(kDoc, sizeof kDoc - 1, "host.xml", nullptr, 0);
            ++(d ? parsed : failed);
            xmlFreeDoc(d);
        }
    });
    while (parsed == 0 && failed == 0) std::this_thread::yield();
    std::string dir = host.image_dir();
    int good = 0;
    for (int round = 0; round < 20; ++round) {
        auto recs = host_records(2);
        int count = 0;
        good += host.x().get_adapter_info(nullptr, &count, text(dir)) == 0 && count == 2 &&
                host.x().get_adapter_info(recs.data(), &count, text(dir)) == 0 &&
                std::strcmp(recs[1].product, "R4V Quad Port 10GbE") == 0;
    }
    stop = true;
    parser.join();
    EXPECT_EQ(good, 20);
    EXPECT_EQ(failed, 0);

    xmlChar* a = xmlGetProp(xmlDocGetRootElement(kept), BAD_CAST "a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(a), "caf\xc3\xa9");
    xmlFree(a);
    xmlChar* dumped = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(kept, &dumped, &size, "ISO-8859-1");
    ASSERT_NE(dumped, nullptr);
    EXPECT_NE(std::string(reinterpret_cast<char*>(dumped), size).find("caf\xe9"), std::string::npos);
    xmlFree(dumped);
    xmlFreeDoc(kept);
}
