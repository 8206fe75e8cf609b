// The reports that read the port model: adapter information, physical link
// status, configured port settings, the port and adapter configuration
// displays, the DCBX, IEEE DCBX and TLV displays (with their run-time form
// for the Tazmir family), the composite report and the VLAN/teaming report.
//
// Instances are 0-based; every report answers a CLI return code.
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

// ---- what the layers above do for the reports ----------------------------------------
//
// Two sections of the composite report and the menu's mini-dump are the
// work of layers above the displays. The front end fills this record once and binds it at start-up.
// Every member is required: dsp_bind_upper refuses a record with a null
// member, and nothing answers in place of a missing one.
struct DSP_UPPER_SERVICES {
    int (*showSystemInfo)();      // the host section ("-g")
    int (*showVlanTeamReport)();  // the VLAN and teaming report; 183 without the VLAN/teaming driver
    // The port diagnostic menu's firmware mini-dump of the current port.
    int (*showFwMiniDump)(const char* dumpFile, int instance, uint64_t dumpType);
};

constexpr bool dsp_upperComplete(const DSP_UPPER_SERVICES& u) { return u.showSystemInfo && u.showVlanTeamReport && u.showFwMiniDump; }
// A member added to the record must be added to the check above.
static_assert(sizeof(DSP_UPPER_SERVICES) == 3 * sizeof(void (*)()));

// Binds the record (kept by pointer: it must outlive the run). False, and
// nothing bound, for null or a record with a null member.
[[nodiscard]] bool dsp_bind_upper(const DSP_UPPER_SERVICES* services);
// The bound record; a report run without one ends the process with a message.
const DSP_UPPER_SERVICES& dsp_upper();

// The port and adapter parameter tables the configuration displays list
// (kept by pointer); until they are handed over those displays list nothing.
void dsp_set_param_tables(CFI_PARAM_ROW* portParams, CFI_PARAM_ROW* adapterParams);

// ---- adapter information, link status, configured settings ----------------------------

// The adapter that owns the port (`-icna N`).
int dsp_dispaly_CNA_by_instance(int instance);
// Under every active port's banner the report of its adapter: an adapter
// with two active ports is reported twice. The first failing port's code.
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
