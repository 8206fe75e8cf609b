// Demo port properties: every setting of a demo port is one or a few keys
// under the port's prefix, described by rows of key suffix, type and place
// in the caller's record.
#include "cna/cna_demo.h"

#include "cna/cna_handles.h"
#include "cna/cna_port.h"
#include "cna/cna_log.h"
#include "cna/cna_pref.h"
#include "cna/cna_status.h"
#include "cna_pref_text.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>


namespace {

using cna::demo::port_key;

// Chooses the typed read, the text form and the number of bytes copied. The record's member has to
// have the matching type: access goes through an untyped pointer, so the compiler cannot catch a
// wrong row.
enum class Kind { U32, U64, Bool, Mac };

// Ties one key to one member. read_field and field_text use the same row in opposite directions,
// so a table used for both reading and writing keeps the two in step.
struct Field {
    const char* suffix;
    Kind kind;
    size_t offset;  // in the caller's record
};

// ---- the rows ----
constexpr Field kJumbo[] = {
    {"jumbo.rxMaxSize", Kind::U32, offsetof(CNA_JUMBOFRAMES_CFG, rxMaxSize)},
    {"jumbo.txMaxSize", Kind::U32, offsetof(CNA_JUMBOFRAMES_CFG, txMaxSize)},
    {"jumbo.rxEnabled", Kind::Bool, offsetof(CNA_JUMBOFRAMES_CFG, rxEnabled)},
    {"jumbo.txEnabled", Kind::Bool, offsetof(CNA_JUMBOFRAMES_CFG, txEnabled)},
};

// The values are stored as the setter received them; the change from 2 to 5 is made only in the
// getter's operCfg.
constexpr Field kChecksum[] = {
    {"tcp.ipv4.checksumOptions", Kind::U32, offsetof(CNA_TOE_CFG, IPv4TCPOffload)},
    {"tcp.ipv6.checksumOptions", Kind::U32, offsetof(CNA_TOE_CFG, IPv6TCPOffload)},
    {"udp.ipv4.checksumOptions", Kind::U32, offsetof(CNA_TOE_CFG, IPv4UDPOffload)},
    {"udp.ipv6.checksumOptions", Kind::U32, offsetof(CNA_TOE_CFG, IPv6UDPOffload)},
};

// Row order matters on failure. If link.status is missing, Speed has already been filled, while
// Duplex and FlowControlEnabled keep the caller's values.
constexpr Field kLink[] = {
    {"link.speed", Kind::U64, offsetof(CNA_LINK_PROPERTIES, Speed)},
    {"link.status", Kind::U32, offsetof(CNA_LINK_PROPERTIES, Status)},
    {"link.duplex", Kind::U32, offsetof(CNA_LINK_PROPERTIES, Duplex)},
    {"link.flowControlEnabled", Kind::Bool, offsetof(CNA_LINK_PROPERTIES, FlowControlEnabled)},
};

// Used by both the getter and the setter, so the setter needs both keys to exist already.
constexpr Field kWol[] = {
    {"wol.enabled", Kind::Bool, offsetof(CNA_WAKEONLAN_CFG, Enabled)},
    {"wol.wakeupEvents", Kind::U64, offsetof(CNA_WAKEONLAN_CFG, WakeUpEvents)},
};

// The large-send-offload keys as booleans: bit 2 is read from the first and
// written to the first two, bit 8 read from and written to the last.
struct LsoBits {
    CNA_BOOLEAN ipv4, ipv4v2, ipv6v2;
};
// Leaves out ipv4.v2.lsoEnabled, so reading works on a port that lacks that key.
constexpr Field kLsoRead[] = {
    {"ipv4.lsoEnabled", Kind::Bool, offsetof(LsoBits, ipv4)},
    {"ipv6.v2.lsoEnabled", Kind::Bool, offsetof(LsoBits, ipv6v2)},
};
// Writing needs all three keys, because write_fields changes nothing when one is missing.
constexpr Field kLsoWrite[] = {
    {"ipv4.lsoEnabled", Kind::Bool, offsetof(LsoBits, ipv4)},
    {"ipv4.v2.lsoEnabled", Kind::Bool, offsetof(LsoBits, ipv4v2)},
    {"ipv6.v2.lsoEnabled", Kind::Bool, offsetof(LsoBits, ipv6v2)},
};

// The member's name is also the end of the key: DEMO_STAT(txPkts) reads "stats.gmac.txPkts" into
// txPkts. Renaming a member would silently change the key that is looked up.
#define DEMO_STAT(name) {"stats.gmac." #name, Kind::U64, offsetof(CNA_XGMAC_STATISTICS, name)}
// Reading stops at the first missing key, so the order decides which counters are still filled:
// without stats.gmac.txOctets, only txPkts is.
constexpr Field kStats[] = {
    DEMO_STAT(txPkts),
    DEMO_STAT(txOctets),
    DEMO_STAT(txMulticastPkts),
    DEMO_STAT(txBroadcastPkts),
    DEMO_STAT(txUnicastPkts),
    DEMO_STAT(txControlPkts),
    DEMO_STAT(txPausePkts),
    DEMO_STAT(txPkts64Octets),
    DEMO_STAT(txPkts65to127Octets),
    DEMO_STAT(txPkts128to255Octets),
    DEMO_STAT(txPkts256to511Octets),
    DEMO_STAT(txPkts512to1023Octets),
    DEMO_STAT(txPkts1024to1518Octets),
    DEMO_STAT(txPkts1519toMaxOctets),
    DEMO_STAT(txUndersizePkts),
    DEMO_STAT(txOversizePkts),
    DEMO_STAT(rxOctets),
    DEMO_STAT(rxOctetsOK),
    DEMO_STAT(rxPkts),
    DEMO_STAT(rxPktsOK),
    DEMO_STAT(rxBroadcastPkts),
    DEMO_STAT(rxMulticastPkts),
    DEMO_STAT(rxUnicastPkts),
    DEMO_STAT(rxUndersizePkts),
    DEMO_STAT(rxOversizePkts),
    DEMO_STAT(rxJabberPkts),
    DEMO_STAT(rxUndersizeFCSerrorPkts),
    DEMO_STAT(rxDropEvents),
    DEMO_STAT(rxFCSerrorPkts),
    DEMO_STAT(rxAlignError),
    DEMO_STAT(rxLengthError),
    DEMO_STAT(rxSymbolError),
    DEMO_STAT(rxInternalMACError),
    DEMO_STAT(rxPkts64Octets),
    DEMO_STAT(rxPkts65to127Octets),
    DEMO_STAT(rxPkts128to255Octets),
    DEMO_STAT(rxPkts256to511Octets),
    DEMO_STAT(rxPkts512to1023Octets),
    DEMO_STAT(rxPkts1024to1518Octets),
    DEMO_STAT(rxPkts1519toMaxOctets),
    DEMO_STAT(rxControlPkts),
    DEMO_STAT(rxPausePkts),
};
#undef DEMO_STAT
// Fails the build when a row is added or dropped by accident; change the number together with the
// table.
static_assert(std::size(kStats) == 42);

// Single keys of one value.
constexpr Field kStatus = {"Status", Kind::U32, 0};
// The offset is 0 in these rows because get_one and set_one pass the address of the value itself
// as the record.
constexpr Field kFlowControl = {"flowControl", Kind::U32, 0};
constexpr Field kPriorityFlowControl = {"priorityFlowControl", Kind::U32, 0};
constexpr Field kRateControl = {"rateControlEnabled", Kind::Bool, 0};
constexpr Field kPromiscuous = {"promiscuousModeEnabled", Kind::Bool, 0};
constexpr Field kRss = {"rssEnabled", Kind::Bool, 0};
constexpr Field kAssignedMac = {"assigned.mac.address", Kind::Mac, 0};
// This key also identifies the port: demoGetPortIndex compares it with the address in the handle's
// data. There is a getter for it here but no setter.
constexpr Field kPhysicalMac = {"mac.address", Kind::Mac, 0};
constexpr Field kHeaderDataSplit = {"headerDataSplitEnabled", Kind::Bool, 0};
constexpr Field kGiantSend = {"giantSendOffload", Kind::U32, 0};
constexpr Field kInterruptModeration = {"interruptModerationEnabled", Kind::Bool, 0};
constexpr Field kTxWorkQueue = {"txWorkQueueSize", Kind::U32, 0};
constexpr Field kRxCompletionQueue = {"rxCompletionQueueSize", Kind::U32, 0};
constexpr Field kPortVlan = {"phyportvlan.id", Kind::U32, 0};
// Same key as kPortVlan, but written from a 64-bit value. The decimal text does not depend on the
// width: 100 is stored as "100" and reads back through the 32-bit row.
constexpr Field kPortVlanWrite = {"phyportvlan.id", Kind::U64, 0};
// The alias and the name are text, for which Kind has no entry, so they are read with
// cnaDemoGetString and have no row.
constexpr const char* kAliasSuffix = "port.alias";
constexpr const char* kNameSuffix = "Name";

// ---- reading and writing rows ----

// The port's indexes and the store, both needed by every function.
struct PortStore {
    // Check this before using the other members: the store is open only when the status is
    // success.
    CNA_STATUS status = CNA_STATUS_SUCCESS;
    CNA_UINT32 a = 0, p = 0;
    cna::DemoStore store;

