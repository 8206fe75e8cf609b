// What a file the program writes at a name passes on from what stood there:
// its mode only where nobody but root or the running user can have put it
// there, and a saved dump's copy never more than the dump's own bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "e2e_host.h"

namespace written_mode {

namespace fs = std::filesystem;
using e2e::SimHost;
using testsupport::RunResult;

constexpr uid_t kOther = 65534;

struct Writer {
    const char* what;
    std::vector<std::string> host_options;
    // The run that writes `file`.
    std::vector<std::string> (*args)(const std::string& file);
    unsigned asks;  // what a new file gets, less the umask
    bool saved_dump;
};

struct AtTheName {
    const char* what;
    // Makes what stands at `name` in `folder`; the folder is made before.
    void (*make)(const std::string& folder, const std::string& name);
    unsigned folder_mode;
    uid_t folder_owner;
    int kept;  // the mode it passes on, -1: none
};

void file_of(const std::string& path, unsigned mode, uid_t owner, const char* content = "old content\n") {
    testsupport::write_text(path, content);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

unsigned mode_of(const std::string& path, uid_t& owner) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    owner = st.st_uid;
    return st.st_mode & 07777;
}

TEST(WrittenModeE2E, AFileAtTheNamePassesItsModeOnOnlyWhereNobodyElseCouldPutIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root hands files and folders to another user";
    const Writer writers[] = {
        {"the saved dump's copy",
         {"--adapters", "kestra", "--set", "eth1:fwdump_held=0", "--set", "eth2:fwdump_held=0"},
         [](const std::string& f) { return std::vector<std::string>{"-minidump", "1", f, "noforce"}; }, 0600, true},
        {"the live dump", {}, [](const std::string& f) { return std::vector<std::string>{"-minidump", "3", f, "FORCE"}; },
         0666, false},
        {"a report", {}, [](const std::string& f) { return std::vector<std::string>{"-save", f}; }, 0666, false},
    };
    const AtTheName rows[] = {
        {"nothing", [](const std::string&, const std::string&) {}, 0755, 0, -1},
        {"the user's own 0644 file in the user's folder",
         [](const std::string& d, const std::string& n) { file_of(d + "/" + n, 0644, 0); }, 0755, 0, 0644},
        {"the user's own 0640 file in the user's folder",
         [](const std::string& d, const std::string& n) { file_of(d + "/" + n, 0640, 0); }, 0755, 0, 0640},
        {"the user's 0644 file moved in by another user, in that user's folder",
         [](const std::string& d, const std::string& n) { file_of(d + "/" + n, 0644, 0); }, 0755, kOther, -1},
        {"the user's 0644 file in the user's folder that a group may write",
         [](const std::string& d, const std::string& n) { file_of(d + "/" + n, 0644, 0); }, 0775, 0, -1},
        {"another user's 0644 file in the user's folder",
         [](const std::string& d, const std::string& n) { file_of(d + "/" + n, 0644, kOther); }, 0755, 0, -1},
    };
    for (const Writer& w : writers) {
        for (const AtTheName& at : rows) {
            for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
                SCOPED_TRACE(std::string(w.what) + " over " + at.what + ", umask 0" + std::to_string(umask == 022 ? 22 : 77));
                const SimHost host(w.host_options);
                if (w.saved_dump) {
                    const std::string saved = host.root() + "/opt/Velnor_Corporation/FW_Dumps";
                    fs::create_directories(saved);
                    file_of(saved + "/dump_eth1_1.bin", 0600, 0, "saved dump\n");
                }
                const std::string folder = (fs::path(host.root()).parent_path() / "D").string();
                fs::create_directory(folder);
                ASSERT_EQ(::chown(folder.c_str(), at.folder_owner, at.folder_owner), 0);
                ASSERT_EQ(::chmod(folder.c_str(), at.folder_mode), 0);
                at.make(folder, "out.bin");
                const std::string file = folder + "/out.bin";

                const mode_t before = ::umask(umask);
                const RunResult r = host.lanvora(w.args(file));
                ::umask(before);
                ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
                EXPECT_NE(testsupport::read_text(file), "old content\n");
                unsigned expected = w.asks & ~static_cast<unsigned>(umask);
                if (at.kept >= 0) expected = static_cast<unsigned>(at.kept) & (w.saved_dump ? w.asks : 0777u);
                uid_t owner = kOther;
                EXPECT_EQ(mode_of(file, owner), expected) << std::oct << mode_of(file, owner);
                EXPECT_EQ(owner, 0u);
            }
        }
    }
}

}  // namespace written_mode
