// Port parameter rows whose handlers have a shape of their own: aliases,
// DCBX flags, loopback and ping arguments, checksum offloads, frame size and
// jumbo switches, the locally administered address, and the team rows.
#include "port_rows.h"

#include "params/conf_alias.h"

#include "display/dsp_diag.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/portmodel.h"
#include "params/conf_upper.h"

#include <cctype>
#include <cstring>

namespace {

using pp::Entry;
using pp::cell;
using pp::entry;
using pp::kInvalid;
using pp::kShortText;
using pp::kUnsupported;
using pp::number_in_range;

// At most 31 characters of the cell into a 32-character alias field.
int put_alias(void* record, int row, char* (*field)(Entry*)) {
    // Status 1 stands for a null record or a row without a value; nothing is written then, so the
    // alias already in the entry stays.
    if (record == nullptr || cell(row) == nullptr) return 1;
    char* target = field(entry(record));
    // The zero fill supplies the terminator: strncpy copies at most 31 characters and adds no zero
    // of its own when the text is longer. A 40-character alias keeps its first 31, and byte 31
    // stays zero.
    std::memset(target, 0, 32);
    std::strncpy(target, cell(row), 31);
    return 0;
}
// The caller picks the status for a null pointer through missing, because the alias rows do not
// agree on it: two pass 1 and the locally administered one passes 0. The text buffer needs room
// for 31 bytes, of which the last is the terminator.
int get_alias(void* record, char* text, char* (*field)(Entry*), int missing) {
    if (record == nullptr || text == nullptr) return missing;
    std::snprintf(text, 31, "%s", dsp_display_Alias(field(entry(record))));
    return 0;
}
// These accessors return a pointer into the entry itself, so one put and one get can serve three
// fields. The port alias lives in the port part of the entry, the two MAC aliases in port_misc.
char* port_alias(Entry* e) { return e->port.Alias; }
char* phys_alias(Entry* e) { return e->port_misc.alias_phys_mac; }
char* laa_alias(Entry* e) { return e->port_misc.alias_laa_mac; }

// Both DCBX flag rows write the one DCBX-enabled flag of the port; a cell
// holds the on/off value as a number.
int put_dcbx_enabled(void* record, int row) {
    // The value is read as an integer straight from the table, not through cell, which yields
    // text. The rows using this must therefore keep a numeric value type.
    const auto* v = static_cast<const int32_t*>(PortParam[row].value);
    if (record == nullptr || v == nullptr) return 1;
    // Only 1 turns the flag on; 0, 2 or a negative number all store 0.
    entry(record)->port_misc.dcbx_enabled = *v == 1 ? 1 : 0;
    return 0;
}

// Digits only (blanks around allowed) and the number within [lo, hi].
int digits_in_range(int row, long long lo, long long hi) {
    const char* v = cell(row);
    if (v == nullptr || !nutils_only_digits(v)) return kInvalid;
    // The number is held as a long long, so a bound such as UINT32_MAX compares without wrapping:
    // 4294967296 is seen as one too many, not as 0.
    const long long n = pp::number(v);
    return n >= lo && n <= hi ? 0 : kInvalid;
}

// Checksum offload modes by word, any case.
struct ToeWord {
    const char* word;
    CNA_UINT32 mode;
};
// "auto" passes the check on ports that list 2, so the put keeps it as 2.
constexpr ToeWord kToeWords[] = {{"off", 1}, {"auto", 2}, {"rxtx", 5}, {"rx", 3}, {"tx", 4}};

// The word is judged against the current port first and the capability bit second, so an
// unacceptable word yields kInvalid even on a port that lacks the offload. A zero result lets the
// value through.
int check_toe(int row, uint32_t bit) {
    const char* v = cell(row);
    if (v == nullptr) return kInvalid;
    const int instance = nicadapter_get_current_instance();
    if (!conf_is_value_valid_for_params(instance, row, v)) return kInvalid;
    return pp::cap(bit);
}
// The member pointer selects which offload of ToeConfig is written, and failure is the status the
// row reports for a null pointer and for an unknown word alike. With "RxTx" in the cell the
// case-blind compare finds "rxtx" and stores 5.
int put_toe(void* record, int row, CNA_UINT32 CNA_TOE_CFG::*field, int failure) {
    if (record == nullptr || cell(row) == nullptr) return failure;
    CNA_UINT32& target = entry(record)->port.ToeConfig.*field;
    for (const ToeWord& w : kToeWords)
        if (strcasecmp(cell(row), w.word) == 0) {
            target = w.mode;
            return 0;
        }
    // An unknown word clears the field to 0 instead of leaving the earlier mode, so the old value
    // is gone once this fails.
    target = 0;
    return failure;
}
int get_toe(void* record, char* text, CNA_UINT32 CNA_TOE_CFG::*field) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%s", dsp_get_txrx_offload_description(entry(record)->port.ToeConfig.*field));
    return 0;
}