    // The look-up comes first because it opens a store of its own and may register the port there;
    // this store is opened after that work is finished.
    explicit PortStore(CNA_HANDLE h) {
        status = demoGetPortIndex(h, &a, &p);
        if (status != CNA_STATUS_SUCCESS) return;
        store = cna::open_demo_store();
        if (!store) status = CNA_STATUS_FILE_ACCESS;
    }
    std::string key(const char* suffix) const { return port_key(a, p, suffix); }
};

// Copies bytes at the row's offset instead of casting to a typed pointer. The copy is made before
// the status is returned, so a failed read changes its field too; `take` exists for callers that
// must not lose the old value.
CNA_STATUS read_field(CNA_PROP_FILE* fp, const std::string& key, const Field& f, void* rec) {
    auto* at = static_cast<unsigned char*>(rec) + f.offset;
    CNA_STATUS st = CNA_STATUS_SUCCESS;
    // The typed read clears its value first, so a failed field reads 0.
    switch (f.kind) {
    case Kind::U32: {
        CNA_UINT32 v = 0;
        st = cnaDemoGetUINT32(fp, key.c_str(), &v);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case Kind::U64: {
        CNA_UINT64 v = 0;
        st = cnaDemoGetUINT64(fp, key.c_str(), &v);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case Kind::Bool: {
        CNA_BOOLEAN v = 0;
        st = cnaDemoGetBOOLEAN(fp, key.c_str(), &v);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case Kind::Mac: {
        CNA_MACADDR v{};
        st = cnaDemoGetMACADDR(fp, key.c_str(), &v);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    }
    return st;
}

// The text a typed set writes for the row's value in `rec`.
std::string field_text(const Field& f, const void* rec) {
    // Mirrors read_field: the row's kind decides how many bytes are taken from the record, so the
    // value passed in has to be at least that large.
    const auto* at = static_cast<const unsigned char*>(rec) + f.offset;
    switch (f.kind) {
    case Kind::U32: {
        CNA_UINT32 v;
        std::memcpy(&v, at, sizeof v);
        return std::to_string(v);
    }
    case Kind::U64: {
        CNA_UINT64 v;
        std::memcpy(&v, at, sizeof v);
        return std::to_string(v);
    }
    case Kind::Bool: {
        CNA_BOOLEAN v;
        std::memcpy(&v, at, sizeof v);
        // Written as a number, not a word: a value of 1 becomes "1".
        return std::to_string(static_cast<unsigned>(v));
    }
    case Kind::Mac: {
        CNA_MACADDR v;
        std::memcpy(&v, at, sizeof v);
        return cna_pref::hex_text(v.Data, sizeof v.Data);
    }
    }
    // Reached only if `kind` holds a value outside the enumeration.
    return {};
}

// Reads the rows in order and stops at the first that fails: fields read
// before stay filled, later ones keep what the caller had.
CNA_STATUS read_fields(CNA_HANDLE h, void* rec, std::span<const Field> fields) {
    // Tested before the port is looked up, so a null record cannot cause a registration. The
    // getters that pass their pointer straight through rely on this check.
    if (!rec) return CNA_STATUS_INVALID_PARAM;
    PortStore ps(h);
    if (ps.status != CNA_STATUS_SUCCESS) return ps.status;
    // One store serves all the rows, and the port is looked up once for the whole record.
    for (const Field& f : fields)
        if (CNA_STATUS st = read_field(ps.store.get(), ps.key(f.suffix), f, rec)) return st;
    return CNA_STATUS_SUCCESS;
}

// Writes all rows or, when one key is missing, none: in one rewrite, with
// the keys checked under the store's lock.
CNA_STATUS write_fields(CNA_HANDLE h, const void* rec, std::span<const Field> fields) {
    // `rec` is not checked for null; the callers here pass the address of their own copy.
    PortStore ps(h);
    if (ps.status != CNA_STATUS_SUCCESS) return ps.status;
    std::vector<cna::PropertyChange> changes;
    changes.reserve(fields.size());
    // The texts are complete before the store is touched, so a single set_properties call can
    // apply the record as a whole.
    for (const Field& f : fields) changes.push_back({ps.key(f.suffix), field_text(f, rec)});
    // Any failure of the rewrite is reported as not found, so the caller cannot tell a missing key
    // from another cause.
    return cna::set_properties(ps.store.get(), changes, true) == 0 ? CNA_STATUS_SUCCESS : CNA_STATUS_DEMO_NOT_FOUND;
}

// Treats a single value as a record with one row. T must have the type the row's kind stands for,
// since nothing else checks the size.
template <typename T>
CNA_STATUS get_one(CNA_HANDLE h, const Field& f, T* out) {
    return read_fields(h, out, std::span(&f, 1));
}
// T is deduced from the argument, so callers cast where needed: passing a narrower value than the
// row's kind would make field_text read beyond it.
template <typename T>
CNA_STATUS set_one(CNA_HANDLE h, const Field& f, T value) {
    return write_fields(h, &value, std::span(&f, 1));
}

// Automatic (2) is reported as receive and transmit (5) where a setting
// stands for what the port does now.
CNA_UINT32 operating(CNA_UINT32 setting) { return setting == 2 ? 5 : setting; }

// Copies what a getter read into `field`, keeping the field when it fails.
template <typename T, typename Get>
void take(T& field, Get&& get) {
    // The getter works on a copy because read_field overwrites its target even when it fails.
    // Reading straight into the field would replace the old value with 0 for a missing key.
    T value = field;
    if (get(&value) == CNA_STATUS_SUCCESS) field = value;
}

}  // namespace

// Lists the key suffixes of a demo port, built on the first call and shared afterwards. A new
// table or single row has to be added here by hand, or its keys will be absent from the list.
const std::vector<std::string>& cna::demo::port_key_suffixes() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        // kLsoWrite stands for both offload tables, since it contains the two rows of kLsoRead.
        for (auto rows : {std::span<const Field>(kJumbo), std::span<const Field>(kChecksum),
                          std::span<const Field>(kLink), std::span<const Field>(kWol),
                          std::span<const Field>(kLsoWrite), std::span<const Field>(kStats)})
            for (const Field& f : rows) v.push_back(f.suffix);
        // kPortVlanWrite is left out because its suffix is the one kPortVlan already adds.
        for (const Field* f : {&kStatus, &kFlowControl, &kPriorityFlowControl, &kRateControl, &kPromiscuous, &kRss,
                               &kAssignedMac, &kPhysicalMac, &kHeaderDataSplit, &kGiantSend, &kInterruptModeration,
                               &kTxWorkQueue, &kRxCompletionQueue, &kPortVlan})
            v.push_back(f->suffix);
        v.push_back(kAliasSuffix);
        v.push_back(kNameSuffix);
        // The serial has no row in this file; the port look-up and its registration read and write
        // it.
        v.push_back("serial");
        return v;
    }();
    return all;
}

CNA_STATUS demoGetPortEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled) {
    if (!enabled) return CNA_STATUS_INVALID_PARAM;
    CNA_UINT32 status = 0;
    CNA_STATUS st = get_one(portHandle, kStatus, &status);
    // Other failures go on to the test below. A missing key leaves `status` at 0, which matches no
    // state, so the answer is not found and *enabled is not touched.
    if (st == CNA_STATUS_INVALID_HANDLE || st == CNA_STATUS_FILE_ACCESS) return st;
    // 1 up; 2 down and 3 testing are off; anything else is no state.
    if (status == 1) *enabled = CNA_TRUE;
    else if (status == 2 || status == 3) *enabled = CNA_FALSE;
    else return CNA_STATUS_DEMO_NOT_FOUND;
    return CNA_STATUS_SUCCESS;
}
CNA_STATUS demoSetPortEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled) {
    // Disabling writes 2, so a port whose stored state was 3 reads 2 after it has been disabled.
    return set_one(portHandle, kStatus, static_cast<CNA_UINT32>(enabled ? 1 : 2));
}

