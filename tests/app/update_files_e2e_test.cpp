// The files of the update modes, run as root in a sticky working folder every
// user may write to: reports, results and inventories are replaced whole or
// not at all and never written through a name another user planted; every
// report takes the longest name it may have, gets the mode a plain write
// would give (another user's file at the name passes none on), and a run
// killed at its rename leaves what the next run of the name removes; input
// files that are FIFOs end the run at once; a default image another user
// left or linked there is not flashed; and the demo store's lock wait gives
// way to SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "e2e_host.h"
#include "image_builder.h"
#include "testsupport.h"

namespace {

using testsupport::read_text;
using testsupport::write_text;

namespace fs = std::filesystem;

// An id no account on the machine needs: the other user's files are ours
// handed to it.
constexpr unsigned kOtherUid = 65534;
const std::string kVictimText = "root's secret\n";
const std::string kOldText = "old report\n";

class UpdateFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host_ = new e2e::SimHost({"--adapters", "r4v"});
        fs::permissions(cwd(), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
        write_text(file("img.bin"), "image");
        // A discovery report serves as the input of an update run.
        const auto r = host_->lanvora({"-flashsupport", "-d", file("img.bin"), file("input.xml")});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }
    static std::string cwd() { return fs::path(host_->root()).parent_path().string(); }
    static std::string file(const std::string& name) { return cwd() + "/" + name; }
    static void set_faults(const std::string& lines) { write_text(host_->root() + "/sim/faults", lines); }
    // Names in the working folder besides the host and the inputs.
    static std::vector<std::string> beside() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(cwd())) {
            const std::string n = e.path().filename().string();
            if (n != "host" && n != "img.bin" && n != "input.xml") names.push_back(n);
        }
        return names;
    }
    static bool root() { return ::geteuid() == 0; }
    static void no_temporary_left() {
        for (const auto& e : fs::directory_iterator(cwd()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    static e2e::SimHost* host_;
};

e2e::SimHost* UpdateFiles::host_ = nullptr;

struct Writer {
    const char* what;
    std::function<std::vector<std::string>(const std::string& out)> args;
    const char* head;  // how the whole new content starts
    const char* tail;  // and ends
};

const Writer kWriters[] = {
    {"discovery report",
     [](const std::string& out) {
         return std::vector<std::string>{"-flashsupport", "-d", "img.bin", out};
     },
     "<?xml", "</zr_rom_discovery>\n"},
    {"command-table discovery",
     [](const std::string& out) {
         return std::vector<std::string>{"-updtdiscover", "img.bin", out};
     },
     "<?xml", "</zr_rom_discovery>\n"},
    {"update result",
     [](const std::string& out) {
         return std::vector<std::string>{"-flashsupport", "-nu", "img.bin", "input.xml", out};
     },
     "<?xml", "</zr_rom_discovery>\n"},
    {"inventory",
     [](const std::string& out) {
         return std::vector<std::string>{"-zvqtool", "mode=inventory", "output=" + out, "all"};
     },
     "<?xml", "</ZVQInventory>\n"},
};

constexpr int kWriteFailed = 125;

TEST_F(UpdateFiles, EveryWriterReplacesWholeOrNotAtAll) {
    if (!root()) GTEST_SKIP() << "needs root to hand a file to another user";
    const testsupport::TempDir outside;
    const std::string victim = outside.file("victim");
    write_text(victim, kVictimText);
    ::chmod(victim.c_str(), 0600);
    const testsupport::UmaskAs mask(022);  // a new file's mode: 0644
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.what);
        const std::string out = file("out.xml");
        auto whole = [&](const std::string& text) {
            EXPECT_EQ(text.rfind(w.head, 0), 0u) << text;
            EXPECT_TRUE(text.size() > std::string(w.tail).size() &&
                        text.compare(text.size() - std::string(w.tail).size(), std::string::npos, w.tail) == 0)
                << text;
        };

        // A planted link: refused, the victim byte for byte as it was.
        fs::remove(out);
        fs::create_symlink(victim, out);
        auto r = host_->lanvora(w.args("out.xml"));
        EXPECT_EQ(r.exit_code, kWriteFailed) << r.out << r.err;
        EXPECT_EQ(read_text(victim), kVictimText);
        EXPECT_TRUE(fs::is_symlink(out));
        fs::remove(out);

        // A file the other user made first: replaced, not written into.
        write_text(out, "theirs\n");
        ASSERT_EQ(::chown(out.c_str(), kOtherUid, kOtherUid), 0);
        const int theirs = ::open(out.c_str(), O_RDONLY);
        r = host_->lanvora(w.args("out.xml"));
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        whole(read_text(out));
        struct stat st {};
        ASSERT_EQ(::lstat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        char kept[16] = {};
        EXPECT_EQ(::pread(theirs, kept, sizeof kept - 1, 0), 7);
        EXPECT_STREQ(kept, "theirs\n");
        ::close(theirs);

        // A full file system, and a kill at a chosen step of the write: the
        // old content stays, nothing is left beside it.
        for (const char* fault_text :
             {"replace out.xml errno=ENOSPC after=2", "commit out.xml errno=EIO", "replace out.xml kill after=2",
              "commit out.xml kill"}) {
            const std::string fault = fault_text;
            SCOPED_TRACE(fault);
            write_text(out, kOldText);
            set_faults("* " + fault + "\n");
            r = host_->lanvora(w.args("out.xml"));
            set_faults("");
            const bool kill = fault.find("kill") != std::string::npos;
            EXPECT_EQ(r.exit_code, kill ? 128 + SIGKILL : kWriteFailed) << r.out << r.err;
            EXPECT_EQ(read_text(out), kOldText);
            no_temporary_left();
        }
        fs::remove(out);
    }
}

// The longest name the file system takes; 127 where the switch keeps the
// name in a parameter cell of 128 bytes.
constexpr size_t kLongestName = 255;
constexpr size_t kLongestCell = 127;

struct ReportSwitch {
    const char* what;
    std::vector<std::string> (*args)(const std::string& out);
    size_t longest;
};

const ReportSwitch kReportSwitches[] = {
    {"discovery report", [](const std::string& out) { return std::vector<std::string>{"-flashsupport", "-d", "img.bin", out}; },
     kLongestName},
    {"command-table discovery", [](const std::string& out) { return std::vector<std::string>{"-updtdiscover", "img.bin", out}; },
     kLongestCell},
    {"update result",
     [](const std::string& out) { return std::vector<std::string>{"-flashsupport", "-nu", "img.bin", "input.xml", out}; },
     kLongestName},
    {"inventory",
     [](const std::string& out) { return std::vector<std::string>{"-zvqtool", "mode=inventory", "output=" + out, "all"}; },
     kLongestName},
    {"mini-dump", [](const std::string& out) { return std::vector<std::string>{"-minidump", "1", out, "FORCE"}; },
     kLongestCell},
    {"host export", [](const std::string& out) { return std::vector<std::string>{"-save", out}; }, kLongestCell},
};

// The report switches and the update run that may flash as well (the
// input's devices ask for none).
std::vector<ReportSwitch> every_writer() {
    std::vector<ReportSwitch> writers(std::begin(kReportSwitches), std::end(kReportSwitches));
    writers.push_back({"update result, flashing run",
                       [](const std::string& out) {
                           return std::vector<std::string>{"-flashsupport", "-u", "img.bin", "input.xml", out};
                       },
                       kLongestName});
    return writers;
}

unsigned mode_at(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(UpdateFiles, TheLongestNameTheFileSystemTakesIsWritten) {
    for (const ReportSwitch& w : kReportSwitches) {
        SCOPED_TRACE(w.what);
        const std::string longest(w.longest, 'r');
        const auto r = host_->lanvora(w.args(longest));
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_FALSE(read_text(file(longest)).empty());
        EXPECT_EQ(beside(), std::vector<std::string>{longest});
        fs::remove(file(longest));
    }
}

// An old report of the user's own keeps its mode in a folder of the user's
// that nobody else may write; in the working folder, which every user may
// write, anybody may have moved it there, so it only takes away the bits it
// lacks from what a new report gets.
TEST_F(UpdateFiles, ANewReportFollowsTheUmaskAndAnOldOneKeepsItsMode) {
    const struct {
        bool shared;  // in the working folder, else in a folder of the user's
        unsigned umask;
        unsigned before;  // 0: no report yet
        unsigned after;
    } cases[] = {
        {false, 077, 0, 0600}, {false, 077, 0600, 0600}, {false, 077, 0644, 0644}, {false, 022, 0, 0644},
        {false, 002, 0, 0664}, {false, 022, 0640, 0640},
        {false, 022, 0200, 0200},  // its owner may only write it: replaced all the same
        {true, 077, 0644, 0600},   {true, 022, 0600, 0600}, {true, 022, 0, 0644}, {true, 022, 0666, 0644},
    };
    fs::create_directory(file("mine"));
    fs::permissions(file("mine"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    for (const ReportSwitch& w : kReportSwitches) {
        for (const auto& c : cases) {
            const std::string name = c.shared ? "out.xml" : "mine/out.xml", out = file(name);
            SCOPED_TRACE(std::string(w.what) + " " + name + " umask " + std::to_string(c.umask) + " before " +
                         std::to_string(c.before));
            fs::remove(out);
            if (c.before != 0) {
                write_text(out, "old\n");
                ASSERT_EQ(::chmod(out.c_str(), c.before), 0);
            }
            const mode_t was = ::umask(c.umask);
            const auto r = host_->lanvora(w.args(name));
            ::umask(was);
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_NE(read_text(out), "old\n");
            EXPECT_EQ(mode_at(out), c.after) << std::oct << mode_at(out);
            fs::remove(out);
        }
    }
    fs::remove_all(file("mine"));
}

// Another user's file at the name (or a second name of the user's own)
// passes on nothing: the new report, the running user's, gets the mode a new
// file would. In this folder every user may write the user's own only takes
// bits away.
TEST_F(UpdateFiles, AnotherUsersFileAtTheNamePassesNoModeOn) {
    if (!root()) GTEST_SKIP() << "needs root to hand a file to another user";
    const struct {
        const char* what;
        unsigned owner;
        unsigned before;
        bool second_name;
        unsigned umask;
        unsigned after;
    } cases[] = {
        {"theirs, open to all", kOtherUid, 0666, false, 022, 0644},
        {"theirs, readable and writable by others", kOtherUid, 0604, false, 022, 0644},
        {"theirs, open to all, umask 077", kOtherUid, 0666, false, 077, 0600},
        {"theirs, readable and writable by others, umask 002", kOtherUid, 0604, false, 002, 0664},
        // In this folder every user may write: anybody may have moved it here.
        {"mine", 0, 0600, false, 022, 0600},
        {"mine with a second name", 0, 0600, true, 022, 0644},
    };
    const std::vector<ReportSwitch> writers = every_writer();
    const std::string out = file("r.xml"), other = file("other.xml");
    for (const ReportSwitch& w : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            write_text(out, "old\n");
            ASSERT_EQ(::chown(out.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(out.c_str(), c.before), 0);
            if (c.second_name) fs::create_hard_link(out, other);
            const mode_t was = ::umask(c.umask);
            const auto r = host_->lanvora(w.args("r.xml"));
            ::umask(was);
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_NE(read_text(out), "old\n");
            struct stat st {};
            ASSERT_EQ(::lstat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << (st.st_mode & 07777);
            if (c.second_name) {
                EXPECT_EQ(read_text(other), "old\n");
                fs::remove(other);
            }
            no_temporary_left();
        }
        fs::remove(out);
    }
}

// A user's own report that the user may only write is replaced as an open
// for writing would replace it, and keeps its mode. Root may read any file,
// so the runs are another user's, on a host of that user's whose simulated
// user that is.
TEST(UpdateFilesOfAUser, AWriteOnlyReportOfTheUsersOwnIsReplaced) {
    const std::string setpriv = "/usr/bin/setpriv", lanvora = testsupport::bin_dir() + "/lanvora";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    if (!fs::exists(setpriv)) GTEST_SKIP() << "no setpriv to run as another user";
    if (!e2e::reachable_by_others(lanvora)) GTEST_SKIP() << "the program is out of other users' reach";
    const testsupport::TempDir dir;
    const fs::path cwd = dir.path();
    const std::string root = dir.file("host");
    // The user's own folder, which nobody else may write: only there does a
    // report at the name pass its mode on.
    ASSERT_EQ(::chown(cwd.c_str(), kOtherUid, kOtherUid), 0);
    ASSERT_EQ(::chmod(cwd.c_str(), 0755), 0);
    ASSERT_TRUE(e2e::reachable_by_others(root));
    const auto run_as_user = [&](const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
        all.insert(all.end(), args.begin(), args.end());
        return testsupport::run_program(setpriv, all, root, "", cwd.string());
    };
    const auto made = run_as_user(testsupport::bin_dir() + "/lanvora-simhost", {"--adapters", "r4v", root});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    write_text(root + "/sim/identity", "uid=65534\neuid=65534\negid=65534\n");
    ASSERT_EQ(::chown((root + "/sim/identity").c_str(), kOtherUid, kOtherUid), 0);
    write_text((cwd / "img.bin").string(), "image");
    ASSERT_EQ(::chmod((cwd / "img.bin").c_str(), 0644), 0);
    ASSERT_EQ(::chown((cwd / "img.bin").c_str(), kOtherUid, kOtherUid), 0);
    const auto run = [&](const std::vector<std::string>& args) { return run_as_user(lanvora, args); };
    const auto d = run({"-flashsupport", "-d", "img.bin", "input.xml"});
    ASSERT_EQ(d.exit_code, 0) << d.out << d.err;
    const std::vector<ReportSwitch> writers = every_writer();
    const std::string out = (cwd / "r.xml").string();
    for (const ReportSwitch& w : writers) {
        SCOPED_TRACE(w.what);
        write_text(out, "old\n");
        ASSERT_EQ(::chown(out.c_str(), kOtherUid, kOtherUid), 0);
        ASSERT_EQ(::chmod(out.c_str(), 0200), 0);
        const auto r = run(w.args("r.xml"));
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        struct stat st {};
        ASSERT_EQ(::lstat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOtherUid);
        EXPECT_EQ(st.st_mode & 07777, 0200u) << std::oct << (st.st_mode & 07777);
        EXPECT_NE(read_text(out), "old\n");
    }
}

// A name ending in '/' names a folder, never a file, whether or not the
// folder is there: refused before the run begins, and nothing is made. The
// report writers answer as for any name they cannot write (the inventory's
// mode is silent); the mini-dump and the host export with their own answers.
TEST_F(UpdateFiles, AReportNameOfAFolderIsRefusedBeforeTheRunBegins) {
    const std::string kUnwritable = "Unable to open file for writing: ";
    const std::map<std::string, std::pair<int, std::string>> answers = {
        {"discovery report", {kWriteFailed, kUnwritable}},
        {"command-table discovery", {kWriteFailed, kUnwritable}},
        {"update result", {kWriteFailed, kUnwritable}},
        {"update result, flashing run", {kWriteFailed, kUnwritable}},
        {"inventory", {kWriteFailed, ""}},
        {"mini-dump", {102, "Failed to create FW minidump file: "}},
        {"host export", {110, "That filename is invalid.\n"}},
    };
    const std::vector<ReportSwitch> writers = every_writer();
    fs::create_directory(file("there"));
    for (const ReportSwitch& w : writers) {
        const auto& [code, shown] = answers.at(w.what);
        for (const char* name : {"new/", "there/", "new//"}) {
            SCOPED_TRACE(std::string(w.what) + ", " + name);
            const auto r = host_->lanvora(w.args(name));
            EXPECT_EQ(r.exit_code, code) << r.out << r.err;
            const std::string said = shown == kUnwritable ? shown + name : shown;
            EXPECT_NE((r.out + r.err).find(said), std::string::npos) << r.out << r.err;
            EXPECT_EQ(beside(), std::vector<std::string>{"there"});
            EXPECT_TRUE(fs::is_empty(file("there")));
        }
    }
    fs::remove(file("there"));
}

TEST_F(UpdateFiles, AKillAtTheRenameLeavesWhatTheNextRunRemoves) {
    const std::string out = file("r.xml");
    for (const ReportSwitch& w : kReportSwitches) {
        SCOPED_TRACE(w.what);
        write_text(out, "old\n");
        // Killed between naming the new report and the rename: the old
        // report stays whole, and each run leaves its new one beside it.
        set_faults("* rename r.xml kill\n* rename q.xml kill\n");
        for (const char* name : {"r.xml", "r.xml", "q.xml"}) {
            const auto r = host_->lanvora(w.args(name));
            EXPECT_EQ(r.exit_code, 128 + SIGKILL) << r.out << r.err;
        }
        EXPECT_EQ(read_text(out), "old\n");
        const std::vector<std::string> killed = beside();
        EXPECT_EQ(killed.size(), 4u);
        set_faults("");
        const auto r = host_->lanvora(w.args("r.xml"));
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_NE(read_text(out), "old\n");
        // What the runs of q.xml left is not this name's to remove.
        const std::vector<std::string> left = beside();
        EXPECT_EQ(left.size(), 2u);
        for (const std::string& n : left) {
            EXPECT_TRUE(n == "r.xml" || n.find(".tmp") != std::string::npos) << n;
            fs::remove(file(n));
        }
    }
}

TEST_F(UpdateFiles, InputFilesThatAreFifosEndTheRunAtOnce) {
    const std::string fifo = file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const struct {
        std::vector<std::string> args;
        int code;
        const char* shown;
    } cases[] = {
        {{"-flashsupport", "-u", "img.bin", "fifo", "res.xml"}, 100, "Unable to open file for reading: fifo"},
        {{"-flashsupport", "-i", "1", "-a", "fifo"}, 1, "Unable to open file: fifo"},
        {{"-flashsupport", "-i", "1", "-val", "fifo"}, 1, "Error encountered."},
        {{"-updtdiscover", "fifo", "rep.xml"}, 191, "<action value=\"error\" />"},
    };
    for (const auto& c : cases) {
        const auto r = host_->lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << r.out << r.err;
        EXPECT_NE((r.out + r.err + (fs::exists(file("rep.xml")) ? read_text(file("rep.xml")) : "")).find(c.shown),
                  std::string::npos)
            << e2e::joined(c.args) << r.out << r.err;
    }
    fs::remove(fifo);
    fs::remove(file("rep.xml"));
}

TEST_F(UpdateFiles, ADefaultImageOnlyOfRootOrTheUserAndWritableByNoOneElse) {
    if (!root()) GTEST_SKIP() << "needs root to hand a file to another user";
    const std::string image = file("vn_romimage");
    const std::string flash = host_->root() + "/sim/adapters/r4v0/flash.bin";
    const std::string before = read_text(flash);
    const struct {
        unsigned uid;
        unsigned mode;
        const char* why;
    } refused[] = {
        {kOtherUid, 0644, "it belongs to another user"},
        {0, 0664, "group or others may write to it"},
        {0, 0646, "group or others may write to it"},
    };
    for (const auto& c : refused) {
        write_text(image, "image");
        ASSERT_EQ(::chown(image.c_str(), c.uid, c.uid), 0);
        ASSERT_EQ(::chmod(image.c_str(), c.mode), 0);
        for (const char* op : {"-a", "-val"}) {
            const auto r = host_->lanvora({"-flashsupport", "-i", "1", op});
            EXPECT_EQ(r.exit_code, 100) << op << r.out << r.err;
            EXPECT_NE(r.out.find("Unable to find/read file: ./vn_romimage\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(std::string("The default flash file ./vn_romimage is not used: ") + c.why + ".\n"),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find("About to update flash"), std::string::npos) << r.out;
        }
        EXPECT_EQ(read_text(flash), before);
        fs::remove(image);
    }
    // None there: the named file's rule.
    auto r = host_->lanvora({"-flashsupport", "-i", "1", "-a"});
    EXPECT_EQ(r.exit_code, 100) << r.out << r.err;
    // Root's own image, closed to others, is taken ("image" fits no adapter).
    write_text(image, "image");
    ::chmod(image.c_str(), 0644);
    r = host_->lanvora({"-flashsupport", "-i", "1", "-a"});
    EXPECT_EQ(r.exit_code, 32) << r.out << r.err;
    EXPECT_NE(r.out.find("About to update flash"), std::string::npos) << r.out;
    fs::remove(image);
}

std::string image_text(uint8_t a, uint8_t b, uint8_t c) {
    const auto bytes = flashtest::host_image(0x8020, a, b, c);
    return std::string(bytes.begin(), bytes.end());
}

// A file of another user, closed to everyone else, as that user leaves it.
void write_theirs(const std::string& path, const std::string& text) {
    write_text(path, text);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::chown(path.c_str(), kOtherUid, kOtherUid), 0);
}

TEST_F(UpdateFiles, TheDefaultImageIsCheckedAndReadThroughOneOpenWithoutALink) {
    if (!root()) GTEST_SKIP() << "needs root to hand a file to another user";
    const std::string image = file("vn_romimage");
    const std::string flash = host_->root() + "/sim/adapters/r4v0/flash.bin";
    const std::string pristine = read_text(flash);
    const std::string checked = image_text(4, 10, 12);
    write_text(file("checked.bin"), checked);
    write_theirs(file("theirs.bin"), image_text(4, 11, 1));
    // Whether the adapter's flash now holds what `name` holds.
    auto flash_holds = [&](const std::string& name) {
        return host_->lanvora({"-flashsupport", "-i", "1", "-val", name}).exit_code == 0;
    };

    // Another user renames their image over the name at an open of it:
    // the first (what is checked is theirs: refused) or any later one
    // (between the check and the read). What was checked is what is used.
    const struct {
        const char* op;
        const char* after;
        int code;
        bool flashed;  // the checked image is in flash afterwards
    } races[] = {
        {"-a", "", 100, false},
        {"-a", " after=1", 0, true},
        {"-val", " after=1", 0, true},  // validated against the checked image, now in flash
    };
    for (const auto& c : races) {
        SCOPED_TRACE(std::string(c.op) + c.after);
        write_text(image, checked);
        ::chmod(image.c_str(), 0644);
        write_theirs(file("swap.bin"), image_text(4, 11, 1));
        set_faults("* file vn_romimage swap=" + file("swap.bin") + c.after + "\n");
        const auto r = host_->lanvora({"-flashsupport", "-i", "1", c.op});
        set_faults("");
        EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
        if (c.code == 100) {
            EXPECT_NE(r.out.find("The default flash file ./vn_romimage is not used: it belongs to another user.\n"),
                      std::string::npos)
                << r.out;
        }
        EXPECT_EQ(flash_holds("checked.bin"), c.flashed);
        EXPECT_FALSE(flash_holds("theirs.bin"));
        if (!c.flashed) {
            EXPECT_EQ(read_text(flash), pristine);
        }
        fs::remove(image);
        fs::remove(file("swap.bin"));
    }

    // Another user's link to an older image of root's, symbolic or hard
    // (where the system lets anyone link others' files): never flashed.
    write_text(flash, pristine);
    write_text(file("older.bin"), image_text(4, 9, 15));
    ::chmod(file("older.bin").c_str(), 0644);
    const struct {
        const char* why;
        std::function<void()> link;
    } links[] = {
        {"it is a link",
         [&] {
             fs::create_symlink(file("older.bin"), image);
             ASSERT_EQ(::lchown(image.c_str(), kOtherUid, kOtherUid), 0);
         }},
        {"it has more than one link", [&] { fs::create_hard_link(file("older.bin"), image); }},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.why);
        l.link();
        for (const char* op : {"-a", "-val"}) {
            const auto r = host_->lanvora({"-flashsupport", "-i", "1", op});
            EXPECT_EQ(r.exit_code, 100) << op << r.out << r.err;
            EXPECT_NE(r.out.find(std::string("The default flash file ./vn_romimage is not used: ") + l.why + ".\n"),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find("About to"), std::string::npos) << r.out;
            EXPECT_TRUE(read_text(flash) == pristine) << "the flash was written";
        }
        fs::remove(image);
    }
    for (const char* name : {"checked.bin", "theirs.bin", "older.bin"}) fs::remove(file(name));
}

// True once process `pid` has a file named `name` open.
bool has_open(pid_t pid, const std::string& name) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        char target[4096] = {};
        const std::string link = dir + "/" + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && fs::path(std::string(target, static_cast<size_t>(n))).filename() == name) found = true;
    }
    ::closedir(d);
    return found;
}

TEST(DemoStoreE2E, ARefusedStoreIsNamedWithItsReason) {
    const e2e::DemoHost demo;
    fs::permissions(demo.folder(), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    const std::string store = demo.folder() + "/agent.properties";
    const std::string text = read_text(store);
    const struct {
        const char* what;
        bool needs_root;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"a link to the user's own copy", false,
         [&] {
             write_text(demo.folder() + "/copy.properties", text);
             fs::create_symlink("copy.properties", store);
         },
         "it is a link"},
        {"a second name of another file", false,
         [&] {
             write_text(demo.folder() + "/copy.properties", text);
             fs::create_hard_link(demo.folder() + "/copy.properties", store);
         },
         "it has more than one link"},
        {"another user's", true,
         [&] {
             write_text(store, text);
             ASSERT_EQ(::chown(store.c_str(), kOtherUid, kOtherUid), 0);
         },
         "it belongs to another user (uid 65534)"},
        {"writable by others", false,
         [&] {
             write_text(store, text);
             ASSERT_EQ(::chmod(store.c_str(), 0646), 0);
         },
         "others may write to it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::geteuid() != 0) continue;
        fs::remove(store);
        c.make();
        const auto r = demo.lanvora({"-pinfo", "1"});
        EXPECT_EQ(r.exit_code, 103) << r.out << r.err;
        testsupport::expect_in_order(r.err, {std::string("The demo file agent.properties is not used: ") + c.why + ".\n",
                                             "CNA instance specified is invalid or no CNAs."});
    }
    // The store as it should be: no such line.
    fs::remove(store);
    write_text(store, text);
    ::chmod(store.c_str(), 0644);
    const auto r = demo.lanvora({"-pinfo", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("The demo file"), std::string::npos) << r.err;
}

TEST(DemoStoreLockE2E, TheWaitForAHeldStoreEndsOnSigterm) {
    const e2e::DemoHost demo;
    const std::string store = demo.folder() + "/agent.properties";
    const int held = ::open(store.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        for (int sig : {SIGINT, SIGHUP, SIGTERM}) ::signal(sig, SIG_DFL);
        ::setenv("LANVORA_SIM_ROOT", demo.root().c_str(), 1);
        if (::chdir(demo.folder().c_str()) != 0) ::_exit(126);
        const std::string prog = testsupport::bin_dir() + "/lanvora";
        ::execl(prog.c_str(), prog.c_str(), "-nh", "1", "CNA_Alias", "X", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The run waits for the lock with the store open; a signal recorded
    // before the wait starts must end it as well.
    pollfd p{out[0], POLLIN, 0};
    for (int i = 0; i < 20000 && !has_open(pid, "agent.properties"); ++i) ::poll(&p, 1, 1);
    ASSERT_TRUE(has_open(pid, "agent.properties"));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Its output closes when it ends: bounded far below the lock's own wait.
    std::string text;
    char buf[4096];
    bool ended = false;
    while (!ended && ::poll(&p, 1, 10000) > 0) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) text.append(buf, static_cast<size_t>(n));
        ended = n <= 0;
    }
    if (!ended) {
        ADD_FAILURE() << "still waiting after SIGTERM\n" << text;
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << text;
    ::close(out[0]);
    ::close(held);
    EXPECT_EQ(read_text(store).find("alias=X\n"), std::string::npos);
}

}  // namespace
