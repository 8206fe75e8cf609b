// Start-up of lanvora: run mode, configuration and trace, general
// initialisation, the switches that need no adapters, the switch check, the
// port model and then the menus or one command.
#include "framework/cfi_main.h"

#include "framework/cfgn.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_list.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_mode.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/ipaddr.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include <platform/platform.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>

// Raised when "-eoeiim" is the sole argument, which starts the menus; cfi_main lowers it at the
// start of each run.
int cfi___eoeiim__ = 0;

namespace {
// The trace file that the last set-up could not open; reported once, by the
// set-up that follows the complete configuration.
std::string g_unopenedTrace;
// Nothing lowers this again, so a process reports at most one trace file, even if a later set-up
// fails on another.
bool g_unopenedReported = false;

void report_unopened_trace_file() {
    if (g_unopenedTrace.empty() || g_unopenedReported) return;
    g_unopenedReported = true;
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to open file: %s\n", g_unopenedTrace.c_str());
    TRACEN_LOG(TRACEN_LEVEL_WARNING, "The run goes on without a trace file.\n");
}

// An array rather than a literal, because a row's value is a non-const pointer. It is static
// storage and must never reach std::free.
char g_interactiveOn[] = "on";  // the value of "-U" in an interactive run

// Only the first argument may be null, which then matches nothing; the second must be a real
// string.
bool is(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }
bool is_nocase(const char* a, const char* b) { return a != nullptr && strcasecmp(a, b) == 0; }

// The array size is deduced, so a word can be added to a list without changing a count.
template <size_t N>
bool is_any_nocase(const char* a, const char* const (&words)[N]) {
    for (const char* w : words)
        if (is_nocase(a, w)) return true;
    return false;
}

// Failure at start-up: shutdown, then exit with 1.
[[noreturn]] void fail_startup(const char* message) {
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "%s", message);
    CORE_onExit(final_cleanup(1));
}

// Sets the run mode from the first argument, compared with case. cfi_set_config_info picks its
// file by that mode, so this has to run before the configuration is read.
void set_mode_state(const char* first) {
    CFI_RUN_MODE& mode = cfi_runMode();
    if (is(first, "-vndiag")) mode.vndiagActive = 1;
    if (is(first, "-netutils")) mode.netutils = 1;
    if (is(first, "-zvqtool")) mode.xmltoolsSilent = 1;
    if (is(first, "-updtdiscover") || is(first, "-flashsupport") || is(first, "-d")) mode.zrtoolSilent = 1;
}

int feature(CFI_FEATURE f) { return cfi_program().featureCode(f); }

// Ends the process with the text's result as exit code. The dispatchers rely on this: their tests
// stand one after another without else or return.
[[noreturn]] void show_mode_text(CFI_MODE_TEXT text) { CORE_onExit(cfi_program().showModeText(text)); }

void trace_mode_codes(int vtSuppression) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "OEM code= 0x%x\n", static_cast<unsigned>(feature(CFI_FEATURE_OEM_CODE)));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "CNA_isZR = 0x%x\n", static_cast<unsigned>(feature(CFI_FEATURE_IS_ZR)));
    // Only the low byte is traced, so a code of 0x101 would show as 1.
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "main: VLAN Teaming Suppression cfg->net_cli_trace_generic_params_25 Code=%d\n",
               vtSuppression & 0xff);
}

// Run 0 is marked before a failed initialisation ends the process and run 1 after that point, so a
// trace with marker 0 alone comes from a run that failed to initialise.
void trace_run_start(int n) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "\n");
    char marker[64];
    std::snprintf(marker, sizeof marker, "*** LANVORA RUN START %d ***\n", n);
    tracen_LogRunMarker(__LINE__, __FILE__, marker);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Program Version : %s\n", cfi_getProgramVersion());
}

