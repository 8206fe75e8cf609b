// The legacy port table's empty-slot answers, the parameter-row texts and
// the small helpers kept with it.
#include "portmodel/nicadapter.h"
#include "portmodel/pm_legacy.h"

#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {


// Negative and large numbers must get the same answers as slot 0, so a caller may pass a number it
// has not checked. The answers differ by function: 0 where nothing is to be shown or has changed,
// and an error code such as 103 or 113 where an action was asked for.
TEST(LegacyTable, EverySlotGivesItsEmptySlotAnswer) {
    for (int slot : {-1, 0, 5, 31, 32, 1000}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(CNA_getPort(slot), nullptr);
        // An empty slot has no device; the answer is neutral, not read
        // through the slot.
        EXPECT_EQ(PORT_GetDevice(slot), CNA_NO_DEVICE);
        EXPECT_EQ(CNA_displayPortInst(slot, 1, 0), 0);
        EXPECT_EQ(CNA_displayFWSettings(slot), 103);
        EXPECT_EQ(CNA_SaveCNASettings(slot), 103);
        EXPECT_EQ(CNA_Reset(slot), 113);
        EXPECT_EQ(PORTFW_checkCNAIFWChanges(slot), 0);
        EXPECT_EQ(PORT_checkForChanges(slot), 0);
        EXPECT_EQ(PORT_isIPv6Supported(slot), 0);
        EXPECT_EQ(cfi_ParamsToIFW(nullptr, slot), 100);
    }
    // Selecting an empty slot as the current one still yields no port.
    CNA_setCurrenPorttInstance(3);
    EXPECT_EQ(CNA_getCurrentPort(), nullptr);
    EXPECT_EQ(PORT_isIPv6Supported(-1), 0);
    int list[4] = {-1, -1, -1, -1};
    EXPECT_EQ(get_port_instances_for_ports(list), 103);
    const int numbers[] = {1, 2, -1};
    EXPECT_EQ(create_port_list_based_on_user_input(numbers, list), 100);
    EXPECT_EQ(list[0], -1);
    // A failed import must leave the caller's count alone, hence a start value other than 0.
    int count = 9;
    EXPECT_EQ(portImport_ImportPortFromFile(nullptr, &count, "x"), 186);
    EXPECT_EQ(count, 9);
    PORT_IMPORTED_CNA* cnas[PORT_IMPORT_LIST_SIZE] = {};
    EXPECT_EQ(portImport_freeCnas(cnas), cnas);
}

int g_getAnswer = 0;
// Serves both kinds of row: text types use what is written to the buffer, number and on/off types
// use the return value.
int get_number(void*, char* text) {
    if (text) std::strcpy(text, "text value");
    return g_getAnswer;
}

// Types 1 and 13 copy the text, 0 and 6 print the number, 3 and 7 give on for any nonzero answer,
// such as 5. Types 2 and 14 are refused with 100 and leave the text empty. 0x13 without its 0x10
// bit is 3, so an answer of 1 reads on.
TEST(LegacyTable, ParameterRowAsText) {
    struct Case {
        int valueType;
        int getAnswer;
        int rc;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, 0, "text value"}, {13, 0, 0, "text value"}, {0, 42, 0, "42"}, {6, -3, 0, "-3"},
        {3, 0, 0, "off"},        {7, 5, 0, "on"},          {2, 0, 100, ""},   {14, 0, 100, ""},
        {0x13, 1, 0, "on"},  // the read-only bit is not part of the value type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueType);
        CFI_PARAM_ROW row{};
        row.valueType = c.valueType;
        row.get = &get_number;
        g_getAnswer = c.getAnswer;
        char text[257] = {};
        EXPECT_EQ(CNA_getCharVal(&row, nullptr, text), c.rc);
        EXPECT_STREQ(text, c.text);
    }
}

// Fills the buffer without a terminator, so the caller has to end the text itself.
int get_long_text(void*, char* text) {
    if (text) std::memset(text, 'x', 256);  // a get handler filling its whole 256-byte buffer
    return 0;
}

TEST(LegacyTable, ParameterTextStaysInsideTheCallersBuffer) {
    CFI_PARAM_ROW row{};
    row.valueType = 1;
    row.get = &get_long_text;
    // The guard directly follows the text, so a terminator written at index 256 would change its
    // first byte. The text must be cut to 255 characters instead.
    struct {
        char text[256];
        char guard[8];
    } out{};
    std::memset(out.guard, 'G', sizeof out.guard);
    EXPECT_EQ(CNA_getCharVal(&row, nullptr, out.text), 0);
    EXPECT_EQ(std::strlen(out.text), 255u);
    EXPECT_EQ(std::string(out.guard, sizeof out.guard), std::string(8, 'G'));
}

TEST(LegacyTable, TextHelpers) {
    EXPECT_EQ(CNA_equal_case_insensitive("Auto", "AUTO"), 1);
    EXPECT_EQ(CNA_equal_case_insensitive("Auto", "Autos"), 0);
    // Two empty texts do not count as equal, and neither does a null one.
    EXPECT_EQ(CNA_equal_case_insensitive("", ""), 0);
    EXPECT_EQ(CNA_equal_case_insensitive(nullptr, "a"), 0);
    // Exactly enough for the longest address: 15 characters and the terminator.
    char text[16];
    const CNA_UINT8 a[4] = {192, 168, 0, 1};
    CNA_IPAdd2Str(a, text);
    EXPECT_STREQ(text, "192.168.0.1");
    const CNA_UINT8 b[4] = {255, 255, 255, 255};
    CNA_IPAdd2Str(b, text);
    EXPECT_EQ(std::strlen(text), 15u);
    CNA_UINT8 addr[16];
    EXPECT_EQ(cfi_IPaddStrToUint(nullptr, addr, 4), 100);
    EXPECT_EQ(cfi_IPaddStrToUint("10.0.0.1", addr, 4), 0);
    EXPECT_NE(cfi_IPaddStrToUint("not an address", addr, 0), 0);
    PORT_SetSaveWithoutAsking(1);
    EXPECT_EQ(PORT_SaveWithoutAsking(), 1);
    // The setting outlives this test, so it is put back for those that follow.
    PORT_SetSaveWithoutAsking(0);
}

// The whole output is compared, so extra text from any of the five stages fails the test.
TEST(LegacyTable, FlashProgressLines) {
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    testsupport::capture_stdout();
    for (CNA_UINT32 stage : {1u, 9u, 10u, 102u, 103u}) nicLoadFlashImageStatusHandler(stage);
    const std::string out = testsupport::captured_stdout();
    EXPECT_EQ(out,
              "Validating Flash Image File... Success\nUpdating Adapter VPD... Success\n"
              "Validating Flash Update... Success\n");
}

}  // namespace
