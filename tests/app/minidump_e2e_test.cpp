// The firmware mini-dump end to end: the ports of an adapter tried in turn,
// the three result lines, the switch's refusals and the menu item's file-name
// and force questions.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "e2e_host.h"

namespace {

using e2e::joined;
using e2e::SimHost;
using e2e::without_loading;
using testsupport::count_of;
using testsupport::RunResult;

// The capture settings switch is off unless the configuration turns it on.
const char* const kMaskOn = "net.cli.trace.param.lanvora.mask.1.bit.27 = ALL-1\n";

// Ports 1-2: one R4V adapter (eth1, eth2); ports 3-4 Kestra.
void configure(const SimHost& host, const std::string& config) {
    testsupport::write_text(host.root() + "/install/lanvora.cfg", config);
}

TEST(MiniDumpE2E, PortsOfTheAdapterAreTriedInOrder) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> args;
        int code;
        const char* shows;
    };
    const Case cases[] = {
        // The first port holds no dump: the second gives it, whichever port was named.
        {{"--set", "eth1:fwdump_held=0"}, {"-minidump", "1", "dump.bin"}, 0,
         "Successfully created FW minidump file: dump.bin\n"},
        {{"--set", "eth1:fwdump_held=0"}, {"-minidump", "2", "dump.bin", "noforce"}, 0,
         "Successfully created FW minidump file: dump.bin\n"},
        {{"--set", "eth1:fwdump_held=0", "--set", "eth2:fwdump_held=0"}, {"-minidump", "2", "dump.bin"}, 19,
         "FW Mini Dump is not available for this port/adapter.\n"},
        {{"--fault", "eth1 read fw_dump errno=EIO", "--fault", "eth2 read fw_dump errno=EIO"},
         {"-minidump", "1", "dump.bin"}, 102, "Failed to create FW minidump file: dump.bin\n"},
    };
    for (const Case& c : cases) {
        const SimHost host(c.options);
        const RunResult r = host.lanvora(c.args);
        const std::string out = r.out + r.err;
        EXPECT_EQ(r.exit_code, c.code) << joined(c.args) << "\n" << out;
        EXPECT_NE(out.find(c.shows), std::string::npos) << joined(c.args) << "\n" << out;
    }
}

TEST(MiniDumpE2E, DumpLandsInTheNamedFile) {
    const SimHost host({});
    const RunResult r = host.lanvora({"-minidump", "3", "dump.bin", "FORCE"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string dump = testsupport::read_text(std::filesystem::path(host.root()).parent_path() / "dump.bin");
    EXPECT_EQ(dump.size(), 10000u);
}

TEST(MiniDumpE2E, AKillWhileTheDumpIsWrittenLeavesNoFileBehind) {
    const SimHost host({});
    const std::filesystem::path cwd = std::filesystem::path(host.root()).parent_path();
    testsupport::write_text(host.root() + "/sim/faults", "* replace dump.bin kill\n");
    const RunResult r = host.lanvora({"-minidump", "3", "dump.bin", "FORCE"});
    EXPECT_EQ(r.exit_code, 128 + 9) << r.out << r.err;
    for (const auto& e : std::filesystem::directory_iterator(cwd))
        EXPECT_EQ(e.path().filename().string().find("dump.bin"), std::string::npos) << e.path();
}

// A host whose dumps go to the folder "D" beside it.
struct DumpHost {
    explicit DumpHost(const std::vector<std::string>& options) : host(options) {
        std::filesystem::create_directories(file(""));
    }
    std::string file(const std::string& name) const {
        return (std::filesystem::path(host.root()).parent_path() / "D" / name).string();
    }
    size_t entries() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(file(""))) ++n;
        return n;
    }
    SimHost host;
};

