// Host files within a pass over the adapters: read once, yet a properties
// file this library writes is read again, and nothing is kept past the pass.
#include "cna/cna_pref.h"
#include "cna/cna_read_once.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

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

}  // namespace
