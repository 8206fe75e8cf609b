// Files in folders other users may write to: what open_in refuses, and a
// replacement that never writes through a planted name and leaves nothing
// behind when it is not committed.
#include "platform/device_path.h"
#include "platform/platform.h"

#include "testsupport.h"
#include "written_modes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::read_text;
using testsupport::TempDir;
using testsupport::write_text;

namespace fs = std::filesystem;

size_t entries(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(FolderFiles, OnlyAPlainFileIsOpenedOrReplaced) {
    TempDir dir;
    write_text(dir.file("victim"), "root's own\n");
    fs::create_symlink(dir.file("victim"), dir.file("hop2"));
    fs::create_symlink(dir.file("hop2"), dir.file("chain"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
    fs::create_directory(dir.file("folder"));
    struct Case {
        const char* name;
        int open_error;
    } const cases[] = {{"chain", -ELOOP}, {"fifo", -EINVAL}, {"folder", -EINVAL}};
    for (const Case& c : cases) {
        std::string name;
        plat::Fd folder(plat::open_folder_of(dir.file(c.name), name));
        ASSERT_TRUE(folder.ok());
        // A FIFO would block an open without a writer: this returns at once.
        EXPECT_EQ(plat::open_in(folder.get(), name, O_RDONLY), c.open_error) << c.name;
        plat::Replacement r;
        EXPECT_NE(r.begin(dir.file(c.name)), 0) << c.name;
    }
    plat::Replacement dev;
    EXPECT_NE(dev.begin("/dev/null"), 0);
    // A name of a folder, there or not, is no file.
    for (const char* name : {"new/", "folder/"}) {
        plat::Replacement r;
        EXPECT_EQ(r.begin(dir.file(name)), -EISDIR) << name;
    }
    EXPECT_EQ(read_text(dir.file("victim")), "root's own\n");
    EXPECT_EQ(entries(dir.path()), 5u);
}

TEST(FolderFiles, ReplacementAppearsWholeOrNotAtAll) {
    TempDir dir;
    const std::string path = dir.file("saved.xml");
    write_text(path, "old\n");
    {
        plat::Replacement r;
        ASSERT_EQ(r.begin(path), 0);
        ASSERT_EQ(r.write("half"), 0);
        EXPECT_EQ(read_text(path), "old\n");
    }  // not committed: the old file stays and no temporary file is left
    EXPECT_EQ(read_text(path), "old\n");
    EXPECT_EQ(entries(dir.path()), 1u);

    // The mode asked for is a new file's (less the umask); this one keeps its own.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    const mode_t was = ::umask(022);
    plat::Replacement r;
    ASSERT_EQ(r.begin(path, 0660), 0);
    ASSERT_EQ(r.write("new\n"), 0);
    ASSERT_EQ(r.commit(), 0);
    const std::string fresh = dir.file("fresh.xml");
    plat::Replacement n;
    ASSERT_EQ(n.begin(fresh, 0660), 0);
    ASSERT_EQ(n.commit(), 0);
    ::umask(was);
    EXPECT_EQ(read_text(path), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(FolderFiles, AnInputFileIsAPlainFileWithinItsBound) {
    TempDir dir;
    write_text(dir.file("in.xml"), "12345678");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
    fs::create_directory(dir.file("folder"));
    fs::create_symlink(dir.file("in.xml"), dir.file("link"));
    struct Case {
        const char* name;
        size_t max;
        int rc;
    } const cases[] = {
        {"in.xml", 8, 0}, {"link", 8, 0}, {"in.xml", 7, -EFBIG}, {"fifo", 8, -EINVAL},
        {"folder", 8, -EINVAL}, {"absent", 8, -ENOENT},
    };
    for (const Case& c : cases) {
        std::string text = "stale";
        // A FIFO without a writer would block an ordinary open: this returns.
        EXPECT_EQ(plat::read_input_file(dir.file(c.name), text, c.max), c.rc) << c.name;
        if (c.rc == 0) {
            EXPECT_EQ(text, "12345678") << c.name;
        }
        plat::Fd fd(plat::open_input_file(dir.file(c.name)));
        EXPECT_EQ(fd.ok(), c.rc == 0 || c.rc == -EFBIG) << c.name;
    }
}

// The program's settings files: the check is of the descriptor read, and
// only a refusal for who may write the file gives a reason; a missing file
// or one that is no plain file reads as before, with none.
TEST(FolderFiles, ATrustedInputFileIsOneNobodyElseMayWrite) {
    TempDir dir;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;  // 0: made by the row itself
        bool theirs;
        int rc;
        const char* why;
    } const cases[] = {
        {"own0600", 0600, false, 0, nullptr},
        {"own0664", 0664, false, 0, nullptr},
        {"own0666", 0666, false, -EPERM, "others may write to it"},
        {"theirs", 0644, true, -EPERM, "it belongs to another user"},
        {"linked", 0644, false, -EPERM, "it has more than one link"},
        {"link", 0, false, 0, nullptr},
        {"fifo", 0, false, -EINVAL, nullptr},
        {"absent", 0, false, -ENOENT, nullptr},
    };
    for (const Case& c : cases) {
        if (c.mode == 0) continue;
        write_text(dir.file(c.name), "a = 1\n");
        ASSERT_EQ(::chmod(dir.file(c.name).c_str(), c.mode), 0);
        if (c.theirs && root) {
            ASSERT_EQ(::chown(dir.file(c.name).c_str(), 65534, 65534), 0);
        }
    }
    fs::create_hard_link(dir.file("linked"), dir.file("second"));
    fs::create_symlink(dir.file("own0600"), dir.file("link"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const Case& c : cases) {
        if (c.theirs && !root) continue;
        SCOPED_TRACE(c.name);
        const char* why = "stale";
        std::string text = "stale";
        EXPECT_EQ(plat::read_trusted_input_file(dir.file(c.name), text, 0002, why), c.rc);
        EXPECT_STREQ(why, c.why);
        EXPECT_EQ(text, c.rc == 0 ? "a = 1\n" : "");
        why = "stale";
        plat::Fd fd(plat::open_trusted_input_file(dir.file(c.name), 0002, why));
        EXPECT_EQ(fd.error(), c.rc);
        EXPECT_STREQ(why, c.why);
    }
}

// Start-up reads its settings this way on every run: a file past the bound
// is refused by its size, before any of it is read.
TEST(FolderFiles, AnInputFilePastItsBoundIsNotRead) {
    TempDir dir;
    write_text(dir.file("sparse"), "");
    if (::truncate(dir.file("sparse").c_str(), off_t{64} << 30) != 0) GTEST_SKIP() << "no sparse files here";
    std::string text;
    const uint64_t calls = plat::seam_counts().calls;
    EXPECT_EQ(plat::read_input_file(dir.file("sparse"), text, 64u << 20), -EFBIG);
    // Open, its check, the size and the close: no read.
    EXPECT_LE(plat::seam_counts().calls - calls, 5u);
    EXPECT_TRUE(text.empty());
}

TEST(FolderFiles, TemporaryNamesCannotBeForeseen) {
    TempDir dir;
    std::string name, a, b;
    plat::Fd folder(plat::open_folder_of(dir.file("store"), name));
    ASSERT_TRUE(folder.ok());
    plat::Fd fa(plat::create_temp_in(folder.get(), name, a));
    plat::Fd fb(plat::create_temp_in(folder.get(), name, b));
    ASSERT_TRUE(fa.ok() && fb.ok());
    EXPECT_NE(a, b);
    struct stat st {};
    ASSERT_EQ(::fstat(fa.get(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A link planted at a temporary name is never written through.
    write_text(dir.file("victim"), "v\n");
    ASSERT_EQ(plat::remove_in(folder.get(), a), 0);
    fs::create_symlink(dir.file("victim"), dir.file(a));
    plat::Fd again(plat::open_in(folder.get(), a, O_WRONLY | O_TRUNC));
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(read_text(dir.file("victim")), "v\n");
}

TEST(FolderFiles, TemporaryNamesAreShortWhateverTheName) {
    TempDir dir;
    std::string name;
    plat::Fd folder(plat::open_folder_of(dir.file("x"), name));
    ASSERT_TRUE(folder.ok());
    std::string a, b;
    plat::Fd fa(plat::create_temp_in(folder.get(), "x", a));
    plat::Fd fb(plat::create_temp_in(folder.get(), std::string(255, 'r'), b));
    ASSERT_TRUE(fa.ok() && fb.ok());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_LT(b.size(), 64u);
    // The longest name a file system takes is replaced like any other.
    const std::string longest = dir.file(std::string(255, 'l'));
    plat::Replacement r;
    ASSERT_EQ(r.begin(longest), 0);
    ASSERT_EQ(r.write("whole\n"), 0);
    ASSERT_EQ(r.commit(), 0);
    EXPECT_EQ(read_text(longest), "whole\n");
}

TEST(FolderFiles, AReplacedFileKeepsItsPermissionsButNoSetIdBits) {
    TempDir dir;
    const std::string path = dir.file("report.xml");
    const struct {
        unsigned before, after;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0604, 0604}, {04755, 0755}, {06775, 0775}};
    for (const auto& c : cases) {
        write_text(path, "old\n");
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        plat::Replacement r;
        ASSERT_EQ(r.begin(path), 0);
        ASSERT_EQ(r.write("new\n"), 0);
        ASSERT_EQ(r.commit(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    }
}

// What stood at the name takes bits away from the new file, never adds
// them. Only a plain file of the running user with one name passes anything
// on: in a folder only root or the user may write, its bits and its group;
// in any other, where another user may have moved any file of ours to the
// name, only those of its bits a new file gets too, and a new file's group.
// Another user's file (who could then write into the new file) or a second
// name of some file passes on nothing.
TEST(FolderFiles, AFileAtTheNameTakesBitsAwayNeverAddsThem) {
    std::string left_out;
    testsupport::written::for_each_case(
        [](testsupport::written::Case& c, mode_t umask) {
            for (const char* way : {"by path", "in a folder held open", "as a rewrite of the file read"}) {
                if (c.nothing_there() && way[0] == 'a') continue;  // a rewrite needs a file read
                SCOPED_TRACE(way);
                TempDir dir;
                const std::string path = dir.file("d/report.xml");
                ASSERT_NO_FATAL_FAILURE(c.make(dir.file("d"), path, dir.file("other")));
                const testsupport::UmaskAs mask(umask);
                std::string name;
                plat::Fd folder(plat::open_folder_of(path, name));
                ASSERT_TRUE(folder.ok());
                plat::Fd read(c.nothing_there() ? -1 : plat::open_in(folder.get(), name, O_RDONLY));
                plat::Replacement r;
                const int begun = way[0] == 'b'   ? r.begin(path, 0666)
                                  : way[0] == 'i' ? r.begin_in(folder.get(), name, 0666)
                                                  : r.begin_rewrite(folder.get(), name, read.get(), 0666);
                ASSERT_EQ(begun, 0);
                ASSERT_EQ(r.write("new\n"), 0);
                ASSERT_EQ(r.commit(), 0);
                c.expect_written(path, 0666, 0777, umask);
            }
        },
        left_out);
    if (!left_out.empty()) GTEST_SKIP() << "cases left out: " << left_out;
}

// A user's file of a group he is not in: its group's bits do not go to the
// group the new file gets instead, in his own folder (where the group would
// stay, were it his to give) nor in a sticky one (where the new file takes
// his). Only root makes a user's file of a group that user is not in.
TEST(FolderFiles, AGroupTheUserMayNotGiveTakesItsBitsAlong) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes a user's file of a group that user is not in";
    constexpr unsigned kUser = 65534, kNotHisGroup = 4242;
    TempDir dir;
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
    } folders[] = {{"his own folder", kUser, 0755}, {"a sticky folder every user may write", 0, 01777}};
    const char* const ways[] = {"by path", "in a folder held open", "as a rewrite of the file read"};
    std::vector<std::string> paths;
    for (const auto& f : folders) {
        const std::string folder = dir.file(f.what);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), f.owner, f.owner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), f.mode), 0);
        for (const char* way : ways) {
            paths.push_back(folder + "/" + way);
            write_text(paths.back(), "old\n");
            ASSERT_EQ(::chown(paths.back().c_str(), kUser, kNotHisGroup), 0);
            ASSERT_EQ(::chmod(paths.back().c_str(), 0640), 0);
        }
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0)
            ::_exit(9);
        for (size_t i = 0; i < paths.size(); ++i) {
            const char* way = ways[i % std::size(ways)];
            std::string name;
            plat::Fd folder(plat::open_folder_of(paths[i], name));
            plat::Fd read(plat::open_in(folder.get(), name, O_RDONLY));
            plat::Replacement r;
            const int begun = way[0] == 'b'   ? r.begin(paths[i], 0666)
                              : way[0] == 'i' ? r.begin_in(folder.get(), name, 0666)
                                              : r.begin_rewrite(folder.get(), name, read.get(), 0666);
            if (begun != 0 || r.write("new\n") != 0 || r.commit() != 0) ::_exit(10);
        }
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_gid, kUser);
        EXPECT_EQ(read_text(path), "new\n");
    }
}

// Another user who may rename names in the folder puts another file at the
// name at some step between the read and the rename, exchanging the two or
// renaming his over it: nothing is replaced, the rewrite fails, and no
// temporary file stays. Else the content read, with the new key, would be
// written under the mode of his file.
TEST(FolderFiles, ARewriteReplacesOnlyTheFileItRead) {
    enum Step { kNever, kAfterRead, kAfterBegin, kAfterAWrite, kBeforeCommit };
    const struct {
        const char* what;
        Step step;
    } cases[] = {
        {"no swap", kNever},
        {"after the read", kAfterRead},
        {"after begin", kAfterBegin},
        {"between two writes", kAfterAWrite},
        {"just before the commit", kBeforeCommit},
    };
    for (const auto& c : cases) {
        for (const bool exchange : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (exchange ? ", names exchanged" : ", renamed over"));
            TempDir dir;
            const std::string path = dir.file("settings.cfg"), theirs = dir.file("theirs");
            write_text(path, "secret = 1\n");
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
            write_text(theirs, "readable\n");
            ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
            const auto swap_at = [&](Step step) {
                if (step != c.step) return;
                const int rc = exchange ? ::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE)
                                        : ::rename(theirs.c_str(), path.c_str());
                ASSERT_EQ(rc, 0) << std::strerror(errno);
            };
            std::string name;
            plat::Fd folder(plat::open_folder_of(path, name));
            plat::Fd read(plat::open_in(folder.get(), name, O_RDONLY));
            ASSERT_TRUE(folder.ok() && read.ok());
            char text[64] = {};
            ASSERT_GT(plat::read(read.get(), text, sizeof text), 0);
            int rc = 0;
            {
                plat::Replacement r;
                swap_at(kAfterRead);
                rc = r.begin_rewrite(folder.get(), name, read.get(), 0666);
                swap_at(kAfterBegin);
                if (rc == 0) rc = r.write(text);
                swap_at(kAfterAWrite);
                if (rc == 0) rc = r.write("key = 2\n");
                swap_at(kBeforeCommit);
                if (rc == 0) rc = r.commit();
            }
            EXPECT_EQ(rc, c.step == kNever ? 0 : -ESTALE);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            if (c.step == kNever) {
                EXPECT_EQ(read_text(path), "secret = 1\nkey = 2\n");
                EXPECT_EQ(st.st_mode & 07777, 0600u);
                EXPECT_EQ(entries(dir.path()), 2u);
                continue;
            }
            EXPECT_EQ(read_text(path), "readable\n");
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            if (exchange) {
                EXPECT_EQ(read_text(theirs), "secret = 1\n");
                ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0600u);
            }
            EXPECT_EQ(entries(dir.path()), exchange ? 2u : 1u);
        }
    }
}

