// mk back end: port settings kept by the NIC driver, reached through the
// tool library's keyword interface.
#include "mk_keyword.h"

#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnglue.h"
#include "cna/vn_thread.h"
#include "mk_device.h"

#include "driver/vntools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace mk {
namespace {

// Reads and writes the port settings that the NIC driver keeps under keywords. A getter stores a
// default, reads the answer text through read_keyword and hands it to one of the mk::answer_
// converters. A setter turns its value into text and passes it to write_keyword with a word that
// asks for a reset or not. Settings with a fixed list of values go through mk::choice, which maps
// the driver's index to the API value and back. Priority and VLAN tagging share one keyword, so
// their setters read before they write.
constexpr unsigned kAnswerSize = 256;

// The value text of an answer line (a copy, stripped).
std::string value_of(const char* answer) {
    // Copied because the strip call takes a writable buffer. A null answer becomes an empty text.
    char buf[kAnswerSize] = {};
    safeStrCpy(buf, answer ? answer : "", sizeof buf);
    return mkStripParamStr(buf);
}

}  // namespace

// The driver answers with an index, not with the setting itself. A text that is no number and an
// index outside the table both end as OUT_OF_RANGE with *out at 0.
CNA_STATUS answer_choice(const char* answer, Choice c, CNA_UINT32* out) {
    *out = 0;
    CNA_UINT32 index = 0, v = 0;
    if (!parse_decimal(value_of(answer).c_str(), index) || !choice(c).value_of(index, v))
        return CNA_STATUS_OUT_OF_RANGE;
    *out = v;
    return CNA_STATUS_SUCCESS;
}

