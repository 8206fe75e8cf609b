// The switches that show a report of their own beyond the display table:
// the IEEE DCBX settings and the VLAN and teaming report.
#include "commands/commands.h"

#include "commands/cl2_pattern.h"

#include "display/dsp_reports.h"
#include "params/conf_dialog.h"
#include "display/dsp_switch_services.h"

#include "framework/cfi_main.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"

namespace {

int ieee_dcbx_of_port(int instance) {
    if (statistics_are_available(instance, 1) == 0) return CLI_ERR_CLI_STATS_UNAVAILABLE;
    if (getSuppressionCode_IEEEDCBx_Functionality()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "-ieeedcbx feature not support for this release.");
        return 0;
    }
    if (nicadapter_isVintra(instance)) return dsp_dispaly_IEEEDCBX_CFG_by_instance(instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "-ieeedcbx option is not supported for R4V, Kestra CNAs");
    return 0;
}

// The IEEE DCBX dialogue, then the save only when every row was accepted.
int set_ieee_dcbx_of_port(int instance) {
    if (statistics_are_available(instance, 1) == 0) return CLI_ERR_CLI_STATS_UNAVAILABLE;
    if (getSuppressionCode_IEEEDCBx_Functionality()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "-set_dcbxieee feature not support for this release.\n");
        return 0;
    }
    if (!nicadapter_isVintra(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "-set_dcbxieee option is not supported for R4V, Kestra CNAs\n");
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "-set_dcbxieee option is supported for Vintra CNAs\n");
    const int rc = conf_IEEEDCBxConfiguredPortSettings(instance);
    return rc != 0 ? rc : conf_IEEEDCBxConfiguredPortSave(instance);
}

// Setting IEEE DCBX on every port at once is not offered.
int set_ieee_dcbx_needs_port() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "A CNA port is needed: -set_dcbxieee <cna_port_inst>\n");
    return CLI_ERR_CLI_INV;
}

}  // namespace

int cl2_IEEEDCBX_CFG_SETTINGS() {
    return cl2_run_standard(__func__, &set_ieee_dcbx_of_port, &set_ieee_dcbx_needs_port);
}

int cl2_IEEEDCBX_SETTINGS() {
    return cl2_run_standard(__func__, &ieee_dcbx_of_port, &dsp_dispaly_IEEEDCBX_CFG_for_all_ports);
}

// The report runs the VLAN/teaming driver gate itself.
int cl2_zvtdisplay() {
    const int rc = dsp_zvt_display_implementation();
    CORE_dbg_pause(nullptr);
    return rc;
}