CNA_STATUS demoGetJumboFramesConfig(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG* config) {
    CNA_STATUS st = read_fields(portHandle, config, kJumbo);
    // No key stores this member, so it is set here, and only after a full read; that also means
    // `config` is known not to be null.
    if (st == CNA_STATUS_SUCCESS) config->rxTxCombined = CNA_TRUE;
    return st;
}
CNA_STATUS demoSetJumboFramesConfig(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG config) {
    return write_fields(portHandle, &config, kJumbo);
}

// The mask is cleared first and filled only when both keys were read, so a failure leaves 0 and
// not half an answer.
CNA_STATUS demoGetLargeSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32* mask) {
    if (!mask) return CNA_STATUS_INVALID_PARAM;
    *mask = 0;
    LsoBits bits{};
    CNA_STATUS st = read_fields(portHandle, &bits, kLsoRead);
    // With the first key true and the second false, the result is CNA_LSO_IPV4_V1 alone.
    if (st == CNA_STATUS_SUCCESS) *mask = (bits.ipv4 ? CNA_UINT32{CNA_LSO_IPV4_V1} : 0u) | (bits.ipv6v2 ? CNA_UINT32{CNA_LSO_IPV6_V2} : 0u);
    return st;
}
CNA_STATUS demoSetLargeSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32 mask) {
    // The IPv4 bit drives both IPv4 keys, so they change together. Other bits in the mask are
    // ignored.
    const CNA_BOOLEAN v4 = (mask & CNA_LSO_IPV4_V1) ? 1 : 0, v6 = (mask & CNA_LSO_IPV6_V2) ? 1 : 0;
    const LsoBits bits{v4, v4, v6};
    return write_fields(portHandle, &bits, kLsoWrite);
}