// The special modes' own help and version switches.
void dispatch_flashsupport(int argc, char** argv) {
    const char* mode = argv[1];
    if (is(mode, "-netutils")) cfi_runMode().netutils = 1;
    if (argc < 3) show_mode_text(CFI_MODE_TEXT_ZRTOOL_HELP);
    static const char* const kVersion[] = {"-v", "/v", "--version", "/version"};
    static const char* const kHelp[] = {"-h", "/h", "--help", "/help"};
    static const char* const kErrorInfo[] = {"-ei", "/ei", "--error-info", "/error-info"};
    static const char* const kBoardHelp[] = {"-bh", "/bh", "--boardcfg-help", "/boardcfg-help"};
    const char* second = argv[2];
    if (is_any_nocase(second, kVersion)) show_mode_text(CFI_MODE_TEXT_ZRTOOL_VERSION);
    if (is_any_nocase(second, kHelp)) show_mode_text(CFI_MODE_TEXT_ZRTOOL_HELP);
    if (is(mode, "-flashsupport") && is_any_nocase(second, kErrorInfo)) {
        // set_mode_state raised this flag for "-flashsupport"; it is lowered before the text is
        // shown, here and for the board help.
        cfi_runMode().zrtoolSilent = 0;
        show_mode_text(CFI_MODE_TEXT_ZRTOOL_ERROR_INFO);
    }
    if (is(mode, "-flashsupport") && is_any_nocase(second, kBoardHelp)) {
        cfi_runMode().zrtoolSilent = 0;
        show_mode_text(CFI_MODE_TEXT_ZRTOOL_BOARD_HELP);
    }
}

void dispatch_vndiag(int argc, char** argv, int vtSuppression) {
    if (argc < 3) show_mode_text(CFI_MODE_TEXT_VNDIAG_HELP);
    const char* second = argv[2];
    // The short switches are compared with case and the long ones without, so "--HELP" works and
    // "-H" does not.
    if (is(second, "-h") || is_nocase(second, "--help")) {
        // Help reads the configuration once more with verbose on, then sets up the trace from it,
        // so that the codes traced next go by those settings. The version switch needs none of
        // this.
        cfi_set_config_info(argc, argv, 1);
        if (cfi_set_trace_vars() != 0)
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error while general initialization of trace\n");
        report_unopened_trace_file();
        trace_mode_codes(vtSuppression);
        show_mode_text(CFI_MODE_TEXT_VNDIAG_HELP);
    }
    if (is(second, "-v") || is_nocase(second, "--version")) show_mode_text(CFI_MODE_TEXT_VNDIAG_VERSION);
}

// The interactive decision, then the switches that need no adapters.
void decide_mode_and_dispatch(int argc, char** argv, int vtSuppression) {
    // argc counts the program name, so below 2 means no arguments. "-eoeiim" followed by anything
    // else is not interactive and goes on as a command.
    if (argc < 2 || (argc == 2 && is(argv[1], "-eoeiim"))) {
        TRACEN_LOG(TRACEN_LEVEL_LOW, "no arguments, interactive mode %d\n", argc);
        cfi_paramTable[CFI_PARAM_INTERACTIVE].value = g_interactiveOn;
        if (argc == 2) cfi___eoeiim__ = 1;
        return;
    }
    const char* first = argv[1];
    // Several rows may match one word: a row that returns 0 and does not end the run lets the
    // search go on to the next. Any other result ends the process here, without final_cleanup.
    for (const CFI_EARLY_SWITCH* row = cfi_earlySwitches(); row != nullptr && row->word != nullptr; ++row) {
        if (!is(first, row->word)) continue;
        // A count of 0 accepts any number of arguments. Otherwise it includes the program name: 3
        // means the word and exactly one argument.
        if (row->argc != 0 && row->argc != argc) continue;
        const int rc = row->run(argc, argv);
        if (row->endsRun || rc != 0) CORE_onExit(rc);
    }
    if (is(first, "-flashsupport") || is(first, "-netutils")) {
        dispatch_flashsupport(argc, argv);
    } else if (is(first, "-vndiag")) {
        dispatch_vndiag(argc, argv, vtSuppression);
    }
}

}  // namespace

int file_exists(const char* path) {
    return nutils_file_exists(path);
}

// Returns a static buffer that the next call overwrites, so the caller must not free it or keep it
// across calls. Without an install directory the path is ".".
char* get_lanvora_path() {
    static char path[261];
    const char* dir = nutils_get_install_dir();
    const char* chosen = (dir != nullptr && dir[0] != '\0') ? dir : ".";
    std::strncpy(path, chosen, sizeof(path) - 1);
    // strncpy writes no terminator when the directory has 260 characters or more.
    path[sizeof(path) - 1] = '\0';
    return path;
}


