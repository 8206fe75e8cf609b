// The handler pattern without adapters: the codes of all-ports runs, the
// setting switches' word layouts over a small parameter table, the restore
// validator's word count and the process-wide values of the handler module.
#include "commands/cl2_pattern.h"
#include "commands/commands.h"
#include "framework/cfgn.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {


// Each row pins how one form folds the per-port codes into a single exit code. The settings form
// has the subtlest rule: all zeros give 0, a 199 from the last port stays 199, and the other rows
// with a failure give 198. So {100, 199} gives 199 while {199, 100} gives 198.
TEST(HandlerPattern, AllPortsForms) {
    struct Case {
        CL2_ALL_PORTS_FORM form;
        std::vector<int> codes;
        int expected;
    };
    const Case cases[] = {
        {CL2_FORM_LAST, {0, 113, 0}, 0},
        {CL2_FORM_LAST, {0, 0, 103}, 103},
        {CL2_FORM_ANY_FAILURE_1, {0, 113, 0}, 1},
        {CL2_FORM_ANY_FAILURE_1, {0, 0}, 0},
        {CL2_FORM_LAST_AS_0_OR_1, {113, 0}, 0},
        {CL2_FORM_LAST_AS_0_OR_1, {0, 113}, 1},
        {CL2_FORM_SETTINGS, {0, 0}, 0},
        {CL2_FORM_SETTINGS, {0, 199}, 199},
        {CL2_FORM_SETTINGS, {199, 0}, 198},
        {CL2_FORM_SETTINGS, {199, 100}, 198},
        {CL2_FORM_SETTINGS, {100, 199}, 199},
        {CL2_FORM_SETTINGS, {102, 0}, 198},
        {CL2_FORM_ADAPTER_SETTINGS, {0, 0}, 0},
        {CL2_FORM_ADAPTER_SETTINGS, {0, 199}, 198},
        {CL2_FORM_LAST, {}, 0},
        {CL2_FORM_FIRST_FAILURE, {0, 113, 29}, 113},
        {CL2_FORM_FIRST_FAILURE, {0, 0, 29}, 29},
        {CL2_FORM_FIRST_FAILURE, {0, 0}, 0},
    };
    // The empty row passes a count of 0 with a data pointer that may be null, so the form that
    // takes the last code must not index the array before looking at the count.
    for (const auto& c : cases)
        EXPECT_EQ(cl2_all_ports_result(c.form, c.codes.data(), static_cast<int>(c.codes.size())), c.expected)
            << "form " << c.form << " over " << c.codes.size() << " codes";
}

// A stand-in for the port parameter table: "Frame_Size" takes numbers,
// "Wake_On_LAN" is not supported (199).
std::vector<std::string> g_set;
// Accepts whatever text it is given and logs it, so a refusal seen in the tests below comes from
// the switch's own checks and not from this setter.
int set_frame(const char* text) {
    g_set.push_back(std::string("Frame_Size=") + text);
    return 0;
}
int check_frame() { return 0; }
// Succeeds if called, which leaves the 199 of its check as the one source of a "not supported"
// result for this row.
int set_wol(const char*) { return 0; }
int check_wol() { return 199; }

CFI_PARAM_ROW make_row(int id, const char* name, int (*set)(const char*), int (*check)()) {
    CFI_PARAM_ROW r{};
    r.id = id;
    r.name = name;
    r.keyword = name;
    r.set = set;
    r.check = check;
    r.groupMask = 0x40;
    return r;
}

class SettingWords : public ::testing::Test {
protected:
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        rows_ = {make_row(1, "Frame_Size", set_frame, check_frame), make_row(2, "Wake_On_LAN", set_wol, check_wol),
                 CFI_PARAM_ROW{}};
        // The table is handed over as a bare pointer without a length, so the extra row with id -1
        // marks its end. A new row must go before it.
        rows_.back().id = -1;
        // The table points into rows_, so the vector must not be resized while it is registered;
        // TearDown unregisters it before the member is destroyed.
        cfi_setPortParamTable(rows_.data());
        g_set.clear();
    }
    void TearDown() override { cfi_setPortParamTable(nullptr); }

    // The words are taken by value because argv needs writable char pointers; they point into
    // these copies, which live until the function returns.
    int run_n(std::vector<std::string> words, std::string& out) {
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        testsupport::capture_stdout();
        const int rc = cl2_validate_port_args_for_n_or_c_switch(static_cast<int>(argv.size()), argv.data());
        // Flushing comes before the capture is read, so that console text still held by the trace
        // module is part of the output compared.
        tracen_flush_console();
        out = testsupport::captured_stdout();
        return rc;
    }
    std::vector<CFI_PARAM_ROW> rows_;
};