CNA_STATUS demoGetChecksumOffloadCapabilities(CNA_HANDLE portHandle, CNA_TOE_CAPABILITIES* caps) {
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    // The lists below are fixed, so nothing is read from the file for them. The call only makes
    // sure that the handle names a demo port.
    if (CNA_STATUS st = demoGetPortIndex(portHandle, nullptr, nullptr)) return st;
    const CNA_UINT32 all[] = {1, 2, 3, 4, 5};
    // The general list offers just 1 and 5, unlike the five lists below, which get the values 1 to
    // 5.
    caps->CheckSumOffloadValues[0] = 1;
    caps->CheckSumOffloadValues[1] = 5;
    caps->CheckSumOffloadValueCnt = 2;
    // The pairs hold pointers into `caps`, so writing through the loop's copies still fills the
    // caller's record.
    for (auto [values, count] : {std::pair{caps->IPv4OffloadValues, &caps->IPv4OffloadValueCnt},
                                 std::pair{caps->IPv4TCPOffloadValues, &caps->IPv4TCPOffloadValueCnt},
                                 std::pair{caps->IPv6TCPOffloadValues, &caps->IPv6TCPOffloadValueCnt},
                                 std::pair{caps->IPv4UDPOffloadValues, &caps->IPv4UDPOffloadValueCnt},
                                 std::pair{caps->IPv6UDPOffloadValues, &caps->IPv6UDPOffloadValueCnt}}) {
        // Copies five values at once, so each array in the record needs room for at least five.
        std::memcpy(values, all, sizeof all);
        *count = std::size(all);
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS demoGetChecksumOffloadConfig(CNA_HANDLE portHandle, CNA_TOE_CFG* config, CNA_TOE_CFG* operCfg) {
    CNA_STATUS st = read_fields(portHandle, config, kChecksum);
    // operCfg is optional; demoGetPortProperties passes null. A stored 2 stays 2 in `config` and
    // becomes 5 in operCfg, while other values are the same in both.
    if (config && operCfg) {
        operCfg->IPv4TCPOffload = operating(config->IPv4TCPOffload);
        operCfg->IPv6TCPOffload = operating(config->IPv6TCPOffload);
        operCfg->IPv4UDPOffload = operating(config->IPv4UDPOffload);
        operCfg->IPv6UDPOffload = operating(config->IPv6UDPOffload);
    }
    return st;
}
CNA_STATUS demoSetChecksumOffloadConfig(CNA_HANDLE portHandle, CNA_TOE_CFG config) {
    return write_fields(portHandle, &config, kChecksum);
}

CNA_STATUS demoGetFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue) {
    CNA_STATUS st = get_one(portHandle, kFlowControl, setting);
    // operValue may be null. With 2 stored, the setting is 2 and the operating value 5; with 3
    // stored, both are 3.
    if (setting && operValue) *operValue = operating(*setting);
    return st;
}
// The setter writes the key its getter reads.
CNA_STATUS demoSetFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting) {
    return set_one(portHandle, kFlowControl, setting);
}
// Works like demoGetFlowControl on a key of its own, so the two settings can differ.
CNA_STATUS demoGetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue) {
    CNA_STATUS st = get_one(portHandle, kPriorityFlowControl, setting);
    if (setting && operValue) *operValue = operating(*setting);
    return st;
}
CNA_STATUS demoSetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting) {
    return set_one(portHandle, kPriorityFlowControl, setting);
}

