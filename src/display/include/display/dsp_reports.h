// The reports that read the port model: adapter information, physical link
// status, configured port settings, the port and adapter configuration
// displays, the DCBX, IEEE DCBX and TLV displays (with their run-time form
// for the Tazmir family), the composite report and the VLAN/teaming report.
//
// Instances are 0-based; every report answers a CLI return code.
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

// ---- services of the layers above ---------------------------------------------------
//
// A few sections run code of the parameter, teaming and command layers (or of
// displays bound later). The front end hands them over once; a null service
// answers as noted, so a report never fails for want of one.
struct DSP_UPPER_SERVICES {
    // Parameter rows of one group, valued from the port entry (port lister)
    // or the adapter entry (adapter lister); null: nothing listed, 0.
    int (*cl2_display_port_params)(int instance, CFI_PARAM_ROW* rows, uint64_t group);
    int (*cl2_display_adapter_params)(int instance, CFI_PARAM_ROW* rows, uint64_t group);
    // The port and adapter parameter tables those listers walk.
    CFI_PARAM_ROW* port_params;
    CFI_PARAM_ROW* adapter_params;
    // 1 when the port's frame size is a pair of jumbo switches; null: the
    // family rule (1 only for a Tazmir-family port).
    int (*display_Jumbo_Frames_Config)(int instance);
    // null: 0 (never on this platform).
    int (*conf_is_LARGE_RECEIVE_OFFLOAD_supported)();
    // Sections of the composite report; null: 0.
    int (*cfi_MM_DisplaySysInfo)();
    int (*dsp_dispaly_Transceiver_DMI_Data_by_instance)(int instance, int mode);
    // The VLAN and teaming report; null: 0.
    int (*TEAMS_DisplayTeamsList)();
    int (*VLANS_DisplayVLANsList)();
    int (*VLANS_DisplayVLANsInformation)();
    // Selects the team instance argument ("ALL"); null: nothing.
    int (*CNA_set_TEAM_INST)(const char* text);
};

// Kept by pointer (it must outlive the run); null forgets it.
void dsp_bind_upper(const DSP_UPPER_SERVICES* services);
const DSP_UPPER_SERVICES& dsp_upper();

// ---- adapter information, link status, configured settings ----------------------------

// The adapter that owns the port, reported once.
int dsp_dispaly_CNA_by_instance(int instance);
// Every adapter once (in the order of its first active port), each under
// the banner of that port.
int dsp_dispaly_all_CNAs();

int dsp_dispaly_physical_link_status_by_instance(int instance);
int dsp_dispaly_physical_link_status_for_all_ports();
// The menu action: the current port, then the pause rule.
int dsp_display_physical_link_status();

// One line per setting the port reports as readable.
int dsp_displayConfiguredPortSettings(int instance);
int dsp_displayConfiguredPortSettings_for_all_ports();

// banner 0 prints no heading.
int dsp_dispaly_CNA_Port_Configuration_by_instance(int instance, int banner);
int dsp_dispaly_CNA_Configuration_by_instance(int instance, int banner);

// ---- DCBX, IEEE DCBX and TLVs -----------------------------------------------------------

// The DCBX configuration kept in flash (R4V, Kestra, Vintra).
int dsp_dispaly_DCBX_CFG_by_instance(int instance);
int dsp_dispaly_DCBX_CFG_for_all_ports();
int dsp_dispaly_IEEEDCBX_CFG_by_instance(int instance);
int dsp_dispaly_IEEEDCBX_CFG_for_all_ports();
// Decoded and raw TLVs: 0 after a complete display, 1 when the port's TLVs
// could not be shown.
int dsp_dispaly_TLVs_Details_by_instance(int instance);
int dsp_dispaly_DCBX_TLV_Details_for_all_ports();
int dsp_dispaly_TLVs_Raw_by_instance(int instance);
int dsp_dispaly_DCBX_TLV_Raw_for_all_ports();
// The run-time form of the Tazmir family; R4V-generation ports are refused
// with a trace (0). The all-ports form skips such ports and goes on.
int dsp_dispaly_DCBX_by_instance(int instance);
int dsp_dispaly_DCBX_for_all_ports();

// ---- composite report, VLAN and teaming report -----------------------------------------

// Every section of one port; 0 once the port was found.
int dsp_dispaly_Z_by_instance(int instance);
// Every port, then the VLAN and teaming report: 0 or 1.
int dsp_dispaly_Z_for_all_ports();
// 183 without the VLAN/teaming driver.
int dsp_zvt_display_implementation();
