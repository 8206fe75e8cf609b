// The settings file's update on a simulated host, whose faults let another
// user put his file at the name while the update is on its way.
#include "framework/cfgn.h"
#include "simhost_fixture.h"
#include "testsupport.h"
#include "trace_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

using testsupport::read_text;
using testsupport::TempDir;
using testsupport::write_text;

// Root's 0600 settings file, and a 0644 file of root's another user may
// rename in the same folder: the update's content (the secret with the new
// key) never lands under his file's mode; the update fails and says why,
// and nothing is left in the folder.
TEST(SettingsSwap, AFileSwappedInDuringTheUpdateIsNotReplaced) {
    for (const char* step : {"replace", "commit"}) {
        SCOPED_TRACE(step);
        TempDir dir;
        const std::string cfg = dir.file("lanvora.cfg"), theirs = dir.file("theirs");
        write_text(cfg, "secret = 1\n");
        ASSERT_EQ(::chmod(cfg.c_str(), 0600), 0);
        write_text(theirs, "readable = 1\n");
        ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
        testsupport::sim_set_faults(std::string("* ") + step + " lanvora.cfg swap=" + theirs + "\n");
        int rc = 0;
        const std::string trace = testsupport::traced([&] { rc = cfgn_update_config_file(cfg.c_str(), "b", "2"); });
        testsupport::sim_set_faults("");
        EXPECT_EQ(rc, CFGN_FAIL);
        EXPECT_NE(trace.find("The settings file " + cfg + " is not updated: it was replaced while it was being updated."),
                  std::string::npos)
            << trace;
        EXPECT_EQ(read_text(cfg), "readable = 1\n");
        struct stat st {};
        ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        size_t names = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++names;
        EXPECT_EQ(names, 1u);
    }
}

}  // namespace
