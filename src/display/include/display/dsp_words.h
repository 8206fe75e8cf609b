// The words that every report prints for the codes of the API records, so a
// setting reads the same in every display, parameter row and OEM line.
//
// A result is either a constant or a buffer owned by that one function: the
// next call of the same function overwrites it.
#pragma once

#include <cstddef>
#include <cstdint>

const char* dsp_display_NA();
// The alias itself; "None" for null, empty, or only blanks, CR and LF.
const char* dsp_display_Alias(const char* text);
const char* dsp_display_port_wol_state(uint64_t value);
// These take the low byte of their argument.
const char* dsp_display_port_pxe_state(uint32_t value);
const char* dsp_display_port_pxe_state_2(uint32_t value);
const char* dsp_get_boolean_on_off_description(uint32_t value);
const char* dsp_get_boolean_true_false_description(uint32_t value);
const char* dsp_get_boolean_yes_no_description(uint32_t value);
const char* dsp_get_boolean_Enabled_Disabled_description(uint32_t value);
const char* dsp_get_boolean_Operation_Status_description(uint32_t value);
const char* dsp_link_connection_type(uint32_t type);
const char* dsp_get_percentage(uint32_t value);
const char* dsp_get_unsigned(uint32_t value);

const char* dsp_get_link_status_description(int32_t status);
const char* dsp_get_txrx_offload_description(uint32_t mode);
const char* dsp_get_priority_flow_control_description(uint32_t mode);
const char* dsp_get_flow_control_description(uint32_t mode);
const char* dsp_display_chimnay_mode(uint64_t mode);
const char* dsp_display_port_optimize_mode(uint64_t mode);
const char* disp_get_NAC_AUTO_MAC_NON_description(int32_t mode);
const char* dsp_get_failback_mode_description_loc(int32_t mode);
// "1=No failover; 2=...; 3=...\n" cut to size - 2 characters; 100 for no
// buffer or size 0, else 0.
int dsp_get_failback_mode_help(char* buffer, size_t size);
const char* dsp_link_duplex_settings(int32_t duplex);
// Mbit/s as whole Gbit/s, fraction dropped: "%d Gbps".
const char* dsp_link_speed(uint64_t speed);
const char* dsp_get_unsignedCNA_UINT32(uint32_t value);
