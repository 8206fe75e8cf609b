// The plug-in end to end on this program's simulated host, which the program
// lends to the plug-in copies it loads: the module lister and the flash
// tool launcher are the host's, and the launcher runs the built lanvora in
// the flash-support mode, so every record, flash and failure comes from
// the host's own adapters.
#include "image_builder.h"
#include "plugin_host.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <linux/fs.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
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

// Another user watching the folder the plug-in makes its private folder in:
// the moment one appears, the link `link` is pointed at `theirs`, where a
// link of the private folder's name (below `below`) leads to `victim`.
class Redirector {
public:
    Redirector(const std::string& watched, std::string link, std::string theirs, std::string below,
               std::string victim)
        : link_(std::move(link)), theirs_(std::move(theirs)), below_(std::move(below)), victim_(std::move(victim)) {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        EXPECT_GE(::inotify_add_watch(fd_, watched.c_str(), IN_CREATE), 0);
        thread_ = std::thread([this] { watch(); });
    }
    ~Redirector() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    Redirector(const Redirector&) = delete;
    Redirector& operator=(const Redirector&) = delete;
    int redirected() const { return redirected_; }

private:
    void watch() {
        alignas(inotify_event) char buf[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof *e + e->len);
                const std::string name = e->len ? e->name : "";
                if (name.rfind("zrvenlib-", 0) != 0) continue;
                std::error_code ec;
                fs::remove(link_, ec);
                fs::create_symlink(theirs_, link_, ec);
                fs::create_directories(theirs_ + below_, ec);
                fs::create_symlink(victim_, theirs_ + below_ + "/" + name, ec);
                ++redirected_;
            }
        }
    }
    std::string link_, theirs_, below_, victim_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> redirected_{0};
    std::thread thread_;
};

// Run as root in a sticky folder every user may write to: another user's
// results file there passes no mode on to root's new one (a new file's
// mode); the user's own, which anybody may have moved there, only takes away
// the bits it lacks.
TEST_F(PluginOnSimulatedHost, AnotherUsersResultsFilePassesNoModeOn) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
    fs::permissions(host_.root("cwd"), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    ASSERT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 0);
    const struct {
        const char* what;
        unsigned owner, before, after;
    } cases[] = {
        {"theirs, open to all", 65534, 0666, 0644},
        {"theirs, others may read and write", 65534, 0604, 0644},
        {"mine", 0, 0600, 0600},
        {"mine, more than a new file gets", 0, 0666, 0644},
    };
    const std::string results = host_.root("cwd/results.xml");
    const mode_t was = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::write_text(results, "old\n");
        ASSERT_EQ(::chown(results.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(results.c_str(), c.before), 0);
        EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 1);
        EXPECT_EQ(testsupport::count_of(testsupport::read_text(results), "<device>"), 2);
        struct stat st {};
        ASSERT_EQ(::lstat(results.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << (st.st_mode & 07777);
    }
    ::umask(was);
    EXPECT_EQ(host_.temp_entries(), 0);
}

}  // namespace

// A link at TMPDIR or above it (one the plug-in follows: root's) pointed
// elsewhere the moment the private folder appears, by a watcher racing the
// launcher: lanvora was given a path without links and writes its reports
// into the private folder; the root-only folder the link came to lead to is
// neither written nor read.
TEST_F(PluginOnSimulatedHost, LinkOnTheWayToTmpdirRepointedAsThePrivateFolderAppearsIsNeverFollowed) {
    const struct {
        const char* what;
        const char* link;    // the link another user re-points
        const char* target;  // what it first leads to (a folder of root's)
        const char* below;   // TMPDIR below the link
    } cases[] = {
        {"TMPDIR a link", "tmplink", "sticky", ""},
        {"a folder above TMPDIR a link", "uplink", "up", "/t"},
    };
    const std::string victim = host_.root("victim");
    const std::vector<std::string> kept = {"discovery.xml", "results.xml"};
    fs::create_directory(victim);
    fs::permissions(victim, fs::perms::owner_all);
    for (const auto& n : kept) testsupport::write_text(victim + "/" + n, plugintest::fixture("three_devices.xml"));
    for (const auto& c : cases) {
        for (const bool update : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (update ? ", update" : ", discovery"));
            const std::string link = host_.root(c.link), target = host_.root(c.target), theirs = host_.root("theirs");
            fs::remove_all(theirs);
            fs::remove(link);
            fs::create_directories(target + c.below);
            if (*c.below) fs::permissions(target, fs::perms(0755));
            fs::permissions(target + c.below, fs::perms(01777));
            fs::create_symlink(target, link);
            ::setenv("TMPDIR", (link + c.below).c_str(), 1);
            Redirector redirector(target + c.below, link, theirs, c.below, victim);
            if (update) {
                ASSERT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 0);
                EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 1);
                const std::string results = read_text(host_.root("cwd/results.xml"));
                EXPECT_EQ(count_of(results, "<device>"), 2) << results;
            } else {
                int count = 0;
                EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 0);
                EXPECT_EQ(count, 2);  // lanvora's report, not the root-only folder's
            }
            EXPECT_GE(redirector.redirected(), 1);
            EXPECT_TRUE(fs::is_empty(target + c.below));
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(victim)) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, kept);
            for (const auto& n : kept)
                EXPECT_TRUE(read_text(victim + "/" + n) == plugintest::fixture("three_devices.xml")) << n;
            for (const auto& e : fs::recursive_directory_iterator(theirs)) EXPECT_FALSE(e.is_regular_file()) << e.path();
        }
    }
    // The update flashed both adapters.
    ::setenv("TMPDIR", host_.root("tmp").c_str(), 1);
    const auto recs = fill(2);
    EXPECT_EQ(active(recs[0]), (std::vector<int>{4, 10, 12}));
}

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