// The driver hands its live dump out piece by piece, and a reader that stops
// midway leaves the driver mid-dump. Told to end once the read has begun,
// the dump is read whole, put at the name and told, and then the run ends
// by the signal; told before, nothing is read, nothing of the command is
// printed and the file at the name stays as it was. Both kinds of driver.
TEST(MiniDumpE2E, ALiveDumpToldToEndIsPutWholeOnlyOnceItsReadHasBegun) {
    const struct Case {
        const char* what;
        const char* port;
        const char* at;     // the fault line's operation
        const char* after;  // and how many such operations it lets through
        const char* dump;   // the adapter whose dump it is
        bool begun;
    } cases[] = {
        {"attributes, before the first piece", "1", "eth1 open fw_dump", "0", "r4v0", false},
        {"attributes, after the first piece", "1", "eth1 read fw_dump", "1", "r4v0", true},
        {"ethtool, before the data request", "3", "eth3 ethtool GET_DUMP_FLAG", "0", "kestra0", false},
        {"ethtool, at the data request", "3", "eth3 ethtool GET_DUMP_DATA", "0", "kestra0", true},
    };
    for (const Case& c : cases) {
        for (const int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(sig));
            const DumpHost h({});
            testsupport::write_text(h.file("dd.bin"), "old");
            testsupport::write_text(h.host.root() + "/sim/faults", std::string(c.at) + " signal=" + std::to_string(sig) +
                                                                      " after=" + c.after + " times=1\n");
            const RunResult r = h.host.lanvora({"-minidump", c.port, h.file("dd.bin"), "noforce"});
            EXPECT_EQ(r.exit_code, 128 + sig) << r.out << r.err;
            if (c.begun) {
                EXPECT_NE(r.out.find("Successfully created FW minidump file: " + h.file("dd.bin") + "\n"),
                          std::string::npos)
                    << r.out << r.err;
                const std::string put = testsupport::read_text(h.file("dd.bin"));
                const std::string dump = testsupport::read_text(h.host.root() + "/sim/adapters/" + c.dump + "/fwdump.bin");
                EXPECT_TRUE(put == dump) << put.size() << " bytes put of the " << dump.size() << " of the dump";
            } else {
                EXPECT_EQ((r.out + r.err).find("minidump file"), std::string::npos) << r.out << r.err;
                const std::string kept = testsupport::read_text(h.file("dd.bin"));
                EXPECT_TRUE(kept == "old") << kept.size() << " bytes at the name";
            }
            EXPECT_EQ(h.entries(), 1u);
        }
    }
}

// Neither port of the Kestra adapter hands out a live dump: the newest saved
// dump of the adapter is copied to the named file.
struct SavedDumpHost : DumpHost {
    SavedDumpHost() : DumpHost({"--adapters", "kestra", "--set", "eth1:fwdump_held=0", "--set", "eth2:fwdump_held=0"}) {
        std::filesystem::create_directories(saved(""));
    }
    std::string saved(const std::string& name) const { return host.root() + "/opt/Velnor_Corporation/FW_Dumps/" + name; }
};

unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The copy gives a new file the saved dump's permission bits less the umask;
// a file of the user's own that stands at the name keeps its own, less what
// the dump does not give.
TEST(MiniDumpE2E, ASavedDumpsCopyKeepsItsPermissionBits) {
    const struct Case {
        const char* what;
        unsigned saved_mode;
        unsigned umask;
        int existing_mode;  // of a file of the user's own at the name, -1: none
        unsigned copy_mode;
    } cases[] = {
        {"a dump only its owner may read", 0600, 022, -1, 0600},
        {"a dump everybody may read", 0644, 022, -1, 0644},
        {"under a stricter umask", 0644, 077, -1, 0600},
        // A file kept at the name gives no more than the dump does.
        {"over an own file", 0600, 022, 0640, 0600},
        {"over an own file the dump gives more", 0644, 022, 0640, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SavedDumpHost h;
        testsupport::write_text(h.saved("dump_eth1_1.bin"), "saved dump");
        ASSERT_EQ(::chmod(h.saved("dump_eth1_1.bin").c_str(), c.saved_mode), 0);
        if (c.existing_mode >= 0) {
            testsupport::write_text(h.file("dd.bin"), "old");
            ASSERT_EQ(::chmod(h.file("dd.bin").c_str(), static_cast<mode_t>(c.existing_mode)), 0);
        }
        const mode_t before = ::umask(c.umask);
        const RunResult r = h.host.lanvora({"-minidump", "1", h.file("dd.bin"), "noforce"});
        ::umask(before);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Successfully created FW minidump file"), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::read_text(h.file("dd.bin")), "saved dump");
        EXPECT_EQ(mode_of(h.file("dd.bin")), c.copy_mode) << std::oct << mode_of(h.file("dd.bin"));
    }
}

// Only a plain file of root's or the user's that others may not write is
// copied, opened without waiting: anything else as the newest saved dump
// fails the command at once, as a failed copy does, and leaves no file. The
// run is bounded so that a copy that waits fails the test.
TEST(MiniDumpE2E, ANewestSavedDumpNotToBeTrustedIsNotCopied) {
    const struct Case {
        const char* what;
        void (*make)(const std::string& path);
        bool needs_root = false;
    } cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"another user's dump",
         [](const std::string& p) {
             testsupport::write_text(p, "planted");
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         },
         true},
        {"a dump others may write",
         [](const std::string& p) {
             testsupport::write_text(p, "planted");
             ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         }},
    };
    for (const Case& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;  // only root hands a file to another user
        SCOPED_TRACE(c.what);
        const SavedDumpHost h;
        testsupport::write_text(h.saved("dump_eth1_1.bin"), "older plain dump");
        c.make(h.saved("dump_eth1_2.bin"));
        const auto newer = std::filesystem::file_time_type::clock::now() + std::chrono::minutes(1);
        std::filesystem::last_write_time(h.saved("dump_eth1_2.bin"), newer);
        const RunResult r = testsupport::run_program(
            "/usr/bin/timeout",
            {"-k", "2", "10", testsupport::bin_dir() + "/lanvora", "-minidump", "1", h.file("dd.bin"), "noforce"},
            h.host.root());
        EXPECT_EQ(r.exit_code, 102) << r.out << r.err;
        EXPECT_NE(r.out.find("Failed to create FW minidump file: " + h.file("dd.bin")), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(h.file("dd.bin")));
    }
}

// A saved dump of any size: told to end once its copy has begun, the copy
// is given up before its next piece and the run ends by the signal, with
// the file at the name as it was, nothing beside it and no line about it.
TEST(MiniDumpE2E, ACopyToldToEndPutsNothingAtTheName) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const SavedDumpHost h;
        const std::string saved = h.saved("dump_eth1_1.bin");
        testsupport::write_text(saved, "");
        if (::truncate(saved.c_str(), off_t{16} << 20) != 0) GTEST_SKIP() << "no sparse files here";
        ASSERT_EQ(::chmod(saved.c_str(), 0600), 0);
        testsupport::write_text(h.file("dd.bin"), "old");
        testsupport::write_text(h.host.root() + "/sim/faults",
                                "* replace dd.bin signal=" + std::to_string(sig) + " after=1 times=1\n");
        const RunResult r = h.host.lanvora({"-minidump", "1", h.file("dd.bin"), "noforce"});
        EXPECT_EQ(r.exit_code, 128 + sig) << r.out << r.err;
        EXPECT_EQ((r.out + r.err).find("minidump file"), std::string::npos) << r.out << r.err;
        EXPECT_EQ(testsupport::read_text(h.file("dd.bin")), "old");
        EXPECT_EQ(h.entries(), 1u);
    }
}

