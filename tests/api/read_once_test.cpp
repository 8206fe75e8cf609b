// Host files within a pass over the adapters: read once, yet a properties
// file this library writes is read again, and nothing is kept past the pass.
#include "cna/cna_pref.h"
#include "cna/cna_read_once.h"
#include "platform/platform.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

using testsupport::sim_path;
using testsupport::write_text;

std::string value_of(const char* file, const char* key) {
    CNA_PROP_FILE* fp = cnaPrefOpenPreferenceFile(file);
    if (!fp) return "(not opened)";
    const char* v = cnaPrefGetProperty(fp, key);
    std::string out = v ? v : "(none)";
    cnaPrefClosePreferenceFile(fp);
    return out;
}

TEST(ApiReadOnce, PropertiesWrittenInAPassAreReadAgainAndNothingOutlivesIt) {
    testsupport::reset_sim_host();  // no properties file of an earlier test
    const std::string file = sim_path("/etc/pass.properties");
    write_text(file, "a=1\nb=1\n");
    {
        cna::ReadOnce pass;
        EXPECT_EQ(value_of("/etc/pass.properties", "a"), "1");
        write_text(file, "a=2\nb=1\n");
        EXPECT_EQ(value_of("/etc/pass.properties", "a"), "1") << "read again within the pass";

        CNA_PROP_FILE* fp = cnaPrefOpenPreferenceFile("/etc/pass.properties");
        ASSERT_NE(fp, nullptr);
        ASSERT_EQ(cnaPrefSetProperty(fp, "b", "3"), 0);
        cnaPrefClosePreferenceFile(fp);
        EXPECT_EQ(value_of("/etc/pass.properties", "b"), "3") << "the library's own write is not seen";
        EXPECT_EQ(value_of("/etc/pass.properties", "a"), "2");
        EXPECT_EQ(value_of("/etc/none.properties", "a"), "(not opened)");
    }
    write_text(file, "a=4\n");
    EXPECT_EQ(value_of("/etc/pass.properties", "a"), "4") << "kept past the pass";
    write_text(sim_path("/etc/none.properties"), "a=5\n");
    EXPECT_EQ(value_of("/etc/none.properties", "a"), "5");
}

// Files looked for per interface in folders the host may lack: once a pass
// found a folder missing, its other files are not looked for, while a
// missing file in a present folder says nothing of its neighbours.
TEST(ApiReadOnce, FilesOfAMissingFolderAreNotLookedForAgainInThePass) {
    testsupport::reset_sim_host();
    std::filesystem::create_directories(sim_path("/etc/present"));
    write_text(sim_path("/etc/present/ifcfg-eth2"), "BOOTPROTO=dhcp\n");
    std::string text = "stale";
    {
        cna::ReadOnce pass;
        EXPECT_EQ(cna::read_once::read_file("/etc/absent/ifcfg-eth1", text, 1024), -ENOENT);
        const uint64_t opens = plat::seam_counts().opens;
        text = "stale";
        EXPECT_EQ(cna::read_once::read_file("/etc/absent/ifcfg-eth2", text, 1024), -ENOENT);
        EXPECT_EQ(text, "");
        EXPECT_EQ(plat::seam_counts().opens, opens) << "a file of the missing folder was looked for";

        EXPECT_EQ(cna::read_once::read_file("/etc/present/ifcfg-eth1", text, 1024), -ENOENT);
        EXPECT_EQ(cna::read_once::read_file("/etc/present/ifcfg-eth2", text, 1024), 0);
        EXPECT_EQ(text, "BOOTPROTO=dhcp\n");
    }
    std::filesystem::create_directories(sim_path("/etc/absent"));
    write_text(sim_path("/etc/absent/ifcfg-eth2"), "BOOTPROTO=none\n");
    cna::ReadOnce next;
    EXPECT_EQ(cna::read_once::read_file("/etc/absent/ifcfg-eth2", text, 1024), 0) << "kept past the pass";
    EXPECT_EQ(text, "BOOTPROTO=none\n");
}

}  // namespace
