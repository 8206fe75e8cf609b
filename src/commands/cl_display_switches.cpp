// The information and display switches: one row per switch, and the one
// runner that every action of these switches is.
#include "commands/cl_display_switches.h"

#include "commands/cl_vpd.h"
#include "commands/commands.h"

#include "display/dsp_print.h"
#include "display/dsp_reports.h"
#include "display/dsp_ports.h"
#include "display/dsp_stats.h"
#include "display/dsp_switch_services.h"

#include "params/conf_allowed.h"
#include "params/conf_caps.h"
#include "params/conf_dialog.h"

#include "framework/cfi_main.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "portmodel/portmodel.h"

#include <cstring>

namespace {

// ---- operations the rows run -------------------------------------------------------------

int summary_of_port(int instance) { return dsp_display_active_port_summary(instance, 1); }

// The by-instance DCBX and TLV displays the family dispatch calls.
int dcbx_tazmir_form(int instance) { return dsp_dispaly_DCBX_by_instance(instance); }
int dcbx_config_form(int instance) { return dsp_dispaly_DCBX_CFG_by_instance(instance); }
// Passed by address to tlv_by_family and its all-ports form, as tlv_raw is, so both must keep the
// plain int(int) signature.
int tlv_details(int instance) { return dsp_dispaly_TLVs_Details_by_instance(instance); }
int tlv_raw(int instance) { return dsp_dispaly_TLVs_Raw_by_instance(instance); }

// The support tests of the listed parameters read the Get masks.
int use_get_masks() {
    // Installed as the before hook of the -c row, so the mask is set before the runner looks up
    // the port and before any configuration is read. The runner ignores the 0 returned here.
    params_setMaskAsGet(1);
    return 0;
}

// The display takes a second argument, fixed at 1 here so that the function fits the one_port
// pointer of a row. adapter_configuration does the same for -ch.
int port_configuration(int instance) { return dsp_dispaly_CNA_Port_Configuration_by_instance(instance, 1); }
int adapter_configuration(int instance) { return dsp_dispaly_CNA_Configuration_by_instance(instance, 1); }

// The error text is printed here because the runner only passes codes on. The code is still
// returned, so cl2_vpdinfo traces it and hands it to its caller.
int vpd_one_port(int instance) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_vpdinfo: instance= %d\n", instance);
    const int rc = PORTFW_ShowVPDByInst(instance);
    if (rc != 0) cfi_CORE_printErr(rc);
    return rc;
}

// Showing VPD of every port at once is not offered; without a port the
// command used to end with 0 having shown nothing.
int vpd_needs_port() {
    // No port was selected on this path, so the trace shows a fixed -1 in place of an instance.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_vpdinfo: instance = %d\n", -1);
    TRACEN_LOG(TRACEN_LEVEL_USER, "A CNA port is needed: -vpd <cna_port_inst>\n");
    return CLI_ERR_CLI_INV;
}

// The runner calls the three DCBX operations only with a selected instance of 0 or more, so the
// cast to unsigned keeps the value. Without a selection the row's all-ports function runs instead.
int dcbx_reset_one(int instance) { return nicadapter_dcbx_reset_by_instance(static_cast<CNA_UINT32>(instance)); }
int dcbx_on_one(int instance) { return nicadapter_dcbx_enable_by_instance(static_cast<CNA_UINT32>(instance)); }
int dcbx_off_one(int instance) { return nicadapter_dcbx_disable_by_instance(static_cast<CNA_UINT32>(instance)); }

// The DCBX dialogue, then the save only when every row was accepted: a
// refused or missing answer writes nothing.
int set_dcbx_one(int instance) {
    // The generation test comes first: only an R4V generation port gets the dialogue and the save.
    // For other ports the function falls through to the 0 at the end.
    if (nicadapter_isR4VGeneration(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_DCBX_CFG_SETTINGS: R4V generation port %d\n", instance);
        const int rc = conf_DCBxConfiguredPortSettings(instance);
        return rc != 0 ? rc : conf_DCBxConfiguredPortSave(instance);
    }
    // This test only decides whether a trace line is written. Any port outside the R4V generation,
    // Tazmir or not, ends with 0 and has neither been asked for values nor saved.
    if (nicadapter_isTazmir(instance))
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_DCBX_CFG_SETTINGS: not supported for Tazmir port %d\n", instance);
    return 0;
}
// Setting DCBX on every port at once is not offered.
int set_dcbx_needs_port() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "A CNA port is needed: -set_dcbxparam <cna_port_inst>\n");
    return CLI_ERR_CLI_INV;
}

