// The walk to a folder by a path nobody else can lead elsewhere: what it
// follows, what it refuses, and the path without links it gives.
#include "platform/device_path.h"
#include "platform/held_folder.h"
#include "platform/platform.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(TrustedFolder, WalksOnlyThroughFoldersAndLinksOfRootOrTheRunningUser) {
    testsupport::TempDir dir;
    const std::string top = fs::canonical(dir.path()).string();
    const bool root = ::geteuid() == 0;
    const auto folder = [&](const std::string& name, unsigned mode) {
        fs::create_directory(top + "/" + name);
        fs::permissions(top + "/" + name, fs::perms(mode));
    };
    folder("a", 0755);
    folder("a/b", 0700);
    folder("sticky", 01777);
    folder("group", 0775);
    folder("group/x", 0755);
    folder("theirs", 0755);
    folder("theirs/x", 0755);
    testsupport::write_text(top + "/file", "");
    fs::create_symlink("a/b", top + "/relative");
    fs::create_symlink(top + "/a", top + "/absolute");
    fs::create_symlink("a", top + "/their_link");
    fs::create_symlink("loop", top + "/loop");
    if (root) {
        ASSERT_EQ(::chown((top + "/theirs").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::lchown((top + "/their_link").c_str(), 65534, 65534), 0);
    }
    const struct {
        const char* path;
        const char* resolved;  // below `top`; nullptr: refused with `error`
        int error;
        bool needs_root;
    } cases[] = {
        {"a/b", "/a/b", 0, false},
        {"a/./b/../b/", "/a/b", 0, false},
        {"a/b/../../..", "", 0, false},  // "" for the folder above `top`
        {"sticky", "/sticky", 0, false},
        {"relative", "/a/b", 0, false},
        {"absolute/b", "/a/b", 0, false},
        {"group/x", nullptr, -EPERM, false},
        {"file", nullptr, -ENOTDIR, false},
        {"missing", nullptr, -ENOENT, false},
        {"loop", nullptr, -ELOOP, false},
        {"theirs/x", nullptr, -EPERM, true},
        {"their_link", nullptr, -EPERM, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.needs_root && !root) continue;  // needs root to hand a folder or link to another user
        std::string resolved;
        plat::Fd fd(plat::open_trusted_folder(top + "/" + c.path, resolved));
        if (!c.resolved) {
            EXPECT_EQ(fd.error(), c.error);
            continue;
        }
        ASSERT_TRUE(fd) << fd.error();
        const std::string expected = *c.resolved ? top + c.resolved : fs::path(top).parent_path().string();
        EXPECT_EQ(resolved, expected);
        EXPECT_TRUE(plat::same_file(fd.get(), expected));
    }
}

// A private folder made in the folder reached: the running user's alone,
// named by the prefix and random characters, a new one every time.
TEST(TrustedFolder, PrivateFolderIsNewAndTheRunningUsersAlone) {
    testsupport::TempDir dir;
    std::string resolved, one, two;
    plat::Fd base(plat::open_trusted_folder(dir.path(), resolved));
    ASSERT_TRUE(base) << base.error();
    plat::Fd a(plat::make_private_folder_in(base.get(), "p-", one));
    plat::Fd b(plat::make_private_folder_in(base.get(), "p-", two));
    ASSERT_TRUE(a && b);
    EXPECT_NE(one, two);
    EXPECT_EQ(one.rfind("p-", 0), 0u);
    EXPECT_EQ(one.size(), 8u);
    const auto st = fs::status(resolved + "/" + one);
    EXPECT_EQ(st.permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(plat::same_file(a.get(), resolved + "/" + one));
}

}  // namespace
