// The host configuration export, answered through standard input.
#include "portmodel/pm_legacy.h"

#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/tracen.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using testsupport::StdinLines;

// Both tests feed the file name through standard input and judge the export by its return code, so
// trace state, configuration and input are reset before each one.
class HostExport : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfi_ui_resetInput();
    }
};

TEST_F(HostExport, WritesTheHostElementAndReplacesAnOldFile) {
    const std::string file = testsupport::sim_path("host-export.xml");
    // The old text is 25 bytes and the new element 15, so writing over it without truncating would
    // leave a tail that the comparison below catches.
    testsupport::write_text(file, "old content that must go\n");
    StdinLines input(file + "\n");
    testsupport::capture_stdout();
    EXPECT_EQ(portImport_SaveHostToFile(), 0);
    const std::string out = testsupport::captured_stdout();
    EXPECT_EQ(testsupport::read_text(file), "<Host>\n</Host>\n");
    EXPECT_NE(out.find("Successfully saved this Host info to file " + file + ".\n"), std::string::npos) << out;
}

TEST_F(HostExport, EmptyOrUnusableNameIs110) {
    for (const std::string& name : {std::string(""), testsupport::sim_path("no/such/folder/x.xml")}) {
        SCOPED_TRACE(name);
        // SetUp runs once for both names, so the input is reset again for each round.
        cfi_ui_resetInput();
        StdinLines input(name + "\n");
        testsupport::capture_stdout();
        EXPECT_EQ(portImport_SaveHostToFile(), 110);
        // Ends this round's capture; the text is not checked.
        testsupport::captured_stdout();
    }
}

}  // namespace