// On/off jumbo switches on the ports whose frame size is a pair of flags.
int check_jumbo_switch(int row, uint32_t bit) {
    // The on/off form is tested before the port is asked anything, so a malformed value is
    // kInvalid on every port. The port test after it is the reverse of the one in
    // check_Jumbo_Frames_MTU: a port takes either these switches or a frame size, not both.
    if (!pp::is_on_off(cell(row))) return kInvalid;
    return display_Jumbo_Frames_Config(-1) ? pp::cap(bit) : kUnsupported;
}
int put_jumbo_flag(void* record, int row, CNA_BOOLEAN CNA_JUMBOFRAMES_CFG::*field) {
    if (record == nullptr || cell(row) == nullptr) return 1;
    // Only the flag named by the member pointer changes; the other direction keeps its setting.
    // Text that is not "on" by is_on stores 0, so the on/off form must have been checked
    // beforehand.
    entry(record)->port.JumboFrames.*field = pp::is_on(cell(row)) ? 1 : 0;
    return 0;
}
// One switch sets receive and transmit together. A null record or cell gives kInvalid here, where
// the single-flag put gives 1.
int put_jumbo_both(void* record, int row) {
    if (record == nullptr || cell(row) == nullptr) return kInvalid;
    const CNA_BOOLEAN on = pp::is_on(cell(row)) ? 1 : 0;
    entry(record)->port.JumboFrames.rxEnabled = on;
    entry(record)->port.JumboFrames.txEnabled = on;
    return 0;
}
// As with the aliases, missing is the status for null pointers, since the jumbo rows report that
// case with different codes.
int get_jumbo_flag(void* record, char* text, CNA_BOOLEAN CNA_JUMBOFRAMES_CFG::*field, int missing) {
    if (record == nullptr || text == nullptr) return missing;
    std::snprintf(text, kShortText, "%s", dsp_get_boolean_on_off_description(entry(record)->port.JumboFrames.*field));
    return 0;
}

// The instance is handed on by value and the result of the change function becomes the status of
// the row. A null instance gives 1 and changes nothing.
int apply_alias(int* instance, int (*change)(int)) { return instance == nullptr ? 1 : change(*instance); }

}  // namespace

