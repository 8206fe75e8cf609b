// Return-code catalogue: descriptions, the API status mapping, the listing
// and the flash-update messages.
#include "framework/cfi_mode.h"
#include "framework/cfgn.h"
#include "framework/cfi_bind.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testsupport.h"
#include "test_program.h"

namespace {


// Checks the return-code table and the functions that read it: text lookup, the mapping of API
// statuses to command-line codes, the printed listing and the flash-update messages. The bound
// program and the run mode are shared state, so the fixture resets both before and after a test.
// The description test binds this function as the status hook; it knows status 29 alone, which
// separates a status the API can explain from one it cannot. Tests of printed text start a capture
// first, call the function, then compare the captured text.
const char* api_text(int status) { return status == 29 ? "Not supported by API" : nullptr; }

class FrontCliret : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        bind_test_program();
        cfi_runMode() = {};
    }
    // Puts back the plain test program and clears the run-mode flags, so a hook or silent flag set
    // by one test does not reach the next.
    void TearDown() override {
        bind_test_program();
        cfi_runMode() = {};
    }
};

TEST_F(FrontCliret, CatalogueHas150RowsInAscendingOrderAndAnEndRow) {
    int apiRows = 0;
    for (int i = 0; i < CLIRET_ROWS; ++i) {
        ASSERT_NE(cliRets[i].code, -1) << i;
        // Strictly ascending codes rule out duplicates as well as disorder. The guard on i keeps
        // the first pass from reading the row before the table.
        if (i > 0) {
            EXPECT_LT(cliRets[i - 1].code, cliRets[i].code) << i;
        }
        EXPECT_EQ(std::string(cliRets[i].name).rfind("CLI_ERR_", 0), 0u);
        // Rows with source 1 store no text of their own; their description comes from the bound
        // status hook at lookup time.
        if (cliRets[i].source == 1) {
            ++apiRows;
            EXPECT_EQ(cliRets[i].description, nullptr);
        }
    }
    EXPECT_EQ(apiRows, 50);
    // The table has one entry beyond CLIRET_ROWS. Its code -1 marks the end, which is why the loop
    // insists that no earlier row has that code.
    EXPECT_EQ(cliRets[CLIRET_ROWS].code, -1);
    EXPECT_EQ(cliRets[CLIRET_ROWS].name, nullptr);
}