int cfi_set_trace_vars() {
    tracen_init_glob_vars();
    // Forgetting the earlier failure first means that only the latest set-up counts: if a second
    // call opens its file, or the trace file is switched off, there is nothing left to report.
    g_unopenedTrace.clear();
    CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    if (!cfg->net_cli_trace_output_file.value) return 0;
    const char* path = cfg->net_cli_trace_output_file_filename.value;
    // Set-ups before the configuration is complete may run over a partial
    // record, so a failure is only noted here.
    const int rc = tracen_try_open_file(path);
    if (rc != 0) g_unopenedTrace = path;
    return rc;
}

// Reads the configuration file for the current run mode into the trace settings. A file that
// cannot be read is not an error for the caller: it is traced and the run keeps the settings it
// had. With verbose set, the file in use is also named to the user.
void cfi_set_config_info(int argc, char** argv, int verbose) {
    (void)argc;
    if (argv == nullptr) return;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Installation dir : %s\n", nutils_get_install_dir());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Working dir      : %s\n", nutils_get_wip());

    CFI_LISTM list{};
    cfi_listm_init(&list, 250, 100, sizeof(CFGN_NAME_VALUE));

    const char* mode = "general mode";
    const char* nameKey = "APP_CONFIG_NAME_DEFAULT";
    const char* name = "lanvora.cfg";
    // The first mode that applies wins. The xmltools mode changes only the label in the trace and
    // still reads lanvora.cfg; the other two have a file of their own.
    if (cfi_runMode().xmltoolsSilent) {
        mode = "xmltools mode";
    } else if (cfi_zrtoolSilent()) {
        mode = "zrtool mode";
        nameKey = "ZRTOOL_APP_CONFIG_NAME_DEFAULT";
        name = "vnflash.cfg";
    } else if (cfi_runMode().vndiagActive) {
        mode = "vndiag mode";
        nameKey = "VNDIAG_APP_CONFIG_NAME_DEFAULT";
        name = "lanvora_vndiag.cfg";
    }
    char path[261] = {};
    const char* dir = get_lanvora_path();
    cfi_OSS_get_config_file_path(dir, name, path);
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               " setting the lanvora.cfg file for %s get_lanvora_path()=%s\n %s=%s\n dtConfigFileName=%s\n",
               mode, dir, nameKey, name, path);

    const int rc = cfgn_read_config_file(path, &list);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, " return value from cfgn_read_config_file rc = %d \n", rc);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to open %s\n", path);
        // Set to 1 when no file was read and back to 0 after a successful read, so a later call
        // replaces what an earlier one left.
        cfgn_set_superimpose_cli_default_bitmask(1);
    } else {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, " %s file opened = 1 \n", path);
        // The list's values go into the trace settings first, and only then are the library's log
        // values set.
        cfgn_set_trace_cfg_values(&list);
        cfgn_set_trace_values_for_wqm();
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   " cfgn_set_trace_values_for_wqm called to set the log values for netwqmapi\n");
        if (verbose) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Using config file: %s\n", path);
            cfgn_validate_bitmasks();
        } else {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Using config file: %s\n", path);
        }
        cfgn_set_superimpose_cli_default_bitmask(0);
    }
    // Both branches meet here, so the list is released whether or not the file was read.
    cfi_listm_free(&list);
    // Asked after the file has been handled, so the line traced reflects it; nothing else here
    // depends on the answer.
    const bool suppressed = feature(CFI_FEATURE_CHIP_RESET_SUPPRESSED) != 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s\n",
               suppressed ? " *** Chip reset suppressed via lanvora.cfg file."
                          : " *** Chip reset NOT suppressed via lanvora.cfg file.");
}

// Starts the trace settings afresh, reads the configuration and initialises the program's library.
// Trace trouble on the way is only logged; the result is that of the program's initialize alone.
unsigned cfi_GenInitialize(int argc, char** argv) {
    TRACEN_ENTER();
    cfgn_init_trace_cfg_values();
    cfi_program().setLibraryLogFilter(5);
    // This first set-up works on the freshly initialised record, so that reading the configuration
    // can itself be traced.
    if (cfi_set_trace_vars() != 0)
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Error while general initialization of trace\n");
    // Verbose is 0 because cfi_main has already named the file to the user.
    cfi_set_config_info(argc, argv, 0);
    // The record is complete now: the trace file it names records the rest
    // of the run; one that cannot be opened is reported once and the run
    // goes on without it.
    cfi_set_trace_vars();
    report_unopened_trace_file();
    cfi_ipv6addr_init_error_msg();
    return static_cast<unsigned>(cfi_program().initialize());
}