namespace pp {

// The literal row numbers in these wrappers are positions in PortParam. Moving a row in the table
// means changing its number in each handler that reads its cell.
int put_Port_Alias(void* record, void*) { return put_alias(record, 0, port_alias); }
int put_Port_Physical_MAC_Alias(void* record, void*) { return put_alias(record, 1, phys_alias); }
int put_Port_LAA_MAC_Alias(void* record, void*) { return put_alias(record, 2, laa_alias); }
int get_Port_Alias(void* record, char* text) { return get_alias(record, text, port_alias, 1); }
int get_Port_Physical_MAC_Alias(void* record, char* text) { return get_alias(record, text, phys_alias, 1); }
int get_Port_LAA_MAC_Alias(void* record, char* text) { return get_alias(record, text, laa_alias, 0); }
int actSet_Port_Alias(int* instance) { return apply_alias(instance, &conf_change_port_Alias_by_instance); }
int actSetPort_Physical_MAC_Alias(int* instance) { return apply_alias(instance, &conf_set_Physical_MAC_Alias_by_instance); }
int actSet_LAA_MAC_Alias(int* instance) { return apply_alias(instance, &conf_set_LAA_MAC_Alias_by_instance); }

// Rows 3 and 4 end in the same flag, so when both are put into one entry the later put decides.
int put_DCBX_Enable(void* record, void*) { return put_dcbx_enabled(record, 3); }
int put_DCBX_Opera(void* record, void*) { return put_dcbx_enabled(record, 4); }
// The answer is the return value itself, 1 for enabled and 0 for disabled or a null record; text
// is left untouched. A 1 from this get is therefore not an error status, unlike in the other gets.
int get_DCBX_Enable(void* record, char*) { return record != nullptr && entry(record)->port_misc.dcbx_enabled == 1 ? 1 : 0; }
int get_DCBX_Opera(void* record, char* text) { return get_DCBX_Enable(record, text); }

int check_Loopback_options() { return number_in_range(6, 1, 5); }
int check_Loopback_iterations() { return number_in_range(7, 1, 65535); }
int put_Loopback_options(void* record, void*) {
    if (record == nullptr || cell(6) == nullptr) return 1;
    // The entry keeps the text, not a number, so the conversion is left to the get. The range 1 to
    // 5 is enforced by check_Loopback_options, which has to run first.
    std::snprintf(entry(record)->port_misc.loopback_options, 31, "%s", cell(6));
    return 0;
}
int put_Loopback_iterations(void* record, void*) {
    if (record == nullptr || cell(7) == nullptr) return 1;
    std::snprintf(entry(record)->port_misc.loopback_iterations, 31, "%s", cell(7));
    return 0;
}
int get_Loopback_options(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    // Stored text that converts to 0 is shown as 1, the lowest option the check accepts. Other
    // numbers are shown as they are.
    const long long n = number(entry(record)->port_misc.loopback_options);
    std::snprintf(text, 31, "%lld", n == 0 ? 1 : n);
    return 0;
}
int get_Loopback_iterations(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    const long long n = number(entry(record)->port_misc.loopback_iterations);
    // Anything below 1 is shown as 10, so negative numbers are replaced too, unlike in
    // get_Loopback_options.
    std::snprintf(text, 31, "%lld", n < 1 ? 10 : n);
    return 0;
}

int put_Checksum_Offload_Enable(void* record, void*) {
    if (record == nullptr || cell(10) == nullptr) return 1;
    // The single switch uses the same mode numbers as the word table: on is 5, as for "rxtx", and
    // off is 1, as for "off".
    entry(record)->port.ToeConfig.CheckSumOffload = is_on(cell(10)) ? 5 : 1;
    return 0;
}
int get_Checksum_Offload_Enable(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    // Every mode except 1 reads as on. A receive-only mode of 3 is shown as on, and putting that
    // "on" back would store 5, so a get followed by a put can widen the mode.
    std::snprintf(text, kShortText, "%s",
                  dsp_get_boolean_on_off_description(entry(record)->port.ToeConfig.CheckSumOffload != 1));
    return 0;
}
// Each offload row has its own capability bit, doubling from 0x4 at row 11 to 0x40 at row 15. The
// row number, the bit and the ToeConfig field must stay matched across the check, put and get
// wrappers.
int check_toe_11() { return check_toe(11, 0x4); }
int check_toe_12() { return check_toe(12, 0x8); }
int check_toe_13() { return check_toe(13, 0x10); }
int check_toe_14() { return check_toe(14, 0x20); }
int check_toe_15() { return check_toe(15, 0x40); }
// This row reports a null pointer or an unknown word as kInvalid; the four TCP and UDP rows below
// report 1.
int put_IPv4_Checksum_Offload_Enable(void* r, void*) { return put_toe(r, 11, &CNA_TOE_CFG::IPv4Offload, kInvalid); }
int put_IPv4_TCP_Checksum_Offload_Enable(void* r, void*) { return put_toe(r, 12, &CNA_TOE_CFG::IPv4TCPOffload, 1); }
int put_IPv6_TCP_Checksum_Offload_Enable(void* r, void*) { return put_toe(r, 13, &CNA_TOE_CFG::IPv6TCPOffload, 1); }
int put_IPv4_UDP_Checksum_Offload_Enable(void* r, void*) { return put_toe(r, 14, &CNA_TOE_CFG::IPv4UDPOffload, 1); }
int put_IPv6_UDP_Checksum_Offload_Enable(void* r, void*) { return put_toe(r, 15, &CNA_TOE_CFG::IPv6UDPOffload, 1); }
int get_IPv4_Checksum_Offload_Enable(void* r, char* t) { return get_toe(r, t, &CNA_TOE_CFG::IPv4Offload); }
int get_IPv4_TCP_Checksum_Offload_Enable(void* r, char* t) { return get_toe(r, t, &CNA_TOE_CFG::IPv4TCPOffload); }
int get_IPv6_TCP_Checksum_Offload_Enable(void* r, char* t) { return get_toe(r, t, &CNA_TOE_CFG::IPv6TCPOffload); }
int get_IPv4_UDP_Checksum_Offload_Enable(void* r, char* t) { return get_toe(r, t, &CNA_TOE_CFG::IPv4UDPOffload); }
int get_IPv6_UDP_Checksum_Offload_Enable(void* r, char* t) { return get_toe(r, t, &CNA_TOE_CFG::IPv6UDPOffload); }

// The old jumbo switches are kept for their names only.
int check_jumbo_9000() { return kUnsupported; }
// Row 68 asks for capability bit 0x1000, the same bit the frame size row asks for, while the
// receive and transmit rows have bits of their own.
int check_Jumbo_Frames_MTU_Enable() { return check_jumbo_switch(68, 0x1000); }
int check_Jumbo_Frames_MTU_Enable_Rx() { return check_jumbo_switch(69, 0x2000); }
int check_Jumbo_Frames_MTU_Enable_Tx() { return check_jumbo_switch(70, 0x4000); }
int put_Jumbo_Frames_MTU_9000_Enable(void* record, void*) { return put_jumbo_both(record, 22); }
int put_Jumbo_Frames_MTU_Enable(void* record, void*) {
    if (record == nullptr || cell(68) == nullptr) return kInvalid;
    // The capability is asked again at the put, and a refusal of whatever kind comes back as
    // kInvalid, so the status differs from the one check_Jumbo_Frames_MTU_Enable gives for the
    // same port.
    if (cap(0x1000) != 0) return kInvalid;
    return put_jumbo_both(record, 68);
}
// Rows 23 and 69 share the receive flag and rows 24 and 70 the transmit flag; each wrapper reads
// only the cell of its own row.
int put_jumbo_rx_23(void* r, void*) { return put_jumbo_flag(r, 23, &CNA_JUMBOFRAMES_CFG::rxEnabled); }
int put_jumbo_tx_24(void* r, void*) { return put_jumbo_flag(r, 24, &CNA_JUMBOFRAMES_CFG::txEnabled); }
int put_jumbo_rx_69(void* r, void*) { return put_jumbo_flag(r, 69, &CNA_JUMBOFRAMES_CFG::rxEnabled); }
int put_jumbo_tx_70(void* r, void*) { return put_jumbo_flag(r, 70, &CNA_JUMBOFRAMES_CFG::txEnabled); }
// This differs from get_jumbo_rx only in the status for null pointers, kInvalid instead of 1.
int get_jumbo_rx_100(void* r, char* t) { return get_jumbo_flag(r, t, &CNA_JUMBOFRAMES_CFG::rxEnabled, kInvalid); }
int get_jumbo_rx(void* r, char* t) { return get_jumbo_flag(r, t, &CNA_JUMBOFRAMES_CFG::rxEnabled, 1); }
int get_jumbo_tx(void* r, char* t) { return get_jumbo_flag(r, t, &CNA_JUMBOFRAMES_CFG::txEnabled, 1); }

int read_Jumbo_Frames_MTU() {
    const int rc = read_row<PORTPARAM_FRAME_SIZE>();
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "read_Jumbo_Frames_MTU: returns returncode=%d\n", rc);
    return rc;
}
int set_Jumbo_Frames_MTU(const char* text) {
    const int rc = set_row<PORTPARAM_FRAME_SIZE>(text);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "set_Jumbo_Frames_MTU: returns returncode=%d\n", rc);
    return rc;
}
// The checks run from cheap to port-specific: a missing value, then the validator's verdict on the
// text, then whether this port takes a frame size at all. The first one that fails decides the
// status.
int check_Jumbo_Frames_MTU() {
    const char* v = cell(PORTPARAM_FRAME_SIZE);
    if (v == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "check_Jumbo_Frames_MTU: variable val = NULL\n");
        return kInvalid;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "check_Jumbo_Frames_MTU: The variable val contains %s\n", v);
    int rc = conf_MTU_validate_str(v);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "check_Jumbo_Frames_MTU: conf_MTU_validate_str function call returncode=%d\n", rc);
    // The validator's own codes are traced above and then folded into kInvalid. A valid size still
    // ends as kUnsupported on a port whose jumbo setting is a pair of flags.
    if (rc != 0)
        rc = kInvalid;
    else
        rc = display_Jumbo_Frames_Config(-1) ? kUnsupported : cap(0x1000);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "check_Jumbo_Frames_MTU: returns returncode=%d\n", rc);
    return rc;
}
int put_Jumbo_Frames_MTU(void* record, void*) {
    const char* v = cell(PORTPARAM_FRAME_SIZE);
    int rc = kInvalid;
    if (record != nullptr && v != nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "put_Jumbo_Frames_MTU: The variable val contains %s\n", v);
        // The size is validated again so that a put without a preceding check cannot store a bad
        // one; on refusal mtu_value keeps its earlier number.
        if (conf_MTU_validate_str(v) == 0) {
            // Only mtu_value is changed. The value taken at refresh, mtu_valueAtRefresh, stays as
            // it is, so the two can differ after a put.
            entry(record)->mtu_value = static_cast<CNA_UINT32>(number(v));
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "put_Jumbo_Frames_MTU: The variable pport->mtu_value is set to %lld\n",
                       static_cast<long long>(entry(record)->mtu_value));
            rc = 0;
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "put_Jumbo_Frames_MTU: returns returncode=%d\n", rc);
    return rc;
}
int get_Jumbo_Frames_MTU(void* record, char* text) {
    int rc = kInvalid;
    if (record != nullptr && text != nullptr) {
        const Entry* e = entry(record);
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "get_Jumbo_Frames_MTU: The variable pport->mtu_value=%lld, pport->mtu_valueAtRefresh=%lld \n",
                   static_cast<long long>(e->mtu_value), static_cast<long long>(e->mtu_valueAtRefresh));
        // The text shows the entry's working value, which already includes a size that was put but
        // not yet committed.
        std::snprintf(text, kShortText, "%u", static_cast<unsigned>(e->mtu_value));
        rc = 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "get_Jumbo_Frames_MTU: returns returncode=%d\n", rc);
    return rc;
}

