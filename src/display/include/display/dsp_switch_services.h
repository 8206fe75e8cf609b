// What the display switches of the command line call in this layer beyond
// the reports: the statistics availability test, the parameter listers,
// the transceiver and Wake-on-LAN displays of one port, the MTU line and the
// parity commands' actions.
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

// ---- statistics availability --------------------------------------------------------

// 1 when the port (0-based; -1 the current one) can show statistics and DCBX
// data; 0 without adapters, for missing model entries or for a converged port
// rebuilt without its storage function (then, when verbose, with a note).
int statistics_are_available(int instance, int verbose);

// ---- parameter listers -----------------------------------------------------------------

// Lists the rows of `rows` (up to the end row) whose group mask holds every
// bit of `group`, skipping hidden rows, as "name : value" with "(*)" after a
// read-only value; values from the port entry (port lister) or the adapter
// entry (adapter lister) of the instance. 113 for an instance that names no
// port or has no model entries, 103 without adapters, else the last value
// read's code (0 when nothing was listed).
int cl2_display_port_params(int instance, CFI_PARAM_ROW* rows, uint64_t group);
int cl2_display_adapter_params(int instance, CFI_PARAM_ROW* rows, uint64_t group);

// ---- transceiver data ------------------------------------------------------------------

struct NICADAPTER_PORT_ENTRY;
// The sensor lines of one port entry; 113 for none, else the read's code
// (nothing printed when the read fails).
int dsp_display_transceiver_DMI_data_by_instance_implementation(NICADAPTER_PORT_ENTRY* port);
int dsp_display_transceiver_DMI_data_by_instance(int instance);
// The menu action: the current port, then the pause rule.
int dsp_display_transceiver_DMI_data();
// The command form: an optional banner (non-zero `banner`), the sensor lines,
// and for a failed read the error lines and the read's code. 0 once the data
// was shown.
int dsp_dispaly_Transceiver_DMI_Data_by_instance(int instance, int banner);

// ---- Wake-on-LAN -----------------------------------------------------------------------

// The port's Wake-on-LAN configuration read, then its filter table; when the
// filters cannot be read, says so and gives the read's code (29 where the
// adapters offer no filter read).
int dsp_dispaly_WakeOnLAN_by_instance(int instance);

// ---- MTU line --------------------------------------------------------------------------

int dsp_display_MTU_for_port_inst(int instance, int level);

// ---- parity commands' actions -----------------------------------------------------------

// The card reset that "-parity ... reset=yes" may run lives in the update
// layer; the front end hands it over. Without it no card counts as able to
// reset, so nothing is ever reset behind the user's back.
struct NPARITY_CARD_RESET_SERVICES {
    int (*image_is_card_reset_supported)(int instance);
    int (*image_allow_reset_from_SAN)(int instance);
    int (*image_boot_info_supported)(int instance);
    int (*image_card_reset)(int instance, int doReset);
};
void nparity_bind_card_reset(const NPARITY_CARD_RESET_SERVICES* services);

int nparity_display_parity_header_info(int instance);
// "-parity": writes the parsed setting to the parsed port; the write's code,
// or the card reset's when one ran.
int nparity_processing();
int nparity_display_info_impl(int instance);
// "-parityinfo" with -1: every port; 1 when any port failed, else 0.
int nparity_display_info(int instance);
