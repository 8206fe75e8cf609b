// The VLAN/teaming gate and what the adapter-management API reports about
// the VLAN/teaming driver. On this platform the API reports no driver, so
// only the configuration's override opens the gate.
#include "teaming/vtdriver.h"

#include "display/dsp_ports.h"
#include "framework/cfgn.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"

#include <cstring>

namespace {

// Decides whether VLAN and teaming actions may run, and reports what the adapter-management API
// says about the Tazmir and R4 drivers. The gate asks in a fixed order: feature switch,
// configuration override, R4 driver, then the Tazmir driver if the Tazmir count is above zero; the
// first answer that settles it ends the search. The driver checks and the diagnostic dump all fill
// a struct of their own through query, and show_properties prints it. The one state that steers a
// query is the flag below, which turns the first vtdriver_isInstalled call into a live one.
bool g_queried_once = false;
int g_installation_check_active = 0;

// The leading space pads " true" to the five characters of "false", so the values line up.
const char* loaded_text(CNA_BOOLEAN loaded) { return loaded ? " true" : "false"; }

// Prints the text fields with plain %s, so `p` must have been through query, which terminates
// them. The heading brings its own newline.
void show_properties(int level, const char* heading, const CNA_VTDRIVER_PROPERTIES& p) {
    TRACEN_LOG(level, "%s", heading);
    TRACEN_LOG(level, "  Tazmir VT Driver Loaded: %s\n", loaded_text(p.IsDriverLoaded));
    TRACEN_LOG(level, "  Tazmir VT DriverVersion: %s\n", p.VTDriverVersion);
    TRACEN_LOG(level, "  Tazmir VT DriverFileName: %s\n", p.VTDriverFileName);
    TRACEN_LOG(level, "  Tazmir VT DriverDate: %s\n", p.VTDriverDate);
    TRACEN_LOG(level, "  Tazmir VT DriverPath: %s\n", p.VTDriverPath);
    TRACEN_LOG(level, "  R4+ VT Driver Loaded: %s\n", loaded_text(p.IsR4DriverLoaded));
    TRACEN_LOG(level, "  R4+ VT DriverVersion: %s\n", p.R4DriverVersion);
    TRACEN_LOG(level, "  R4+ VT DriverFileName: %s\n", p.R4DriverFileName);
    TRACEN_LOG(level, "  R4+ VT DriverDate: %s\n", p.R4DriverDate);
}

// The API may hand back texts without their terminating zero: every text
// field is cut at its last byte before it is printed.
int query(CNA_VTDRIVER_PROPERTIES& p, int force_non_cache) {
    // Cleared first, so that a call that fails without filling the struct leaves empty texts and
    // false flags instead of stack contents.
    std::memset(&p, 0, sizeof p);
    const int rc = cnainterface_getVTDriverInfo(&p, force_non_cache ? 1 : 0);
    // sizeof gives the capacity because these fields are arrays, so index sizeof - 1 is the last
    // byte. The cuts are made whatever rc says, and a text field added to the printout needs its
    // own line here.
    p.VTDriverVersion[sizeof p.VTDriverVersion - 1] = '\0';
    p.VTDriverFileName[sizeof p.VTDriverFileName - 1] = '\0';
    p.VTDriverDate[sizeof p.VTDriverDate - 1] = '\0';
    p.VTDriverPath[sizeof p.VTDriverPath - 1] = '\0';
    p.R4DriverVersion[sizeof p.R4DriverVersion - 1] = '\0';
    p.R4DriverFileName[sizeof p.R4DriverFileName - 1] = '\0';
    p.R4DriverDate[sizeof p.R4DriverDate - 1] = '\0';
    return rc;
}

}  // namespace

// Returns 1 when the gate is open and 0 when it is closed. Only verbose == 1 asks for the refusal
// messages; the pause on the feature switch happens whatever verbose is.
int vtdriver_CAN_vt_actions_be_performed(int verbose) {
    // Tested before the override, so a configuration that opens the gate has no effect while the
    // feature is switched off.
    if (CNA_disabled_vlans()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Functionality related to Vlan/Teaming is not available.\n");
        nicadapter_pause();
        return 0;
    }
    const CFGN_BOOL& override_key = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_00;
    // The key must be both present and true: an active key holding false falls through to the
    // driver checks.
    if (override_key.active && override_key.value) return 1;
    if (vtdriver_isR4VDriverInstalled(1) == 1) return 1;
    if (dsp_get_Tazmir_count() > 0) {
        // Passes 0 to accept a cached answer, yet the first call in the process still becomes a
        // live query inside vtdriver_isInstalled.
        if (vtdriver_isInstalled(0) == 1) return 1;
        if (verbose == 1) vtdriver_msg_when_not_installed_vtdriver();
    }
    if (verbose == 1) vtdriver_display_R4V_masg_1();
    return 0;
}