// This only judges the address and leaves the port entry alone. The current port is needed to
// exist but is not read here. A first byte of 0x02 has its lowest bit clear and goes on to the
// capability question; 0x03 has it set and is refused as a group address.
int check_LOCAL_Administered_Address_MAC() {
    Entry* port = nicadapter_get_current_port();
    const char* v = cell(25);
    int rc = kInvalid;
    if (v != nullptr && port != nullptr) {
        // The parser takes a writable buffer, so it works on a copy and the row's cell stays
        // intact.
        std::string text(v);
        CNA_MACADDR mac{};
        const int parsed = nicadapter_StrToMACADDR(text.data(), &mac);
        if (parsed != 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE,
                       "check_LOCAL_Administered_Address_MAC(): Invalid Local Administered Address %s return rc=%lld\n",
                       get_CNA_MACADDR_string(&mac), static_cast<long long>(parsed));
        } else if (mac.Data[0] & 0x01) {
            // A group address is never a port's own address; the adapter
            // refuses it, so it is refused here without asking.
            TRACEN_LOG(TRACEN_LEVEL_TRACE,
                       "check_LOCAL_Administered_Address_MAC(): cnainterface_setLocalAdminAddress_V2() report invalid "
                       "Local Admin address\n");
        } else {
            // Only the commit writes the address: a check that offered it to
            // the adapter would change a port whose other settings then fail.
            rc = cap(0x10000);
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "return rc=%lld\n", static_cast<long long>(rc));
    return rc;
}
int put_LOCAL_Administered_Address_MAC(void* record, void*) {
    int rc = kInvalid;
    if (record != nullptr && cell(25) != nullptr) {
        std::string text(cell(25));
        // The parser is given the entry's own address field as its target. Group addresses are
        // turned away only in check_LOCAL_Administered_Address_MAC, so that check has to come
        // before this put.
        rc = nicadapter_StrToMACADDR(text.data(), &entry(record)->port.LocalAdminAddr) == 0 ? 0 : kInvalid;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "return rc=%lld\n", static_cast<long long>(rc));
    return rc;
}
int get_LOCAL_Administered_Address_MAC(void* record, char* text) {
    int rc = kInvalid;
    if (record != nullptr && text != nullptr) {
        // The caller's buffer must hold at least 20 bytes.
        std::snprintf(text, 20, "%s", get_CNA_MACADDR_string(&entry(record)->port.LocalAdminAddr));
        rc = 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "return rc=%lld\n", static_cast<long long>(rc));
    return rc;
}

