// The global parameter table: its layout, the set and check functions and
// the interactive-mode tests.
#include "framework/cfi_bind.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport.h"
#include "test_program.h"

namespace {

// Works on the program-wide cfi_paramTable through the set and check functions of its rows. A set
// function stores a text, the matching check function judges it later, and the tests read values
// back from the row or through cfi_paramText and cfi_paramInt. Because the table is shared,
// TearDown has to drop the values and switch the interactive controller off. It also binds the
// default test program again, since two tests bind one with their own callbacks.
class GlobalParams : public ::testing::Test {
protected:
    void TearDown() override {
        // Leave no value behind for the next test.
        for (int i = 0; i < CFI_PARAM_TABLE_ROWS; ++i) {
            // Types 4 and 5 are skipped because their values may be static storage that must not
            // be freed. The loop covers the whole array, since cfi_FW_clearParamTbl would stop at
            // the end row and keep types such as 6.
            const int type = cfi_paramTable[i].valueType;
            if (i != CFI_PARAM_PORTPARAM && type != 4 && type != 5) {
                std::free(cfi_paramTable[i].value);
                cfi_paramTable[i].value = nullptr;
            }
        }
        // InteractiveMode points this row at a static array, so the pointer is dropped and not
        // freed.
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = nullptr;
        setInteractiveController_2(0);
        bind_test_program();
    }
};

TEST_F(GlobalParams, Layout) {
    struct Named {
        int row, id;
        const char* name;
        int type;
    };
    // A row's position and its id differ from row 14 on: row 14 holds id 19, and id 14 is in row
    // 15. Code that takes one for the other reaches the wrong row.
    const Named named[] = {
        {0, 0, "-P", 5},          {1, 1, "-I", 6},           {2, 2, "-PA", 12},
        {3, 3, "-INTCTRL1", 12},  {4, 4, "-C", 4},           {5, 5, "-U", 5},
        {6, 6, "-ALIAS", 1},      {7, 7, "-FWFILE", 1},      {13, 13, "-VTCFGFILE", 1},
        {14, 19, "-CFG_FILE", 1}, {15, 14, "-RESETOPT", 1},  {18, 49, "-SAVEHOST", 1},
        {20, 18, "-MINIDUMPLEVEL", 1},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(cfi_paramTable[n.row].id, n.id);
        EXPECT_STREQ(cfi_paramTable[n.row].name, n.name);
        EXPECT_EQ(cfi_paramTable[n.row].valueType, n.type);
        EXPECT_EQ(cfi_paramTable[n.row].groupMask, 0x80000000ull);
    }
    for (int row = 0; row <= 20; ++row) EXPECT_NE(cfi_paramTable[row].name, nullptr) << row;
    // Rows 21 and 22 have names but also the id -1 that ends a scan. The nameless cells after them
    // can still hold values.
    EXPECT_EQ(cfi_paramTable[21].id, -1);
    EXPECT_STREQ(cfi_paramTable[21].name, "-y");
    EXPECT_EQ(cfi_paramTable[22].id, -1);
    EXPECT_STREQ(cfi_paramTable[22].name, "-z");
    for (int row = 23; row < CFI_PARAM_TABLE_ROWS; ++row) EXPECT_EQ(cfi_paramTable[row].name, nullptr);
    // The texts are compared letter for letter, so their spelling and the trailing space are fixed
    // here.
    EXPECT_STREQ(cfi_paramTable[1].text, "Select an CNA Port Index ");
    EXPECT_STREQ(cfi_paramTable[9].text, "Serial Number for flash actiation for -flashsupport switch");
}

int g_instance = -100;
int g_legacy = -100;

TEST_F(GlobalParams, InstanceBecomesCurrentBeforeTheCheck) {
    CFI_PROGRAM s = test_program();
    s.selectPort = [](int i) { g_instance = g_legacy = i; };
    bind_test_program(s);

    EXPECT_EQ(cfi_checkInstParam(), 100);
    EXPECT_EQ(cfi_setInstParam("5"), 0);
    EXPECT_EQ(cfi_checkInstParam(), 0);
    EXPECT_EQ(cfi_paramInt(CFI_PARAM_INSTANCE, -1), 5);
    EXPECT_EQ(g_instance, 5);
    // The set function accepts any number and selects the port at once; the range is judged only
    // by the check. After 40 is refused, port 40 is therefore still the selected one. A text that
    // is no number, like the x below, selects port 0.
    EXPECT_EQ(cfi_setInstParam("40"), 0);
    EXPECT_EQ(cfi_checkInstParam(), 100);
    EXPECT_EQ(g_instance, 40);
    EXPECT_EQ(g_legacy, 40);
    EXPECT_EQ(cfi_setInstParam("x"), 100);
    EXPECT_EQ(g_instance, 0);
}

TEST_F(GlobalParams, ValuesSurvivingAMenuAction) {
    ASSERT_EQ(cfi_setInstParam("3"), 0);
    ASSERT_EQ(cfi_setPause("on"), 0);
    ASSERT_EQ(cfi_setFWFile("image.bin"), 0);
    ASSERT_EQ(set_CFGFile("saved.cfg"), 0);
    ASSERT_EQ(app_setImportPort("HF"), 0);  // a cell beyond the end row
    // The type 1 file names are dropped. The import text stays whatever its type, because clearing
    // ends at the id -1 in row 21.
    cfi_FW_clearParamTbl(cfi_paramTable);
    EXPECT_EQ(cfi_paramInt(CFI_PARAM_INSTANCE, -1), 3);
    EXPECT_EQ(cfi_checkPause(), 0);
    EXPECT_EQ(cfi_checkFWFile(), 100);
    EXPECT_EQ(check_CFGFile(), 100);
    EXPECT_STREQ(cfi_paramText(CFI_PARAM_IMPORT), "HF");
}

TEST_F(GlobalParams, FunctionsWorkOnTheNumberOfTheirId) {
    // The value goes to the cell numbered by the id, 19, although the row named -CFG_FILE is at
    // position 14. Cell 14 belongs to the reset option, which is stored there as typed and checked
    // without regard to case.
    ASSERT_EQ(set_CFGFile("cfg.txt"), 0);
    EXPECT_STREQ(static_cast<char*>(cfi_paramTable[19].value), "cfg.txt");
    EXPECT_EQ(cfi_paramTable[14].value, nullptr);
    ASSERT_EQ(setChipResetOpt("ReSeT"), 0);
    EXPECT_STREQ(static_cast<char*>(cfi_paramTable[14].value), "ReSeT");
    EXPECT_EQ(checkChipResetOpt(), 0);
}

TEST_F(GlobalParams, FileChecks) {
    testsupport::TempDir dir;
    const std::string present = dir.file("present.bin");
    testsupport::write_text(present, "x");
    // An unset file name answers 100, while a name whose file is missing answers 110.
    EXPECT_EQ(cfi_checkFWFile(), 100);
    ASSERT_EQ(cfi_setFWFile(dir.file("absent.bin").c_str()), 0);
    EXPECT_EQ(cfi_checkFWFile(), 110);
    ASSERT_EQ(cfi_setFWFile(present.c_str()), 0);
    EXPECT_EQ(cfi_checkFWFile(), 0);
    ASSERT_EQ(set_VTCFGFile(dir.file("absent.cfg").c_str()), 0);
    EXPECT_EQ(check_VTCFGFile(), 110);
    // The same missing file passes here, since a file about to be written need not exist yet.
    EXPECT_EQ(check_VTCFGFile_ForWriting(), 0);
    // Without the team layer the driver package cannot be read.
    ASSERT_EQ(setVTDriverFile(present.c_str()), 0);
    EXPECT_EQ(checkVTDriverFile(), 110);
}

struct CheckCase {
    int (*set)(const char*);
    int (*check)();
    const char* text;  // nullptr: unset
    int rc;
};

// The set function takes a non-const pointer, so it gets a writable copy. That copy is gone on
// return, and the later check can only work on text the row holds itself.
int set_restore(const char* t) {
    std::string copy(t);
    return cfi_app_setRestoreDefaults(copy.data());
}

TEST_F(GlobalParams, ChecksOfWordsLettersAndLists) {
    // Gives "0," to "32,", 33 numbers in 89 characters. That is short enough to be stored whole,
    // so the refusal comes from the list check and not from a cut text.
    const std::string list33 = [] {
        std::string s;
        for (int i = 0; i < 33; ++i) s += std::to_string(i) + ",";
        return s;
    }();
    // The level allows spaces around a number from 0 to 7; 8 is out of range with 100, while 7x is
    // no number and gives 113. Restore letters ignore case, but a repeated letter (FF) or A next
    // to another letter (AF) is refused, and an empty text passes. Import letters must be upper
    // case, and B is refused alone but accepted in TB.
    const CheckCase cases[] = {
        {&setVTDriverForceOpt, &checkVTDriverForceOpt, "ON", 0},
        {&setVTDriverForceOpt, &checkVTDriverForceOpt, "maybe", 100},
        {&setChipResetOpt, &checkChipResetOpt, "NoReset", 0},
        {&setChipResetOpt, &checkChipResetOpt, "reset2", 100},
        {&cfi_setFWMiniDumpEnable, &cfi_checkFWMiniDumpEnable, "Off", 0},
        {&cfi_setFWMiniDumpParam, &cfi_checkFWMiniDumpParam, "NOFORCE", 0},
        {&cfi_setFWMiniDumpParam, &cfi_checkFWMiniDumpParam, "force", 0},
        {&cfi_setFWMiniDumpParam, &cfi_checkFWMiniDumpParam, "forced", 100},
        {&cfi_setFWMiniDumpLevel, &cfi_checkFWMiniDumpLevel, "7", 0},
        {&cfi_setFWMiniDumpLevel, &cfi_checkFWMiniDumpLevel, " 0 ", 0},
        {&cfi_setFWMiniDumpLevel, &cfi_checkFWMiniDumpLevel, "8", 100},
        {&cfi_setFWMiniDumpLevel, &cfi_checkFWMiniDumpLevel, "7x", 113},
        {&set_restore, &cfi_app_checkRestoreDefaults, "fnc", 0},
        {&set_restore, &cfi_app_checkRestoreDefaults, "FF", 100},
        {&set_restore, &cfi_app_checkRestoreDefaults, "AF", 100},
        {&set_restore, &cfi_app_checkRestoreDefaults, "a", 0},
        {&set_restore, &cfi_app_checkRestoreDefaults, "", 0},
        {&app_setImportPort, &app_checkImportPort, "TB", 0},
        {&app_setImportPort, &app_checkImportPort, "B", 100},
        {&app_setImportPort, &app_checkImportPort, "HA", 100},
        {&app_setImportPort, &app_checkImportPort, "HFNITCB", 0},
        {&app_setImportPort, &app_checkImportPort, "hf", 100},
        {&app_setListOfDestinationPort, &app_checkListOfDestinationPort, "All", 0},
        {&app_setListOfDestinationPort, &app_checkListOfDestinationPort, "1,2;3", 0},
        {&app_setListOfDestinationPort, &app_checkListOfDestinationPort, "0", 0},
        {&app_setListOfDestinationPort, &app_checkListOfDestinationPort, "1,x", 100},
        {&app_setListOfDestinationPort, &app_checkListOfDestinationPort, "-1", 100},
        {&app_setListOfDestinationPort, &app_checkListOfDestinationPort, list33.c_str(), 100},
        {&app_setSourcePort, &app_checkSourcePort, "4", 0},
        {&setPortAlias, &checkPortAlias, "alias", 0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Storing succeeds even for the texts that are refused afterwards; only the check judges
        // the content.
        ASSERT_EQ(c.set(c.text), 0);
        EXPECT_EQ(c.check(), c.rc);
    }
    // The last restore text in the table was empty. It is kept as an empty string, which is not
    // the same as an unset row.
    EXPECT_STREQ(cfi_paramText(CFI_PARAM_RESTORE_DEFAULTS), "");
    cfi_FW_clearParamTbl(cfi_paramTable);
    // With the values cleared, these checks refuse an unset row instead of taking it as a default.
    for (auto check : {&checkVTDriverForceOpt, &checkChipResetOpt, &cfi_checkFWMiniDumpParam,
                       &cfi_checkFWMiniDumpLevel, &cfi_checkFWMiniDumpEnable, &checkPortAlias})
        EXPECT_EQ(check(), 100);
    for (auto check : {&cfi_checkCount, &cfi_checkLBType, &cfi_checkStop, &cfi_checkFieldOutput})
        EXPECT_EQ(check(), 100);
}

TEST_F(GlobalParams, ForcedMiniDumpCanBeSuppressed) {
    CFI_PROGRAM s = test_program();
    // Reports just this one feature as on. The word force is then refused by the check, though it
    // is still stored, and noforce keeps passing.
    s.featureCode = [](CFI_FEATURE f) { return f == CFI_FEATURE_FORCE_MINIDUMP_SUPPRESSED ? 1 : 0; };
    bind_test_program(s);
    ASSERT_EQ(cfi_setFWMiniDumpParam("Force"), 0);
    EXPECT_EQ(cfi_checkFWMiniDumpParam(), 100);
    ASSERT_EQ(cfi_setFWMiniDumpParam("noforce"), 0);
    EXPECT_EQ(cfi_checkFWMiniDumpParam(), 0);
}

TEST_F(GlobalParams, PortSelections) {
    // The -1 entries show which slots were written. "3,,12;0" fills three of them, skips the empty
    // item and leaves the fourth at -1; the 0 returned means success and is not a count.
    int numbers[4] = {-1, -1, -1, -1};
    EXPECT_EQ(cfi_app_ALL_or_numberS("aLL", numbers, 4), CFI_SEL_ALL);
    EXPECT_EQ(cfi_app_ALL_or_numberS("", numbers, 4), CFI_SEL_INVALID);
    EXPECT_EQ(cfi_app_ALL_or_numberS(nullptr, numbers, 4), CFI_SEL_INVALID);
    EXPECT_EQ(cfi_app_ALL_or_numberS(",;", numbers, 4), CFI_SEL_INVALID);
    EXPECT_EQ(cfi_app_ALL_or_numberS("3,,12;0", numbers, 4), 0);
    EXPECT_EQ(numbers[0], 3);
    EXPECT_EQ(numbers[1], 12);
    EXPECT_EQ(numbers[2], 0);
    EXPECT_EQ(numbers[3], -1);
    // Five numbers for four slots are refused as a whole and not cut to the first four.
    EXPECT_EQ(cfi_app_ALL_or_numberS("1,2,3,4,5", numbers, 4), CFI_SEL_INVALID);
}

TEST_F(GlobalParams, InteractiveMode) {
    // Static because the table row keeps the bare pointer after this function has returned, until
    // TearDown drops it.
    static char on[] = "on";
    EXPECT_EQ(cfi_in_interactive_mode(), 0);
    cfi_paramTable[CFI_PARAM_INTERACTIVE].value = on;
    EXPECT_EQ(cfi_in_interactive_mode(), 1);
    EXPECT_EQ(cfi_pauseWanted(), 0);  // pauses are off
    ASSERT_EQ(cfi_setPause("on"), 0);
    EXPECT_EQ(cfi_pauseWanted(), 1);
    // The controller overrides the row: the mode reads 0 although the row still holds "on", and
    // the pause goes with it although pauses are still switched on.
    setInteractiveController_2(1);
    EXPECT_EQ(checkInteractiveController_2(), 1);
    EXPECT_EQ(cfi_in_interactive_mode(), 0);
    EXPECT_EQ(cfi_pauseWanted(), 0);
}

TEST_F(GlobalParams, ProgramVersion) { EXPECT_STREQ(cfi_getProgramVersion(), "1.1.03.60"); }

}  // namespace

// A file name longer than a text value holds is refused and leaves the value
// unset: cut short, it would name another file.
TEST_F(GlobalParams, FileNamesThatDoNotFitAreRefused) {
    const struct {
        int number;
        int (*set)(const char*);
    } rows[] = {
        {CFI_PARAM_FWFILE, &cfi_setFWFile},         {CFI_PARAM_FWFILE_2, &cfi_setFWFile_2},
        {CFI_PARAM_FWFILE_3, &cfi_setFWFile_3},     {CFI_PARAM_VTDRIVERFILE, &setVTDriverFile},
        {CFI_PARAM_VTCFGFILE, &set_VTCFGFile},      {CFI_PARAM_CFG_FILE, &set_CFGFile},
        {CFI_PARAM_MINIDUMPFNAME, &cfi_setFWMiniDumpFile}, {CFI_PARAM_SAVEHOST, &cfi_app_setSaveHost},
    };
    // The slash makes the lengths 127 and 128, the longest name that fits and one character more.
    const std::string fits = "/" + std::string(126, 'f'), too_long = "/" + std::string(127, 'f');
    for (const auto& r : rows) {
        SCOPED_TRACE(r.number);
        ASSERT_EQ(r.set(fits.c_str()), 0);
        ASSERT_NE(cfi_paramText(r.number), nullptr);
        EXPECT_EQ(std::string(cfi_paramText(r.number)), fits);
        // The refused call also drops the name stored just before, so a caller that ignores the
        // 100 cannot go on with the old file.
        EXPECT_EQ(r.set(too_long.c_str()), 100);
        EXPECT_EQ(cfi_paramText(r.number), nullptr);
    }
    // Other texts keep the table's rule: the first 127 characters.
    ASSERT_EQ(setPortAlias(too_long.c_str()), 0);
    // The first 127 characters of too_long are exactly fits, so the cut alias equals it.
    EXPECT_EQ(std::string(cfi_paramText(CFI_PARAM_ALIAS)), fits);
}
