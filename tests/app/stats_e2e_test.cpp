// Port statistics through the real binary: reset baselines and what each
// kind of baseline makes the next display show, the switches' results, the
// private folder's defences and the statistics menu.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using e2e::SimHost;
using testsupport::count_of;
using testsupport::read_text;
using testsupport::RunResult;
using testsupport::write_text;

namespace fs = std::filesystem;

const char* const kRawTxCalled = "txCalled                : 1003\n";
const char* const kZeroTxCalled = "txCalled                : 0\n";

class Stats : public ::testing::Test {
public:
    SimHost host_{{"--adapters", "r4v"}};

    std::string folder() const { return host_.root() + "/tmp/lnavora-stats-0"; }
    std::string baseline(char letter) const {
        return folder() + "/lnavora-stats-tmp.0." + std::string(1, letter) + ".root.bin";
    }
    RunResult run(const std::vector<std::string>& args, const std::string& input = "") const {
        return host_.lanvora(args, input);
    }
    // Sets one driver counter of eth1 (port 1).
    void set_counter(const std::string& name, const std::string& value) const {
        const std::string path = host_.root() + "/sim/if/eth1/stats";
        std::string text = read_text(path);
        const size_t at = text.find(name + "=");
        ASSERT_NE(at, std::string::npos) << name;
        const size_t end = text.find('\n', at);
        text.replace(at, end - at, name + "=" + value);
        fs::remove(path);  // the file may be shared with the pristine host
        write_text(path, text);
    }
    void reset() const {
        const RunResult r = run({"-sreset", "1"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        ASSERT_NE(r.out.find("Successfully reset statistics.\n"), std::string::npos) << r.out;
    }
};

void edit_file(const std::string& path, void (*edit)(std::string&)) {
    std::string bytes = read_text(path);
    edit(bytes);
    fs::remove(path);
    write_text(path, bytes);
}

TEST_F(Stats, WhatABaselineMakesTheNextDisplayShow) {
    struct Case {
        const char* what;
        void (*prepare)(const Stats&);
        const char* shown;   // a line of the output
        bool kept;           // the set-1 baseline afterwards
    };
    const Case cases[] = {
        {"no baseline", [](const Stats&) {}, kRawTxCalled, false},
        {"reset just before", [](const Stats& t) { t.reset(); }, kZeroTxCalled, true},
        {"a counter raised by 5", [](const Stats& t) {
             t.reset();
             t.set_counter("mac_rx_frames", "55008");
         }, "rxPkts                  : 5\n", true},
        {"a checked counter lowered", [](const Stats& t) {
             t.reset();
             t.set_counter("xmit_called", "3");
         }, "txCalled                : 3\n", false},
        {"another MAC in the signature", [](const Stats& t) {
             t.reset();
             edit_file(t.baseline('x'), [](std::string& b) { b[4] = static_cast<char>(b[4] ^ 0x01); });
         }, kRawTxCalled, false},
        {"set 5 in the set-1 file", [](const Stats& t) {
             t.reset();
             edit_file(t.baseline('x'), [](std::string& b) { b[28] = 5; });
         }, kRawTxCalled, false},
        {"extra bytes after the record", [](const Stats& t) {
             t.reset();
             edit_file(t.baseline('x'), [](std::string& b) { b.append(8, '\x7f'); });
         }, kZeroTxCalled, true},
        {"files one byte short", [](const Stats& t) {
             t.reset();
             edit_file(t.baseline('x'), [](std::string& b) { b.resize(991); });
             edit_file(t.baseline('n'), [](std::string& b) { b.resize(1119); });
         }, kRawTxCalled, false},
    };
    const std::string stats_file = read_text(host_.root() + "/sim/if/eth1/stats");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::remove(host_.root() + "/sim/if/eth1/stats");
        write_text(host_.root() + "/sim/if/eth1/stats", stats_file);
        c.prepare(*this);
        const std::vector<char> before = [&] {
            std::ifstream in(baseline('x'), std::ios::binary);
            return std::vector<char>(std::istreambuf_iterator<char>(in), {});
        }();
        const RunResult r = run({"-statport", "1"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
        EXPECT_EQ(fs::exists(baseline('x')), c.kept);
        if (c.kept) {
            std::ifstream in(baseline('x'), std::ios::binary);
            EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), before);
        }
    }
    // The short set-5 file went as well.
    EXPECT_FALSE(fs::exists(baseline('n')));
}

TEST_F(Stats, ResetStoresSignatureAndRecordOfBothSets) {
    reset();
    const std::string x = read_text(baseline('x'));
    const std::string n = read_text(baseline('n'));
    ASSERT_EQ(x.size(), 992u);
    ASSERT_EQ(n.size(), 1120u);
    EXPECT_EQ(x.substr(0, 4), std::string("\xf9\xdf\xbc\x1a", 4));
    EXPECT_EQ(x[16], 2);  // the operating-system code
    EXPECT_EQ(x[28], 1);
    EXPECT_EQ(n[28], 5);
    EXPECT_EQ(x.substr(4, 6), n.substr(4, 6));  // the port's MAC
    struct stat st {};
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(baseline('x').c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Stats, UndoRemovesBothBaselines) {
    reset();
    RunResult r = run({"-sunreset", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(baseline('x')));
    EXPECT_FALSE(fs::exists(baseline('n')));
    r = run({"-statport", "1"});
    EXPECT_NE(r.out.find(kRawTxCalled), std::string::npos) << r.out;
    // Nothing to undo is no failure; neither is every port at once.
    EXPECT_EQ(run({"-sunreset", "1"}).exit_code, 0);
    reset();
    r = run({"-sunreset"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Port statistics undo reset for 1. CNA Port Index\n"), 2) << r.out;
    EXPECT_FALSE(fs::exists(baseline('x')));
    EXPECT_FALSE(fs::exists(baseline('n')));
}

TEST_F(Stats, AllPortsResetAndDisplay) {
    RunResult r = run({"-sreset"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Successfully reset statistics.\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder() + "/lnavora-stats-tmp.1.n.root.bin"));
    r = run({"-statport"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Port statistics for CNA Port Index "), 2) << r.out;
    EXPECT_EQ(count_of(r.out, kZeroTxCalled), 4);  // both sets of both ports
}

TEST_F(Stats, BaselineNamesTheRealUser) {
    // Run set-uid from vnuser (1000), then by a uid without a passwd entry:
    // the name follows the real user, as the folder does.
    const struct {
        const char* identity;
        const char* file;
    } cases[] = {
        {"uid=1000\neuid=0\n", "/tmp/lnavora-stats-1000/lnavora-stats-tmp.0.x.vnuser.bin"},
        {"uid=4242\neuid=0\n", "/tmp/lnavora-stats-4242/lnavora-stats-tmp.0.x.bin"},
    };
    for (const auto& c : cases) {
        write_text(host_.root() + "/sim/identity", c.identity);
        reset();
        EXPECT_TRUE(fs::exists(host_.root() + c.file)) << c.file;
    }
    EXPECT_FALSE(fs::exists(baseline('x')));
}

TEST_F(Stats, UnsupportedLroCountersStayHiddenAfterAReset) {
    // All ones: the driver does not supply them. The MAC set prints them as
    // 0; the NIC set leaves their lines to the trace, also once a baseline
    // has reduced them to 0.
    set_counter("lro_pkts", "18446744073709551615");
    set_counter("lrobytes", "18446744073709551615");
    for (bool after_reset : {false, true}) {
        if (after_reset) reset();
        const RunResult r = run({"-statport", "1"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(count_of(r.out, "rxLroFrames             : 0\n"), 1) << r.out;
        EXPECT_EQ(count_of(r.out, "rxLroBytes              : 0\n"), 1) << r.out;
        EXPECT_EQ(count_of(r.out, "rxLro"), 2);
    }
}

TEST_F(Stats, FailedStoreKeepsThePreviousBaseline) {
    reset();
    const std::string before = read_text(baseline('x'));
    testsupport::write_text(host_.root() + "/sim/faults", "* replace lnavora-stats-tmp.0.x.root.bin errno=EIO\n");
    const RunResult r = run({"-sreset", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Failed to reset statistics.\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_text(baseline('x')), before);
    for (const auto& e : fs::directory_iterator(folder()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(Stats, FailedCounterReadKeepsTheBaseline) {
    reset();
    set_counter("mac_rx_frames", "55010");
    const std::string before_x = read_text(baseline('x'));
    const std::string before_n = read_text(baseline('n'));
    write_text(host_.root() + "/sim/faults", "eth1 ethtool GSTATS errno=EIO\n");
    RunResult r = run({"-statport", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "txCalled "), 0) << r.out;
    r = run({"-sreset", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(read_text(baseline('x')), before_x);
    EXPECT_EQ(read_text(baseline('n')), before_n);
    fs::remove(host_.root() + "/sim/faults");
    r = run({"-statport", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("rxPkts                  : 7\n"), std::string::npos) << r.out;
}

TEST_F(Stats, PlantedLinkIsNotFollowed) {
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::replace);
    const std::string outside = host_.root() + "/../precious";
    write_text(outside, "keep me\n");
    fs::create_symlink(outside, baseline('x'));
    RunResult r = run({"-sreset", "1"});
    EXPECT_EQ(read_text(outside), "keep me\n");
    EXPECT_FALSE(fs::is_symlink(baseline('x')));  // replaced by the new baseline
    // A link left at the place of a baseline is not removed through.
    fs::remove(baseline('n'));
    fs::create_symlink(outside, baseline('n'));
    r = run({"-sunreset", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_text(outside), "keep me\n");
    EXPECT_TRUE(fs::is_symlink(baseline('n')));
}

TEST_F(Stats, ABaselineThatIsAFifoIsRefusedAtOnce) {
    reset();
    fs::remove(baseline('x'));
    ASSERT_EQ(::mkfifo(baseline('x').c_str(), 0600), 0);
    // A run stuck in the FIFO's open is let go after a while (a writer
    // comes and goes), so a wait shows as a slow run, not as a hung test.
    std::atomic<bool> done{false};
    std::thread release([&] {
        for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done) return;
        const int fd = ::open(baseline('x').c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = run({"-statport", "1"});
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    release.join();
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(kRawTxCalled), std::string::npos) << r.out;
    EXPECT_EQ(fs::status(baseline('x')).type(), fs::file_type::fifo);
}

TEST_F(Stats, FolderOpenToOthersIsRefused) {
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    RunResult r = run({"-sreset", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(fs::is_empty(folder()));
    // A folder of the name that is a link is refused too.
    fs::remove_all(folder());
    fs::create_directories(host_.root() + "/elsewhere");
    fs::permissions(host_.root() + "/elsewhere", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(host_.root() + "/elsewhere", folder());
    r = run({"-sreset", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(fs::is_empty(host_.root() + "/elsewhere"));
    // Displays then show the raw counters.
    r = run({"-statport", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(kRawTxCalled), std::string::npos);
}

TEST_F(Stats, FolderOfAnotherUserIsNamedWithItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the folder to another user";
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
    const RunResult r = run({"-sreset", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"The statistics folder /tmp/lnavora-stats-0 belongs to another user (",
                                         "uid 65534).\n", "Failed to reset statistics.\n"});
    EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(Stats, MenuDisplayResetUndo) {
    // Port level, statistics: Display, Reset, Display, Undo Reset, Display;
    // each action pauses once.
    const RunResult r = run({}, "6\n5\n1\n\n2\n\n1\n\n3\n\n1\n\nE\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"Ethernet Port Statistics:\n", kRawTxCalled, "Press the Enter key",
                                         "Ethernet Statistics for the current port are reset\n", "Press the Enter key",
                                         "Ethernet Port Statistics:\n", kZeroTxCalled, "Press the Enter key",
                                         "Statistics for the current port reset - UNDONE\n", "Press the Enter key",
                                         "Ethernet Port Statistics:\n", kRawTxCalled, "Press the Enter key"});
    EXPECT_EQ(count_of(r.out, "Press the Enter key to continue."), 5);
    EXPECT_FALSE(fs::exists(baseline('x')));
}

TEST(StatsE2E, PortWithoutStatistics) {
    // Port 2 of the converged adapter is rebuilt from flash: no statistics.
    const SimHost host({"--adapters", "r4v,kestra,vintra,tazmir"});
    fs::remove_all(host.root() + "/sim/wqm/001");
    const char* notice = "Statistics data and DCBX Information is unavailable for this port";
    RunResult r = host.lanvora({"-statport", "2"});
    EXPECT_EQ(r.exit_code, 186) << r.out << r.err;
    EXPECT_EQ(count_of(r.out + r.err, notice), 1) << r.out << r.err;
    r = host.lanvora({"-sreset", "2"});
    EXPECT_EQ(r.exit_code, 186) << r.out << r.err;
    EXPECT_NE(r.out.find("Invalid instance.\n"), std::string::npos) << r.out;
    r = host.lanvora({"-statport"});
    EXPECT_EQ(r.exit_code, 187) << r.out << r.err;
    for (const char* sw : {"-statport", "-sreset", "-sunreset"}) {
        r = host.lanvora({sw});
        EXPECT_NE(r.exit_code, 190) << sw;
        EXPECT_EQ(count_of(r.out + r.err, "Function not implemented."), 0) << sw;
    }
}

// Each port's baselines, MAC and NIC, are a change of their own: told to end
// while port 1's MAC baseline is written (or removed), port 1 gets its NIC
// one too, no later port's is touched, nothing more prints and the run ends
// by the signal.
TEST(StatsE2E, AllPortsResetOrUndoToldToEndLeavesTheLaterPortsBaselines) {
    const SimHost host({"--adapters", "r4v:2,kestra:2"});
    const std::string folder = host.root() + "/tmp/lnavora-stats-0";
    const std::string first = "lnavora-stats-tmp.0.x.root.bin";
    const struct {
        const char* sw;
        std::string fault;  // strikes while port 1's MAC baseline is written or removed
        const char* banner;
    } cases[] = {
        {"-sreset", "* replace " + first + " signal=15 times=1\n", "Port statistics reset for "},
        {"-sunreset", "* open /tmp/lnavora-stats-0/" + first + " signal=15 times=1\n",
         "Port statistics undo reset for "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        fs::remove(host.root() + "/sim/faults");
        ASSERT_EQ(host.lanvora({"-sreset"}).exit_code, 0);
        // Every baseline marked, so that one written again shows.
        std::map<std::string, std::string> before;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            before[name] = read_text(e.path().string()) + "marked";
            write_text(e.path().string(), before[name]);
        }
        ASSERT_EQ(before.size(), 16u);
        write_text(host.root() + "/sim/faults", c.fault);
        const RunResult r = host.lanvora({c.sw});
        EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
        EXPECT_EQ(count_of(r.out, c.banner), 1) << r.out;
        // Port 1's two baselines are one change: both are written (removed).
        for (const auto& [name, text] : before) {
            const std::string path = folder + "/" + name;
            if (name.rfind("lnavora-stats-tmp.0.", 0) != 0) EXPECT_TRUE(fs::exists(path) && read_text(path) == text) << name;
            else if (std::string(c.sw) == "-sreset") EXPECT_TRUE(read_text(path) != text) << name;
            else EXPECT_FALSE(fs::exists(path)) << name;
        }
        fs::remove(host.root() + "/sim/faults");
        const RunResult whole = host.lanvora({c.sw});
        EXPECT_EQ(whole.exit_code, 0) << whole.out << whole.err;
        EXPECT_EQ(whole.out.compare(0, r.out.size(), r.out), 0) << r.out;
    }
}

// The demo adapter has no NIC counters: the MAC set is shown, the NIC set
// fails rather than print zeros as counters.
TEST(StatsE2E, DemoHostGolden) {
    const e2e::DemoHost demo;
    const e2e::GoldenCase cases[] = {{{"-statport", "1"}, 1, "reports/demo_statport_1.txt"}};
    e2e::expect_goldens(demo, cases);
}

TEST_F(Stats, SimulatedPortGolden) {
    const e2e::GoldenCase cases[] = {{{"-statport", "1"}, 0, "reports/statport_1_r4v.txt"}};
    e2e::expect_goldens(host_, cases);
}

}  // namespace