int put_Port_Wake_On_LAN_Option(void* record, void*) {
    if (record == nullptr || cell(26) == nullptr) return 1;
    if (!digits(cell(26))) return kInvalid;
    const long long n = number(cell(26));
    // The sign is tested before the cast, because a negative number would turn into a huge
    // unsigned one. Which numbers are real Wake on LAN states is left to the validator, and the
    // narrowing store below happens only after it agrees.
    if (n < 0 || wol_state_validate(static_cast<uint64_t>(n)) != 0) return kInvalid;
    entry(record)->port.WolConfig.Enabled = static_cast<CNA_BOOLEAN>(n);
    return 0;
}
int get_Port_Wake_On_LAN_Option(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%s", dsp_display_port_wol_state(entry(record)->port.WolConfig.Enabled));
    return 0;
}
int get_Port_PXE_Option(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%s", dsp_display_port_pxe_state(entry(record)->port.PXEEnabled));
    return 0;
}

// Three questions in order: is the text on or off, does the port have the capability, and is large
// receive offload supported. The capability status is passed on unchanged, so the caller sees why
// the value was refused.
int check_Large_Receive_Offload() {
    if (!is_on_off(cell(35))) return kInvalid;
    const int rc = cap(0x80000);
    if (rc != 0) return rc;
    return conf_is_LARGE_RECEIVE_OFFLOAD_supported() ? 0 : kUnsupported;
}
int check_Priority_Tagging() {
    const char* v = cell(36);
    // The lookup turns a word into its mode number and gives a negative one for an unknown word; 0
    // counts as a mode.
    if (v == nullptr || conf_get_define_value_of_str(1, v) < 0) return kInvalid;
    return cap(0x100000);
}
int put_Priority_Tagging(void* record, void*) {
    if (record == nullptr || cell(36) == nullptr) return 1;
    const int mode = conf_get_define_value_of_str(1, cell(36));
    // The negative result has to be caught before the store, since the field is unsigned and would
    // keep it as a very large mode.
    if (mode < 0) return kInvalid;
    entry(record)->port.PriorityFlowControl = static_cast<CNA_UINT32>(mode);
    return 0;
}
int check_Completion_Queue_Size() {
    const char* v = cell(46);
    if (!digits(v)) return kInvalid;
    const long long n = number(v);
    // The 32-bit bounds are tested before the cast. Without them 4294967808 would be cut down to
    // 512 and the validator would judge the wrong size.
    if (n < INT32_MIN || n > INT32_MAX || conf_completion_queue_size_validate(static_cast<int32_t>(n)) != 0)
        return kInvalid;
    return cap(0x40000000);
}
int put_Flow_Control2(void* record, void*) {
    if (record == nullptr || cell(49) == nullptr) return 1;
    // The word is validated first because the lookup result is cast to unsigned below without a
    // test for a negative number.
    if (conf_vt_flow_control_validate_str(cell(49)) != 0) return kInvalid;
    entry(record)->port.FlowControl = static_cast<CNA_UINT32>(conf_get_define_value_of_str(1, cell(49)));
    return 0;
}
int put_vlanid_without_vtdriver(void* record, void*) {
    if (record == nullptr || cell(33) == nullptr) return 1;
    // The limits come from the value form of row 33, so the put follows a change made there. Both
    // tests must pass: digits only, and within the form's low and high bounds.
    if (!digits(cell(33)) || number_in_range(33, vf::form(33).lo, vf::form(33).hi) != 0) return kInvalid;
    entry(record)->VLANID_without_VT_driver = static_cast<CNA_UINT32>(number(cell(33)));
    return 0;
}
int get_vlanid_without_vtdriver(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%u", static_cast<unsigned>(entry(record)->VLANID_without_VT_driver));
    return 0;
}

