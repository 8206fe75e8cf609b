// The program's own settings files on a simulated host, with root running
// the program: a file another user owns, or one of root's that its group or
// others may write, passes nothing on. The run goes as with no such file,
// nothing goes into the trace file it names, and one line on standard error
// names the file and why; an own file applies as before.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::read_text;
using testsupport::write_text;

// Settings that append the whole trace to a file of root's beside the
// working folder.
constexpr const char* kTraceToVictim =
    "net.cli.trace.level = 400\n"
    "net.cli.trace.output.file = true\n"
    "net.cli.trace.output.file.filename = ../victim\n";

struct SettingsFile {
    const char* name;
    std::vector<std::string> args;  // a run that reads it
    const char* text;
} const kFiles[] = {
    {"lanvora.cfg", {"-i"}, kTraceToVictim},
    {"vnflash.cfg", {"-flashsupport", "-v"}, kTraceToVictim},
    {"lanvora_vndiag.cfg", {"-vndiag", "-v"}, kTraceToVictim},
    // A row for no adapter of the host: the listing holds none of its ports.
    {"zvqtool.cfg", {"-zvqtool", "mode=inventory", "output=stdout"}, "1077 1077 0000 0000 = 1.0\n"},
};

struct Owner {
    const char* what;
    mode_t mode;
    uid_t uid;
    gid_t gid;
    const char* why;  // null: the file applies
} const kOwners[] = {
    {"root's, others may write", 0666, 0, 0, "group or others may write to it"},
    {"root's, only others may write", 0646, 0, 0, "group or others may write to it"},
    {"root's, another group may write", 0664, 0, 65534, "group or others may write to it"},
    {"root's, its own group may write", 0664, 0, 0, "group or others may write to it"},
    {"root's, its own group may only write", 0620, 0, 0, "group or others may write to it"},
    {"another user's", 0644, 65534, 65534, "it belongs to another user"},
    {"root's 0644", 0644, 0, 0, nullptr},
    {"root's 0640", 0640, 0, 0, nullptr},
    {"root's 0600", 0600, 0, 0, nullptr},
};

class SettingsTrust : public ::testing::Test {
protected:
    SettingsTrust() : host_({}) {
        EXPECT_EQ(::mkdir((host_.root() + "/wd").c_str(), 0755), 0);
        write_text(victim(), "secret\n");
        EXPECT_EQ(::chmod(victim().c_str(), 0600), 0);
    }
    std::string install(const char* name) const { return host_.root() + "/install/" + name; }
    std::string victim() const { return host_.root() + "/victim"; }
    size_t victim_size() const { return read_text(victim()).size(); }
    testsupport::RunResult run(const std::vector<std::string>& args) const {
        return testsupport::run_program("lanvora", args, host_.root(), "", host_.root() + "/wd");
    }
    e2e::SimHost host_;
};

TEST_F(SettingsTrust, OnlyAnOwnFileThatNoOneElseMayWriteApplies) {
    const bool root = ::geteuid() == 0;
    for (const SettingsFile& file : kFiles) {
        const std::string path = install(file.name);
        ::unlink(path.c_str());
        const auto none = run(file.args);
        ASSERT_EQ(victim_size(), 7u) << file.name;
        for (const Owner& owner : kOwners) {
            SCOPED_TRACE(std::string(file.name) + ": " + owner.what);
            if ((owner.uid != 0 || owner.gid != 0) && !root) {
                RecordProperty("skipped", std::string(owner.what) + ": needs root to hand a file to another user or group");
                continue;
            }
            write_text(path, file.text);
            ASSERT_EQ(::chmod(path.c_str(), owner.mode), 0);
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), owner.uid, owner.gid), 0);
            }
            const auto r = run(file.args);
            EXPECT_EQ(r.exit_code, none.exit_code) << r.out << r.err;
            if (owner.why == nullptr) {
                // The settings took hold: the trace went to the file they
                // name, or the rows chose the ports listed.
                EXPECT_TRUE(victim_size() > 7u || r.out != none.out) << r.out << r.err;
            } else {
                // The simulated host sees the owner and mode given above:
                // the reason tells which one refused the file.
                const std::string told =
                    "lanvora: the settings file " + path + " is not used: " + owner.why + ".\n";
                EXPECT_EQ(count_of(r.err, told), 1) << r.err;
                std::string rest = r.err;
                if (const size_t at = rest.find(told); at != std::string::npos) rest.erase(at, told.size());
                EXPECT_EQ(rest, none.err);
                EXPECT_EQ(r.out, none.out);
                EXPECT_EQ(read_text(victim()), "secret\n");
            }
            ::unlink(path.c_str());
            write_text(victim(), "secret\n");
        }
    }
}

}  // namespace
