// Handler shapes of the port parameter rows. Most rows differ only in the
// field they write and the rule their value must meet, so each shape is a
// template over those two and the table instantiates it per row.
#pragma once

#include "params/conf_caps.h"
#include "params/port_params.h"

#include "param_row.h"
#include "value_forms.h"

#include "display/dsp_words.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "portmodel/nicadapter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <strings.h>

namespace pp {

using Entry = NICADAPTER_PORT_ENTRY;

constexpr int kInvalid = CLI_ERR_CLI_INV;
constexpr int kUnsupported = CLI_ERR_CLI_PARAM_CONFIG_UNSUPPORTED_ERROR;
// Texts written by a get: the callers' buffers hold 256 bytes, the rows'
// own limits are shorter.
constexpr size_t kShortText = 60;

inline const char* cell(int row) { return params_cell(PortParam, row); }
inline bool is_on(const char* t) { return t != nullptr && strcasecmp(t, vf::kOn) == 0; }
inline bool is_on_off(const char* t) { return t != nullptr && (strcasecmp(t, vf::kOn) == 0 || strcasecmp(t, vf::kOff) == 0); }
// A text read as a decimal integer the way atoi reads it (leading blanks and
// a sign, then digits; 0 without any), held wide enough that no text wraps.
inline long long number(const char* t) {
    if (t == nullptr) return 0;
    return std::strtoll(t, nullptr, 10);
}
// A number given in digits only (blanks allowed): a text without digits is
// no number, not 0.
inline bool digits(const char* t) { return t != nullptr && nutils_only_digits(t) != 0; }
inline int cap(uint32_t bit, int selector = 1) { return isParamValidForMask(-1, static_cast<int>(bit), selector); }
inline Entry* entry(void* record) { return static_cast<Entry*>(record); }

template <int Row>
int read_row() {
    return params_read_row<PortParam, Row>();
}
template <int Row>
int set_row(const char* text) {
    return params_set_row<PortParam, Row>(text);
}
template <int Row>
int check_present() {
    return cell(Row) != nullptr ? 0 : kInvalid;
}
template <int Row, uint32_t Bit, int Selector = 1>
int check_on_off_bit() {
    if (!is_on_off(cell(Row))) return kInvalid;
    return cap(Bit, Selector);
}
template <int Row>
int check_on_off() {
    return is_on_off(cell(Row)) ? 0 : kInvalid;
}
// The cell read as a number within [lo, hi].
inline int number_in_range(int row, long long lo, long long hi) {
    const char* v = cell(row);
    if (v == nullptr) return kInvalid;
    const long long n = number(v);
    return n >= lo && n <= hi ? 0 : kInvalid;
}
template <int Row, long long Lo, long long Hi, uint32_t Bit>
int check_range_bit() {
    if (!digits(cell(Row))) return kInvalid;
    if (const int rc = number_in_range(Row, Lo, Hi); rc != 0) return rc;
    return cap(Bit);
}
// A number within the range of the row's value form.
template <int Row, uint32_t Bit>
int check_form_bit() {
    return check_range_bit<Row, vf::form(Row).lo, vf::form(Row).hi, Bit>();
}
// Values ruled by the port's capability records; Bit 0 and Selector 0:
// nothing further.
template <int Row, int (*Validator)(const char*), uint32_t Bit, int Selector = 1>
int check_caps_bit() {
    const char* v = cell(Row);
    if (v == nullptr || Validator(v) != 0) return kInvalid;
    return cap(Bit, Selector);
}

// On/off flags of one byte: "on" stores 1, any other text 0.
template <int Row, CNA_UINT8* (*Field)(Entry*)>
int put_flag(void* record, void*) {
    if (record == nullptr || cell(Row) == nullptr) return 1;
    *Field(entry(record)) = is_on(cell(Row)) ? 1 : 0;
    return 0;
}
// The same, but a word other than on and off is refused.
template <int Row, CNA_UINT8* (*Field)(Entry*), int Missing>
int put_flag_strict(void* record, void*) {
    if (record == nullptr || cell(Row) == nullptr) return Missing;
    if (!is_on_off(cell(Row))) return kInvalid;
    *Field(entry(record)) = is_on(cell(Row)) ? 1 : 0;
    return 0;
}
template <CNA_UINT8* (*Field)(Entry*)>
int get_on_off(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%s", dsp_get_boolean_on_off_description(*Field(entry(record)) != 0));
    return 0;
}
// A 32-bit number checked by a fixed-range validator, then stored.
template <int Row, CNA_UINT32* (*Field)(Entry*), int (*Validator)(long long)>
int put_number(void* record, void*) {
    if (record == nullptr || cell(Row) == nullptr) return 1;
    if (!digits(cell(Row))) return kInvalid;
    const long long n = number(cell(Row));
    if (Validator(n) != 0) return kInvalid;
    *Field(entry(record)) = static_cast<CNA_UINT32>(n);
    return 0;
}
// A 32-bit number allowed by the port's capability records, then stored.
template <int Row, CNA_UINT32* (*Field)(Entry*), int (*Validator)(const char*)>
int put_caps_number(void* record, void*) {
    if (record == nullptr || cell(Row) == nullptr) return 1;
    if (Validator(cell(Row)) != 0) return kInvalid;
    *Field(entry(record)) = static_cast<CNA_UINT32>(number(cell(Row)));
    return 0;
}
template <CNA_UINT32* (*Field)(Entry*)>
int get_decimal(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%u", static_cast<unsigned>(*Field(entry(record))));
    return 0;
}
// Words: the display's describing function, whatever width it takes.
template <CNA_UINT32* (*Field)(Entry*), auto Words>
int get_words(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%s", Words(*Field(entry(record))));
    return 0;
}

// Large send offload: one bit of LSOEnabled per row; the others stay.
template <int Row, uint32_t Bit>
int put_lso(void* record, void*) {
    if (record == nullptr || cell(Row) == nullptr) return 1;
    CNA_UINT32& lso = entry(record)->port.LSOEnabled;
    lso = is_on(cell(Row)) ? (lso | Bit) : (lso & ~Bit);
    return 0;
}
template <uint32_t Bit>
int get_lso(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%s", (entry(record)->port.LSOEnabled & Bit) != 0 ? "on" : "off");
    return 0;
}

// DCBX numbers: stored as read (a byte field keeps the low 8 bits) and shown
// in at most three characters.
template <int Row, typename T, T* (*Field)(Entry*)>
int put_dcbx_number(void* record, void*) {
    if (record == nullptr || cell(Row) == nullptr) return 1;
    *Field(entry(record)) = static_cast<T>(number(cell(Row)));
    return 0;
}
// A DCBX number is digits only and must fit its field: the save sends the
// field as it is, so a wrapped value would reach the adapter.
template <int Row, typename T>
int check_dcbx_number() {
    if (!digits(cell(Row))) return kInvalid;
    return number_in_range(Row, 0, static_cast<long long>(std::numeric_limits<T>::max()));
}
template <typename T, T* (*Field)(Entry*)>
int get_dcbx_number(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, 4, "%d", static_cast<int>(*Field(entry(record))));
    return 0;
}
template <CNA_UINT8* (*Field)(Entry*)>
int get_dcbx_flag(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, 4, "%s", dsp_get_boolean_on_off_description(*Field(entry(record)) != 0));
    return 0;
}

}  // namespace pp