// Team rows. Their puts and gets work on the team or VLAN interface's
// working record, which the teaming layer owns and hands down.
namespace {

// Team rows get a configurable_params as their record, not a port entry. The cast cannot tell the
// two apart, so a caller must pass the record that fits the row.
configurable_params* vt(void* record) { return static_cast<configurable_params*>(record); }
// Checks receive no record, so they fetch the working record from the upper layer. The services
// must be bound with params_bind_upper before such a check runs.
configurable_params* vt_state() { return params_upper().configurableParams(); }

// The cell as a whole number (digits only) within [lo, hi].
bool cell_number(int row, long long lo, long long hi, long long* value) {
    const char* v = cell(row);
    if (!digits(v)) return false;
    const long long n = number(v);
    if (n < lo || n > hi) return false;
    // The result is written only once all tests have passed, so a caller's variable keeps its
    // value on refusal. Callers that only check pass null.
    if (value != nullptr) *value = n;
    return true;
}

// The order is the local team type minus one: type 3 is "Static Team" at index 2. The sixth text
// can be shown but not chosen, as the check and the put of the mode stop at 5.
constexpr const char* kTeamTypes[] = {"Fail Over", "Load Balanced", "Static Team", "Dynamic Team-Active LACP",
                                      "Dynamic Team-Passive LACP", "Unknown"};
// The limit is in seconds, the unit the user types; the largest stored delay is 299000
// milliseconds.
constexpr long long kFailbackDelayMax = 299;

}  // namespace

int check_IFP_row(int row) {
    const char* v = cell(row);
    if (v == nullptr) return kInvalid;
    // Property ids start at 1 and follow the row order: the first property row gives id 1, the
    // third id 3. The rows must therefore stay contiguous and in id order. The service answers 1
    // for valid, which is turned into status 0 here.
    return params_upper().ifpIsValueValid(v, static_cast<CNA_UINT32>(row - kFirstIfpRow + 1)) ? 0 : kInvalid;
}
// A value the property list refuses leaves the property as it was.
int put_IFP_row(int row, void* record) {
    const char* v = cell(row);
    if (record == nullptr || v == nullptr) return 1;
    const auto id = static_cast<CNA_UINT32>(row - kFirstIfpRow + 1);
    if (!params_upper().ifpIsValueValid(v, id)) return 1;
    // The record is only tested for null; the value itself goes through the service, which takes
    // the property id and no record. Its status, 0 or 100, is returned as it is.
    return params_upper().ifpSetValue(v, id);
}
int get_IFP_row(int row, void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    const auto id = static_cast<CNA_UINT32>(row - kFirstIfpRow + 1);
    // The interface type comes from the record, because the formatted value is asked for by
    // property and type together. The text is cut to 31 characters.
    std::snprintf(text, 32, "%s", params_upper().ifpFormattedValue(id, vt(record)->ifType));
    return 0;
}

