// The reports that say which ports there are and what they are: the port
// list and its summary blocks, the port information report, the extra lines
// of the OEM discovery mode and the menu header.
#pragma once

struct NICADAPTER_PORT_ENTRY;

// The port's link status word; "Not Available" for no entry.
const char* dsp_getLinkStatusDescription(const NICADAPTER_PORT_ENTRY* port);

// 1 when "net.cli.trace.generic.params.10" is set true in the file.
int dsp_display_tazmir_non_tazmir_info();
// The API teaming setting that lets converged ports join 802.3ad teams.
unsigned char allow802_3adTeamOverCNA();
// 1 when the port must not be offered for a team of that type.
int suppress_CNA_Port_for_802_3(int instance, int teamType);

// The first lines of a port's summary (number, adapter, model, addresses,
// description); "No CNAs Detected in system" and 103 for missing entries.
int dsp_display_port_heading(int instance);
// The summary block of one port; show 0 prints nothing. The result is the
// status of the port's interface-resources read.
int dsp_display_active_port_summary(int instance, int show);
// Summaries of the active ports that `filter` accepts (all when null), 802.3ad
// exclusion by `teamType` (0 for none). `count` and `list` (room for every
// active port) may be null. 103 when no port was shown, else the first
// failing summary's code.
int dsp_display_all_active_ports(int (*filter)(int instance), int show, int* count, int* list, int reload,
                                 int teamType);

int dsp_get_Tazmir_R4V_count_impl(int (*filter)(int instance), int show, int* count, int* list, int family);
int dsp_get_Tazmir_count();
int dsp_get_R4V_count();

// The ports a user may select (reload: refresh the team interfaces first):
// 0 when one was shown, else 103.
int dsp_list_selectable_ports(int reload);
// The Tazmir and R4V totals, when the configuration asks for them.
void dsp_display_family_totals();

// The port information report of one port and of every port.
int dsp_display_port_info_for_current_instance(int instance);
int dsp_display_port_info_for_all_ports();
int dsp_display_additional_port_info_for_current_instance(int instance);
// Sub-reports of the port information report.
int display_default_router_address(const NICADAPTER_PORT_ENTRY* port);
int displayLinkProperties(const NICADAPTER_PORT_ENTRY* port);
int dsp_displayLoacation(const NICADAPTER_PORT_ENTRY* port);
int dsp_display_ConnactionName(const NICADAPTER_PORT_ENTRY* port);
int dsp_display_SRIOV_status(int instance);
int dsp_display_Board_Temperature(int instance);
