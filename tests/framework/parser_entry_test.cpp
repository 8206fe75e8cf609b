// Parameter entry: storing texts by value type, clearing by value type,
// finding settable rows by name.
#include "framework/cfi_parser.h"
#include "framework/cfi_params.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Tests how a parameter text becomes an allocated value, how values are released again, and how
// rows are found by keyword or name. The value type drives the first two: it decides what
// cfi_FW_SetParam stores, and its low four bits decide what cfi_FW_clearParamTbl drops. Values
// still held after a call belong to the test, which frees them. Apart from one lookup in the
// global table, the table tests build local tables closed by a row of id -1.
enum class Want { Null, Int, Text, WText, Bytes16 };

// The want field selects which of number and expected is compared; the other one is filler. With
// Want::Null neither is read.
struct StoreCase {
    int type;
    std::string text;
    int rc;
    Want want;
    int number;            // Want::Int
    std::string expected;  // Want::Text / WText / Bytes16 (16 bytes)
};

TEST(ParserEntry, StoresTextsByValueType) {
    const std::string long_text(200, 'x');
    const std::string b16a = std::string("0123456789abcdef");
    const std::string b16b = std::string("ab") + std::string(14, '\0');
    // A refused number leaves the value null, but a refused word for types 3 and 7 leaves an
    // allocated 0, hence Want::Int beside 100. Since on is stored as 1 and off as 2, an explicit
    // off stays distinct from that 0. Types 10 and 12 store 1 whatever the text says, and long
    // texts of types 1 and 9 are cut to 127 characters.
    const StoreCase cases[] = {
        {0, "007", 0, Want::Int, 7, ""},
        {0, "42", 0, Want::Int, 42, ""},
        {0, "7a", 100, Want::Null, 0, ""},
        {0, "", 100, Want::Null, 0, ""},
        {0, "-1", 100, Want::Null, 0, ""},
        {0, "+1", 100, Want::Null, 0, ""},
        {0, " 1", 100, Want::Null, 0, ""},
        {0, "99999999999", 100, Want::Null, 0, ""},  // beyond a 32-bit value
        {6, "2147483647", 0, Want::Int, 2147483647, ""},
        {3, "on", 0, Want::Int, 1, ""},
        {3, "off", 0, Want::Int, 2, ""},
        {3, "On", 100, Want::Int, 0, ""},
        {7, "off", 0, Want::Int, 2, ""},
        {7, "yes", 100, Want::Int, 0, ""},
        {10, "anything", 0, Want::Int, 1, ""},
        {12, "", 0, Want::Int, 1, ""},
        {1, "file.bin", 0, Want::Text, 0, "file.bin"},
        {1, long_text, 0, Want::Text, 0, std::string(127, 'x')},
        {8, "", 0, Want::Text, 0, ""},
        {2, "wide", 0, Want::WText, 0, "wide"},
        {9, long_text, 0, Want::WText, 0, std::string(127, 'x')},
        {11, "0123456789abcdefXYZ", 0, Want::Bytes16, 0, b16a},
        {13, "ab", 0, Want::Bytes16, 0, b16b},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " text \"" + c.text + "\"");
        void* value = nullptr;
        EXPECT_EQ(cfi_FW_SetParam(c.text.c_str(), c.type, &value), c.rc);
        switch (c.want) {
            case Want::Null:
                EXPECT_EQ(value, nullptr);
                break;
            case Want::Int:
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(*static_cast<int32_t*>(value), c.number);
                break;
            case Want::Text:
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(std::string(static_cast<char*>(value)), c.expected);
                break;
            case Want::WText: {
                ASSERT_NE(value, nullptr);
                const std::wstring w(static_cast<wchar_t*>(value));
                EXPECT_EQ(w, std::wstring(c.expected.begin(), c.expected.end()));
                break;
            }
            case Want::Bytes16:
                ASSERT_NE(value, nullptr);
                // Compares all 16 bytes, so "ab" has to be padded with 14 zero bytes, and the XYZ
                // after the sixteenth character must not displace anything.
                EXPECT_EQ(std::memcmp(value, c.expected.data(), 16), 0);
                break;
        }
        std::free(value);
    }
}

TEST(ParserEntry, TypesWithoutStorageLeaveTheValueAlone) {
    // Static storage makes a mistaken free of the old value an invalid one, so these types must
    // neither free nor replace the pointer.
    static char fixed[] = "static";
    for (int type : {4, 5, 14, 0x11, 0x16, -1}) {
        SCOPED_TRACE(type);
        void* value = fixed;
        EXPECT_EQ(cfi_FW_SetParam("x", type, &value), 201);
        EXPECT_EQ(value, static_cast<void*>(fixed));
    }
    EXPECT_EQ(FW_GetMem(nullptr, 0), 201);
}

TEST(ParserEntry, ReplacingAValueFreesTheOldOne) {
    void* value = nullptr;
    ASSERT_EQ(cfi_FW_SetParam("first", 1, &value), 0);
    // The function gets the first allocation back through value, which leaves the caller only the
    // second one to free.
    ASSERT_EQ(cfi_FW_SetParam("second", 1, &value), 0);
    EXPECT_STREQ(static_cast<char*>(value), "second");
    std::free(value);
}

CFI_PARAM_ROW row(int type, const char* name = nullptr, const char* keyword = nullptr) {
    CFI_PARAM_ROW r{};
    r.valueType = type;
    r.name = name;
    r.keyword = keyword;
    return r;
}

