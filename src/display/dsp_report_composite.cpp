// The composite report of a port (every single-port display in a fixed
// order, each under its section line) and the VLAN and teaming report.
#include "display/dsp_reports.h"

#include "display/dsp_stats.h"

#include "display/dsp_ports.h"
#include "display/dsp_print.h"
#include "display/dsp_switch_services.h"
#include "display/reports.h"
#include "dsp_report_internal.h"

#include "framework/cfi_bind.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

#include <string>

namespace {

// The Ethernet set, then the NIC set.
int statistics_sets(int instance) {
    int collected = 0;
    for (int set : {1, 5}) collected |= stats_display_port_statistics_via_external_file(instance, set);
    return collected;
}

int transceiver(int instance) { return dsp_dispaly_Transceiver_DMI_Data_by_instance(instance, 0); }

struct Section {
    const char* option;
    int (*run)(int instance);
};

// The order and the titles are those support captures are read by.
const Section kSections[] = {
    {"-g", [](int) { return dsp_upper().showSystemInfo(); }},
    {"-ver", [](int) { return cfi_program().reportVersion(); }},
    {"-i", [](int i) { return dsp_display_active_port_summary(i, 1); }},
    {"-pinfo", &dsp_display_port_info_for_current_instance},
    {"-icna", &dsp_dispaly_CNA_by_instance},
    {"-link", &dsp_dispaly_physical_link_status_by_instance},
    {"-idcbx", &dsp_dispaly_DCBX_by_instance},
    {"-statport", &statistics_sets},
    {"-ch", [](int i) { return dsp_dispaly_CNA_Configuration_by_instance(i, 0); }},
    {"-c", [](int i) { return dsp_dispaly_CNA_Port_Configuration_by_instance(i, 0); }},
    {"-trans", &transceiver},
};

// A title line between two star lines above and two below.
void star_box(const char* stars, const std::string& title) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", stars);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", stars);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", title.c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", stars);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", stars);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}

}  // namespace

int dsp_dispaly_Z_by_instance(int instance) {
    TRACEN_ENTER();
    DSP_INSTANCE at;
    if (int rc = dsp_instance_preamble(instance, &at)) return rc;
    star_box("**********************************\n",
             "*** Displaying for " + std::to_string(static_cast<long long>(instance) + 1) + ". CNA Port ***\n");
    // A failing section never stops the report; only the trace keeps it.
    int collected = 0;
    for (const Section& s : kSections) {
        dsp_info_line(s.option, instance);
        collected |= s.run(instance);
    }
    dsp_info_line_end("-trans", instance);
    if (collected != 0)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suppressed error that occured during display of -z command\n");
    return 0;
}

int dsp_dispaly_Z_for_all_ports() {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    unsigned sum = 0;
    // No further port, nor the VLAN and teaming report, once told to end.
    nicadapter_each_port([&](int instance) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "=== Combined info for %lld. CNA Port Index ===\n",
                   static_cast<long long>(instance) + 1);
        sum |= static_cast<unsigned>(dsp_dispaly_Z_by_instance(instance));
    });
    cfi_signalNext();
    sum |= static_cast<unsigned>(dsp_zvt_display_implementation());
    return sum != 0 ? 1 : 0;
}

int dsp_zvt_display_implementation() { return dsp_upper().showVlanTeamReport(); }