// Tells whether the first argument names a row of the command table, with case; later arguments
// are left to cfi_parseCmdLine. No arguments at all is valid, since that run uses the menus. With
// no table bound, every word is refused.
int checkOnLineParam(int argc, char** argv) {
    if (argv == nullptr) return CLI_ERR_CLI_INV;
    if (argc < 2) return 0;
    // "-eoeiim" alone runs the menus.
    if (argc == 2 && is(argv[1], "-eoeiim")) return 0;
    const CFI_PARAM_ROW* table = cfi_commandTable();
    for (const CFI_PARAM_ROW* row = table; row != nullptr && !cfi_isEndRow(*row); ++row)
        if (is(argv[1], row->name)) return 0;
    return CLI_ERR_CLI_INV;
}

// Runs the whole program and ends each path through CORE_onExit. The stages build on each other:
// run mode, configuration, library, early switches, word check, host and port model, and last the
// menus or the command. The program record must be bound before the call.
void cfi_main(int argc, char** argv) {
    // A report read through a pipe or from a file leaves in a few writes.
    plat::console_hold_stdout_unless_terminal();
    cfi_resetZrtoolMode();
    if (argc > 1) set_mode_state(argv[1]);
    cfi___eoeiim__ = 0;
    // The record is prepared before the first feature code is asked for.
    cfi_program().prepare();
    // Read once, before the configuration, and passed on, so both traces of the mode codes show
    // the same value.
    const int vtSuppression = feature(CFI_FEATURE_VLAN_TEAMING_SUPPRESSED);

    cfi_set_config_info(argc, argv, 1);
    // A trace file that cannot be opened here is reported once the
    // configuration is complete (general initialisation); the run goes on.
    cfi_set_trace_vars();
    cfi_setFlashsupportDebug(argc, argv);
    trace_mode_codes(vtSuppression);

    const unsigned rc = cfi_GenInitialize(argc, argv);
    // A failure is only traced here; the run ends a few lines below, once the dump setting and the
    // first run marker are in place.
    if (rc != 0)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Problem with initialization of netWQMAPI lib. rc=%d (0x%x)\n",
                   static_cast<int>(rc), rc);
    // Repeated because cfi_GenInitialize has initialised the trace settings and read the
    // configuration again since the first call.
    cfi_setFlashsupportDebug(argc, argv);
    CORE_set_dump_leaks_on_eny_exit();
    trace_run_start(0);
    if (rc != 0) fail_startup("Error while general initialization\n");
    trace_run_start(1);

    // Comes before the port model is loaded, so a switch that ends the run here never touches the
    // adapters.
    decide_mode_and_dispatch(argc, argv, vtSuppression);

    // Checked after the early switches, so one that ends the run needs no row in the command
    // table. One that lets the run go on does.
    if (checkOnLineParam(argc, argv) == CLI_ERR_CLI_INV)
        fail_startup("Error Command Line Parameter Invalid\n");
    if (cfi_OSSInitialize() != 0) fail_startup("Error init host info\n");
    if (cfi_program().loadModel() != 0)
        fail_startup("Error Init CNA tbl\n");
    setInteractiveController_2(0);
    // What the start-up wrote (the ports' registration) was its own change;
    // from here on, what the command or a menu action asks of one item is
    // one change, over at the check before the next item.
    cfi_signalNext();
    plat::changes_by_item();

    int code = 0;
    // The menus always end with code 0, whatever happened in them, while a command passes on the
    // parser's result as the exit code.
    if (cfi_in_interactive_mode()) {
        lnvui_menuInit(cfi_paramTable);
        // Pausing is switched on through the row's own set function, and only if it has one, after
        // the menus are initialised and before the first is entered.
        if (cfi_paramTable[CFI_PARAM_PAUSE].set) cfi_paramTable[CFI_PARAM_PAUSE].set("on");
        cfi_program().enterMenu();
        code = 0;
    } else {
        // The command tables are initialised before the parser uses them; the menu branch does not
        // make this call.
        cfi_initAllCmdTbl();
        code = cfi_parseCmdLine(argc, argv, cfi_paramTable);
    }
    CORE_onExit(final_cleanup(code));
}
