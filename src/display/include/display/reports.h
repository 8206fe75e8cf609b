// Port and adapter reports: parity commands, transceiver sensor lines and
// Wake-on-LAN filter words, the chip-model text and the DCBX TLV printers.
#pragma once

#include <cna/cna_port_records.h>
#include <cna/cna_sff.h>

#include <cstddef>
#include <cstdint>

// ---- parity commands -------------------------------------------------------------

// The one parity command record; the argument step fills it, the action step
// of the same command reads it.
struct NPARITY_GLOBALS {
    int32_t data_value;      // 1 enable, 0 disable the data parity check
    int32_t data_given;
    int32_t instruct_value;  // 1 enable, 0 disable the instruction parity check
    int32_t instruct_given;
    int32_t reset_value;     // 1: reset the card after a successful change
    int32_t reset_given;
    int32_t port_instance;   // 0-based
};
static_assert(sizeof(NPARITY_GLOBALS) == 28);
static_assert(offsetof(NPARITY_GLOBALS, port_instance) == 24);
extern NPARITY_GLOBALS nparity_globals;

void nparity_init();
int nparity_view_args(int argc, char** argv);
// "-parity" words: port, then data=/instruct=/reset= items. 0, 100 or 113.
int nparity_process_params(int argc, char** argv);
// "-parityinfo" words: 100 without a word array, else 0 (the words are ignored).
int nparity_info_process_params(int argc, char** argv);
int nparity_help();
const char* get_parity_debugging_string(uint32_t setting);
// The control setting the parsed record asks for: bit 0 instruction, bit 1 data.
uint32_t nparity_control_setting(const NPARITY_GLOBALS& globals);

// ---- transceiver and Wake-on-LAN words -------------------------------------------

// The word of a sensor status byte; "OTHER" past the known codes.
const char* dsp_dmi_status_description(uint32_t status);
// The 30 sensor lines of a read environment record.
void dsp_print_DMI_environment(const CNA_DMI_ENVIRONMENT& env);
// Four bytes as eight lower-case hex digits; a 24-byte static buffer.
const char* get_filter_str(const uint8_t* bytes);

// Size of the Wake-on-LAN filter buffer and its slot layout.
inline constexpr size_t DSP_WOL_FILTER_BUFFER_SIZE = 905;
inline constexpr size_t DSP_WOL_FILTER_SLOT_SIZE = 148;
inline constexpr int DSP_WOL_FILTER_COUNT = 6;
// The filter table of a read filter buffer (DSP_WOL_FILTER_BUFFER_SIZE bytes),
// with the pause rule after every filter but the last.
void dsp_print_WOL_filters(const uint8_t* buffer);

// ---- adapter report words ----------------------------------------------------------

// The chip model as "CHX" and the trimmed text, unless it already holds
// "CHX"; a 36-byte static buffer, empty for null.
const char* dsp_prepend_CHX(const char* text);

// What the configured-settings list needs beyond the port properties.
struct DSP_SETTINGS_EXTRAS {
    int32_t jumbo_flags;    // 1: jumbo frames are on/off flags (Tazmir family); 0: a frame size
    int32_t lro_supported;  // large receive offload can be shown on this host
    uint32_t mtu_value;     // the port entry's MTU
    uint32_t vlan_id;       // the port entry's VLAN id
    const char* local_admin_text;  // the addresses as text
    const char* config_local_admin_text;
    const char* physical_text;
};
// "\n", a line per setting readable by the Get masks (Port_Alias always), "\n".
// A failed support read passes a cleared record.
void dsp_print_configured_settings(const CNA_PARAM_SUPPORT& support, const CNA_PORT_PROPERTIES& props,
                                   const DSP_SETTINGS_EXTRAS& extras);

// ---- composite report sections ----------------------------------------------------

// The section title of a switch ("(%s)" for one not in the table, empty for
// "-pinfo"); a 256-byte static buffer.
const char* dsp_get_option_description(const char* option);
// "*** title for N. CNA Port ***" and its closing line; `instance` is 0-based.
int dsp_info_line(const char* option, long long instance);
int dsp_info_line_end(const char* option, long long instance);

// ---- DCBX settings printers ---------------------------------------------------------

// The flash DCBX configuration: the SAN share on the R4V family (`r4v` 1),
// the eight priority-group shares on the others.
void dsp_print_DCBX_config(const CNA_DCBX_PORT_CONFIG& dcbx, int r4v);
void dsp_print_IEEEDCBX_config(const CNA_DCBX_PORT_CONFIG& dcbx);
// The Tazmir run-time form: the enable and negotiation flags (255 when their
// read failed, shown "NA") and the operational bandwidth classes.
void dsp_print_DCBX_tazmir(uint32_t enabled, uint32_t negotiated, const CNA_BANDWIDTH_CONFIG& bw);

// ---- DCBX TLV printers -------------------------------------------------------------

inline constexpr size_t DSP_TLV_RAW_BUFFER_SIZE = 508;
inline constexpr uint32_t DSP_TLV_RAW_MAX = 500;

void displayDCBXDetailTLV_PriorityGroupsParams(const char* set_name, const CNA_TLV_PARAMS& set);
void displayDCBXDetailTLV_PFCEnabledParams(const char* set_name, const CNA_TLV_PARAMS& set);
void displayDCBXDetailApplicationTLVParams(const char* set_name, const CNA_TLV_PARAMS& set);
// The heading and the three groups of a decoded TLV record.
void dsp_print_TLV_details(int instance, const CNA_DCBX_TLV& tlv);
// The heading and eight bytes a line of a raw TLV read: `size` is what the
// read reported, taken as at most DSP_TLV_RAW_MAX; `buffer` holds
// DSP_TLV_RAW_BUFFER_SIZE bytes.
void dsp_print_TLV_raw(int instance, const uint8_t* buffer, uint32_t size);