// Returns 1 only if the query succeeded and the driver is loaded, so a failed query reads as not
// installed and leaves no error line. The R4 check does not set the flag, so the first call here
// goes live even right after that one.
int vtdriver_isInstalled(int refresh) {
    TRACEN_ENTER();
    if (!g_queried_once) {
        g_queried_once = true;
        refresh = 1;
    }
    CNA_VTDRIVER_PROPERTIES p;
    return query(p, refresh) == 0 && p.IsDriverLoaded ? 1 : 0;
}

// The argument is ignored: each call forces a live query. A failure is logged and then counts as
// not installed.
int vtdriver_isR4VDriverInstalled(int) {
    CNA_VTDRIVER_PROPERTIES p;
    if (const int rc = query(p, 1); rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "cnaGetVTDriverInfo( CACHED ) failed with error %d\n", rc);
        return 0;
    }
    show_properties(TRACEN_LEVEL_TRACE, "Cached VTDriverProperties\n", p);
    return p.IsR4DriverLoaded ? 1 : 0;
}

// Shows the cached answer and then the live one, for comparison. A failed cached query does not
// stop the live one, and the result is 0 either way, so failures show only in the log.
int vtdriver_testGetVTDriverInfo(int show) {
    // Only show == 1 sends the properties to the user; other values leave them in the trace.
    // Errors keep their own level.
    const int level = show == 1 ? TRACEN_LEVEL_USER : TRACEN_LEVEL_TRACE;
    CNA_VTDRIVER_PROPERTIES p;
    if (const int rc = query(p, 0); rc != 0)
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "cnaGetVTDriverInfo( CACHED ) failed with error %d\n", rc);
    else
        show_properties(level, "Cached VTDriverProperties\n", p);
    if (const int rc = query(p, 1); rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "cnaGetVTDriverInfo( CACHED ) failed with error %d\n", rc);
        return 0;
    }
    show_properties(level, "NONCached VTDriverProperties\n", p);
    return 0;
}

int vtdriver_display_R4V_masg_2() {
    TRACEN_LOG(TRACEN_LEVEL_WARNING,
               "\n\t The VLAN/Teaming operations are not permitted when Tazmir adapter is not installed.\n"
               "\t The operations are not permitted when R4V driver is installed even when Tazmir adapters are "
               "present.\n\n");
    return 0;
}

int vtdriver_msg_when_not_installed_vtdriver() {
    // With this switch on, the text stops after the refusal and leaves out the menu and
    // command-line hints.
    if (isLnvON()) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING,
                   "\n\t This action cannot be performed when VLAN & Teaming driver is not installed.\n");
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_WARNING,
               "\n\t This action cannot be performed when VLAN & Teaming driver is not installed.\n"
               "\t To install the driver use the interactive command: \"Install/Update VLAN/Teaming driver, All "
               "adapters\"\n"
               "\t under the menu \"Host Level Info & Operations\";\n"
               "\t or use non-interactive \"-update_vtdriver\".\n\n");
    return 0;
}

int vtdriver_display_R4V_masg_1() { return 0; }

int vtdriver_check_vtdriver_installation_set_active(int active) {
    TRACEN_ENTER();
    g_installation_check_active = active;
    return 0;
}

int vtdriver_check_vtdriver_installation(int) { return 0; }

int vtdriver_vtsave_implementation(const char*) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int vtdriver_vtrestore_implementation(const char*) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int vtdriver_vtsave_implementation_V2(const char*) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int vtdriver_vtrestore_implementation_V2(const char*) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }

int vtdriver_SAVE_and_REMOVE_VT_upon_LLA_change_by_user(int*) { return 0; }
int vtdriver_RESTORE_VT_upon_LLA_change_by_user() { return 0; }
