// Restore of a port's settings to the defaults of the shared properties
// file: one table of rows for wq ports and one for mk ports, applied in
// order through the back end's setters.
#include "cna/cna_defaults.h"

#include "cna_portcalls.h"

#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_port_api.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_wq.h"

#include <cstdio>
#include <cstring>

namespace cna::defaults {
namespace {

constexpr int kSharedFile = 1;  // "/etc/agent.properties" for the property readers

// ---- how the values become the setter's argument ----
void as_value(const Values& v, DefaultArg& a) { a.value = v.v[0]; }
// One switch stands for both directions: 0 gives CNA_FLOWCONTROL_DISABLED and any other value
// CNA_FLOWCONTROL_RX_TX. The built-in default is 0 in the wq row and 1 in the mk row.
void as_flow_control(const Values& v, DefaultArg& a) { a.value = v.v[0] ? CNA_FLOWCONTROL_RX_TX : CNA_FLOWCONTROL_DISABLED; }
// Values are matched to fields by position, so the row must name the receive key first and the
// transmit key second. The record is reset first so that its other fields do not carry stray
// contents to the setter.
void as_jumbo(const Values& v, DefaultArg& a) {
    a.jumbo = CNA_JUMBOFRAMES_CFG{};
    a.jumbo.rxEnabled = v.v[0] ? CNA_TRUE : CNA_FALSE;
    a.jumbo.txEnabled = v.v[1] ? CNA_TRUE : CNA_FALSE;
}
void as_wol(const Values& v, DefaultArg& a) {
    a.wol = CNA_WAKEONLAN_CFG{};
    a.wol.Enabled = v.v[0] ? CNA_TRUE : CNA_FALSE;
    // Set even when wake-up is off: the row has a key for the switch only, none for the events.
    a.wol.WakeUpEvents = CNA_WOL_MAGIC_PACKET;
}
// Each value that is not 0 adds its flag, in the order of LSO_NAMES. The mk defaults 0, 1, 0 give
// just CNA_LSO_IPV4_V2; the wq defaults 0, 0, 0 give an empty mask.
void as_lso_mask(const Values& v, DefaultArg& a) {
    a.value = (v.v[0] ? CNA_LSO_IPV4_V1 : 0u) | (v.v[1] ? CNA_LSO_IPV4_V2 : 0u) | (v.v[2] ? CNA_LSO_IPV6_V2 : 0u);
}
// Any text that is not an address (the built-in default among them) gives
// the all-zero address: the port then uses its own.
void as_mac(const Values& v, DefaultArg& a) {
    // The input is const and may fill its array to the last byte, so a copy is made and its last
    // byte forced to zero before it is parsed as a C string.
    char text[sizeof v.text];
    std::memcpy(text, v.text, sizeof text);
    text[sizeof text - 1] = '\0';
    cnaStrToMACADDR(text, &a.mac);
}
// Takes the five values in the order of CHECKSUM_NAMES and passes them on unchanged. With the
// built-in defaults the four TCP and UDP fields become 0 and IPv4Offload becomes 5.
void as_checksum(const Values& v, DefaultArg& a) {
    a.toe = CNA_TOE_CFG{};
    a.toe.IPv4TCPOffload = v.v[0];
    a.toe.IPv6TCPOffload = v.v[1];
    a.toe.IPv4UDPOffload = v.v[2];
    a.toe.IPv6UDPOffload = v.v[3];
    a.toe.IPv4Offload = v.v[4];
}
// Fills the build slot of the activation row, which has no value, so that restore can call each
// row's builder without a test.
void nothing(const Values&, DefaultArg&) {}

// ---- the setters ----
template <auto F>
CNA_STATUS wq_value(CNA_HANDLE h, cna_port_data*, const DefaultArg& a) {
    // The setter is a template argument, so each one gets its own function with the common
    // signature, whose address can stand in a constexpr row. Only setters taking a handle and one
    // value fit; the others have their own wrapper below.
    return F(h, a.value);
}
CNA_STATUS wq_jumbo(CNA_HANDLE h, cna_port_data*, const DefaultArg& a) { return wqSetJumboFramesConfig(h, a.jumbo); }
CNA_STATUS wq_wol(CNA_HANDLE h, cna_port_data*, const DefaultArg& a) { return wqSetWOLConfig(h, a.wol); }
CNA_STATUS wq_mac(CNA_HANDLE h, cna_port_data*, const DefaultArg& a) { return wqSetConfigLocalAdminAddress(h, a.mac); }
// Shared by both tables: it goes through the public call with the handle and so needs no wq or mk
// variant.
CNA_STATUS checksum(CNA_HANDLE h, cna_port_data*, const DefaultArg& a) {
    return cnaSetChecksumOffloadConfig_V2(h, a.toe, CNA_FALSE);
}
// The mk driver is not reset for each value: the activation row does it once.
template <auto F>
CNA_STATUS mk_value(CNA_HANDLE, cna_port_data* p, const DefaultArg& a) {
    return F(p, a.value, CNA_FALSE);
}
// This setter has no argument to hold back a reset, unlike those behind mk_value and mk_mac.
CNA_STATUS mk_wol(CNA_HANDLE, cna_port_data* p, const DefaultArg& a) { return mkSetWOLConfig(p, a.wol); }
CNA_STATUS mk_mac(CNA_HANDLE, cna_port_data* p, const DefaultArg& a) {
    return mkSetConfigLocalAdminAddress(p, a.mac, CNA_FALSE);
}
CNA_STATUS mk_activate(CNA_HANDLE, cna_port_data* p, const DefaultArg&) { return mkActivateConfigParameters(p); }
CNA_STATUS mk_pxe(CNA_HANDLE, cna_port_data* p, const DefaultArg& a) { return mkSetPXEEnabled(p, a.value ? 1 : 0); }

// The order is a contract with as_checksum, which reads the values by index; swapping two names
// would send a value to the wrong field. LSO_NAMES is tied to as_lso_mask in the same way.
#define CHECKSUM_NAMES                                                                                        \
    "iOffloadTCPIPv4Checksum", "iOffloadTCPIPv6Checksum", "iOffloadUDPIPv4Checksum", "iOffloadUDPIPv6Checksum", \
        "iOffloadIPv4Checksum"
#define LSO_NAMES "bOffloadIPv4LargeSendEnabled", "bOffloadIPv4LargeSendV2Enabled", "bOffloadIPv6LargeSendV2Enabled"
constexpr const char* kSameAsMac = "<Same as MAC address>";

// clang-format off
constexpr DefaultRow kWqRows[] = {
    {"wqSetHeaderDataSplitEnabled", Kind::Bool, {"bHeaderDataSplit"}, {0}, nullptr, as_value, wq_value<wqSetHeaderDataSplitEnabled>},
    {"wqSetJumboFramesConfig", Kind::Bool, {"bEnableJumboRX", "bEnableJumboTX"}, {0, 0}, nullptr, as_jumbo, wq_jumbo},
    {"wqSetFlowControl", Kind::Bool, {"bLinkFlowControlEnabled"}, {0}, nullptr, as_flow_control, wq_value<wqSetFlowControl>},
    {"wqSetRSSModeEnabled", Kind::Bool, {"bRSSEnabled"}, {1}, nullptr, as_value, wq_value<wqSetRSSModeEnabled>},
    {"wqSetWOLConfig", Kind::Bool, {"bWOLEnabled"}, {1}, nullptr, as_wol, wq_wol},
    {"wqSetLargeSendOffloadEnabled", Kind::Bool, {LSO_NAMES}, {0, 0, 0}, nullptr, as_lso_mask, wq_value<wqSetLargeSendOffloadEnabled>},
    {"wqSetConfigLocalAdminAddress", Kind::Text, {"LAA"}, {}, kSameAsMac, as_mac, wq_mac},
    {"wqSetPriorityFlowControl", Kind::U32, {"iPortFlowControl"}, {5}, nullptr, as_value, wq_value<wqSetPriorityFlowControl>},
    {"cnaSetChecksumOffloadConfig_V2", Kind::U32, {CHECKSUM_NAMES}, {0, 0, 0, 0, 5}, nullptr, as_checksum, checksum},
    {"wqSetPortVLANID", Kind::U32, {"iVlanID"}, {0}, nullptr, as_value, wq_value<wqSetPortVLANID>},
};

// The order matters. The setters called with CNA_FALSE stand above mkActivateConfigParameters,
// which then activates their values together; a new row of that kind belongs above it too. PXE has
// a setter without that argument and comes after the activation.
constexpr DefaultRow kMkRows[] = {
    {"mkSetFlowControl", Kind::Bool, {"bLinkFlowControlEnabled"}, {1}, nullptr, as_flow_control, mk_value<mkSetFlowControl>},
    {"mkSetRSSModeEnabled", Kind::Bool, {"bRSSEnabled"}, {1}, nullptr, as_value, mk_value<mkSetRSSModeEnabled>},
    {"mkSetWOLConfig", Kind::Bool, {"bWOLEnabled"}, {1}, nullptr, as_wol, mk_wol},
    {"mkSetLargeSendOffloadEnabled", Kind::Bool, {LSO_NAMES}, {0, 1, 0}, nullptr, as_lso_mask, mk_value<mkSetLargeSendOffloadEnabled>},
    {"mkSetInterruptModerationEnabled", Kind::Bool, {"bIntModeration"}, {0}, nullptr, as_value, mk_value<mkSetInterruptModerationEnabled>},
    {"mkSetLargeReceiveOffloadEnabled", Kind::Bool, {"bLroEnabled"}, {0}, nullptr, as_value, mk_value<mkSetLargeReceiveOffloadEnabled>},
    {"mkSetConfigLocalAdminAddress", Kind::Text, {"LAA"}, {}, kSameAsMac, as_mac, mk_mac},
    {"mkSetMTU", Kind::U32, {"iLinkMTU"}, {1500}, nullptr, as_value, mk_value<mkSetMTU>},
    {"mkSetMaxJumboBuffers", Kind::U32, {"iMaxSizeJumboRX"}, {1024}, nullptr, as_value, mk_value<mkSetMaxJumboBuffers>},
    {"mkSetReceiveBufferCount", Kind::U32, {"iReceiveBuffers"}, {4096}, nullptr, as_value, mk_value<mkSetReceiveBufferCount>},
    {"mkSetTransmitBufferCount", Kind::U32, {"iTransmitBuffers"}, {1024}, nullptr, as_value, mk_value<mkSetTransmitBufferCount>},
    {"cnaSetChecksumOffloadConfig_V2", Kind::U32, {CHECKSUM_NAMES}, {0, 0, 0, 0, 5}, nullptr, as_checksum, checksum},
    {"mkSetRxCompletionQueueSize", Kind::U32, {"iCompletionQSize"}, {0}, nullptr, as_value, mk_value<mkSetRxCompletionQueueSize>},
    {"mkSetRSSRingCount", Kind::U32, {"iRSSRings"}, {0}, nullptr, as_value, mk_value<mkSetRSSRingCount>},
    {"mkSetPortVLANID", Kind::U32, {"iVlanID"}, {0}, nullptr, as_value, mk_value<mkSetPortVLANID>},
    {"mkSetVLANTaggingEnabled", Kind::Bool, {"bPVlanTag"}, {1}, nullptr, as_value, mk_value<mkSetVLANTaggingEnabled>},
    {"mkSetPriorityFlowControl", Kind::U32, {"iPortPriorityFlowControl"}, {5}, nullptr, as_value, mk_value<mkSetPriorityFlowControl>},
    {"mkSetHealthMonitoringEnabled", Kind::Bool, {"bHealthMonitoringEnabled"}, {1}, nullptr, as_value, mk_value<mkSetHealthMonitoringEnabled>},
    {"mkActivateConfigParameters", Kind::None, {}, {}, nullptr, nothing, mk_activate},
    {"mkSetPXEEnabled", Kind::Bool, {"bPXEEnabled"}, {1}, nullptr, as_value, mk_pxe},
};
// clang-format on

#undef CHECKSUM_NAMES
#undef LSO_NAMES

// Reads one value per key name and stops at the first null name or after five. A row without
// names, such as the activation, runs no pass at all.
Values read_values(const DefaultRow& row, const cna_port_data* port) {
    Values v;
    for (int i = 0; i < 5 && row.names[i]; ++i) {
        char key[256];
        // A key that cannot be made is skipped, and its slot then keeps what Values starts with,
        // not the row's default. The keys of these tables fit easily: a prefix of 32 characters
        // and at most 30 for the name.
        if (getPortDefaultConfigKey(port, row.names[i], key, sizeof key) != CNA_STATUS_SUCCESS) continue;
        switch (row.kind) {
        case Kind::Bool: {
            CNA_BOOLEAN b = 0;
            getPropertyBOOLEAN(kSharedFile, key, &b, row.defaults[i]);
            v.v[i] = b;
            break;
        }
        case Kind::U32: {
            unsigned u = 0;
            getPropertyUINT32(kSharedFile, key, &u, row.defaults[i]);
            v.v[i] = u;
            break;
        }
        case Kind::Text:
            // There is one text buffer for the whole row, so a text row can have only one key; a
            // second would overwrite the first.
            getPropertyString(kSharedFile, key, v.text, sizeof v.text, row.textDefault);
            break;
        case Kind::None:
            break;
        }
    }
    return v;
}

constexpr CNA_STATUS kRebootRequired = 50;  // taken; a reboot completes it

// 9: the value lies outside what the port's setter takes; 29 and 3: the
// port does not offer the setting.
bool not_for_this_port(CNA_STATUS st) { return st == CNA_STATUS_OUT_OF_RANGE || cnaStatusMeansNotSupported(st); }

// The plain way to run a row, used by cnaSetPortDefaultConfigParameters. restore reaches the
// setters only through such a function, so another caller can pass its own along with a context,
// which is unused here.
CNA_STATUS call_setter(const DefaultRow& row, CNA_HANDLE h, cna_port_data* port, const DefaultArg& arg, void*) {
    return row.call(h, port, arg);
}

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const DefaultRow> wq_rows() { return kWqRows; }
std::span<const DefaultRow> mk_rows() { return kMkRows; }

CNA_STATUS restore(std::span<const DefaultRow> rows, CNA_HANDLE portHandle, cna_port_data* port, Caller call,
                   void* context) {
    // Kept apart so that a real failure outranks a reboot request wherever it occurs. Rows
    // answering 50, then 9, then two different failures give the first of those failures; 50 and 9
    // alone give 50.
    CNA_STATUS failed = CNA_STATUS_SUCCESS, reboot = CNA_STATUS_SUCCESS;
    for (const DefaultRow& row : rows) {
        // Made anew for each row, so no value of one setting can reach the setter of the next.
        DefaultArg arg;
        row.build(read_values(row, port), arg);
        const CNA_STATUS st = call(row, portHandle, port, arg, context);
        if (st == CNA_STATUS_SUCCESS) continue;
        // Logged before the sorting below, so settings the port does not offer and requests for a
        // reboot appear in the log as well.
        CNA_LOG_ERROR("%s() returned error %lu:%s", row.setter, static_cast<unsigned long>(st),
                      cnaGetStatusDescription(st));
        // Every row is still tried. A default this port does not offer or
        // does not take (some built-in ones lie outside a port's range) has
        // nothing to restore there; the caller learns of the first setting
        // that really failed, else of one that needs a reboot.
        if (not_for_this_port(st)) continue;
        if (st == kRebootRequired) reboot = st;
        else if (failed == CNA_STATUS_SUCCESS) failed = st;
    }
    return failed != CNA_STATUS_SUCCESS ? failed : reboot;
}

}  // namespace cna::defaults

// The access mode only decides whether there is a key; its text is the same for wq and mk ports,
// so one line of the file serves both. "LAA" gives "host.cna.ethernet.default.linux.LAA".
CNA_STATUS getPortDefaultConfigKey(const cna_port_data* port, const char* setting, char* key, size_t keySize) {
    if (!port || !setting || !key) return CNA_STATUS_INVALID_PARAM;
    if (port->accessMode != CNA_ACCESS_MODE_WQ && port->accessMode != CNA_ACCESS_MODE_MK)
        return CNA_STATUS_NOT_SUPPORTED;
    const int n = std::snprintf(key, keySize, "host.cna.ethernet.default.linux.%s", setting);
    // snprintf returns the length the whole text needs, without the terminating zero. The "LAA"
    // key has 35 characters: a buffer of 36 holds it, one of 35 is reported as too small.
    return n < 0 || static_cast<size_t>(n) >= keySize ? CNA_STATUS_BUFFER_TOO_SMALL : CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaSetPortDefaultConfigParameters(CNA_HANDLE portHandle) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st = cna::portcalls::check_port(cna::portcalls::Check::P, nullptr, portHandle, &pd)) return st;
    using namespace cna::defaults;
    // The table must match the port's back end, since the wq wrappers work on the handle and the
    // mk ones on the port record.
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_WQ: return restore(wq_rows(), portHandle, pd, call_setter, nullptr);
    case CNA_ACCESS_MODE_MK: return restore(mk_rows(), portHandle, pd, call_setter, nullptr);
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}
