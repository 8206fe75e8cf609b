// The global parameter table: rows 0 to 20 named, the end row, a second end
// row and the unnamed value cells up to row 99. Every function works on the
// parameter number of its id, whatever row that number names.
#include "framework/cfi_bind.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A named row of the table; none of them can be set by name.
constexpr CFI_PARAM_ROW prow(int32_t id, const char* name, const char* text, int32_t type,
                             CFI_SET_FN set = nullptr, CFI_CHECK_FN check = nullptr,
                             CFI_READ_FN read = nullptr, CFI_SPARE_FN spare = nullptr) {
    // Starting from an empty row leaves each member not named here at its default. The hidden
    // group mask goes on every row built this way.
    CFI_PARAM_ROW r{};
    r.id = id;
    r.name = name;
    r.text = text;
    r.valueType = type;
    r.set = set;
    r.check = check;
    r.read = read;
    r.spare = spare;
    r.groupMask = CFI_GROUP_HIDDEN;
    return r;
}

// Marks the end for loops that walk a table row by row, such as those over menu items. It carries
// no setter, check or read function.
constexpr CFI_PARAM_ROW end_row(const char* name) {
    CFI_PARAM_ROW r{};
    r.id = CFI_END_ROW_ID;
    r.name = name;
    return r;
}

// An unnamed value cell.
constexpr CFI_PARAM_ROW cell(int32_t number, int32_t type = 0, CFI_SET_FN set = nullptr,
                             CFI_CHECK_FN check = nullptr) {
    // Cells have no name and lie behind the end rows, so code gets at them by number. They have no
    // read function either, and FW_getParams therefore passes over them without a prompt.
    CFI_PARAM_ROW r{};
    r.id = number;
    r.valueType = type;
    r.set = set;
    r.check = check;
    return r;
}

}  // namespace