// Turns any nonzero display code into 1, so a caller learns that the port failed but not why. For
// example, a code of 113 arrives as 1.
int wol_one(int instance) { return dsp_dispaly_WakeOnLAN_by_instance(instance) != 0 ? 1 : 0; }

int allowed_values_one(int instance) {
    // The port is made current before the parameter name is fetched and the values are shown, in
    // the same order as the all-ports form below.
    nicadapter_set_current_instance(instance);
    char name[256] = {};
    // At most 255 characters are copied into the zeroed 256-byte buffer, so the last byte stays 0
    // and the text is terminated even when a longer name is cut.
    std::strncpy(name, cl2_getSelectedPortParam(), sizeof name - 1);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "The value in selectedPortParam=%s\n", name);
    return disp_allowedPortConfigurationValues(instance, name, 1);
}
// Every port in turn becomes the current one; the last port's code.
int allowed_values_for_all_ports() {
    int rc = 0;
    // The lambda captures rc by reference and overwrites it at every port: codes 5 and then 0 give
    // 0. If no port is visited, the initial 0 is returned.
    nicadapter_each_port([&](int instance) {
        nicadapter_set_current_instance(instance);
        rc = disp_allowedConfigurationValuesForAllPorts(instance);
    });
    return rc;
}

// Statistics: set 1 (the MAC counters) and set 5 (the NIC counters) go
// together everywhere.
int statistics_one(int instance) {
    // Set 1 is printed before set 5, and the code returned is that of set 5.
    stats_display_port_statistics_via_external_file(instance, 1);
    return stats_display_port_statistics_via_external_file(instance, 5);
}
int statistics_all() { return stats_display_port_statistics_via_external_file_for_all_ports(1); }

int reset_statistics_one(int instance) {
    // Adding the two results makes both resets run whatever either of them returns; a
    // short-circuit operator could leave the second set untouched. C++ does not fix which operand
    // is called first, so neither reset may rely on the other.
    const int sum = stats_reset_port_statistics_for_port_via_external_file(instance, 1) +
                    stats_reset_port_statistics_for_port_via_external_file_NIC(instance, 5);
    if (sum != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Failed to reset statistics for instance %d\n", instance);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to reset statistics.\n");
        // The caller gets a plain 1 rather than the code of the set that failed. The all-ports
        // form does the same.
        return 1;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Successfully reset statistics for instance %d\n", instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully reset statistics.\n");
    return 0;
}
int reset_statistics_all() {
    int nic = 0;
    const int sum = stats_reset_both_sets_for_all_ports(&nic) + nic;
    if (sum != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Failed to reset statistics for one or more instances.\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to reset statistics for one or more instances.\n");
        return 1;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Successfully reset statistics for all instances.\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully reset statistics.\n");
    return 0;
}

// Both sets' baselines go, so that no reduced set is left behind.
int undo_statistics_one(int instance) {
    // The bitwise or calls both undo functions even when one fails, which || would not. The result
    // is 0 only if both gave 0; two different codes merge, so 1 and 2 would come back as 3. Treat
    // it as a success test, not as a code to look up.
    return stats_undo_reset_port_statistics_for_port_via_external_file(instance, 1) |
           stats_undo_reset_port_statistics_for_port_via_external_file_NIC(instance, 5);
}
int undo_statistics_all() {
    int second = 0;
    // One call handles both sets: the first set's code is the return value and the second's comes
    // through the pointer. The first takes precedence, so second is returned only when first is 0.
    const int first = stats_undo_reset_both_sets_for_all_ports(&second);
    return first != 0 ? first : second;
}

// ---- running a row -----------------------------------------------------------------------------

// The one-port statistics gate; 0 lets the display run.
int statistics_gate(const CL2_DISPLAY_SWITCH& row, int instance) {
    // Only the low byte of the answer counts, so a value of 0x100 would be taken as unavailable.
    if (statistics_are_available(instance, 1) & 0xFF) return 0;
    // Of the rows below, only -sreset sets this flag. Other gated rows return the same code
    // without the extra message.
    if (row.notes_invalid_instance) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Invalid instance %d\n", instance);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid instance.\n");
    }
    return CLI_ERR_CLI_STATS_UNAVAILABLE;
}

