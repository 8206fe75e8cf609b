// A simulated host is the machine user's who made it: a run of any other,
// root included, is refused before it touches the host; nothing of another
// machine user's (files, semaphore sets) is taken as the running user's,
// whatever the host's identity names; a set is made only under a key the
// host lists; lanvora-simhost says why it cannot use a folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <pwd.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_text;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_text;

constexpr unsigned kRoot = 0, kUser = 65534;
const std::string kSetpriv = "/usr/bin/setpriv";

// "NAME (uid N)", as the machine names its user.
std::string named(unsigned uid) {
    const struct passwd* pw = ::getpwuid(uid);
    const std::string id = "uid " + std::to_string(uid);
    return pw && pw->pw_name && *pw->pw_name ? std::string(pw->pw_name) + " (" + id + ")" : id;
}

// Everything of a host that a run may change, by path below it.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) what += " " + std::to_string(std::hash<std::string>{}(read_text(e.path().string())));
        seen[e.path().string().substr(root.size())] = what;
    }
    return seen;
}

// Runs of the built programs as root or as another user of the machine, on
// hosts of either, each in a working folder of its runner's own.
class HostOwner : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
        if (!fs::exists(kSetpriv)) GTEST_SKIP() << "no setpriv to run as another user";
        if (!e2e::reachable_by_others(testsupport::bin_dir() + "/lanvora"))
            GTEST_SKIP() << "the programs are out of other users' reach";
        for (const TempDir* d : {&roots_, &users_}) ASSERT_EQ(::chmod(d->path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(users_.path().c_str(), kUser, kUser), 0);
        ASSERT_TRUE(e2e::reachable_by_others(users_.file("host")));
    }
    const TempDir& home(unsigned uid) const { return uid == kRoot ? roots_ : users_; }
    RunResult run(unsigned uid, const std::string& program, const std::vector<std::string>& args,
                  const std::string& sim_root = "") const {
        const std::string path = testsupport::bin_dir() + "/" + program;
        if (uid == kRoot) return testsupport::run_program(path, args, sim_root, "", home(uid).path());
        std::vector<std::string> all = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                                        "--clear-groups", path};
        all.insert(all.end(), args.begin(), args.end());
        return testsupport::run_program(kSetpriv, all, sim_root, "", home(uid).path());
    }
    // A host of one adapter that `uid` makes in its folder.
    std::string make_host(unsigned uid) const {
        const std::string root = home(uid).file("host");
        const RunResult r = run(uid, "lanvora-simhost", {"--adapters", "r4v", root});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return root;
    }
    TempDir roots_, users_;
};

TEST_F(HostOwner, AnotherMachineUsersRunIsRefusedAndChangesNothing) {
    const struct {
        const char* what;
        unsigned maker, runner, owner;
        bool sim_folder_roots;  // the simulator's folder of the host is root's
    } cases[] = {
        {"a user's host, run by root", kUser, kRoot, kUser, false},
        {"root's host, run by a user", kRoot, kUser, kRoot, false},
        {"a user's host whose simulator folder is root's", kUser, kUser, kRoot, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = make_host(c.maker);
        if (c.sim_folder_roots) {
            ASSERT_EQ(::chown((root + "/sim").c_str(), kRoot, kRoot), 0);
        }
        const auto before = snapshot(root);
        const std::string refusal =
            "The simulated host " + root + " belongs to " + named(c.owner) + ": only that user may run on it.\n";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-n", "1", "Frame_Size", "9000"}, {"-zvqtool", "mode=inventory", "output=rep.xml"}}) {
            const RunResult r = run(c.runner, "lanvora", args, root);
            EXPECT_EQ(r.exit_code, 169) << r.out << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, refusal);
        }
        EXPECT_EQ(snapshot(root), before);
        EXPECT_FALSE(fs::exists(home(c.runner).file("rep.xml")));
        if (!c.sim_folder_roots) {
            // Its owner uses it as before.
            const RunResult mine = run(c.maker, "lanvora", {"-n", "1", "Frame_Size", "9000"}, root);
            EXPECT_EQ(mine.exit_code, 0) << mine.out << mine.err;
        }
        testsupport::remove_host_semaphores(root);
        fs::remove_all(root);
    }
}