// The launched lanvora told to end just before the first write of its
// update: nothing is flashed and the host's results stay as they were.
// Told just after it: the first adapter's update runs to its end and the
// second is not begun, and the results tell so.
TEST_F(PluginOnSimulatedHost, UpdateToldToEndBeginsNoChangeOrEndsItWhole) {
    ASSERT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 0);
    const std::string results = host_.root("cwd/results.xml");
    // The run told before its first write leaves the host as it was: the
    // second run begins on the same host (a new one would be made below the
    // plug-in's TMPDIR).
    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "signal after the first write" : "signal before it");
        testsupport::write_text(results, "old report\n");
        testsupport::sim_set_faults(std::string("* change ") + (begun ? "after" : "before") + " signal=15\n");
        EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 128 + SIGTERM);
        testsupport::sim_set_faults("");
        const auto recs = fill(2);
        const std::string text = read_text(results);
        EXPECT_EQ(active(recs[1]), (std::vector<int>{4, 9, 15}));
        if (!begun) {
            EXPECT_EQ(active(recs[0]), (std::vector<int>{4, 9, 15}));
            EXPECT_EQ(text, "old report\n");
            continue;
        }
        EXPECT_EQ(active(recs[0]), (std::vector<int>{4, 10, 12}));
        EXPECT_EQ(count_of(text, "<device>"), 2) << text;
        EXPECT_EQ(count_of(text, "<action value=\"upgrade\" />"), 1) << text;
        EXPECT_EQ(count_of(text, "Flash update Error: User Canceled."), 1) << text;
    }
    EXPECT_EQ(host_.temp_entries(), 0);
}

// The framework running as a user of its own, in a sticky working folder of
// a third user's where another user's results.xml stands, or an immutable
// results.xml: the update's report could not be put in place, so nothing is
// flashed and the launcher never runs. The framework's own results.xml in
// that folder, or another user's in a sticky folder of the framework's own,
// is replaced after the flash.
TEST_F(PluginOnSimulatedHost, ResultsTheRenameCannotReplaceStopsTheUpdateBeforeTheLauncherRuns) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to other users";
    const struct {
        const char* what;
        const char* identity;  // of the framework, on the simulated host
        bool others_folder;    // the sticky folder a third user's (else the framework's)
        bool others_file;
        bool immutable;
        int expected;
    } cases[] = {
        {"the framework's own results.xml", "uid=1000\neuid=1000\n", true, false, false, 1},
        {"another user's results.xml", "uid=1000\neuid=1000\n", true, true, false, 6},
        {"another user's results.xml, the folder the framework's", "uid=1000\neuid=1000\n", false, true, false, 1},
        {"an immutable results.xml", "uid=0\neuid=0\n", true, false, true, 6},
    };
    const std::string cwd = host_.root("cwd"), results = host_.root("cwd/results.xml");
    ASSERT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        fs::permissions(cwd, fs::perms(01777));
        ASSERT_EQ(::chown(cwd.c_str(), c.others_folder ? 65533 : 0, c.others_folder ? 65533 : 0), 0);
        testsupport::write_text(results, "old report\n");
        if (c.others_file) {
            ASSERT_EQ(::chown(results.c_str(), 65534, 65534), 0);
        }
        testsupport::FileAttribute attribute(results, FS_IMMUTABLE_FL);
        if (c.immutable && !attribute.set()) GTEST_SKIP() << "the test folder's file system keeps no attributes";
        testsupport::sim_write("sim/identity", c.identity);
        debug_on();
        testsupport::capture_stdout();
        EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), c.expected);
        const std::string out = testsupport::captured_stdout();
        *host_.x().enable_debug = 0;
        testsupport::sim_write("sim/identity", "uid=0\neuid=0\n");
        const bool ran = out.find("Command:" + host_.root("lib/vnflash")) != std::string::npos;
        EXPECT_EQ(ran, c.expected == 1) << out;
        const auto recs = fill(2);
        const std::vector<int> now = c.expected == 1 ? std::vector<int>{4, 10, 12} : std::vector<int>{4, 9, 15};
        EXPECT_EQ(active(recs[0]), now);
        EXPECT_EQ(active(recs[1]), now);
        const std::string text = read_text(results);
        EXPECT_EQ(text == "old report\n", c.expected != 1) << text;
        if (c.expected != 1) {
            EXPECT_NE(read_text(log_).find("[VLNR_ERROR]    Unable to write the report results.xml: Operation not permitted"),
                      std::string::npos);
        }
    }
}