// Rows whose handlers have a shape of their own (port_rows.cpp).
namespace pp {
int put_Port_Wake_On_LAN_Option(void*, void*);
int get_Port_Wake_On_LAN_Option(void*, char*);
int get_Port_PXE_Option(void*, char*);
int put_Port_Alias(void*, void*);
int get_Port_Alias(void*, char*);
int put_Port_Physical_MAC_Alias(void*, void*);
int get_Port_Physical_MAC_Alias(void*, char*);
int put_Port_LAA_MAC_Alias(void*, void*);
int get_Port_LAA_MAC_Alias(void*, char*);
int actSet_Port_Alias(int*);
int actSetPort_Physical_MAC_Alias(int*);
int actSet_LAA_MAC_Alias(int*);
int put_DCBX_Enable(void*, void*);
int get_DCBX_Enable(void*, char*);
int put_DCBX_Opera(void*, void*);
int get_DCBX_Opera(void*, char*);
int check_Loopback_options();
int put_Loopback_options(void*, void*);
int get_Loopback_options(void*, char*);
int check_Loopback_iterations();
int put_Loopback_iterations(void*, void*);
int get_Loopback_iterations(void*, char*);
int put_Checksum_Offload_Enable(void*, void*);
int get_Checksum_Offload_Enable(void*, char*);
int check_toe_11();
int check_toe_12();
int check_toe_13();
int check_toe_14();
int check_toe_15();
int put_IPv4_Checksum_Offload_Enable(void*, void*);
int put_IPv4_TCP_Checksum_Offload_Enable(void*, void*);
int put_IPv6_TCP_Checksum_Offload_Enable(void*, void*);
int put_IPv4_UDP_Checksum_Offload_Enable(void*, void*);
int put_IPv6_UDP_Checksum_Offload_Enable(void*, void*);
int get_IPv4_Checksum_Offload_Enable(void*, char*);
int get_IPv4_TCP_Checksum_Offload_Enable(void*, char*);
int get_IPv6_TCP_Checksum_Offload_Enable(void*, char*);
int get_IPv4_UDP_Checksum_Offload_Enable(void*, char*);
int get_IPv6_UDP_Checksum_Offload_Enable(void*, char*);
int check_jumbo_9000();
int check_Jumbo_Frames_MTU_Enable();
int check_Jumbo_Frames_MTU_Enable_Rx();
int check_Jumbo_Frames_MTU_Enable_Tx();
int put_Jumbo_Frames_MTU_9000_Enable(void*, void*);
int put_Jumbo_Frames_MTU_Enable(void*, void*);
int get_jumbo_rx_100(void*, char*);
int get_jumbo_rx(void*, char*);
int get_jumbo_tx(void*, char*);
int put_jumbo_rx_23(void*, void*);
int put_jumbo_tx_24(void*, void*);
int put_jumbo_rx_69(void*, void*);
int put_jumbo_tx_70(void*, void*);
int read_Jumbo_Frames_MTU();
int set_Jumbo_Frames_MTU(const char*);
int check_Jumbo_Frames_MTU();
int put_Jumbo_Frames_MTU(void*, void*);
int get_Jumbo_Frames_MTU(void*, char*);
int check_LOCAL_Administered_Address_MAC();
int put_LOCAL_Administered_Address_MAC(void*, void*);
int get_LOCAL_Administered_Address_MAC(void*, char*);
int check_Large_Receive_Offload();
int check_Priority_Tagging();
int put_Priority_Tagging(void*, void*);
int check_Completion_Queue_Size();
int put_Flow_Control2(void*, void*);
int put_vlanid_without_vtdriver(void*, void*);
int get_vlanid_without_vtdriver(void*, char*);
// Team rows.
constexpr int kFirstIfpRow = 50;  // rows 50..60 hold the interface properties 1..11
int check_IFP_row(int row);
int put_IFP_row(int row, void* record);
int get_IFP_row(int row, void* record, char* text);
template <int Row>
int check_IFP() {
    return check_IFP_row(Row);
}
template <int Row>
int put_IFP(void* record, void*) {
    return put_IFP_row(Row, record);
}
template <int Row>
int get_IFP(void* record, char* text) {
    return get_IFP_row(Row, record, text);
}
int put_VT_NAME(void*, void*);
int get_VT_NAME(void*, char*);
int check_VT_NAC_AUTO_MAC_NON();
int put_VT_NAC_AUTO_MAC_NON(void*, void*);
int get_VT_NAC_AUTO_MAC_NON(void*, char*);
int check_VT_NACADDRESS();
int put_VT_NACADDRESS(void*, void*);
int get_VT_NACADDRESS(void*, char*);
int check_VT_MODE();
int put_VT_MODE(void*, void*);
int get_VT_MODE(void*, char*);
int check_VT_FAILBACKMODE();
int put_VT_FAILBACKMODE(void*, void*);
int get_VT_FAILBACKMODE(void*, char*);
int check_VT_FAILBACK_DELAY();
int put_VT_FAILBACK_DELAY(void*, void*);
int get_VT_FAILBACK_DELAY(void*, char*);
}  // namespace pp
