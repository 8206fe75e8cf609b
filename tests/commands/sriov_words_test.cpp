// The "-sriov" words as they fill the SR-IOV command record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/cl2_sriov.h"
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "teaming/nicsriov.h"
#include "testsupport.h"

namespace {

// Runs the check of the words and returns its code. The parsed result stays in the shared record
// behind nicsriov_get_user_input(), where the tests read it until the next call replaces it.
int validate(std::vector<std::string> words) {
    std::vector<char*> list;
    // The list points into the strings, so words must not grow or be changed between here and the
    // call.
    for (std::string& w : words) list.push_back(w.data());
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    testsupport::capture_stdout();
    const int rc = cl2_validate_args_for_sriov(static_cast<int>(list.size()), list.data());
    // Flushed before the capture is ended, so that pending console text goes into the discarded
    // capture and not into the test's own output.
    tracen_flush_console();
    testsupport::captured_stdout();
    return rc;
}

TEST(SriovWords, TargetKinds) {
    const struct {
        const char* word;
        int kind;
    } cases[] = {
        {"all", NICSRIOV_TARGET_ALL},
        {"ALLall", NICSRIOV_TARGET_ALL},
        {"12", NICSRIOV_TARGET_PORT},            // digits: a port even where a MAC could be meant
        {"001122334455", NICSRIOV_TARGET_PORT},  // twelve digits as well
        {"0e", NICSRIOV_TARGET_MAC},             // hexadecimal with a letter
        {"00:0e:1e:ab:cd:ef", NICSRIOV_TARGET_MAC},
        {"000e1eabcdef", NICSRIOV_TARGET_MAC},
        {"0e1g", NICSRIOV_TARGET_SERIAL},  // a letter beyond "f"
        {"RFE1234-AB", NICSRIOV_TARGET_SERIAL},
        {"0e1eabcdef0123", NICSRIOV_TARGET_SERIAL},  // too long for a MAC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // ASSERT, because after a refusal the record would not describe this word and the checks
        // below would mislead.
        ASSERT_EQ(validate({c.word, "status"}), 0);
        const NICSRIOV_USER_INPUT& in = *nicsriov_get_user_input();
        EXPECT_EQ(in.command_kind, NICSRIOV_KIND_PF);
        EXPECT_EQ(in.target_kind, c.kind);
        EXPECT_EQ(in.action, NICSRIOV_ACTION_STATUS);
    }
    ASSERT_EQ(validate({"000e1eabcdef", "status"}), 0);
    // The address is given without colons: each pair of digits becomes one byte, the first pair
    // first.
    const CNA_UINT8 mac[6] = {0x00, 0x0e, 0x1e, 0xab, 0xcd, 0xef};
    EXPECT_EQ(std::memcmp(nicsriov_get_user_input()->target_mac.Data, mac, 6), 0);
    ASSERT_EQ(validate({"allall", "status"}), 0);
    EXPECT_EQ(nicsriov_get_user_input()->all_adapters, 1);
    ASSERT_EQ(validate({"7", "status"}), 0);
    EXPECT_EQ(nicsriov_get_user_input()->port_instance, 7);
    ASSERT_EQ(validate({"AB-12", "status"}), 0);
    EXPECT_STREQ(nicsriov_get_user_input()->serial_number, "AB-12");
}

TEST(SriovWords, Actions) {
    // One count fills both ports and a pair is split. The zeros matter too: "OFF" follows "on", so
    // a leftover 8 would show. 2147483647 passes here because the adapter's own limit is not
    // checked at this stage.
    const struct {
        const char* word;
        int action, vf1, vf2;
    } cases[] = {
        {"Status", 0, 0, 0}, {"info", 0, 0, 0},      {"pfstatus", 6, 0, 0},  {"PFINFO", 6, 0, 0},
        {"ranges", 5, 0, 0}, {"on", 1, 8, 8},        {"OFF", 2, 0, 0},       {"12", 3, 12, 12},
        {"0", 3, 0, 0},      {"8,16", 4, 8, 16},     {"0,5", 4, 0, 5},       {"2147483647", 3, 2147483647, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(validate({"all", c.word}), 0);
        const NICSRIOV_USER_INPUT& in = *nicsriov_get_user_input();
        EXPECT_EQ(in.action, c.action);
        EXPECT_EQ(in.vf_count_port1, c.vf1);
        EXPECT_EQ(in.vf_count_port2, c.vf2);
        EXPECT_EQ(in.port_lines, 0);
    }
    ASSERT_EQ(validate({"all", "on", "PORT"}), 0);
    EXPECT_EQ(nicsriov_get_user_input()->port_lines, 1);
    // The first word is one above the largest 32-bit integer. The others have an empty part, a
    // third count, a wrong separator, or letters that form no complete known word.
    for (const char* refused : {"2147483648", "8,", ",8", "8,16,4", "8;16", "maybe", "status1"})
        EXPECT_EQ(validate({"all", refused}), 100) << refused;
}

TEST(SriovWords, FormChoiceLooksAtEveryWord) {
    const struct {
        std::vector<std::string> words;
        int kind, action;
    } cases[] = {
        {{"1", "1", "VFLIST"}, NICSRIOV_KIND_VF, NICSRIOV_ACTION_VF_LIST},
        {{"1", "1", "vfset_vlanid", "5"}, NICSRIOV_KIND_VF, NICSRIOV_ACTION_VF_SET_VLAN},
        {{"all", "all", "vpinfo"}, NICSRIOV_KIND_VP, NICSRIOV_ACTION_VP_DETAILS},
        {{"1", "all", "vmqstatus"}, NICSRIOV_KIND_VMQ, NICSRIOV_ACTION_VMQ_DETAILS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[2]);
        ASSERT_EQ(validate(c.words), 0);
        EXPECT_EQ(nicsriov_get_user_input()->command_kind, c.kind);
        EXPECT_EQ(nicsriov_get_user_input()->action, c.action);
    }
    // "vmqlist" alone leaves the physical-function form, which refuses "all".
    EXPECT_EQ(validate({"1", "all", "vmqlist"}), 100);
    // Adding "vmqinfo" as a fourth word does not rescue the command.
    EXPECT_EQ(validate({"1", "all", "vmqlist", "vmqinfo"}), 100);
    // Here an empty list is an error, while the program run with "-sriov" alone prints its usage
    // and ends with 0.
    EXPECT_EQ(validate({}), 100);
    EXPECT_EQ(validate({"all"}), 100);
}

}  // namespace