int put_VT_NAME(void* record, void*) {
    const char* v = cell(PORTPARAM_VT_NAME);
    if (record == nullptr || v == nullptr) return 1;
    char* name = vt(record)->teamName;
    // The whole field is cleared first, so no tail of a longer earlier name stays behind the new
    // one. At most 126 characters are then copied, which leaves the last two of the 128 bytes
    // zero.
    std::memset(name, 0, sizeof vt(record)->teamName);
    std::snprintf(name, sizeof vt(record)->teamName, "%.*s", 126, v);
    return 0;
}
int get_VT_NAME(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, 128, "%.*s", 127, vt(record)->teamName);
    return 0;
}
int check_VT_NAC_AUTO_MAC_NON() {
    if (cell(62) == nullptr) return kInvalid;
    const configurable_params* p = vt_state();
    // The MAC or Auto choice exists only while distributionFlag is set; with the flag at 0, or
    // without a working record, even a valid 1 or 2 is refused.
    if (p == nullptr || p->distributionFlag == 0) return kInvalid;
    return cell_number(62, 1, 2, nullptr) ? 0 : kInvalid;
}
int put_VT_NAC_AUTO_MAC_NON(void* record, void*) {
    if (record == nullptr || cell(62) == nullptr) return 1;
    long long n = 0;
    // The put takes any digits that fit 32 bits. The limit to 1 or 2 and the test of
    // distributionFlag belong to the check, which has to run first.
    if (!cell_number(62, INT32_MIN, INT32_MAX, &n)) return kInvalid;
    vt(record)->distributionType = static_cast<int32_t>(n);
    return 0;
}
int get_VT_NAC_AUTO_MAC_NON(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, kShortText, "%s", disp_get_NAC_AUTO_MAC_NON_description(vt(record)->distributionType));
    return 0;
}
int put_VT_NACADDRESS(void* record, void*) {
    if (record == nullptr || cell(63) == nullptr) return 1;
    std::string text(cell(63));
    // The address is parsed into a local and copied only on success, so a refused text leaves
    // teamMac as it was.
    CNA_MACADDR mac{};
    if (nicadapter_StrToMACADDR(text.data(), &mac) != 0) return kInvalid;
    vt(record)->teamMac = mac;
    return 0;
}
int get_VT_NACADDRESS(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, 20, "%s", get_CNA_MACADDR_string(&vt(record)->teamMac));
    return 0;
}
int check_VT_MODE() { return cell_number(64, 1, 5, nullptr) ? 0 : kInvalid; }
int put_VT_MODE(void* record, void*) {
    if (record == nullptr || cell(64) == nullptr) return 1;
    long long n = 0;
    if (!cell_number(64, 1, 5, &n)) return kInvalid;
    vt(record)->localTeamType = static_cast<int32_t>(n);
    return 0;
}
int get_VT_MODE(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    const int32_t local = vt(record)->localTeamType;
    // Types run from 1 while the array starts at 0, so 1 shows "Fail Over" and 6 shows "Unknown".
    // A number outside 1 to 6 gives an empty text and still status 0.
    std::snprintf(text, kShortText, "%s", local >= 1 && local <= 6 ? kTeamTypes[local - 1] : "");
    return 0;
}
int check_VT_FAILBACKMODE() { return cell_number(65, 1, 3, nullptr) ? 0 : kInvalid; }
int put_VT_FAILBACKMODE(void* record, void*) {
    if (record == nullptr || cell(65) == nullptr) return 1;
    long long n = 0;
    // The range is tested again here, so the record never receives a mode outside 1 to 3 from this
    // put.
    if (!cell_number(65, 1, 3, &n)) return kInvalid;
    vt(record)->failbackMode = static_cast<int32_t>(n);
    return 0;
}
int get_VT_FAILBACKMODE(void* record, char* text) {
    if (record == nullptr || text == nullptr) return 1;
    std::snprintf(text, 64, "%s", dsp_get_failback_mode_description_loc(vt(record)->failbackMode));
    return 0;
}
// The delay applies to team interfaces only; it is kept in milliseconds.
int check_VT_FAILBACK_DELAY() {
    // The check looks at the interface type of the upper layer's working record, while the put
    // looks at the record it is handed; both must describe the team being configured.
    const configurable_params* p = vt_state();
    if (cell(66) == nullptr || p == nullptr || p->ifType != CONF_VT_IF_TEAM) return kInvalid;
    return cell_number(66, 0, kFailbackDelayMax, nullptr) ? 0 : kInvalid;
}
int put_VT_FAILBACK_DELAY(void* record, void*) {
    if (record == nullptr || cell(66) == nullptr) return 1;
    long long n = 0;
    if (vt(record)->ifType != CONF_VT_IF_TEAM || !cell_number(66, 0, kFailbackDelayMax, &n)) return kInvalid;
    // Seconds become milliseconds: 30 is stored as 30000. The largest product, 299000, fits the
    // 32-bit field.
    vt(record)->failbackDelayMillisecs = static_cast<int32_t>(n * 1000);
    return 0;
}
int get_VT_FAILBACK_DELAY(void* record, char* text) {
    if (record == nullptr || text == nullptr || vt(record)->ifType != CONF_VT_IF_TEAM) return kInvalid;
    // The whole-number division undoes the conversion of the put, so 30000 shows as 30; a part of
    // a second is dropped, so 1500 shows as 1.
    std::snprintf(text, 64, "%d", vt(record)->failbackDelayMillisecs / 1000);
    return 0;
}
int check_VT_NACADDRESS() {
    if (cell(63) == nullptr) return kInvalid;
    std::string text(cell(63));
    CNA_MACADDR mac{};
    // The parsed address is discarded, which is why the put parses the text once more.
    return nicadapter_StrToMACADDR(text.data(), &mac) == 0 ? 0 : kInvalid;
}

}  // namespace pp