CNA_STATUS demoGetRateControlEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) { return get_one(h, kRateControl, v); }
CNA_STATUS demoSetRateControlEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return set_one(h, kRateControl, v); }
CNA_STATUS demoGetPromiscuousModeEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) { return get_one(h, kPromiscuous, v); }
CNA_STATUS demoSetPromiscuousModeEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return set_one(h, kPromiscuous, v); }
CNA_STATUS demoGetRSSModeEnabledV2(CNA_HANDLE h, CNA_BOOLEAN* v) { return get_one(h, kRss, v); }
CNA_STATUS demoSetRSSModeEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return set_one(h, kRss, v); }
// Fails with not found when no address was assigned; the fallback to the physical address is made
// in demoGetPortProperties.
CNA_STATUS demoGetLocalAdminAddress(CNA_HANDLE h, CNA_MACADDR* v) { return get_one(h, kAssignedMac, v); }
// Replaces an existing key only: write_fields refuses a key the port does not have, so this cannot
// give a port its first assigned address.
CNA_STATUS demoSetLocalAdminAddress(CNA_HANDLE h, CNA_MACADDR v) { return set_one(h, kAssignedMac, v); }
CNA_STATUS demoGetPhysicalMACAddress(CNA_HANDLE h, CNA_MACADDR* v) { return get_one(h, kPhysicalMac, v); }
CNA_STATUS demoGetLinkProperties(CNA_HANDLE h, CNA_LINK_PROPERTIES* link) { return read_fields(h, link, kLink); }
// Returns success only if every counter's key was read; after a failure, the counters further down
// the table keep the caller's values.
CNA_STATUS demoGetXGMACStatistics(CNA_HANDLE h, CNA_XGMAC_STATISTICS* stats) { return read_fields(h, stats, kStats); }
// The header-data-split setter writes the key its getter reads.
CNA_STATUS demoGetHeaderDataSplitEnabledV2(CNA_HANDLE h, CNA_BOOLEAN* v) { return get_one(h, kHeaderDataSplit, v); }
CNA_STATUS demoSetHeaderDataSplitEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return set_one(h, kHeaderDataSplit, v); }
CNA_STATUS demoGetGiantSendOffloadEnabledV2(CNA_HANDLE h, CNA_UINT32* v) { return get_one(h, kGiantSend, v); }
CNA_STATUS demoSetGiantSendOffloadEnabled(CNA_HANDLE h, CNA_UINT32 v) { return set_one(h, kGiantSend, v); }
CNA_STATUS demoGetInterruptModerationEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) {
    return get_one(h, kInterruptModeration, v);
}
CNA_STATUS demoSetInterruptModerationEnabled(CNA_HANDLE h, CNA_BOOLEAN v) {
    return set_one(h, kInterruptModeration, v);
}
CNA_STATUS demoGetTxWorkQueueSize(CNA_HANDLE h, CNA_UINT32* v) { return get_one(h, kTxWorkQueue, v); }
CNA_STATUS demoSetTxWorkQueueSize(CNA_HANDLE h, CNA_UINT32 v) { return set_one(h, kTxWorkQueue, v); }
CNA_STATUS demoGetRxCompletionQueueSize(CNA_HANDLE h, CNA_UINT32* v) { return get_one(h, kRxCompletionQueue, v); }
CNA_STATUS demoSetRxCompletionQueueSize(CNA_HANDLE h, CNA_UINT32 v) { return set_one(h, kRxCompletionQueue, v); }
CNA_STATUS demoGetWOLConfigV2(CNA_HANDLE h, CNA_WAKEONLAN_CFG* config) { return read_fields(h, config, kWol); }
CNA_STATUS demoSetWOLConfig(CNA_HANDLE h, CNA_WAKEONLAN_CFG config) { return write_fields(h, &config, kWol); }
CNA_STATUS demoGetPortVLANIDV2(CNA_HANDLE h, CNA_UINT32* v) { return get_one(h, kPortVlan, v); }
// The value is widened because the row is U64: field_text copies eight bytes, more than a 32-bit
// argument holds.
CNA_STATUS demoSetPortVLANID(CNA_HANDLE h, CNA_UINT32 v) { return set_one(h, kPortVlanWrite, CNA_UINT64{v}); }