// Code indexes this array by position, and position and id differ for the rows in places 14 to 20:
// "-CFG_FILE" with id 19 stands in place 14, "-RESETOPT" with id 14 in place 15. From place 23 on,
// the two agree again. Adding or removing a row shifts all the cells behind it, so keep the count
// and the order.
CFI_PARAM_ROW cfi_paramTable[CFI_PARAM_TABLE_ROWS] = {
    prow(0, "-P", "Parameter on CNA FW", 5, &setPortParam, &checkPortParam, &readPortParam),
    prow(1, "-I", "Select an CNA Port Index ", 6, &cfi_setInstParam, &cfi_checkInstParam, &cfi_readInstParam),
    prow(2, "-PA", "Pause after each cmd", 12, &cfi_setPause, &cfi_checkPause),
    prow(3, "-INTCTRL1", "Interactive Controller 1", 12, &setInteractiveController1, &checkInteractiveController1),
    prow(4, "-C", nullptr, 4),
    prow(5, "-U", nullptr, 5),
    prow(6, "-ALIAS", "Set Port Alias", 1, &setPortAlias, &checkPortAlias, &readPortAlias, &getPortAlias),
    prow(7, "-FWFILE", "Firmware File Name", 1, &cfi_setFWFile, &cfi_checkFWFile, &cfi_readFWFile),
    prow(8, "-FWFILE_2", "Firmware File Name 2", 1, &cfi_setFWFile_2, &cfi_checkFWFile_2, &cfi_readFWFile_2),
    prow(9, "-FWFILE_SN", "Serial Number for flash actiation for -flashsupport switch", 1, &cfi_setFWFile_SN, &cfi_checkFWFile_SN, &cfi_readFWFile_SN),
    prow(10, "-FWFILE_3", "File Name 3", 1, &cfi_setFWFile_3, &cfi_checkFWFile_3, &cfi_readFWFile_3),
    prow(11, "-VTDRIVERFILE", "VLAN Teaming Driver File Name", 1, &setVTDriverFile, &checkVTDriverFile, &readVTDriverFile),
    prow(12, "-VTDRIVERFORCE", "VLAN Teaming Driver Force Install Option", 1, &setVTDriverForceOpt, &checkVTDriverForceOpt, &readVTDriverForceOpt),
    prow(13, "-VTCFGFILE", "VT Config State File Name", 1, &set_VTCFGFile, &check_VTCFGFile, &read_VTCFGFile),
    prow(19, "-CFG_FILE", "Save Restore Configuration", 1, &set_CFGFile, &check_CFGFile, &read_CFGFile),
    prow(14, "-RESETOPT", "Reset Option - Used for Chip Reset", 1, &setChipResetOpt, &checkChipResetOpt, &readChipResetOpt),
    prow(15, "-MINIDUMPFNAME", "Firmware Mini Dump File Name", 1, &cfi_setFWMiniDumpFile, &cfi_checkFWMiniDumpFile, &cfi_readFWMiniDumpFile),
    prow(16, "-MINIDUMPPARAM", "Firmware Mini Dump Param", 1, &cfi_setFWMiniDumpParam, &cfi_checkFWMiniDumpParam, &cfi_readFWMiniDumpParam),
    prow(49, "-SAVEHOST", "Save Host", 1),
    prow(17, "-MINIDUMPENABLE", "Firmware Mini Dump Enable", 1, &cfi_setFWMiniDumpEnable, &cfi_checkFWMiniDumpEnable, &cfi_readFWMiniDumpEnable),
    prow(18, "-MINIDUMPLEVEL", "Firmware Mini Dump Mask Level", 1, &cfi_setFWMiniDumpLevel, &cfi_checkFWMiniDumpLevel, &cfi_readFWMiniDumpLevel),
    end_row("-y"),
    end_row("-z"),
    cell(23), cell(24),
    cell(25, 0, nullptr, &cfi_checkCount),
    cell(26), cell(27), cell(28), cell(29), cell(30),
    cell(31, 0, nullptr, &cfi_checkLBType),
    cell(32, 0, nullptr, &cfi_checkStop),
    cell(33), cell(34),
    cell(35, 0, nullptr, &cfi_checkFieldOutput),
    cell(36), cell(37), cell(38), cell(39), cell(40), cell(41), cell(42), cell(43),
    cell(44), cell(45), cell(46),
    cell(47, 1, nullptr, &cfi_app_checkRestoreDefaults),
    cell(48, 1, &app_setImportPort, &app_checkImportPort),
    cell(49, 1, &cfi_app_setSaveHost, nullptr),
    cell(50, 0, &app_setSourcePort, &app_checkSourcePort),
    cell(51), cell(52), cell(53), cell(54), cell(55), cell(56), cell(57), cell(58),
    cell(59), cell(60), cell(61), cell(62), cell(63), cell(64), cell(65), cell(66),
    cell(67), cell(68), cell(69), cell(70),
    cell(71, 1, &app_setListOfDestinationPort, &app_checkListOfDestinationPort),
    cell(72), cell(73), cell(74), cell(75), cell(76), cell(77), cell(78), cell(79),
    cell(80), cell(81), cell(82), cell(83), cell(84), cell(85), cell(86), cell(87),
    cell(88), cell(89), cell(90), cell(91), cell(92), cell(93), cell(94), cell(95),
    cell(96), cell(97), cell(98), cell(99),
};