TEST_F(SettingWords, PortParameterPairs) {
    std::string out;
    EXPECT_EQ(run_n({"Frame_Size", "9000"}, out), 0);
    EXPECT_EQ(g_set, std::vector<std::string>{"Frame_Size=9000"});

    g_set.clear();
    EXPECT_EQ(run_n({"Jumbo_Frames_MTU_Value", "1500"}, out), 0);  // the old name still works
    EXPECT_EQ(g_set, std::vector<std::string>{"Frame_Size=1500"});

    g_set.clear();
    // Three pairs with three fates: an unknown name, a row whose check says 199, and a good one.
    // The result is 100 although the last pair succeeded, so a late success does not hide an
    // earlier failure.
    EXPECT_EQ(run_n({"Bogus", "1", "Wake_On_LAN", "1", "Frame_Size", "4000"}, out), 100);
    EXPECT_NE(out.find("Parameter Bogus is invalid.\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Parameter Wake_On_LAN is not supported for this adapter/port/OS.\n"), std::string::npos);
    EXPECT_EQ(g_set, std::vector<std::string>{"Frame_Size=4000"});  // every pair is tried

    // A single word is also an odd count, but with no pair after it the answer is 100, not the 113
    // of a bad port word.
    EXPECT_EQ(run_n({"Frame_Size"}, out), 100);
    EXPECT_EQ(run_n({}, out), 100);
    // An odd count begins with the port: not a number gives 113 before any pair.
    g_set.clear();
    EXPECT_EQ(run_n({"x", "Frame_Size", "9000"}, out), 113);
    EXPECT_TRUE(g_set.empty());
}

// The word layout matches the port form: two words are one pair, and a third word in front is read
// as the port, so "y" gives 113 before the pair "A", "x" can give its 100.
TEST_F(SettingWords, AdapterPairsGiveTheLastPairsCode) {
    auto run_nh = [](std::vector<std::string> words) {
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        return cl2_validate_port_args_for_nh_or_ch_switch(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(run_nh({"A"}), 100);
    EXPECT_EQ(run_nh({"A", "x"}), 100);
    EXPECT_EQ(run_nh({"y", "A", "x"}), 113);
}

TEST(RestoreDefaultsWords, WrongWordCountIsRefused) {
    std::vector<std::string> two = {"1", "2"};
    char* argv[] = {two[0].data(), two[1].data()};
    // A null argv is fine here because the count of 0 is refused before a word is read.
    EXPECT_EQ(cl2_validate_port_args_for_restoreportdefaults(0, nullptr), 108);
    EXPECT_EQ(cl2_validate_port_args_for_restoreportdefaults(2, argv), 108);
    // One word passes the count check and is then refused as a port, hence 113 and not 108.
    std::string word = "a";
    char* bad[] = {word.data()};
    EXPECT_EQ(cl2_validate_port_args_for_restoreportdefaults(1, bad), 113);
}

TEST(HandlerModule, SelectedNameAllowFlagAndPopulatedBuffer) {
    initSelectedPortParam();
    EXPECT_STREQ(cl2_getSelectedPortParam(), "");
    EXPECT_EQ(cl2_setSelectedPortParam(nullptr), 100);
    // 300 characters are cut to 255 and the call still returns 0, so a caller is not told of the
    // truncation.
    const std::string longName(300, 'n');
    EXPECT_EQ(cl2_setSelectedPortParam(longName.c_str()), 0);
    EXPECT_EQ(std::strlen(cl2_getSelectedPortParam()), 255u);

    EXPECT_EQ(cl2_getAllowCNAsIn802_3Teams(), 0);
    cl2_setAllowCNAsIn802_3Teams(1);
    EXPECT_EQ(cl2_getAllowCNAsIn802_3Teams(), 1);
    // The flag belongs to the whole process, so it goes back to the 0 this test found, for tests
    // that run later.
    cl2_setAllowCNAsIn802_3Teams(0);

    EXPECT_STREQ(cfi_cl_getPopulatedBuffer("ALL"), "ALL");
    EXPECT_STREQ(cfi_cl_getPopulatedBuffer(nullptr), "");
    EXPECT_EQ(std::strlen(cfi_cl_getPopulatedBuffer(std::string(200, 'x').c_str())), 127u);
}

// Every argument word that is not a number names no port: 113 before the
// port model is asked (the only case checkable without adapters).
TEST(PortWord, NotANumber) {
    // A plain strtol would take "+1" and "-1" and stop early in "1x"; here signs and trailing
    // characters disqualify the word, as does an empty one.
    for (const char* w : {"x", "", "+1", "1x", "-1"}) {
        std::string word = w;
        char* argv[] = {word.data()};
        EXPECT_EQ(cl2_validate_port_args(1, argv), 113) << "'" << w << "'";
    }
    std::string a = "1", b = "2";
    char* two[] = {a.data(), b.data()};
    // Two valid numbers are still one word too many and give 100, while no word at all is accepted
    // with 0.
    EXPECT_EQ(cl2_validate_port_args(2, two), 100);
    EXPECT_EQ(cl2_validate_port_args(0, nullptr), 0);
}

}  // namespace