CNA_STATUS demoGetPortBandwidth(CNA_HANDLE portHandle, CNA_UINT32* bandwidth) {
    if (!bandwidth) return CNA_STATUS_INVALID_PARAM;
    // The result is the same for every port; the look-up is there to reject a handle that does not
    // resolve.
    if (CNA_STATUS st = demoGetPortIndex(portHandle, nullptr, nullptr)) return st;
    *bandwidth = 10000;
    return CNA_STATUS_SUCCESS;
}

// Reports the port's index in the file, which counts from 0 within its adapter.
CNA_STATUS demoGetPortNo(CNA_HANDLE portHandle, CNA_UINT32* portNo) {
    if (!portNo) return CNA_STATUS_INVALID_PARAM;
    CNA_UINT32 a = 0, p = 0;
    if (CNA_STATUS st = demoGetPortIndex(portHandle, &a, &p)) return st;
    *portNo = p;
    return CNA_STATUS_SUCCESS;
}

// A port without an alias gives not found here, unlike in demoGetPortAliasV2.
CNA_STATUS demoGetPortAlias(CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize) {
    PortStore ps(portHandle);
    if (ps.status != CNA_STATUS_SUCCESS) return ps.status;
    return cnaDemoGetString(ps.store.get(), ps.key(kAliasSuffix).c_str(), aliasBuf, bufSize);
}