// Folds one port's code into the running result of an all-ports display. A failure is traced with
// its description first, because the fold may leave a single code standing for several ports.
int fold_187(int sofar, int rc) {
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s\n", cliret_getDescription(rc));
    return dsp_all_ports_fold(DSP_ALL_STATS_187, sofar, rc);
}

// A TLV display for one port of the R4V generation; nothing on other ports.
int tlv_by_family(int instance, int (*display)(int), const char* which) {
    // Decided on the port passed in, not the current one. A port of another family gets a trace
    // line and 0, so the switch does not fail there.
    if (nicadapter_isR4VGeneration(instance)) return display(instance);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s: %s port %d has no TLV display\n", which,
               nicadapter_isTazmir(instance) ? "Tazmir" : "non-R4V", instance);
    return 0;
}

// Walks every port with one TLV display and combines the codes through fold_187. The display comes
// in as a pointer, so -tlvdetails and -tlvraw share the walk and differ only in that function and
// the trace label.
int tlv_by_family_for_all_ports(int (*display)(int), const char* which) {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    int result = 0;
    nicadapter_each_port([&](int i) {
        // The family of each port decides, not that of the current port.
        if (!nicadapter_isR4VGeneration(i)) {
            // Called here just for its trace line. The return leaves the lambda, not the walk, so
            // the next port follows; the skipped port gets no heading and does not touch the
            // result.
            tlv_by_family(i, display, which);
            return;
        }
        // The heading carries the number from fromIndex, while the display below is given the raw
        // index i. The cast matches the %lld in the format.
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n=== Display Port DCBX TLV Information for %lld. CNA Port Index ===\n",
                   static_cast<long long>(fromIndex(i)));
        result = fold_187(result, display(i));
    });
    return result;
}

// For rows that bring their own all-ports function. The banner and form are placeholders, since
// the runner uses them only for CL2_ALL_LOOP rows. The values are positional, so a change in the
// field order of CL2_DISPLAY_SWITCH must be followed in both macros and in the rows written out in
// full.
#define ONE_ALL(sw, action, one, all, gate) \
    {sw, action, one, all, CL2_ALL_OWN, nullptr, CL2_FORM_LAST, gate, nullptr, false}
// For rows whose one-port operation is simply repeated. The all-ports pointer is null, and the
// runner does not reach it because it tests for CL2_ALL_LOOP first.
#define ONE_LOOP(sw, action, one, banner, form, before) \
    {sw, action, one, nullptr, CL2_ALL_LOOP, banner, form, false, before, false}

}  // namespace

int cl2_dcbx_by_family(int instance) {
    return nicadapter_isTazmir(instance) ? dcbx_tazmir_form(instance) : dcbx_config_form(instance);
}

// The all-ports half of -idcbx. The family is tested anew for each port, so a system with mixed
// adapters shows both forms in one run, and fold_187 combines the codes.
int cl2_dcbx_by_family_for_all_ports() {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    int result = 0;
    nicadapter_each_port([&](int i) {
        const long long number = fromIndex(i);
        // Each port is shown in the form of its own family.
        if (nicadapter_isTazmir(i)) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "=== Display Port DCBX Information for %lld. CNA Port Index ===\n", number);
            // The runner's statistics gate covers only a selected port, so the availability test
            // is repeated here for each Tazmir port. A port without statistics adds its
            // unavailable code to the fold and the walk goes on.
            result = fold_187(result, (statistics_are_available(i, 1) & 0xFF) ? dcbx_tazmir_form(i)
                                                                              : static_cast<int>(CLI_ERR_CLI_STATS_UNAVAILABLE));
        } else {
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n=== Display Port DCBX Information for %lld. CNA Port Index ===\n", number);
            result = fold_187(result, dcbx_config_form(i));
        }
    });
    return result;
}