namespace {

// Interactive controller 2: 1 while a menu action runs a command-line
// implementation.
int g_interactive_controller_2 = 0;

// Does no range check. The CFI_PARAM_ constants can go straight in, but a number from outside has
// to be tested first, as cfi_paramInt and cfi_paramText do.
CFI_PARAM_ROW& param(int number) { return cfi_paramTable[number]; }

// The row's own type goes along with the text, and the value pointer is passed by address so that
// the call can replace it. Throughout this file a null value means unset.
int set_param(int number, const char* text) {
    CFI_PARAM_ROW& row = param(number);
    return cfi_FW_SetParam(text, row.valueType, &row.value);
}

// A file name longer than the value holds is refused and leaves the value
// unset: cut short, it would name another file (written, flashed or read
// in its place). An empty name names no file: the value stays unset, and
// the cell's check (or the command) answers as for a missing name.
int set_file_param(int number, const char* text) {
    if (text != nullptr && text[0] == '\0') {
        cfi_FW_clearParam(cfi_paramTable, number);
        return 0;
    }
    // A length equal to the size is already too long, because the terminator needs a place: the
    // longest name accepted is one character shorter than CFI_TEXT_VALUE_SIZE.
    if (text != nullptr && std::strlen(text) >= static_cast<size_t>(CFI_TEXT_VALUE_SIZE)) {
        cfi_FW_clearParam(cfi_paramTable, number);
        return CLI_ERR_CLI_INV;
    }
    return set_param(number, text);
}

// The common check: 100 while the value is unset.
int check_set(int number) { return param(number).value != nullptr ? 0 : CLI_ERR_CLI_INV; }

// Stands behind nearly all read functions in the table. FW_getParams calls those for a menu item,
// and when it ends with a nonzero result the menu prints the error and does not run the item's
// action.
int read_param(int number) { return static_cast<int>(cfi_FW_readParamValue(cfi_paramTable, number)); }

// 100 when unset, 110 when the named file does not exist.
int check_file(int number) {
    // Meant for files that must already be there. cfi_OSS_FileExists answers 0 for an existing
    // file, so the comparison with 0 is the success case.
    const char* name = cfi_paramText(number);
    if (name == nullptr) return CLI_ERR_CLI_INV;
    return cfi_OSS_FileExists(name) == 0 ? 0 : CLI_ERR_CLI_INVFILE;
}

// 0 when the value is one of the two words, any case.
int check_either(int number, const char* a, const char* b) {
    // An unset value and a wrong word give the same code, so the caller cannot tell them apart.
    const char* text = cfi_paramText(number);
    if (text == nullptr) return CLI_ERR_CLI_INV;
    return (strcasecmp(text, a) == 0 || strcasecmp(text, b) == 0) ? 0 : CLI_ERR_CLI_INV;
}

}  // namespace

// The fallback covers both an unset value and a number outside the table. The value is read as a
// 32-bit integer without a look at the row's type, so use this only for rows that hold one.
int cfi_paramInt(int number, int fallback) {
    if (number < 0 || number >= CFI_PARAM_TABLE_ROWS || param(number).value == nullptr) return fallback;
    return *static_cast<const int32_t*>(param(number).value);
}

// Hands out the row's own value, not a copy, so do not rely on the pointer across a later set or
// clear of that row. Null means unset or out of range.
const char* cfi_paramText(int number) {
    if (number < 0 || number >= CFI_PARAM_TABLE_ROWS) return nullptr;
    return static_cast<const char*>(param(number).value);
}

// Borrows the value pointer of the "-P" row to hold a whole table. readPortParam casts it back, so
// the table must outlive its use there and be set before a port's parameters are asked for.
void cfi_setPortParamTable(CFI_PARAM_ROW* table) { param(CFI_PARAM_PORTPARAM).value = table; }

// Takes no text: storing one would overwrite the table pointer kept in this row.
int setPortParam(const char*) { return 0; }
// Nothing to check as a whole; readPortParam runs the check of each single parameter as it is
// entered.
int checkPortParam() { return 0; }

// Besides storing the value, this makes the number the program's selected port, which
// readPortParam looks at later. A null text leaves the selection as it was. The result tells only
// how the storing went.
int cfi_setInstParam(const char* text) {
    TRACEN_ENTER();
    const int rc = set_param(CFI_PARAM_INSTANCE, text);
    if (text != nullptr) {
        const int instance = static_cast<int>(std::strtol(text, nullptr, 10));
        cfi_program().selectPort(instance);
    }
    return rc;
}
int cfi_checkInstParam() {
    // The fallback of -1 lies outside 0 to 31, so an unset instance fails the same test as one
    // that is too large.
    const int instance = cfi_paramInt(CFI_PARAM_INSTANCE, -1);
    return (instance >= 0 && instance <= 31) ? 0 : CLI_ERR_CLI_INV;
}
int cfi_readInstParam() { return read_param(CFI_PARAM_INSTANCE); }

int cfi_setPause(const char* text) { return set_param(CFI_PARAM_PAUSE, text); }
// Only asks whether a value is present, not what it is. cfi_pauseWanted builds on that: any stored
// value turns the pause on.
int cfi_checkPause() { return check_set(CFI_PARAM_PAUSE); }
int setInteractiveController1(const char* text) { return set_param(CFI_PARAM_INTCTRL1, text); }
int checkInteractiveController1() { return check_set(CFI_PARAM_INTCTRL1); }