TEST(MiniDumpE2E, SwitchRefusals) {
    const SimHost none({}, false);
    RunResult r = none.lanvora({"-minidump", "1", "dump.bin"});
    EXPECT_EQ(r.exit_code, 103);
    EXPECT_NE(r.out.find("No HBAs were discovered.\n"), std::string::npos) << r.out;

    const SimHost one_adapter({"--adapters", "r4v"});
    configure(one_adapter, "net.cli.trace.generic.params.28 = L\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* shows;
    };
    const Case cases[] = {
        {{"-minidump", "1", "dump.bin", "force"}, 100, "The option \"force\" is not valid in this release.\n"},
        {{"-minidump", "9", "dump.bin"}, 103, ""},
        {{"-minidump", "1"}, 100, ""},
        {{"-minidump", "x", "dump.bin"}, 113, ""},
        // Forced dumps suppressed: the held dump is still there to take.
        {{"-minidump", "1", "dump.bin"}, 0, "Successfully created FW minidump file: dump.bin\n"},
    };
    for (const Case& c : cases) {
        r = one_adapter.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << joined(c.args) << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << joined(c.args) << "\n" << r.out;
    }
}

TEST(MiniDumpE2E, CaptureSettingsSwitch) {
    const SimHost host({"--adapters", "r4v"});
    configure(host, kMaskOn);
    RunResult r = host.lanvora({"-minidump_mask", "set", "1", "on", "0"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(without_loading(r.out),
              "*** Setting Mini Dump Parameters for 1. CNA Port Index ***\n"
              "About to saved state to: Enabled. Please wait ...\n"
              "Successfully saved state to: Enabled\n"
              "About to save dump mask level to: 0. Please wait ...\n"
              "Successfully saved dump mask level to: 0\n"
              "\nMini Dump Capture Mask Info\n===========================\n"
              "State              : Enabled\n"
              "Dump Level         : 0 (0xffff)\n");
    r = host.lanvora({"-minidump_mask", "info", "1"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Dump Level         : 0 (0xffff)\n"), std::string::npos) << r.out;

    const SimHost off({"--adapters", "r4v"});
    r = off.lanvora({"-minidump_mask", "info"});
    EXPECT_EQ(r.exit_code, 100);
    EXPECT_NE(r.out.find("Feature (Capture Mask State/Level) not supported for this OS/port/driver.\n"),
              std::string::npos)
        << r.out;
}

TEST(MiniDumpE2E, KestraMaskReadsAsAllWhileCaptureIsOff) {
    // The Kestra driver answers the mask read with 0 once capture is off.
    const SimHost host({"--adapters", "r4v,kestra"});
    configure(host, kMaskOn);
    RunResult r = host.lanvora({"-minidump_mask", "set", "all", "off"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Dump mask level unchanged. Not saving.\n"), 4) << r.out;
    EXPECT_EQ(count_of(r.out, "Unable to determine dump level."), 0) << r.out;
    r = host.lanvora({"-minidump_mask", "info", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Dump Level         : 0 (0xffff)\n"), std::string::npos) << r.out;
}

TEST(MiniDumpE2E, MenuItemAsksForTheFile) {
    // Port level, port diagnostics, then the item: cancelled, no name, a name
    // too long to keep, and at last a dump; each ends with the pause.
    const SimHost host({"--adapters", "r4v"});
    const std::string script = "6\n6\n"
                               "7\ndump.bin\ncancel\n\n"
                               "7\n\n\n"
                               "7\n" + std::string(300, 'd') + "\n\n"
                               "7\ndump.bin\nyes\n\n"
                               "E\nE\nE\n";
    const RunResult r = host.lanvora({}, script);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Enter file name for FW Mini Dump: "), 4) << r.out;
    EXPECT_EQ(count_of(r.out, "Do you want to retrieve available FW Mini Dump (Type no to force the dump)? "
                              "(yes, no, cancel) [yes]: "),
              2);
    EXPECT_EQ(count_of(r.out, "FW minidump file"), 1) << r.out;
    EXPECT_NE(r.out.find("Successfully created FW minidump file: dump.bin\n"), std::string::npos);
    EXPECT_EQ(count_of(r.out + r.err, "Invalid input."), 0) << r.out << r.err;
}

}  // namespace
