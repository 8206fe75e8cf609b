// The actions of the switches that list ports and show one port.
#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "display/dsp_ports.h"
#include "portmodel/nicadapter.h"

namespace {

int summary_of_port(int instance) { return dsp_display_active_port_summary(instance, 1); }

}  // namespace

int cl2_CNAINFO() { return cl2_run_standard("cl2_CNAINFO", summary_of_port, nicadapter_listPortInstances); }

int cl2_pinfo() {
    return cl2_run_standard("cl2_pinfo", dsp_display_port_info_for_current_instance,
                            dsp_display_port_info_for_all_ports);
}