// The text is converted by the row's value type when it is stored, which gives put_dcbx_enabled
// its number to read.
int set_DCBX_Enable(const char* text) { return pp::set_row<PORTPARAM_DCBX_ENABLE>(text); }

// Argument rows, called directly by the argument checks of the test switches.
int set_Loopback_number_of_tests(const char* text) { return pp::set_row<PORTPARAM_LOOPBACK_NUMBER_OF_TESTS>(text); }
int check_Loopback_number_of_tests() { return number_in_range(PORTPARAM_LOOPBACK_NUMBER_OF_TESTS, 1, 65535); }
int set_Loopback_onerror(const char* text) { return pp::set_row<PORTPARAM_LOOPBACK_ONERROR>(text); }
// The flag is typed as a digit, 0 or 1; words such as "on" fail the digits test.
int check_Loopback_onerror() { return digits_in_range(PORTPARAM_LOOPBACK_ONERROR, 0, 1); }
int set_ping_hostname(const char* text) { return pp::set_row<PORTPARAM_PING_HOSTNAME>(text); }
int check_ping_hostname() {
    const char* v = cell(PORTPARAM_PING_HOSTNAME);
    if (v == nullptr) return kInvalid;
    // The name is looked up during the check and the address thrown away, so a well-formed name is
    // still refused when no address can be got for it.
    CNA_IPADDR address{};
    return ping_get_ip_for_hostname(v, &address) == 0 ? 0 : kInvalid;
}
int set_ping_count(const char* text) { return pp::set_row<PORTPARAM_PING_COUNT>(text); }
// The values travel in 32-bit fields, the TTL in 16 bits.
int check_ping_count() { return digits_in_range(PORTPARAM_PING_COUNT, 1, UINT32_MAX); }
int set_ping_packet_size(const char* text) { return pp::set_row<PORTPARAM_PING_PACKET_SIZE>(text); }
int check_ping_packet_size() { return digits_in_range(PORTPARAM_PING_PACKET_SIZE, 1, UINT32_MAX); }
int set_ping_timeout(const char* text) { return pp::set_row<PORTPARAM_PING_TIMEOUT>(text); }
int check_ping_timeout() { return digits_in_range(PORTPARAM_PING_TIMEOUT, 1, UINT32_MAX); }
int set_ping_ttl(const char* text) { return pp::set_row<PORTPARAM_PING_TTL>(text); }
// A TTL of 0 is refused, 65535 is the largest accepted, and 65536 fails instead of wrapping to 0
// in the 16-bit field.
int check_ping_ttl() { return digits_in_range(PORTPARAM_PING_TTL, 1, UINT16_MAX); }
int set_beacon(const char* text) { return pp::set_row<PORTPARAM_BEACON>(text); }
int check_beacon() { return pp::check_on_off<PORTPARAM_BEACON>(); }

// Team setting rows set directly by the team argument checks.
int set_VT_NAME(const char* text) { return pp::set_row<PORTPARAM_VT_NAME>(text); }
// The scan stops at the first character that is not allowed: "Team_1 a" passes and "Team#1" is
// refused at the "#". An empty text also passes, since the loop finds nothing to object to.
int check_VT_NAME() {
    const char* v = cell(PORTPARAM_VT_NAME);
    if (v == nullptr) return kInvalid;
    for (const char* p = v; *p; ++p) {
        // The character functions are undefined for negative values, which a plain char above 0x7F
        // can be, hence the unsigned copy. The test against 0x80 keeps letters to ASCII whatever
        // the locale says.
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool ok = std::isspace(c) || std::isdigit(c) || (c < 0x80 && std::isalpha(c)) || c == '-' || c == '_';
        if (!ok) return kInvalid;
    }
    return 0;
}
// Rows 62 to 66 have no named position, so these numbers must match the ones used by the checks
// and puts of the same rows above.
int set_VT_NAC_AUTO_MAC_NON(const char* text) { return pp::set_row<62>(text); }
int set_VT_NACADDRESS(const char* text) { return pp::set_row<63>(text); }
int set_VT_MODE(const char* text) { return pp::set_row<64>(text); }
int set_VT_FAILBACKMODE(const char* text) { return pp::set_row<65>(text); }
int set_VT_FAILBACK_DELAY(const char* text) { return pp::set_row<66>(text); }