int cl2_tlv_details_by_family(int instance) { return tlv_by_family(instance, tlv_details, "-tlvdetails"); }
int cl2_tlv_details_by_family_for_all_ports() { return tlv_by_family_for_all_ports(tlv_details, "-tlvdetails"); }
int cl2_tlv_raw_by_family(int instance) { return tlv_by_family(instance, tlv_raw, "-tlvraw"); }
int cl2_tlv_raw_by_family_for_all_ports() { return tlv_by_family_for_all_ports(tlv_raw, "-tlvraw"); }

namespace {

// One row per display switch; each action below runs its own row.
constexpr CL2_DISPLAY_SWITCH k_CNAINFO = ONE_ALL("-i", "cl2_CNAINFO", summary_of_port, nicadapter_listPortInstances, false);
constexpr CL2_DISPLAY_SWITCH k_CNAADAPTERINFO = ONE_ALL("-icna", "cl2_CNAADAPTERINFO", dsp_dispaly_CNA_by_instance, dsp_dispaly_all_CNAs, false);
constexpr CL2_DISPLAY_SWITCH k_pinfo = ONE_ALL("-pinfo", "cl2_pinfo", dsp_display_port_info_for_current_instance, dsp_display_port_info_for_all_ports,
            false);
// Written out in full because neither macro sets CL2_ALL_NONE. The all-ports slot holds the
// function that asks for a port, which the runner calls when none was selected.
constexpr CL2_DISPLAY_SWITCH k_vpdinfo = {"-vpd", "cl2_vpdinfo", vpd_one_port, vpd_needs_port, CL2_ALL_NONE, nullptr, CL2_FORM_LAST, false, nullptr, false};
constexpr CL2_DISPLAY_SWITCH k_PHYSICAL_LINK_STATUS = ONE_ALL("-link", "cl2_PHYSICAL_LINK_STATUS", dsp_dispaly_physical_link_status_by_instance,
            dsp_dispaly_physical_link_status_for_all_ports, false);
constexpr CL2_DISPLAY_SWITCH k_DISP_CONFIGURED_PORT_SETTINGS = ONE_ALL("-iset", "cl2_DISP_CONFIGURED_PORT_SETTINGS", dsp_displayConfiguredPortSettings,
            dsp_displayConfiguredPortSettings_for_all_ports, false);
constexpr CL2_DISPLAY_SWITCH k_DCBX_SETTINGS = ONE_ALL("-idcbx", "cl2_DCBX_SETTINGS", cl2_dcbx_by_family, cl2_dcbx_by_family_for_all_ports, true);
constexpr CL2_DISPLAY_SWITCH k_DCBX_TLV_SETTINGS = ONE_ALL("-tlvdetails", "cl2_DCBX_TLV_SETTINGS", cl2_tlv_details_by_family, cl2_tlv_details_by_family_for_all_ports,
            true);
constexpr CL2_DISPLAY_SWITCH k_DCBX_TLV_RAW_SETTINGS = ONE_ALL("-tlvraw", "cl2_DCBX_TLV_RAW_SETTINGS", cl2_tlv_raw_by_family, cl2_tlv_raw_by_family_for_all_ports, true);
constexpr CL2_DISPLAY_SWITCH k_DCBX_RESET = ONE_ALL("-resetdcbx", "cl2_DCBX_RESET", dcbx_reset_one, nicadapter_dcbx_reset_for_all_ports, false);
constexpr CL2_DISPLAY_SWITCH k_DCBX_ON = ONE_ALL("-ondcbx", "cl2_DCBX_ON", dcbx_on_one, nicadapter_dcbx_enable_for_all_ports, false);
constexpr CL2_DISPLAY_SWITCH k_DCBX_OFF = ONE_ALL("-offdcbx", "cl2_DCBX_OFF", dcbx_off_one, nicadapter_dcbx_disable_for_all_ports, false);
// Written out for the same reason as -vpd, but with the statistics gate on: a selected port
// without statistics is refused before the dialogue starts.
constexpr CL2_DISPLAY_SWITCH k_DCBX_CFG_SETTINGS = {"-set_dcbxparam", "cl2_DCBX_CFG_SETTINGS", set_dcbx_one, set_dcbx_needs_port, CL2_ALL_NONE, nullptr,
     CL2_FORM_LAST, true, nullptr, false};
constexpr CL2_DISPLAY_SWITCH k_stat = ONE_ALL("-statport", "cl2_stat", statistics_one, statistics_all, true);
// Written out because it needs the last field true, which makes the gate print its invalid
// instance message; ONE_ALL fixes that field at false.
constexpr CL2_DISPLAY_SWITCH k_reset_statistics = {"-sreset", "cl2_reset_statistics", reset_statistics_one, reset_statistics_all, CL2_ALL_OWN, nullptr,
    CL2_FORM_LAST, true, nullptr, true};
constexpr CL2_DISPLAY_SWITCH k_undo_reset_statistics = ONE_ALL("-sunreset", "cl2_undo_reset_statistics", undo_statistics_one, undo_statistics_all, true);
constexpr CL2_DISPLAY_SWITCH k_zdisplay = ONE_ALL("-z", "cl2_zdisplay", dsp_dispaly_Z_by_instance, dsp_dispaly_Z_for_all_ports, false);
// With CL2_FORM_ANY_FAILURE_1 as the form and wol_one reducing its own codes to 1, this row
// reports failure as 1 with or without a selected port.
constexpr CL2_DISPLAY_SWITCH k_display_wol_config = ONE_LOOP("-iwol", "cl2_display_wol_config", wol_one, "Displaying Port WOL Config", CL2_FORM_ANY_FAILURE_1,
             nullptr);
// The one row with a before hook. It runs whether or not a port is selected, so both paths read
// with the Get mask set.
constexpr CL2_DISPLAY_SWITCH k_CNAPORTCFG = ONE_LOOP("-c", "cl2_CNAPORTCFG", port_configuration, nullptr, CL2_FORM_FIRST_FAILURE, use_get_masks);
constexpr CL2_DISPLAY_SWITCH k_CNACFG = ONE_LOOP("-ch", "cl2_CNACFG", adapter_configuration, nullptr, CL2_FORM_LAST, nullptr);
constexpr CL2_DISPLAY_SWITCH k_DISPCNAPORTCFGVALUES = ONE_ALL("-allowedvalues", "cl2_DISPCNAPORTCFGVALUES", allowed_values_one, allowed_values_for_all_ports, false);

}  // namespace