// An update killed while its adapter was quiescent left it so: the next
// one still flashes it, and leaves it out of quiescent mode.
TEST_F(PluginOnSimulatedHost, AnAdapterLeftQuiescentIsFlashed) {
    testsupport::sim_write("sim/adapters/r4v0/fwdump", "quiescent=1\n");
    EXPECT_EQ(host_.x().full_flash_pci(image_.data(), 0, 0, 5, 0, 0), 1);
    const auto recs = fill(2);
    EXPECT_EQ(active(recs[0]), (std::vector<int>{4, 10, 12}));
    EXPECT_EQ(count_of(testsupport::sim_read("sim/adapters/r4v0/fwdump"), "quiescent=1"), 0);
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
    testsupport::capture_stdout();
    EXPECT_EQ(host_.x().full_flash_pci(other.data(), 0, 0, 6, 0, 0), 6);
    const std::string out = testsupport::captured_stdout();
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
    testsupport::capture_stdout();
    EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 0);
    EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 1);
    EXPECT_EQ(host_.x().full_flash_pci(image_.data(), 0, 0, 5, 0, 1), 1);
    auto lines = launcher_lines(testsupport::captured_stdout());
    EXPECT_EQ(lines.size(), 6u);  // discovery twice, update, two "-info", flash
    for (const auto& l : lines) EXPECT_NE(l.find("vnflash -noxdrv "), std::string::npos) << l;
}

TEST_F(PluginOnSimulatedHost, WithoutTheDriverTheDriverFileIsHandedOnOrNothingRuns) {
    testsupport::sim_write("/proc/modules", kModulesWithoutDriver);
    debug_on();
    int count = 0;
    testsupport::capture_stdout();
    EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 6);
    EXPECT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 6);
    EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 6);
    EXPECT_EQ(host_.x().full_flash_pci(image_.data(), 0, 0, 5, 0, 0), 6);
    std::string out = testsupport::captured_stdout();
    EXPECT_EQ(count_of(out, "Command:"), count_of(out, "Command:lsmod \n")) << out;
    EXPECT_EQ(count_of(read_text(log_), "[VLNR_ERROR]    Missing the required local vncnic driver\n"), 4);
    EXPECT_FALSE(fs::exists(input_));

    host_.install_driver_file();
    testsupport::capture_stdout();
    EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 0);
    EXPECT_EQ(count, 2);
    out = testsupport::captured_stdout();
    EXPECT_EQ(count_of(out, "Command:" + host_.root("lib/vnflash") + " --file " + host_.root("lib/vncnic.ko") + " -d "),
              1)
        << out;
}

TEST_F(PluginOnSimulatedHost, LauncherThatCannotBeStartedCountsAs127) {
    testsupport::sim_set_faults("* run vnflash absent\n");
    debug_on();
    int count = 0;
    testsupport::capture_stdout();
    EXPECT_EQ(host_.x().get_adapter_info(nullptr, &count, dir_.data()), 12);
    EXPECT_EQ(host_.x().flash_with_file(input_.data(), dir_.data()), 127);
    EXPECT_EQ(host_.x().full_flash_pci(image_.data(), 0, 0, 5, 0, 0), 6);
    const std::string out = testsupport::captured_stdout();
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