// A file its owner may only write is replaced as an open for writing would
// replace it, keeping its mode. Root may read any file, so as root the
// writer is another user, in a folder of that user's.
TEST(FolderFiles, AFileItsOwnerMayOnlyWriteIsReplaced) {
    TempDir dir;
    const std::string path = dir.file("report.xml");
    const bool root = ::geteuid() == 0;
    const unsigned owner = root ? 65534 : ::geteuid();
    write_text(path, "old\n");
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    if (root) {
        ASSERT_EQ(::chown(dir.path().c_str(), owner, owner), 0);
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(owner, owner, owner) != 0 ||
                     ::setresuid(owner, owner, owner) != 0))
            ::_exit(9);
        plat::Replacement r;
        if (r.begin(path) != 0) ::_exit(10);
        if (r.write("new\n") != 0) ::_exit(11);
        ::_exit(r.commit() == 0 ? 0 : 12);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0200u) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(st.st_uid, owner);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(read_text(path), "new\n");
    EXPECT_EQ(entries(dir.path()), 1u);
}

// What a killed commit left beside a file (its named temporary file) goes
// with the next commit of that file; a writer still at work, another file's
// leftover and another user's file stay.
TEST(FolderFiles, ACommitRemovesWhatKilledCommitsOfItsNameLeft) {
    TempDir dir;
    const std::string path = dir.file("report.xml");
    write_text(path, "old\n");
    std::string name, dead, live, other, theirs;
    plat::Fd folder(plat::open_folder_of(path, name));
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(plat::Fd(plat::create_temp_in(folder.get(), name, dead)).ok());
    plat::Fd writing(plat::create_temp_in(folder.get(), name, live));
    ASSERT_TRUE(writing.ok());
    ASSERT_EQ(::flock(writing.get(), LOCK_EX), 0);
    ASSERT_TRUE(plat::Fd(plat::create_temp_in(folder.get(), "other.xml", other)).ok());
    if (::geteuid() == 0) {
        plat::Fd f(plat::create_temp_in(folder.get(), name, theirs));
        ASSERT_EQ(::fchown(f.get(), 65534, 65534), 0);
    }
    plat::Replacement r;
    ASSERT_EQ(r.begin(path), 0);
    ASSERT_EQ(r.write("new\n"), 0);
    ASSERT_EQ(r.commit(), 0);
    EXPECT_EQ(read_text(path), "new\n");
    EXPECT_FALSE(fs::exists(dir.file(dead)));
    EXPECT_TRUE(fs::exists(dir.file(live)));
    EXPECT_TRUE(fs::exists(dir.file(other)));
    if (!theirs.empty()) {
        EXPECT_TRUE(fs::exists(dir.file(theirs)));
    }
}

}  // namespace