// The array size comes from CL2_DISPLAY_SWITCH_COUNT. An extra row fails to compile, but a missing
// one leaves a null pointer at the end, so change the count together with the list.
const CL2_DISPLAY_SWITCH* const cl2_display_switches[CL2_DISPLAY_SWITCH_COUNT] = {
    &k_CNAINFO,
    &k_CNAADAPTERINFO,
    &k_pinfo,
    &k_vpdinfo,
    &k_PHYSICAL_LINK_STATUS,
    &k_DISP_CONFIGURED_PORT_SETTINGS,
    &k_DCBX_SETTINGS,
    &k_DCBX_TLV_SETTINGS,
    &k_DCBX_TLV_RAW_SETTINGS,
    &k_DCBX_RESET,
    &k_DCBX_ON,
    &k_DCBX_OFF,
    &k_DCBX_CFG_SETTINGS,
    &k_stat,
    &k_reset_statistics,
    &k_undo_reset_statistics,
    &k_zdisplay,
    &k_display_wol_config,
    &k_CNAPORTCFG,
    &k_CNACFG,
    &k_DISPCNAPORTCFGVALUES,
};

// The common path of all the switches. With instance 2 selected, -statport passes the gate and
// runs statistics_one(2); with none selected, it runs statistics_all(). The code of the branch
// taken is returned unchanged.
int cl2_run_display_switch(const CL2_DISPLAY_SWITCH& row) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: %s\n", row.action);
    if (row.before != nullptr) row.before();
    const int instance = cl2_selected_instance();
    int rc = 0;
    if (instance >= 0) {
        // A nonzero code from the gate becomes the result and the one-port operation is skipped.
        rc = row.statistics_gate ? statistics_gate(row, instance) : 0;
        if (rc == 0) rc = row.one_port(instance);
    } else if (row.kind == CL2_ALL_LOOP) {
        rc = cl2_run_each_port(row.banner, row.one_port, row.form);
    } else {
        // Every row that is not CL2_ALL_LOOP must supply this pointer, as it is called without a
        // null test.
        rc = row.all_ports();
    }
    // Reached on success and failure alike, since no branch above returns early.
    CORE_dbg_pause(row.action);
    return rc;
}