// Takes the indexes directly, so no handle is looked up and no port is registered.
CNA_STATUS demoGetPortAliasV2(CNA_UINT32 AdapterIndex, CNA_UINT32 PortIndex, char* aliasBuf, CNA_SIZE bufSize) {
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    CNA_STATUS st =
        cnaDemoGetString(store.get(), port_key(AdapterIndex, PortIndex, kAliasSuffix).c_str(), aliasBuf, bufSize);
    // A missing alias counts as success, except with a buffer size of 0, where not even an empty
    // text would fit.
    if (st == CNA_STATUS_DEMO_NOT_FOUND) return bufSize == 0 ? CNA_STATUS_BUFFER_TOO_SMALL : CNA_STATUS_SUCCESS;
    return st;
}

CNA_STATUS demoSetPortAlias(CNA_HANDLE portHandle, const char* alias) {
    if (!alias) return CNA_STATUS_INVALID_PARAM;
    PortStore ps(portHandle);
    if (ps.status != CNA_STATUS_SUCCESS) return ps.status;
    // Uses the same call with which the port registration adds its keys, not write_fields, which
    // refuses a key that is missing.
    return cnaDemoSetString(ps.store.get(), ps.key(kAliasSuffix).c_str(), alias, CNA_TRUE);
}

// Once the port is resolved and its store open, the result is success. Each value is then read
// separately, and one that fails keeps what the caller's record held, so initialise the record
// before the call.
CNA_STATUS demoGetPortProperties(CNA_HANDLE portHandle, CNA_PORT_PROPERTIES* properties) {
    if (!properties) return CNA_STATUS_INVALID_PARAM;
    PortStore ps(portHandle);
    if (ps.status != CNA_STATUS_SUCCESS) return ps.status;
    CNA_PORT_PROPERTIES& pr = *properties;
    const CNA_HANDLE h = portHandle;
    // Ports are opened again by (adapter, PortIndex): each must name its own
    // keys, not its adapter's first port. A demo port is its own physical
    // port.
    pr.PortIndex = ps.p;
    pr.PhysPortNo = ps.p;
    pr.LocalAdminAddr = CNA_MACADDR{};
    // The physical address has to be read before the next step, which uses it as the default for
    // the assigned one.
    take(pr.PhysicalAddr, [&](CNA_MACADDR* v) { return demoGetPhysicalMACAddress(h, v); });
    // A port without an assigned address uses its physical one.
    pr.LocalAdminAddr = pr.PhysicalAddr;
    take(pr.LocalAdminAddr, [&](CNA_MACADDR* v) { return demoGetLocalAdminAddress(h, v); });
    // Has no fallback: without an assigned address this member keeps the caller's value, so it can
    // differ from LocalAdminAddr.
    take(pr.ConfigLocalAdminAddr, [&](CNA_MACADDR* v) { return demoGetLocalAdminAddress(h, v); });
    // Read into a local buffer first, so that a failed read leaves the caller's alias as it was;
    // the name below is handled in the same way.
    char alias[sizeof pr.Alias];
    if (cnaDemoGetString(ps.store.get(), ps.key(kAliasSuffix).c_str(), alias, sizeof alias) == CNA_STATUS_SUCCESS)
        std::memcpy(pr.Alias, alias, sizeof alias);
    char name[sizeof pr.IfName];
    if (cnaDemoGetString(ps.store.get(), ps.key(kNameSuffix).c_str(), name, sizeof name) == CNA_STATUS_SUCCESS)
        std::memcpy(pr.IfName, name, sizeof name);
    take(pr.Link, [&](CNA_LINK_PROPERTIES* v) { return demoGetLinkProperties(h, v); });
    // Copied from the link record, so it has to follow the link read. If that read failed, it
    // repeats the value the caller's Link already held.
    pr.FlowControlEnabled = pr.Link.FlowControlEnabled;
    take(pr.JumboFrames, [&](CNA_JUMBOFRAMES_CFG* v) { return demoGetJumboFramesConfig(h, v); });
    take(pr.LSOEnabled, [&](CNA_UINT32* v) { return demoGetLargeSendOffloadEnabled(h, v); });
    take(pr.GSOEnabled, [&](CNA_UINT32* v) { return demoGetGiantSendOffloadEnabledV2(h, v); });
    // The null operCfg means the record receives the stored settings, where 2 stays 2; the flow
    // control reads below do the same.
    take(pr.ToeConfig, [&](CNA_TOE_CFG* v) { return demoGetChecksumOffloadConfig(h, v, nullptr); });
    take(pr.RateControlEnabled, [&](CNA_BOOLEAN* v) { return demoGetRateControlEnabled(h, v); });
    take(pr.PromiscuousModeEnabled, [&](CNA_BOOLEAN* v) { return demoGetPromiscuousModeEnabled(h, v); });
    take(pr.RSSModeEnabled, [&](CNA_BOOLEAN* v) { return demoGetRSSModeEnabledV2(h, v); });
    take(pr.HeaderDataSplitEnabled, [&](CNA_BOOLEAN* v) { return demoGetHeaderDataSplitEnabledV2(h, v); });
    take(pr.InterruptModerationEnabled, [&](CNA_BOOLEAN* v) { return demoGetInterruptModerationEnabled(h, v); });
    take(pr.FlowControl, [&](CNA_UINT32* v) { return demoGetFlowControl(h, v, nullptr); });
    take(pr.PriorityFlowControl, [&](CNA_UINT32* v) { return demoGetPriorityFlowControl(h, v, nullptr); });
    take(pr.PhysicalPortVLANID, [&](CNA_UINT32* v) { return demoGetPortVLANIDV2(h, v); });
    take(pr.TxWorkQueueSize, [&](CNA_UINT32* v) { return demoGetTxWorkQueueSize(h, v); });
    take(pr.RxCompletionQueueSize, [&](CNA_UINT32* v) { return demoGetRxCompletionQueueSize(h, v); });
    take(pr.WolConfig, [&](CNA_WAKEONLAN_CFG* v) { return demoGetWOLConfigV2(h, v); });
    cna_port_data* id = nullptr;
    if (cnaParsePortHandle(h, &id) == CNA_STATUS_SUCCESS && id) {
        // One byte longer than the stored serial and zeroed, so the text is terminated even when
        // the serial fills its whole array.
        char serial[sizeof id->serialNo + 1] = {};
        std::memcpy(serial, id->serialNo, sizeof id->serialNo);
        // Built from the serial and address in the handle's data, not from the file, with the same
        // function demoInitPortIdentifiers calls for the stored ports.
        pr.PortID = getPortID(serial, id->portPhysAddr);
    }
    return CNA_STATUS_SUCCESS;
}