// On a user's host whose simulated user is root, root's file at the name of
// a report in the user's own folder is another user's: it passes no mode on.
TEST_F(HostOwner, RootsFileInTheUsersFolderIsNotTakenAsHis) {
    const std::string root = make_host(kUser);
    const std::string report = users_.file("rep.xml");
    write_text(report, "root's\n");
    ASSERT_EQ(::chmod(report.c_str(), 0644), 0);
    const mode_t was = ::umask(077);
    const RunResult r = run(kUser, "lanvora", {"-zvqtool", "mode=inventory", "output=rep.xml"}, root);
    ::umask(was);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    struct stat st {};
    ASSERT_EQ(::lstat(report.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << std::oct << (st.st_mode & 07777);
    EXPECT_NE(read_text(report), "root's\n");
}

// A set another machine user left under the host's key, open to all and
// free, is refused, whether the host's identity names that user or root
// made it on a host whose simulated user is root.
TEST_F(HostOwner, AnotherMachineUsersSetIsNotTakenAsTheHosts) {
    const struct {
        const char* what;
        unsigned maker, squatter;
        const char* identity;  // empty: as lanvora-simhost writes it
    } cases[] = {
        {"the identity names the set's owner", kRoot, kUser, "uid=65534\neuid=65534\negid=65534\n"},
        {"root's set, the simulated user root", kUser, kRoot, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = make_host(c.maker);
        if (*c.identity) write_text(root + "/sim/identity", c.identity);
        ASSERT_EQ(run(c.maker, "lanvora", {"-i"}, root).exit_code, 0);
        const std::vector<int> keys = testsupport::host_semaphore_keys(root);
        ASSERT_FALSE(keys.empty());
        testsupport::remove_host_semaphores(root);
        // Made and left free, as a run of the squatter's would leave them.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setresgid(c.squatter, c.squatter, c.squatter) != 0 ||
                ::setresuid(c.squatter, c.squatter, c.squatter) != 0)
                ::_exit(9);
            for (int key : keys) {
                const int id = ::semget(static_cast<key_t>(key), 2, IPC_CREAT | IPC_EXCL | 0666);
                struct sembuf take = {0, -1, 0}, give = {0, 1, 0};
                if (id < 0 || ::semctl(id, 0, SETVAL, 1) != 0 || ::semctl(id, 1, SETVAL, 1000) != 0 ||
                    ::semop(id, &take, 1) != 0 || ::semop(id, &give, 1) != 0)
                    ::_exit(10);
            }
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const RunResult r = run(c.maker, "lanvora", {"-i"}, root);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(testsupport::count_of(r.err, "was made by another user or has the wrong shape"), 1) << r.out << r.err;
        testsupport::remove_host_semaphores(root);
        fs::remove_all(root);
    }
}

TEST_F(HostOwner, TheHostWriterSaysWhyItCannotUseAFolder) {
    const std::string unreadable = users_.file("unreadable"), roots = roots_.file("roots");
    fs::create_directory(unreadable);
    ASSERT_EQ(::chown(unreadable.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(unreadable.c_str(), 0300), 0);
    fs::create_directory(roots);
    const struct {
        std::string folder, said;
    } cases[] = {
        {unreadable, "cannot read " + unreadable + ": Permission denied"},
        {roots, roots + " belongs to " + named(kRoot) + ": only that user may write a host there"},
    };
    for (const auto& c : cases) {
        for (const char* force : {"", "--force"}) {
            std::vector<std::string> args = {"--adapters", "r4v", c.folder};
            if (*force) args.insert(args.begin(), force);
            const RunResult r = run(kUser, "lanvora-simhost", args);
            EXPECT_EQ(r.exit_code, 1) << c.folder;
            EXPECT_EQ(r.err, "lanvora-simhost: " + c.said + "\n");
        }
        EXPECT_TRUE(fs::is_empty(c.folder));
    }
}

// A host whose list of keys cannot take one more gets no set under that key
// (it would outlive the host), and the user is told why.
TEST(HostSemaphores, NoSetIsMadeUnderAKeyTheHostCannotList) {
    const e2e::SimHost host({"--adapters", "r4v"});
    ASSERT_EQ(host.lanvora({"-i"}).exit_code, 0);
    const std::vector<int> keys = testsupport::host_semaphore_keys(host.root());
    ASSERT_FALSE(keys.empty());
    testsupport::remove_host_semaphores(host.root());
    const std::string list = host.root() + "/sim/sem_keys";
    fs::remove(list);
    fs::create_directory(list);
    const RunResult r = host.lanvora({"-i"});
    EXPECT_EQ(testsupport::count_of(r.err, "The simulated host's list of semaphore keys " + list +
                                               " cannot be written (Is a directory): no set is made.\n"),
              1)
        << r.out << r.err;
    for (int key : keys) {
        EXPECT_LT(::semget(static_cast<key_t>(key), 0, 0), 0) << std::hex << key;
        testsupport::remove_semaphore(key);
    }
    fs::remove(list);
}

}  // namespace
