// The words of the parity commands into the parity record.
#include "display/reports.h"

#include "report_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using report_test::captured;

// What one parse gave back: the return code and the text it printed. The parsed values themselves
// stay in the global nparity_globals.
struct Parsed {
    int rc;
    std::string out;
};

// The words are taken by value because the parser wants writable char pointers. They point into
// this copy, which lives until the call is over.
Parsed parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // Ends the array with a null pointer as main's argv does. The count passed below leaves it
    // out.
    argv.push_back(nullptr);
    int rc = -1;
    std::string out = captured([&] { rc = nparity_process_params(static_cast<int>(words.size()), argv.data()); });
    return {rc, out};
}

TEST(ParityArgs, WordsToCodeMessageAndSetting) {
    struct Case {
        std::vector<std::string> words;
        int rc;
        const char* message;  // "" for none
        int setting;          // control setting written; -1 when the parse fails
    };
    // The setting is a sum of two bits, 1 for instruct and 2 for data: data alone gives 2,
    // instruct alone 1, both 3, and neither 0. Switch names and values match in either case. A bad
    // port number gives 113, while bad or missing switches give 100.
    const Case cases[] = {
        {{"1", "data=enable"}, 0, "", 2},
        {{"1", "instruct=ENABLE", "data=Disable"}, 0, "", 1},
        {{"2", "Instruct=enable", "DATA=enable", "reset=Y"}, 0, "", 3},
        {{"1", "data=enable", "data=disable"}, 0, "", 0},  // the later item wins
        {{" 3\t", "data==enable"}, 0, "", 2},             // blanks around digits; empty pieces skipped
        {{"1", "reset=yes"}, 100, "One of the arguments: instruct or data must be used.\n", -1},
        {{"1"}, 100, "One of the arguments: instruct or data must be used.\n", -1},
        {{"1", "data=on"}, 100, "Invalid value on following data switch\n", -1},
        {{"1", "reset=maybe"}, 100, "Invalid value maybe following reset switch\n", -1},
        {{"1", "data"}, 100, "Suspected arg: data\n", -1},
        {{"1", "speed=fast"}, 100, "Invalid switch following -parity\n", -1},
        {{"x"}, 113, "Invalid port instance: x; Expecting digits.\n", -1},
        {{"1x", "data=enable"}, 113, "Invalid port instance: 1x; Expecting digits.\n", -1},
        {{"1", "data="}, 100, "", -1},
        {{"1", "=enable"}, 100, "", -1},
    };
    for (const auto& c : cases) {
        // The brackets make blanks and empty words visible when a case fails.
        std::string label;
        for (const auto& w : c.words) label += "[" + w + "]";
        const Parsed p = parse(c.words);
        EXPECT_EQ(p.rc, c.rc) << label;
        EXPECT_EQ(p.out, c.message) << label;
        // Rows that must fail carry -1 and skip this check. For them only the code and the message
        // are fixed, not what the record holds afterwards.
        if (c.setting >= 0) {
            EXPECT_EQ(nparity_control_setting(nparity_globals), static_cast<uint32_t>(c.setting)) << label;
        }
    }
}

TEST(ParityArgs, RecordHoldsPortResetAndIsClearedBeforeEachParse) {
    // The port is typed counting from 1 and stored counting from 0, so 12 becomes 11.
    EXPECT_EQ(parse({"12", "data=enable", "reset=yes"}).rc, 0);
    EXPECT_EQ(nparity_globals.port_instance, 11);
    EXPECT_EQ(nparity_globals.reset_value, 1);
    EXPECT_EQ(nparity_globals.reset_given, 1);
    // Only data was named. The given flags record which switches appeared, apart from the values
    // they set.
    EXPECT_EQ(nparity_globals.instruct_given, 0);

    // Nothing of the earlier parse may survive into the next one.
    EXPECT_EQ(parse({"1", "instruct=enable"}).rc, 0);
    // The parse before this one left 1 here, so the 0 shows that the record was cleared.
    EXPECT_EQ(nparity_globals.reset_value, 0);
    EXPECT_EQ(nparity_globals.data_given, 0);
    EXPECT_EQ(nparity_control_setting(nparity_globals), 1u);

    // A huge port number still parses (the action finds no such port).
    EXPECT_EQ(parse({"99999999999999999999", "data=enable"}).rc, 0);
    // Twenty nines are more than 64 bits can hold. The exact stored value is left open; it only
    // must not turn negative, since it is an instance number.
    EXPECT_GE(nparity_globals.port_instance, 0);
}

TEST(ParityArgs, NullWordArraysAndInfoStep) {
    // No words at all is answered like missing switches, with 100, and the null array is not
    // followed.
    EXPECT_EQ(nparity_process_params(0, nullptr), 100);
    EXPECT_EQ(nparity_info_process_params(0, nullptr), 100);
    std::string word = "anything";
    char* argv[] = {word.data(), nullptr};
    // The info step does not look for switches: one arbitrary word is enough for it to succeed.
    EXPECT_EQ(nparity_info_process_params(1, argv), 0);
}

TEST(ParityArgs, SettingNamesAndUsage) {
    EXPECT_STREQ(get_parity_debugging_string(0), "CNA_PARITY_NONE");
    EXPECT_STREQ(get_parity_debugging_string(3), "CNA_PARITY_INSTRUCTION_DATA");
    // 3 is the highest sum of the two bits, so 4 is the first value without a name.
    EXPECT_STREQ(get_parity_debugging_string(4), "ERROR");
    const std::string out = captured([] { EXPECT_EQ(nparity_help(), 0); });
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the usage text begins with its heading.
    EXPECT_EQ(out.rfind("Parity Usage: \n", 0), 0u) << out;
    EXPECT_NE(out.find("  -parityinfo   // Display parity information\n\n"), std::string::npos) << out;
}

}  // namespace
