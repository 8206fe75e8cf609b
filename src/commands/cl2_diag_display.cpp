// The transceiver data and parity switches.
#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "display/dsp_switch_services.h"
#include "display/reports.h"

#include "framework/cfi_main.h"

#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

int cl2_dmi() {
    const int instance = cl2_selected_instance();
    int rc = 0;
    if (instance >= 0) {
        rc = dsp_dispaly_Transceiver_DMI_Data_by_instance(instance, 1);
    } else {
        nicadapter_each_port([&](int i) {
            rc = dsp_dispaly_Transceiver_DMI_Data_by_instance(i, 2);
        });
    }
    CORE_dbg_pause("cl2_dmi");
    return rc;
}

// The parity switches make no adapter test: the parse comes first, and a
// port that does not exist is the action's 113.
int cl2_parity_params(int count, char** list) {
    const int rc = nparity_process_params(count, list);
    if (rc != 0) nparity_help();
    return rc;
}

int cl2_parity() { return nparity_processing(); }

int cl2_parityinfo_params(int count, char** list) { return nparity_info_process_params(count, list); }

int cl2_parityinfo() { return nparity_display_info(-1); }