// Defines an action without parameters for one row. cl2_vpdinfo is written by hand below because
// it also traces its result.
#define CL2_DISPLAY_ACTION(name, row) \
    int name() { return cl2_run_display_switch(row); }

CL2_DISPLAY_ACTION(cl2_CNAINFO, k_CNAINFO)
CL2_DISPLAY_ACTION(cl2_CNAADAPTERINFO, k_CNAADAPTERINFO)
CL2_DISPLAY_ACTION(cl2_pinfo, k_pinfo)
CL2_DISPLAY_ACTION(cl2_PHYSICAL_LINK_STATUS, k_PHYSICAL_LINK_STATUS)
CL2_DISPLAY_ACTION(cl2_DISP_CONFIGURED_PORT_SETTINGS, k_DISP_CONFIGURED_PORT_SETTINGS)
CL2_DISPLAY_ACTION(cl2_DCBX_SETTINGS, k_DCBX_SETTINGS)
CL2_DISPLAY_ACTION(cl2_DCBX_TLV_SETTINGS, k_DCBX_TLV_SETTINGS)
CL2_DISPLAY_ACTION(cl2_DCBX_TLV_RAW_SETTINGS, k_DCBX_TLV_RAW_SETTINGS)
CL2_DISPLAY_ACTION(cl2_DCBX_RESET, k_DCBX_RESET)
CL2_DISPLAY_ACTION(cl2_DCBX_ON, k_DCBX_ON)
CL2_DISPLAY_ACTION(cl2_DCBX_OFF, k_DCBX_OFF)
CL2_DISPLAY_ACTION(cl2_DCBX_CFG_SETTINGS, k_DCBX_CFG_SETTINGS)
CL2_DISPLAY_ACTION(cl2_stat, k_stat)
CL2_DISPLAY_ACTION(cl2_reset_statistics, k_reset_statistics)
CL2_DISPLAY_ACTION(cl2_undo_reset_statistics, k_undo_reset_statistics)
CL2_DISPLAY_ACTION(cl2_zdisplay, k_zdisplay)
CL2_DISPLAY_ACTION(cl2_display_wol_config, k_display_wol_config)
CL2_DISPLAY_ACTION(cl2_CNAPORTCFG, k_CNAPORTCFG)
CL2_DISPLAY_ACTION(cl2_CNACFG, k_CNACFG)
CL2_DISPLAY_ACTION(cl2_DISPCNAPORTCFGVALUES, k_DISPCNAPORTCFGVALUES)

int cl2_vpdinfo() {
    const int rc = cl2_run_display_switch(k_vpdinfo);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_vpdinfo: returns %d\n", rc);
    return rc;
}

// The adapter test comes before the arguments are looked at, so without a CNA even a well-formed
// port argument ends in CLI_ERR_CLI_NO_PORT.
int cl2_vpdinfo_params(int count, char** list) {
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_vpdinfo_params: No NIC CNAs detected");
        return CLI_ERR_CLI_NO_PORT;
    }
    const int rc = cl2_validate_port_args(count, list);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_vpdinfo_params: returns %d\n", rc);
    return rc;
}