TEST_F(FrontCliret, Descriptions) {
    CFI_PROGRAM s = test_program();
    s.describeLibraryStatus = api_text;
    bind_test_program(s);
    // Codes 29 and 30 both go to the hook, and its null answer for 30 becomes an empty text. Codes
    // without a usable row, such as 207 just past the last one, give "Unknown". So does -1,
    // although the end row carries that code.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "Success"},
        {100, "A parameter was invalid. Please use -h switch to display proper usage."},
        {115, "Error encountered."},
        {131, "Function not supported."},
        {179, "User Canceled."},
        {180, "Unexpected NULL pointer."},
        {206, "Flash validation error."},
        {29, "Not supported by API"},  // the API's own text
        {30, ""},                      // the API has no text for it
        {27, "Unknown"},
        {114, "Unknown"},
        {207, "Unknown"},
        {-1, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_STREQ(cliret_getDescription(c.code), c.text) << c.code;
}

TEST_F(FrontCliret, ApiRowsWithoutTheApiLayerGiveAnEmptyText) {
    EXPECT_STREQ(cliret_getDescription(29), "");
    // The index form must stay within the table: -1 lies before it and 151 just past the end row,
    // and both give an empty text, not a null pointer.
    EXPECT_STREQ(cliret_getDescriptionForTableIndex(cliRets, -1), "");
    EXPECT_STREQ(cliret_getDescriptionForTableIndex(cliRets, 151), "");
    EXPECT_STREQ(cliret_getDescriptionForTableIndex(cliRets, CLIRET_ROWS), "");  // the end row
}

TEST_F(FrontCliret, ApiStatusMapping) {
    const unsigned passed[] = {0,  2,  3,  19, 26, 27, 29, 32, 33, 43, 44, 46, 49, 50, 52, 53, 54,
                               55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 76};
    // Sweeps well past the largest listed status, so that a value wrongly let through also shows
    // up: 19 stays 19, while 1 and 299 both become 102.
    for (unsigned status = 0; status < 300; ++status) {
        const bool pass = std::find(std::begin(passed), std::end(passed), status) != std::end(passed);
        EXPECT_EQ(cliret_WQMErr2CLIErr(status), pass ? status : 102u) << status;
    }
    // This is -1 seen as unsigned; it must not pass through as a code.
    EXPECT_EQ(cliret_WQMErr2CLIErr(0xFFFFFFFFu), 102u);
}

TEST_F(FrontCliret, ListingHasHeaderSeparatorsAnd150Rows) {
    testsupport::capture_stdout();
    EXPECT_EQ(cliret_listAllErrorReturns(), 0);
    const auto lines = testsupport::split_lines(testsupport::captured_stdout());
    // Four lines surround the 150 rows: two separators around the heading, the heading itself and
    // a separator after the row for code 0. The other 149 rows fill indexes 5 to 153.
    ASSERT_EQ(lines.size(), 154u);
    const std::string dashes(78, '-');
    EXPECT_EQ(lines[0], dashes);
    EXPECT_EQ(lines[1].rfind("Code  Name", 0), 0u);
    EXPECT_EQ(lines[2], dashes);
    // The code is right-aligned in five columns and the 12-character name is padded to 60.
    EXPECT_EQ(lines[3], "    0 " + std::string("CLI_ERR_NONE") + std::string(60 - 12, ' ') + " Success");
    EXPECT_EQ(lines[4], dashes);
    EXPECT_NE(lines[153].find("206 CLI_ERR_CLI_FLASH_VALIDATION_ERROR"), std::string::npos);
    // Own texts are shown without their stored newline.
    EXPECT_NE(lines.back().find("Flash validation error."), std::string::npos);

    testsupport::capture_stdout();
    // With 1 as the second argument the heading and separators are left out, so 154 lines shrink
    // to 150.
    EXPECT_EQ(cliret_listAllErrorReturns_Implementation(cliRets, 1), 0);
    EXPECT_EQ(testsupport::split_lines(testsupport::captured_stdout()).size(), 150u);
    EXPECT_EQ(cliret_listAllErrorReturns_Implementation(nullptr, 0), 100);
}

TEST_F(FrontCliret, FlashUpdateStatusMessages) {
    cfgn_get_trace_cfg_values()->net_cli_trace_level.value = 100;
    // The status is mapped before a message is chosen. 32 maps to itself and has a message; 13 and
    // 47 become 102 and print nothing, as does success.
    const struct {
        int status;
        int code;
        const char* message;  // user message, or null for none
    } cases[] = {
        {32, 32, "Unable to complete flash update. Incorrect flash image for this adapter."},
        {53, 53, "Unable to complete flash update. Incorrect Signature."},
        {61, 61, "Unable to complete flash update. Error Update Boot Code."},
        {68, 68, "Unable to complete flash update. Card version does not match."},
        {26, 26, "Unable to complete flash update. The adapter's identity could not be read; run the update again."},
        {13, 102, nullptr},  // mapped to 102 first: no message
        {47, 102, nullptr},
        {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        EXPECT_EQ(cliret_getNICFlashUpdateStatusDescription(c.status), c.code) << c.status;
        // Both streams are joined, so the test fixes the text but not the stream it goes to.
        const std::string out = testsupport::captured_stdout() + testsupport::captured_stderr();
        const std::string expected = c.message ? std::string(c.message) + "\n" : "";
        EXPECT_EQ(out, expected) << c.status;
    }
}

TEST_F(FrontCliret, FlashUpdateMessageIsOnlyTracedInSilentModes) {
    // Status 32 prints a message in normal mode; here the returned code must stay the same while
    // standard output stays empty.
    cfi_runMode().zrtoolSilent = 1;
    testsupport::capture_stdout();
    EXPECT_EQ(cliret_getNICFlashUpdateStatusDescription(32), 32);
    EXPECT_EQ(testsupport::captured_stdout(), "");
}

}  // namespace
