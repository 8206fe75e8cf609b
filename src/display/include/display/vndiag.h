// The diagnostic tool mode ("-vndiag"): its switch table, the two passes
// over the user's switches and the test actions.
#pragma once

#include <cstdint>

struct VNDIAG_INFO {
    int32_t argc;
    char** argv;  // the caller's array, not copied
    char interfaceName[128];  // empty until -i matches a port
    int32_t selectedPort;     // 0-based; -1 while -i searches
    int32_t loopCount;
    char suppression[32][8];
    int32_t suppressionCount;
};

// Handed to every action, zeroed before each one; -i and -c fill it.
struct VNDIAG_SWITCH_ARGS {
    char text[64];
    char interfaceName[128];
    int32_t count;
};

using VNDIAG_ACTION = int (*)(VNDIAG_SWITCH_ARGS* args);

struct VNDIAG_SWITCH_PAIR {
    const char* shortName;
    const char* longName;
    int32_t isDefault;
    int32_t isTest;
    int32_t isNegation;  // informational: negations are known by their names
    const char* help;
    VNDIAG_ACTION action;
};

// What the tool's tests run of the layers above the displays: the command-line
// test handlers and the loopback rows of the port parameter table. The front
// end fills this record once and binds it at start-up; every member is required.
struct VNDIAG_UPPER_SERVICES {
    int (*registerTest)();
    int (*interruptTest)();
    int (*hwTest)();
    int (*ledTest)();
    int (*intLoopback)();
    int (*extLoopback)();
    int (*setLoopbackNumberOfTests)(const char* text);
    int (*checkLoopbackNumberOfTests)();
    int (*setLoopbackOnError)(const char* text);
    int (*checkLoopbackOnError)();
};

constexpr bool vndiag_upperComplete(const VNDIAG_UPPER_SERVICES& u) {
    return u.registerTest && u.interruptTest && u.hwTest && u.ledTest && u.intLoopback && u.extLoopback &&
           u.setLoopbackNumberOfTests && u.checkLoopbackNumberOfTests && u.setLoopbackOnError &&
           u.checkLoopbackOnError;
}
// A member added to the record must be added to the check above.
static_assert(sizeof(VNDIAG_UPPER_SERVICES) == 10 * sizeof(void (*)()));

// Kept by pointer; false, and nothing bound, for null or an incomplete record.
[[nodiscard]] bool vndiag_bind_upper(const VNDIAG_UPPER_SERVICES* services);
// The bound record; a test run without one ends the process with a message.
const VNDIAG_UPPER_SERVICES& vndiag_upper();

int vndiag_is_active();
unsigned vndiag_set_active(unsigned active);

void vndiag_init();
VNDIAG_INFO* vndiag_get_vndiag();
VNDIAG_SWITCH_PAIR* vndiag_switch_table();

int vndiag_analyze_user_switches(int argc, char** argv);
int vndiag_main_processing();
int vndiag_doExecute(const VNDIAG_SWITCH_PAIR* row, VNDIAG_SWITCH_ARGS* args);
int vndiag_doExecute_IMPLEMENTATION(const char* name, VNDIAG_SWITCH_ARGS* args);
int vndiag_find_tbl_idx(const char* name);
bool vndiag_is_switch_suppressed(const char* shortName);

int vndiag_action_interface(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_ALL(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_DEFAULT(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_registerstest(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_FLASH(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_interrupttest(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_linkstatustest(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_internalloopbacktest(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_HWtest(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_LED(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_externalloopbacktest(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_count(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_help(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_version(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_viewinterfaces(VNDIAG_SWITCH_ARGS* args);
int vndiag_action_adapterstests(VNDIAG_SWITCH_ARGS* args);
