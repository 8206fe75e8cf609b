// The cases of a file written at a name where another may stand: the kind of
// folder it is in and what stands at the name, as a test makes them, and the
// mode, owner and group the new file must have. What stood there takes bits
// away, never adds them: only a plain file of the running user with one name
// passes anything on; its mode and group where only root or the user may
// write the folder, elsewhere only those of its bits a new file gets as well,
// and to a group other than the file's no more of them than to others.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testsupport.h"

namespace testsupport::written {

constexpr uid_t kOther = 65534;

struct Folder {
    const char* what;
    unsigned mode;
    bool theirs;        // another user's
    bool shared;        // another user may put a file at the name
    bool second_group;  // of another group, which it gives its new files
};

inline constexpr Folder kFolders[] = {
    {"the user's own folder", 0755, false, false, false},
    {"the user's own set-group-ID folder of another group", 02755, false, false, true},
    {"a sticky folder every user may write", 01777, false, true, false},
    {"a folder a group may write", 0775, false, true, false},
    {"a set-group-ID folder of another group, which that group may write", 02775, false, true, true},
    {"another user's folder", 0755, true, true, false},
};

struct AtTheName {
    const char* what;
    int mode;  // -1: nothing there
    bool theirs, second_group, second_name;
};

inline constexpr AtTheName kAtTheName[] = {
    {"nothing", -1, false, false, false},
    {"the user's 0600 file", 0600, false, false, false},
    {"the user's 0644 file", 0644, false, false, false},
    {"the user's 0640 file", 0640, false, false, false},
    {"the user's 0640 file of another group", 0640, false, true, false},
    {"another user's 0644 file", 0644, true, false, false},
    {"the user's 0644 file with a second name", 0644, false, false, true},
};

inline constexpr mode_t kUmasks[] = {022, 077};

// A group the running user may give a file other than his own: any for
// root, else one of his other groups; false when he has none.
inline bool second_group(gid_t& gid) {
    if (::geteuid() == 0) {
        gid = kOther;
        return true;
    }
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < n; ++i) {
        if (groups[static_cast<size_t>(i)] == ::getegid()) continue;
        gid = groups[static_cast<size_t>(i)];
        return true;
    }
    return false;
}

// One case made: `folder` of kind `f`, and at `file` in it what `at` says
// (its second name `other`, outside the folder).
class Case {
public:
    Case(const Folder& f, const AtTheName& at) : f_(f), at_(at) {}
    // Why the running user cannot make this case; null when he can.
    const char* cannot() const {
        if (::geteuid() != 0 && (f_.theirs || at_.theirs)) return "only root hands files and folders to another user";
        gid_t group = 0;
        if ((f_.second_group || at_.second_group) && !second_group(group))
            return "the user has no second group to give a file";
        return nullptr;
    }
    void make(const std::string& folder, const std::string& file, const std::string& other) {
        namespace fs = std::filesystem;
        fs::remove_all(folder);
        fs::create_directory(folder);
        if (f_.theirs) {
            ASSERT_EQ(::chown(folder.c_str(), kOther, kOther), 0);
        }
        gid_t group = ::getegid();
        if (f_.second_group || at_.second_group) {
            ASSERT_TRUE(second_group(group));
        }
        if (f_.second_group) {
            ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), group), 0);
        }
        // What a new file made there gets.
        fresh_gid_ = f_.second_group ? group : ::getegid();
        ASSERT_EQ(::chmod(folder.c_str(), f_.mode), 0);
        if (at_.mode < 0) return;
        write_text(file, "old content\n");
        // The user's of his own group unless told otherwise, also in a
        // folder that gives its own.
        if (at_.theirs) {
            ASSERT_EQ(::chown(file.c_str(), kOther, kOther), 0);
        } else {
            ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), at_.second_group ? group : ::getegid()), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(at_.mode)), 0);
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        gid_ = st.st_gid;
        if (at_.second_name) {
            fs::remove(other);
            fs::create_hard_link(file, other);
            other_ = other;
        }
    }
    // The new file at `file`, written by a writer that asks `asks` for a new
    // file and gives a copy `at_most`, under `umask`.
    void expect_written(const std::string& file, unsigned asks, unsigned at_most, mode_t umask) const {
        const unsigned fresh = asks & ~static_cast<unsigned>(umask);
        const bool passes = at_.mode >= 0 && !at_.theirs && !at_.second_name;
        const unsigned kept = static_cast<unsigned>(at_.mode) & at_most;
        unsigned mode = fresh;
        gid_t gid = fresh_gid_;
        if (passes && !f_.shared) {
            mode = kept;
            gid = gid_;
        } else if (passes) {
            mode = kept & fresh;
            if (gid != gid_) mode = (mode & ~070u) | (mode & (mode & 07) << 3);
        }
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_NE(read_text(file), "old content\n");
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_gid, gid);
        if (!other_.empty()) {
            EXPECT_EQ(read_text(other_), "old content\n");
        }
    }
    bool nothing_there() const { return at_.mode < 0; }

private:
    const Folder& f_;
    const AtTheName& at_;
    gid_t gid_ = 0, fresh_gid_ = 0;
    std::string other_;
};

// Every case, with the reasons of those the running user cannot make.
template <typename Run>
void for_each_case(Run run, std::string& left_out) {
    for (const Folder& f : kFolders) {
        for (const AtTheName& at : kAtTheName) {
            Case c(f, at);
            if (const char* why = c.cannot()) {
                if (left_out.find(why) == std::string::npos) left_out += std::string(why) + "; ";
                continue;
            }
            for (const mode_t umask : kUmasks) {
                SCOPED_TRACE(std::string(at.what) + " in " + f.what + ", umask 0" + (umask == 022 ? "22" : "77"));
                run(c, umask);
            }
        }
    }
}

}  // namespace testsupport::written