int setPortAlias(const char* text) { return set_param(CFI_PARAM_ALIAS, text); }
int checkPortAlias() { return check_set(CFI_PARAM_ALIAS); }
int readPortAlias() { return read_param(CFI_PARAM_ALIAS); }
// Fills the spare slot of the alias row and simply answers 0.
int getPortAlias() { return 0; }

int cfi_setFWFile(const char* text) { return set_file_param(CFI_PARAM_FWFILE, text); }
int cfi_checkFWFile() { return check_file(CFI_PARAM_FWFILE); }
int cfi_readFWFile() { return read_param(CFI_PARAM_FWFILE); }
int cfi_setFWFile_2(const char* text) { return set_file_param(CFI_PARAM_FWFILE_2, text); }
// Unlike the first firmware file, the second and third are checked only for a given name; whether
// the file exists is not looked at here.
int cfi_checkFWFile_2() { return check_set(CFI_PARAM_FWFILE_2); }
int cfi_readFWFile_2() { return read_param(CFI_PARAM_FWFILE_2); }
// A serial number is no file name, so the length and empty-name rules of set_file_param do not
// apply.
int cfi_setFWFile_SN(const char* text) { return set_param(CFI_PARAM_FWFILE_SN, text); }
int cfi_checkFWFile_SN() { return check_set(CFI_PARAM_FWFILE_SN); }
int cfi_readFWFile_SN() { return read_param(CFI_PARAM_FWFILE_SN); }
int cfi_setFWFile_3(const char* text) { return set_file_param(CFI_PARAM_FWFILE_3, text); }
int cfi_checkFWFile_3() { return check_set(CFI_PARAM_FWFILE_3); }
int cfi_readFWFile_3() { return read_param(CFI_PARAM_FWFILE_3); }

int setVTDriverFile(const char* text) { return set_file_param(CFI_PARAM_VTDRIVERFILE, text); }
int checkVTDriverFile() {
    const char* package = cfi_paramText(CFI_PARAM_VTDRIVERFILE);
    if (package == nullptr) return CLI_ERR_CLI_INV;
    // Whatever reason the package check gives, the caller sees the one code for an invalid file.
    return cfi_program().checkDriverPackage(package) == 0 ? 0 : CLI_ERR_CLI_INVFILE;
}
int readVTDriverFile() { return read_param(CFI_PARAM_VTDRIVERFILE); }
int setVTDriverForceOpt(const char* text) { return set_param(CFI_PARAM_VTDRIVERFORCE, text); }
int checkVTDriverForceOpt() { return check_either(CFI_PARAM_VTDRIVERFORCE, "on", "off"); }
int readVTDriverForceOpt() { return read_param(CFI_PARAM_VTDRIVERFORCE); }

int set_VTCFGFile(const char* text) { return set_file_param(CFI_PARAM_VTCFGFILE, text); }
int check_VTCFGFile() { return check_file(CFI_PARAM_VTCFGFILE); }
// For a file about to be written a name is enough, since it need not exist yet; check_VTCFGFile
// would refuse a new one.
int check_VTCFGFile_ForWriting() { return check_set(CFI_PARAM_VTCFGFILE); }
int read_VTCFGFile() { return read_param(CFI_PARAM_VTCFGFILE); }

int set_CFGFile(const char* text) { return set_file_param(CFI_PARAM_CFG_FILE, text); }
int check_CFGFile() { return check_file(CFI_PARAM_CFG_FILE); }
int read_CFGFile() { return read_param(CFI_PARAM_CFG_FILE); }
int setChipResetOpt(const char* text) { return set_param(CFI_PARAM_RESETOPT, text); }
// Compared without regard to case, so "Reset" passes; an unset option is an error, not a default.
int checkChipResetOpt() { return check_either(CFI_PARAM_RESETOPT, "reset", "noreset"); }
int readChipResetOpt() { return read_param(CFI_PARAM_RESETOPT); }