// Leaves *out alone when the text is no flag, so the default stored by get_keyword stands.
CNA_STATUS answer_flag(const char* answer, CNA_BOOLEAN* out) {
    CNA_BOOLEAN v = 0;
    if (!parse_flag(value_of(answer).c_str(), v)) return CNA_STATUS_OUT_OF_RANGE;
    *out = v;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS answer_jumbo(const char* answer, CNA_JUMBOFRAMES_CFG* out) {
    std::memset(out, 0, sizeof *out);
    CNA_UINT32 n = 0;
    if (!parse_decimal(value_of(answer).c_str(), n)) return CNA_STATUS_OUT_OF_RANGE;
    out->rxMaxSize = out->txMaxSize = n;
    // The driver has one frame size for both directions, so receive and transmit get the same
    // values. 1500 reads as disabled and 9600 as enabled.
    out->rxEnabled = out->txEnabled = n > 1500;
    out->rxTxCombined = CNA_TRUE;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS answer_checksum(const char* answer, CNA_TOE_CFG* out) {
    std::memset(out, 0, sizeof *out);
    CNA_UINT32 index = 0;
    if (!parse_decimal(value_of(answer).c_str(), index)) return CNA_STATUS_OUT_OF_RANGE;
    // The position is the driver's index: 1 is transmit and 2 is receive. An index of 4 or more
    // reads as off with success; only a text that is no number is an error.
    static constexpr CNA_UINT32 kByIndex[] = {CNA_OFFLOAD_OFF, CNA_OFFLOAD_TX, CNA_OFFLOAD_RX, CNA_OFFLOAD_RX_TX};
    out->IPv4Offload = index < std::size(kByIndex) ? kByIndex[index] : CNA_OFFLOAD_OFF;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS answer_lso(const char* answer, CNA_UINT32* out) {
    *out = 0;
    CNA_UINT32 v = 0;
    if (!parse_decimal(value_of(answer).c_str(), v)) return CNA_STATUS_OUT_OF_RANGE;
    // Other numbers than 1 count as off and still succeed.
    if (v == 1) *out = CNA_LSO_IPV4_V1;
    return CNA_STATUS_SUCCESS;
}

// The record is cleared first, and a text that does not parse is logged and reported as
// OUT_OF_RANGE.
CNA_STATUS answer_mac(const char* answer, CNA_MACADDR* out) {
    std::memset(out, 0, sizeof *out);
    std::string v = value_of(answer);
    if (!cnaStrToMACADDR(v.data(), out)) {
        CNA_LOG_ERROR("mkGetConfigLocalAdminAddress: '%s' is no MAC address", v.c_str());
        return CNA_STATUS_OUT_OF_RANGE;
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS answer_number(const char* answer, CNA_UINT32* out) {
    *out = 0;
    return parse_decimal(value_of(answer).c_str(), *out) ? CNA_STATUS_SUCCESS : CNA_STATUS_OUT_OF_RANGE;
}

CNA_STATUS answer_priority(const char* answer, CNA_UINT32* out) {
    *out = 2;
    CNA_UINT32 index = 0;
    // The index combines two settings: bit value 1 is priority tagging and 2 is VLAN tagging.
    // Index 3 gives RX_TX and index 2 gives DISABLED; above 3 the answer is refused and *out stays
    // at 2, the same default the getter uses.
    if (!parse_decimal(value_of(answer).c_str(), index) || index > 3) return CNA_STATUS_OUT_OF_RANGE;
    *out = (index & 1) ? CNA_FLOWCONTROL_RX_TX : CNA_FLOWCONTROL_DISABLED;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS answer_vlan_tagging(const char* answer, CNA_BOOLEAN* out) {
    *out = CNA_FALSE;
    CNA_UINT32 index = 0;
    // The same index as in answer_priority, seen through its other bit: 2 and 3 mean VLAN tagging
    // is on, 0 and 1 that it is off.
    if (!parse_decimal(value_of(answer).c_str(), index) || index > 3) return CNA_STATUS_OUT_OF_RANGE;
    *out = (index & 2) ? CNA_TRUE : CNA_FALSE;
    return CNA_STATUS_SUCCESS;
}

}  // namespace mk

namespace {

// Reads one keyword into `answer` (kAnswerSize bytes); the mapped tool status.
CNA_STATUS read_keyword(const char* ifName, const char* keyword, char* answer) {
    std::memset(answer, 0, mk::kAnswerSize);
    char name[128] = {};
    // The tool call takes writable strings, so the interface name and the keyword are passed as
    // local copies.
    safeStrCpy(name, ifName, sizeof name);
    std::string kw = keyword;
    VN_STATUS vst = vn_read_nic_param(name, kw.data(), answer);
    // Terminated before the text is logged or converted, even if the tool filled the whole buffer.
    answer[mk::kAnswerSize - 1] = '\0';
    if (vst != 0) {
        CNA_LOG_ERROR("vn_read_nic_param(%s, \"%s\") failed with error %u", name, keyword, vst);
        return cnaVNStatusToCNAStatus(vst);
    }
    CNA_LOG_INFO("%s=%s", keyword, answer);
    return CNA_STATUS_SUCCESS;
}

// The tool call takes char pointers for all its texts, so keyword, value and reset word are copied
// into strings that live until it returns.
CNA_STATUS write_keyword(cna_port_data* pd, const char* keyword, const std::string& value, const char* reset) {
    std::string kw = keyword, val = value, word = reset;
    VN_STATUS vst = vn_write_nic_param(pd->netCfgGuid, kw.data(), val.data(), word.data());
    if (vst != 0) {
        CNA_LOG_ERROR("vn_write_nic_param(%s, \"%s\", %s) failed with error %u", pd->netCfgGuid, keyword,
                      value.c_str(), vst);
        return cnaVNStatusToCNAStatus(vst);
    }
    return CNA_STATUS_SUCCESS;
}

// Read, then convert: the getter's default stays when the read fails.
template <typename Out, typename Convert>
CNA_STATUS get_keyword(const char* ifName, const char* keyword, Out* out, Out def, Convert convert) {
    *out = def;
    char answer[mk::kAnswerSize];
    CNA_STATUS st = read_keyword(ifName, keyword, answer);
    if (st != CNA_STATUS_SUCCESS) return st;
    return convert(answer, out);
}

// Pairs with set_choice: both use the keyword and table of the same Choice, so a value written by
// one is read back as the same value by the other. On failure *out is 0.
CNA_STATUS get_choice(cna_port_data* pd, mk::Choice c, CNA_UINT32* out) {
    return get_keyword<CNA_UINT32>(pd->netCfgGuid, mk::choice(c).keyword, out, 0,
                                   [c](const char* a, CNA_UINT32* o) { return mk::answer_choice(a, c, o); });
}

CNA_STATUS set_choice(cna_port_data* pd, mk::Choice c, CNA_UINT32 value, CNA_BOOLEAN needReset) {
    CNA_UINT32 index = 0;
    // A value that is not in the table is refused before the driver is touched. What goes to the
    // driver is the index, not the value.
    if (!mk::choice(c).index_of(value, index)) return CNA_STATUS_OUT_OF_RANGE;
    return write_keyword(pd, mk::choice(c).keyword, std::to_string(index), mk::reset_word(needReset));
}

// A failed read never reads as "on": the flag stays FALSE.
CNA_STATUS get_flag(cna_port_data* pd, const char* keyword, CNA_BOOLEAN* out) {
    return get_keyword<CNA_BOOLEAN>(pd->netCfgGuid, keyword, out, CNA_FALSE, mk::answer_flag);
}

CNA_STATUS set_flag(cna_port_data* pd, const char* keyword, bool on, CNA_BOOLEAN needReset) {
    return write_keyword(pd, keyword, on ? "1" : "0", mk::reset_word(needReset));
}

// Clears the whole record first, so callers set min and max after this call. The options are
// copied in full, so the list must fit caps->options; fill_list below cuts its list instead.
void fill_caps(CNA_PROPERTY_CAPS* caps, CNA_UINT32 type, std::span<const CNA_UINT32> options) {
    std::memset(caps, 0, sizeof *caps);
    caps->type = type;
    caps->optionCount = static_cast<CNA_UINT32>(options.size());
    std::copy(options.begin(), options.end(), caps->options);
}

template <size_t N>
void fill_list(CNA_UINT32 (&values)[N], CNA_UINT32& count, std::span<const CNA_UINT32> list) {
    // The count is the number copied, at most N, so it never points beyond the array.
    count = static_cast<CNA_UINT32>(std::min(list.size(), N));
    std::copy_n(list.begin(), count, values);
}

}  // namespace

// ---- getters and setters -----------------------------------------------------

CNA_STATUS mkGetConfigLocalAdminAddress(cna_port_data* pd, CNA_MACADDR* addr) {
    return get_keyword<CNA_MACADDR>(pd->netCfgGuid, mk::kKwLocalAdminAddress, addr, CNA_MACADDR{}, mk::answer_mac);
}

CNA_STATUS mkSetConfigLocalAdminAddress(cna_port_data* pd, CNA_MACADDR addr, CNA_BOOLEAN needReset) {
    // Room for two characters per address byte without separators, 12 in all, and the terminator.
    char text[13] = {};
    cnaMACAddrToPropertyStr(addr, text, sizeof text);
    return write_keyword(pd, mk::kKwLocalAdminAddress, text, mk::reset_word(needReset));
}

CNA_STATUS mkGetJumboFramesConfig(char* ifName, CNA_JUMBOFRAMES_CFG* cfg) {
    return get_keyword<CNA_JUMBOFRAMES_CFG>(ifName, mk::kKwFrameSize, cfg, CNA_JUMBOFRAMES_CFG{}, mk::answer_jumbo);
}

CNA_STATUS mkSetJumboFramesConfig(cna_port_data* pd, CNA_JUMBOFRAMES_CFG cfg, CNA_BOOLEAN needReset) {
    // One keyword serves both directions, so enabling either one selects 9600. The sizes in cfg
    // are not used.
    return write_keyword(pd, mk::kKwFrameSize, (cfg.rxEnabled || cfg.txEnabled) ? "9600" : "1500",
                         mk::reset_word(needReset));
}

CNA_STATUS mkSetMTU(cna_port_data* pd, CNA_UINT32 mtu, CNA_BOOLEAN needReset) {
    // The number goes to the driver as given; keeping it within the range reported by mkGetMTUCaps
    // is up to the caller.
    return write_keyword(pd, mk::kKwFrameSize, std::to_string(static_cast<int>(mtu)), mk::reset_word(needReset));
}

CNA_STATUS mkGetLargeSendOffloadEnabled(cna_port_data* pd, CNA_UINT32* mask) {
    return get_keyword<CNA_UINT32>(pd->netCfgGuid, mk::kKwLsoV1, mask, 0, mk::answer_lso);
}

CNA_STATUS mkSetLargeSendOffloadEnabled(cna_port_data* pd, CNA_UINT32 mask, CNA_BOOLEAN needReset) {
    // Only the CNA_LSO_IPV4_V1 bit counts. A mask without it switches the offload off.
    return set_flag(pd, mk::kKwLsoV1, (mask & CNA_LSO_IPV4_V1) != 0, needReset);
}

CNA_STATUS mkGetLargeReceiveOffloadEnabled(cna_port_data* pd, CNA_BOOLEAN* enabled) {
    return get_flag(pd, mk::kKwLro, enabled);
}

CNA_STATUS mkSetLargeReceiveOffloadEnabled(cna_port_data* pd, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset) {
    return set_flag(pd, mk::kKwLro, enabled != 0, needReset);
}

CNA_STATUS mkGetChecksumOffloadConfig(cna_port_data* pd, CNA_TOE_CFG* cfg, CNA_TOE_CFG* /*operCfg*/) {
    // Reports the configured setting; the operational record is not filled in.
    return get_keyword<CNA_TOE_CFG>(pd->netCfgGuid, mk::kKwIpv4Checksum, cfg, CNA_TOE_CFG{}, mk::answer_checksum);
}

CNA_STATUS mkSetChecksumOffloadConfig(cna_port_data* pd, CNA_TOE_CFG cfg, CNA_BOOLEAN needReset) {
    struct Row {
        CNA_UINT32 code;
        const char* rx;
        const char* tx;
    };
    // The getter reads one combined keyword, but writing takes two, one per direction, so each
    // code is spelled out as a receive and a transmit flag.
    static constexpr Row kRows[] = {
        {CNA_OFFLOAD_OFF, "0", "0"},
        {CNA_OFFLOAD_RX, "1", "0"},
        {CNA_OFFLOAD_TX, "0", "1"},
        {CNA_OFFLOAD_RX_TX, "1", "1"},
    };
    // 0 asks to keep the current setting.
    if (cfg.IPv4Offload == CNA_OFFLOAD_KEEP) return CNA_STATUS_SUCCESS;
    const Row* row = nullptr;
    for (const Row& r : kRows)
        if (r.code == cfg.IPv4Offload) row = &r;
    if (!row) return CNA_STATUS_OUT_OF_RANGE;
    // Written with NoReset because the second write carries the caller's choice: the port resets
    // at most once, after both flags are stored. If this write fails, transmit is not touched; if
    // the second fails, the receive flag has already been changed.
    CNA_STATUS st = write_keyword(pd, mk::kKwRxChecksum, row->rx, "NoReset");
    if (st != CNA_STATUS_SUCCESS) return st;
    return write_keyword(pd, mk::kKwTxChecksum, row->tx, needReset ? "Reset" : "NoReset");
}

CNA_STATUS mkGetTCPConnectionOffloadIPv4Enabled(cna_port_data* pd, CNA_BOOLEAN* enabled) {
    return get_flag(pd, mk::kKwTcpConnOffload, enabled);
}

CNA_STATUS mkSetTCPConnectionOffloadIPv4Enabled(cna_port_data* pd, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset) {
    return set_flag(pd, mk::kKwTcpConnOffload, enabled != 0, needReset);
}

CNA_STATUS mkGetFlowControl(cna_port_data* pd, CNA_UINT32* flowControl, CNA_UINT32* operFlowControl) {
    CNA_STATUS st = get_choice(pd, mk::Choice::FlowControl, flowControl);
    // Mirrors the configured value; no operational state is read. After a failed read it is the
    // default 0, which get_choice stores before asking the driver.
    if (operFlowControl) *operFlowControl = *flowControl;
    return st;
}

CNA_STATUS mkSetFlowControl(cna_port_data* pd, CNA_UINT32 flowControl, CNA_BOOLEAN needReset) {
    // R4V chips accept fewer values than the common table holds, so the narrower list is checked
    // first. mkGetFlowControlCapabilities offers the same list.
    if (isR4VDevice(pd->deviceID)) {
        auto allowed = std::span(mk::kR4VFlowControlValues);
        if (std::find(allowed.begin(), allowed.end(), flowControl) == allowed.end()) return CNA_STATUS_OUT_OF_RANGE;
    }
    return set_choice(pd, mk::Choice::FlowControl, flowControl, needReset);
}

namespace {

// Read-modify-write of the shared priority/VLAN tagging index: bit value 1
// priority tagging, 2 VLAN tagging.
CNA_STATUS set_tagging(cna_port_data* pd, CNA_UINT32 bit, bool on, CNA_BOOLEAN needReset, bool write_on_bad_index) {
    char answer[mk::kAnswerSize];
    CNA_STATUS st = read_keyword(pd->netCfgGuid, mk::kKwPriorityVlanTag, answer);
    // Without the current index the other setting's bit is unknown, so nothing is written.
    if (st != CNA_STATUS_SUCCESS) return st;
    CNA_UINT32 index = 0;
    bool good = mk::parse_decimal(mk::value_of(answer).c_str(), index) && index <= 3;
    if (!good && !write_on_bad_index) return CNA_STATUS_OUT_OF_RANGE;
    // Keeps the bit of the other setting. With index 3, switching bit 1 off gives 3 & ~1 = 2, so
    // "2" is written and VLAN tagging stays on. An unusable index counts as 0.
    CNA_UINT32 keep = good ? (index & ~bit & 3u) : 0;
    st = write_keyword(pd, mk::kKwPriorityVlanTag, std::to_string(keep | (on ? bit : 0)), mk::reset_word(needReset));
    if (st != CNA_STATUS_SUCCESS) return st;
    // When the old index was unusable but writing was allowed, the new value is in the driver and
    // the status is still OUT_OF_RANGE.
    return good ? CNA_STATUS_SUCCESS : CNA_STATUS_OUT_OF_RANGE;
}

}  // namespace

CNA_STATUS mkGetPriorityFlowControl(cna_port_data* pd, CNA_UINT32* setting) {
    return get_keyword<CNA_UINT32>(pd->netCfgGuid, mk::kKwPriorityVlanTag, setting, 2, mk::answer_priority);
}

CNA_STATUS mkSetPriorityFlowControl(cna_port_data* pd, CNA_UINT32 setting, CNA_BOOLEAN needReset) {
    // Only RX_TX switches priority tagging on; any other setting switches it off. An unreadable
    // index is left as it is, since the last argument forbids the write.
    return set_tagging(pd, 1, setting == CNA_FLOWCONTROL_RX_TX, needReset, false);
}

CNA_STATUS mkGetVLANTaggingEnabled(cna_port_data* pd, CNA_BOOLEAN* enabled) {
    return get_keyword<CNA_BOOLEAN>(pd->netCfgGuid, mk::kKwPriorityVlanTag, enabled, CNA_FALSE,
                                    mk::answer_vlan_tagging);
}

CNA_STATUS mkSetVLANTaggingEnabled(cna_port_data* pd, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset) {
    // Unlike the priority setter, this one replaces an unusable index, with "2" for on or "0" for
    // off.
    return set_tagging(pd, 2, enabled != 0, needReset, true);
}

CNA_STATUS mkGetRSSModeEnabled(cna_port_data* pd, CNA_BOOLEAN* enabled) { return get_flag(pd, mk::kKwRssMode, enabled); }

CNA_STATUS mkSetRSSModeEnabled(cna_port_data* pd, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset) {
    return set_flag(pd, mk::kKwRssMode, enabled == 1, needReset);
}

CNA_STATUS mkGetRSSRingCount(cna_port_data* pd, CNA_UINT32* count) { return get_choice(pd, mk::Choice::RssRings, count); }

CNA_STATUS mkSetRSSRingCount(cna_port_data* pd, CNA_UINT32 count, CNA_BOOLEAN needReset) {
    return set_choice(pd, mk::Choice::RssRings, count, needReset);
}

CNA_STATUS mkGetInterruptModerationEnabled(cna_port_data* pd, CNA_BOOLEAN* enabled) {
    return get_flag(pd, mk::kKwInterruptModeration, enabled);
}

CNA_STATUS mkSetInterruptModerationEnabled(cna_port_data* pd, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset) {
    return set_flag(pd, mk::kKwInterruptModeration, enabled != 0, needReset);
}

CNA_STATUS mkGetRxCompletionQueueSize(cna_port_data* pd, CNA_UINT32* size) {
    // The table's value is returned, not the index the driver stores; the same holds for the other
    // getters built on get_choice.
    return get_choice(pd, mk::Choice::CompletionQueue, size);
}

CNA_STATUS mkSetRxCompletionQueueSize(cna_port_data* pd, CNA_UINT32 size, CNA_BOOLEAN needReset) {
    return set_choice(pd, mk::Choice::CompletionQueue, size, needReset);
}

CNA_STATUS mkGetChimneyMode(cna_port_data* pd, CNA_UINT32* mode) { return get_choice(pd, mk::Choice::ChimneyMode, mode); }

CNA_STATUS mkSetChimneyMode(cna_port_data* pd, CNA_UINT32 mode, CNA_BOOLEAN needReset) {
    return set_choice(pd, mk::Choice::ChimneyMode, mode, needReset);
}

CNA_STATUS mkGetHealthMonitoringEnabled(cna_port_data* pd, CNA_BOOLEAN* enabled) {
    return get_flag(pd, mk::kKwHealthMonitoring, enabled);
}

CNA_STATUS mkSetHealthMonitoringEnabled(cna_port_data* pd, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset) {
    return set_flag(pd, mk::kKwHealthMonitoring, enabled != 0, needReset);
}

CNA_STATUS mkGetMaxJumboBuffers(cna_port_data* pd, CNA_UINT32* count) {
    return get_choice(pd, mk::Choice::MaxJumboBuffers, count);
}

CNA_STATUS mkSetMaxJumboBuffers(cna_port_data* pd, CNA_UINT32 count, CNA_BOOLEAN needReset) {
    return set_choice(pd, mk::Choice::MaxJumboBuffers, count, needReset);
}

CNA_STATUS mkGetReceiveBufferCount(cna_port_data* pd, CNA_UINT32* count) {
    return get_choice(pd, mk::Choice::RxBuffers, count);
}

CNA_STATUS mkSetReceiveBufferCount(cna_port_data* pd, CNA_UINT32 count, CNA_BOOLEAN needReset) {
    return set_choice(pd, mk::Choice::RxBuffers, count, needReset);
}

CNA_STATUS mkGetTransmitBufferCount(cna_port_data* pd, CNA_UINT32* count) {
    return get_choice(pd, mk::Choice::TxBuffers, count);
}

CNA_STATUS mkSetTransmitBufferCount(cna_port_data* pd, CNA_UINT32 count, CNA_BOOLEAN needReset) {
    return set_choice(pd, mk::Choice::TxBuffers, count, needReset);
}

CNA_STATUS mkGetPortOptimizationMode(cna_port_data* pd, CNA_UINT32* mode) {
    return get_choice(pd, mk::Choice::Optimization, mode);
}

CNA_STATUS mkSetPortOptimizationMode(cna_port_data* pd, CNA_UINT32 mode, CNA_BOOLEAN needReset) {
    return set_choice(pd, mk::Choice::Optimization, mode, needReset);
}

CNA_STATUS mkGetPortVLANID(cna_port_data* pd, CNA_UINT32* vlanId) {
    // The keyword holds the ID as a plain number, so no table is involved. *vlanId is 0 when the
    // read or the conversion fails.
    return get_keyword<CNA_UINT32>(pd->netCfgGuid, mk::kKwVlanId, vlanId, 0, mk::answer_number);
}

CNA_STATUS mkSetPortVLANID(cna_port_data* pd, CNA_UINT32 vlanId, CNA_BOOLEAN needReset) {
    return write_keyword(pd, mk::kKwVlanId, std::to_string(static_cast<int>(vlanId)), mk::reset_word(needReset));
}

// ---- capability records ------------------------------------------------------

CNA_STATUS mkGetMTUCaps(cna_port_data*, CNA_PROPERTY_CAPS* caps) {
    // A range has no option list. This call has to come before min and max are set, because it
    // clears the record.
    fill_caps(caps, CNA_PROPERTY_CAPS_RANGE, {});
    caps->min = 68;
    caps->max = 9600;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetLargeSendOffloadCaps(cna_port_data*, CNA_PROPERTY_CAPS* caps) {
    // Just these two masks are listed, because the setter looks at this one bit.
    static constexpr CNA_UINT32 kMasks[] = {0, CNA_LSO_IPV4_V1};
    fill_caps(caps, CNA_PROPERTY_CAPS_MASK_LIST, kMasks);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetRSSRingCountCaps(cna_port_data*, CNA_PROPERTY_CAPS* caps) {
    // Taken from the table set_choice searches, so each ring count offered here is one the setter
    // accepts.
    fill_caps(caps, CNA_PROPERTY_CAPS_OPTIONS, mk::choice(mk::Choice::RssRings).list());
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetMaxJumboBufferCaps(cna_port_data*, CNA_PROPERTY_CAPS* caps) {
    fill_caps(caps, CNA_PROPERTY_CAPS_OPTIONS, mk::choice(mk::Choice::MaxJumboBuffers).list());
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetTransmitBufferCountCaps(cna_port_data*, CNA_PROPERTY_CAPS* caps) {
    fill_caps(caps, CNA_PROPERTY_CAPS_OPTIONS, mk::choice(mk::Choice::TxBuffers).list());
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetReceiveBufferCountCaps(cna_port_data* pd, CNA_PROPERTY_CAPS* caps) {
    auto list = mk::choice(mk::Choice::RxBuffers).list();
    CNA_BOOLEAN npar = CNA_FALSE;
    CNA_UINT32 mask = 0;
    // One byte longer than the field, so the copy is terminated even when the serial number fills
    // the field completely.
    char serial[sizeof pd->serialNo + 1] = {};
    std::memcpy(serial, pd->serialNo, sizeof pd->serialNo);
    // The list is shortened only when the query succeeds, bit value 2 of the mask is set and npar
    // is true. A failed query is not an error here: the full list is reported.
    if (mkCheckNparCapbility(pd->netCfgGuid, serial, &npar, &mask) == CNA_STATUS_SUCCESS && (mask & 2) && npar)
        list = list.first(mk::kNparRxBufferCount);
    fill_caps(caps, CNA_PROPERTY_CAPS_OPTIONS, list);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetFlowControlCapabilities(cna_port_data* pd, CNA_FLOWCONTROL_CAPABILITIES* caps) {
    static constexpr CNA_UINT32 kAll[] = {CNA_FLOWCONTROL_DISABLED, CNA_FLOWCONTROL_RX, CNA_FLOWCONTROL_TX,
                                          CNA_FLOWCONTROL_RX_TX};
    std::memset(caps, 0, sizeof *caps);
    // The R4V list is also the one mkSetFlowControl checks against, so a change to it affects
    // both.
    if (isR4VDevice(pd->deviceID)) fill_list(caps->GenericFlowControlValues, caps->GenericFlowControlValueCnt, mk::kR4VFlowControlValues);
    else fill_list(caps->GenericFlowControlValues, caps->GenericFlowControlValueCnt, kAll);
    return CNA_STATUS_SUCCESS;
}

// The same four codes for every port: the handle is not used. They match the rows of
// mkSetChecksumOffloadConfig; the keep code is left out, because it is a request to change nothing
// and not a setting.
CNA_STATUS mkGetChecksumOffloadCapabilities(CNA_HANDLE, CNA_TOE_CAPABILITIES* caps) {
    static constexpr CNA_UINT32 kCodes[] = {CNA_OFFLOAD_OFF, CNA_OFFLOAD_RX, CNA_OFFLOAD_TX, CNA_OFFLOAD_RX_TX};
    std::memset(caps, 0, sizeof *caps);
    fill_list(caps->IPv4OffloadValues, caps->IPv4OffloadValueCnt, kCodes);
    return CNA_STATUS_SUCCESS;
}

// ---- activation, physical MAC ---------------------------------------------------

CNA_STATUS mkActivateConfigParameters(cna_port_data* pd) {
    // Activation has no keyword of its own. The current jumbo buffer setting is read and written
    // back unchanged with "Reset", so that the reset takes place without altering a value.
    char answer[mk::kAnswerSize];
    CNA_STATUS st = read_keyword(pd->netCfgGuid, mk::kKwMaxJumboBuffers, answer);
    if (st != CNA_STATUS_SUCCESS) return st;
    const std::string value = mk::value_of(answer);
    st = write_keyword(pd, mk::kKwMaxJumboBuffers, value, "Reset");
    // One second attempt; if it fails too, its status is returned.
    if (st != CNA_STATUS_SUCCESS) st = write_keyword(pd, mk::kKwMaxJumboBuffers, value, "Reset");
    // Waits after a successful write only, so callers are held up here before they can go on to
    // use the port.
    if (st == CNA_STATUS_SUCCESS) vnmsleep(10000);
    return st;
}

CNA_STATUS mkGetPhysicalMACAddress(cna_port_data* pd, CNA_MACADDR* addr) {
    // With NPAR enabled the address recorded for the port is returned and no device is opened.
    if (gNPAREnabled.load()) {
        *addr = pd->portPhysAddr;
        return CNA_STATUS_SUCCESS;
    }
    mk::Device dev;
    CNA_STATUS st = dev.open_data(pd, "mkGetPhysicalMACAddress");
    // A failed open returns its status at once; the recorded address is a fallback only for a
    // failed or all-zero read.
    if (st != CNA_STATUS_SUCCESS) return st;
    std::memset(addr, 0, sizeof *addr);
    st = mk::tool_result(cna_get_permanent_mac(dev.get(), addr->Data, 6), "mkGetPhysicalMACAddress",
                         "cna_get_permanent_mac");
    static constexpr CNA_UINT8 kZero[6] = {};
    bool zero = std::memcmp(addr->Data, kZero, 6) == 0;
    if (st == CNA_STATUS_SUCCESS && zero) CNA_LOG_WARNING("mkGetPhysicalMACAddress: the permanent MAC reads as zero");
    // The recorded address stands in when the read failed or gave zeroes, provided it is not zero
    // itself, and the call then succeeds. If both are zero, the status of the read is returned,
    // which can be success with an all-zero address.
    if ((st != CNA_STATUS_SUCCESS || zero) && std::memcmp(pd->portPhysAddr.Data, kZero, 6) != 0) {
        *addr = pd->portPhysAddr;
        return CNA_STATUS_SUCCESS;
    }
    return st;
}