CFI_PARAM_ROW end_row() {
    CFI_PARAM_ROW r{};
    r.id = -1;
    return r;
}

// Only the low four bits count: 0x11 is cleared like type 1, and 0x16 survives like type 6.
TEST(ParserEntry, ClearingFollowsTheLowFourBitsOfTheType) {
    static char fixed4[] = "four";
    static char fixed5[] = "five";
    struct Case {
        int type;
        bool survives;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true},   {3, false},  {6, true},
                          {7, true},  {8, true},  {9, true},   {10, false}, {11, false},
                          {12, true}, {13, false}, {0x11, false}, {0x16, true}};
    // The three extra rows are for types 4 and 5 and the end row.
    CFI_PARAM_ROW table[sizeof cases / sizeof cases[0] + 3];
    size_t n = 0;
    for (const Case& c : cases) {
        table[n] = row(c.type);
        table[n].value = std::calloc(1, 512);
        ++n;
    }
    table[n] = row(4);
    table[n++].value = fixed4;
    table[n] = row(5);
    table[n++].value = fixed5;
    table[n] = end_row();

    EXPECT_EQ(cfi_FW_clearParamTbl(table), table);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].type);
        EXPECT_EQ(table[i].value != nullptr, cases[i].survives);
        // Releases the values that survived; for the cleared rows this is a free of null, which
        // does nothing.
        std::free(table[i].value);
    }
    // Here n is the index of the end row. With 14 cases it is 16, so n - 2 is the type 4 row and n
    // - 1 the type 5 row.
    EXPECT_EQ(table[n - 2].value, nullptr);                    // type 4: dropped, not freed
    EXPECT_EQ(table[n - 1].value, static_cast<void*>(fixed5));  // type 5: kept
    EXPECT_EQ(cfi_FW_clearParamTbl(nullptr), nullptr);
}

// The end row sits at index 70, beyond the limit, so only the row limit can stop the clearing.
// Rows 0 to 63 lose their values and rows 64 to 69 keep them.
TEST(ParserEntry, ClearingStopsAfterSixtyFourRows) {
    CFI_PARAM_ROW table[71];
    for (int i = 0; i < 70; ++i) {
        table[i] = row(0);
        table[i].value = std::calloc(1, 4);
    }
    table[70] = end_row();
    cfi_FW_clearParamTbl(table);
    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(table[i].value == nullptr, i < 64) << "row " << i;
        std::free(table[i].value);
    }
}

int g_checks = 0;
int check_fails() {
    ++g_checks;
    return 113;
}

TEST(ParserEntry, FindsSettableRowsByKeywordOrName) {
    CFI_PARAM_ROW table[] = {row(1, "-A", "Alpha"), row(0x11, "-R", "ReadOnly"), row(1, "-H", "Hidden"),
                             row(0, "-N", nullptr), end_row()};
    // A hidden row answers 100 like an unknown name, whereas the row of type 0x11 is recognised
    // and answers 107.
    table[2].groupMask = 0x80000000ull;
    int index = 7;
    EXPECT_EQ(cfi_FW_findParam(table, "Alpha", &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(cfi_FW_findParam(table, "-N", &index), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(cfi_FW_findParam(table, "ReadOnly", &index), 107);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(cfi_FW_findParam(table, "Hidden", &index), 100);
    EXPECT_EQ(cfi_FW_findParam(table, "alpha", &index), 100);  // exact comparison
    EXPECT_EQ(cfi_FW_findParam(table, "nothing", &index), 100);
    // These names do exist in the global table, but their rows carry the hidden mask, so this
    // lookup must not offer them.
    for (const char* name : {"-P", "-I", "-PA", "-ALIAS", "-FWFILE", "-MINIDUMPLEVEL"})
        EXPECT_EQ(cfi_FW_findParam(cfi_paramTable, name, &index), 100) << name;
}

TEST(ParserEntry, SearchSetRunsSetThenCheck) {
    CFI_PARAM_ROW table[] = {row(1, "-A", "Alpha"), end_row()};
    // The set function accepts only texts starting with g and the check always fails, so 100 can
    // only come from the set and 113 only from the check.
    table[0].set = [](const char* text) { return text[0] == 'g' ? 0 : 100; };
    table[0].check = &check_fails;
    g_checks = 0;
    EXPECT_EQ(cfi_FW_searchSetParam(table, "Alpha", "good"), 113);
    EXPECT_EQ(g_checks, 1);
    EXPECT_EQ(cfi_FW_searchSetParam(table, "Alpha", "bad"), 100);
    EXPECT_EQ(g_checks, 1);  // no check after a failed set
    EXPECT_EQ(cfi_FW_searchSetParamWithoutCheck(table, "Alpha", "good"), 0);
    EXPECT_EQ(g_checks, 1);
    EXPECT_EQ(cfi_FW_searchSetParam(table, "Beta", "good"), 100);
}

TEST(ParserEntry, VerifyNumStr) {
    EXPECT_EQ(cfi_CORE_verifyNumStr("0123"), 0);
    for (const char* bad : {"", " 1", "1 ", "-1", "+1", "1a", "0x1"}) EXPECT_EQ(cfi_CORE_verifyNumStr(bad), 100) << bad;
    EXPECT_EQ(cfi_CORE_verifyNumStr(nullptr), 100);
}

}  // namespace
