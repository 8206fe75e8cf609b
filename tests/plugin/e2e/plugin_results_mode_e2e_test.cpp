// The update report the plug-in leaves in the host's working folder, run as
// root in a sticky folder every user may write to: a results file another
// user left there passes no mode on to root's new one, the user's own does.
#include "image_builder.h"
#include "plugin_host.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Two R4V adapters, the launcher running the built lanvora, and an image of
// version 4.10.12 in the host's image folder.
class PluginResultsOnSimulatedHost : public testing::Test {
protected:
    PluginResultsOnSimulatedHost() : reset_(reset()) {}
    static bool reset() {
        testsupport::reset_sim_host({"--adapters", "r4v:2", "--boot", "0,0"});
        return true;
    }
    void SetUp() override {
        fs::create_symlink(testsupport::bin_dir() + "/lanvora", host_.root("lib/lanvora"));
        const auto image = flashtest::host_image(0x8020, 4, 10, 12);
        testsupport::write_text(host_.image_dir() + "r4v27105.bin", std::string(image.begin(), image.end()));
        fs::permissions(host_.root("cwd"), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    }

    bool reset_;
    plugintest::PluginHost host_;
    std::string dir_ = host_.image_dir(), input_ = host_.root("cwd/in.xml");
};

TEST_F(PluginResultsOnSimulatedHost, AnotherUsersResultsFilePassesNoModeOn) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
    ASSERT_EQ(host_.x().discovery_with_files(input_.data(), dir_.data()), 0);
    const struct {
        const char* what;
        unsigned owner, before, after;
    } cases[] = {
        {"theirs, open to all", 65534, 0666, 0644},
        {"theirs, others may read and write", 65534, 0604, 0644},
        {"mine", 0, 0600, 0600},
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