int cfi_setFWMiniDumpFile(const char* text) { return set_file_param(CFI_PARAM_MINIDUMPFNAME, text); }
// Asks for a name only and does not look for the file.
int cfi_checkFWMiniDumpFile() { return check_set(CFI_PARAM_MINIDUMPFNAME); }
int cfi_readFWMiniDumpFile() { return read_param(CFI_PARAM_MINIDUMPFNAME); }
// The matching check is in cfi_param_checks.cpp, as it also has to ask the program for a feature
// code.
int cfi_setFWMiniDumpParam(const char* text) { return set_param(CFI_PARAM_MINIDUMPPARAM, text); }
int cfi_readFWMiniDumpParam() { return read_param(CFI_PARAM_MINIDUMPPARAM); }
int cfi_setFWMiniDumpEnable(const char* text) { return set_param(CFI_PARAM_MINIDUMPENABLE, text); }
int cfi_checkFWMiniDumpEnable() { return check_either(CFI_PARAM_MINIDUMPENABLE, "on", "off"); }
int cfi_readFWMiniDumpEnable() { return read_param(CFI_PARAM_MINIDUMPENABLE); }
// cfi_checkFWMiniDumpLevel reads this value back as text, which lets it refuse "3x" instead of
// taking the leading 3.
int cfi_setFWMiniDumpLevel(const char* text) { return set_param(CFI_PARAM_MINIDUMPLEVEL, text); }
int cfi_readFWMiniDumpLevel() { return read_param(CFI_PARAM_MINIDUMPLEVEL); }

// This check and the three after it test for presence only. Their cells have no setter in the
// table, so the values come in by another way than the row's set function.
int cfi_checkCount() { return check_set(CFI_PARAM_LB_COUNT); }
int cfi_checkLBType() { return check_set(CFI_PARAM_LB_TYPE); }
int cfi_checkStop() { return check_set(CFI_PARAM_LB_STOP); }
int cfi_checkFieldOutput() { return check_set(CFI_PARAM_FIELD_OUTPUT); }

int cfi_app_setRestoreDefaults(char* text) {
    // Changes the caller's buffer in place, so it must be writable: "fn" becomes "FN" before it is
    // stored, and the check accepts capitals only. The non-const argument also keeps this function
    // out of the table's setter column, which is why cell 47 has none.
    cfi_ui_strToUpper(text);
    return set_param(CFI_PARAM_RESTORE_DEFAULTS, text);
}
int app_setImportPort(const char* text) { return set_param(CFI_PARAM_IMPORT, text); }
// Attached to cell 49; the named "-SAVEHOST" row, though its id is also 49, has no functions of
// its own.
int cfi_app_setSaveHost(const char* text) { return set_file_param(CFI_PARAM_SAVEHOST, text); }
int app_setSourcePort(const char* text) { return set_param(CFI_PARAM_SOURCE_PORT, text); }
int app_checkSourcePort() { return 0; }
int app_setListOfDestinationPort(const char* text) { return set_param(CFI_PARAM_DEST_PORTS, text); }

// With the interactive value set, the answer is 1 while controller 2 is 0 and drops to 0 while it
// is 1. A command-line implementation started from a menu thus behaves as it would on the command
// line.
int cfi_in_interactive_mode() {
    return (param(CFI_PARAM_INTERACTIVE).value != nullptr && g_interactive_controller_2 != 1) ? 1 : 0;
}
// A plain flag, not a counter: whoever sets 1 must set 0 afterwards, and an inner reset also ends
// the outer caller's setting.
int setInteractiveController_2(int value) {
    g_interactive_controller_2 = value;
    return 0;
}
int checkInteractiveController_2() { return g_interactive_controller_2; }
// Needs both the pause value and interactive mode, so there is no pause while controller 2 is 1,
// even if one was asked for.
int cfi_pauseWanted() { return (cfi_checkPause() == 0 && cfi_in_interactive_mode()) ? 1 : 0; }

const char* cfi_getProgramVersion() {
    static char version[49];
    std::snprintf(version, sizeof version, "%d.%d.%02d.%02d", 1, 1, 3, 60);
    return version;
}
