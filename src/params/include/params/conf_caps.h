// What a port supports: the support masks of its settings, the values its
// capability records allow, and the help texts made from them.
#pragma once

#include "cna/cna_port_records.h"

#include <cstdint>

// 0 when the port (0-based instance; -1 or an invalid one: the current
// port) has one of `bits` set in its Set masks (Get masks after
// params_setMaskAsGet(1)); selector 1 the first mask, 2 the second; else 199.
int isParamValidForMask(int instance, int bits, int selector);
void params_setMaskAsGet(int getMask);
int params_isGetMaskSet();

// Capability records of a port (null without the port's entries or when the
// read fails); each reader overwrites its own record on the next call.
using CONF_CAPS_READER = int (*)(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps);
const CNA_TOE_CAPABILITIES* conf_get_port_capabilities_CNA_TOE_CAPABILITIES(int instance);
const CNA_FLOWCONTROL_CAPABILITIES* conf_get_port_capabilities_CNA_FLOWCONTROL_CAPABILITIES(int instance);
const CNA_PROPERTY_CAPS* conf_get_port_capabilities_CNA_PROPERTY_CAPS(int instance, CONF_CAPS_READER reader);

// 1 when the row's Set bit is set (or the row has none), 0 when clear or
// the port's entries are missing.
int conf_is_supported(int instance, int row);
// "(words)" of the row's allowed values, or the empty text.
const char* conf_get_help_for_params(int instance, int row);
// 1 when the text is an allowed value of the row on that port.
int conf_is_value_valid_for_params(int instance, int row, const char* text);

int conf_capabilities__is_supported(const CNA_UINT32* values, CNA_UINT32 count, int mode);
const char* conf_capabilities__get_help_toe(const CNA_UINT32* values, int count);
const char* conf_capabilities__get_help_pause(const CNA_UINT32* values, int count);
const char* conf_capabilities__get_help_for_CNA_PROPERTY_CAPS(const CNA_PROPERTY_CAPS* caps);
int conf_on_CAPS_list(const CNA_PROPERTY_CAPS* caps, CNA_UINT32 value);
// "off" 1, "auto" 2, "Rx" 3, "Tx" 4, "RxTx" 5 in any case (forms 0 and 1);
// else -1.
int conf_get_define_value_of_str(int form, const char* text);

// Fixed-range validators (0 valid).
int wol_state_validate(uint64_t value);
int chimney_mode_validate(uint64_t value);
int conf_port_optimize_mode_validate(uint64_t value);
int conf_priority_tagging_validate(uint64_t value);
int conf_max_offload_connections_validate(int32_t value);
int conf_completion_queue_size_validate(int32_t value);
// Validators against the current port's capability records (0 valid, 100).
int conf_max_jumbo_buffers_validate_str(const char* text);
int conf_receive_buffer_count_validate_str(const char* text);
int conf_transmit_buffer_count_validate(const char* text);
int conf_MTU_validate_str(const char* text);
int conf_vt_flow_control_validate_str(const char* text);
// The same rule for the RSS ring count.
int conf_rss_ring_validate_str(const char* text);

// 1 when the port's frame size is a pair of jumbo switches rather than an
// MTU (instance -1: the current port).
int display_Jumbo_Frames_Config(int instance);
// Large receive offload is never offered on this platform.
int conf_is_LARGE_RECEIVE_OFFLOAD_supported();
