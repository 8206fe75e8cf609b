// The model record, its entries and the port instances: accessors,
// numbering, adapter families, and the interactive port selection.
#include "pm_internal.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

#include "framework/cfi_record.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "driver/vn_device_ids.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Holds the one process-wide model record and answers questions about it. Adapters contain ports
// in a nested table, while a separate active-port table gives ports their instance numbers;
// pm::entries_of leads from an instance back to its adapter and port, and the by-instance
// functions build on it. The entry accessors check their indices and return null for a bad one.
// The current instance is shared state: the interactive selection sets it, and the family tests
// and the pointer lookup use it when given -1. nicadapter_init empties the record, so pointers
// taken earlier from its tables should not be relied on after it.
NICADAPTER_GLOB glob{};
NICADAPTER_GLOB* const pglob = &glob;
pm::ModelStore g_store;

CNA_UINT8 glob_lnvON = 0;
CNA_UINT8 glob_lnvPauseON = 1;

// Port listing and family totals are called through this record, which nicadapter_bind_upper
// fills, so nothing here names those functions directly. Bind it before listing or selecting
// ports.
CFI_UPWARD_RECORD<NICADAPTER_UPPER_SERVICES> g_upper(&nicadapter_upperComplete, "port model services record");

const CNA_ADAPTER_PROPERTIES* props(const NICADAPTER_ADAPTER_ENTRY* a) { return a ? &a->adapter : nullptr; }

int in_family(const NICADAPTER_ADAPTER_ENTRY* a, vn::devid::Family family) {
    // The null test must come first, because props returns null for a null adapter and the result
    // is dereferenced here. It also lets the family tests accept the null that family_adapter
    // returns.
    return a != nullptr && vn::devid::in_family(props(a)->DeviceID, family, vn::devid::List::Model) ? 1 : 0;
}

// A family test by instance: only for a valid instance of a model with a
// selectable port whose entries exist.
const NICADAPTER_ADAPTER_ENTRY* family_adapter(int instance) {
    if (instance == -1) instance = nicadapter_get_current_instance();
    // Detection depends on the current instance, not on the one asked about. With two active ports
    // and a stored current instance of 5, even family_adapter(0) returns null, and the family
    // tests then answer 0.
    if (!nicadapter_valid_instance(instance) || !nicadapter_CNAS_detected()) return nullptr;
    const pm::InstanceEntries e = pm::entries_of(instance);
    return e.complete() ? e.adapter : nullptr;
}

}  // namespace

pm::ModelStore& pm::store() { return g_store; }

void pm::trim_blanks(char* text) {
    if (text == nullptr) return;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t len = std::strlen(text);
    while (len > 0 && blank(text[len - 1])) text[--len] = '\0';
    size_t start = 0;
    while (start < len && blank(text[start])) ++start;
    // The extra byte carries the terminator along, and memmove is needed because the ranges
    // overlap. For "  ab " the tail cut leaves length 4 and start is 2, so 3 bytes move: a, b and
    // the terminator.
    if (start > 0) std::memmove(text, text + start, len - start + 1);
}

void pm::copy_text(char* out, size_t size, const char* text) {
    if (out == nullptr || size == 0) return;
    // The text is passed as an argument, not as the format, so percent signs are copied as they
    // are. Long text is cut and still terminated: "abcdef" with size 4 becomes "abc".
    std::snprintf(out, size, "%s", text ? text : "");
}

// Reads up to six bytes without a null test, so the caller must pass a full address.
bool pm::zero_mac(const CNA_UINT8* mac) {
    for (int i = 0; i < 6; ++i)
        if (mac[i] != 0) return false;
    return true;
}

// Resolves an instance to its active row, adapter and port. Any of the three may be missing, so
// callers check complete() or the single pointer they need before using it.
pm::InstanceEntries pm::entries_of(int instance) {
    InstanceEntries e;
    e.active = nicadapter_get_instance_struct(instance);
    if (e.active == nullptr) return e;
    // The orig indices address the adapter table. A negative one turns into a huge unsigned value,
    // -1 into 4294967295, which the bounds checks in nicadapter_port_exists then refuse.
    const auto a = static_cast<CNA_UINT32>(e.active->orig_adapter_idx);
    const auto p = static_cast<CNA_UINT32>(e.active->orig_port_idx);
    e.adapter = nicadapter_get_adapter_struct(a, p);
    e.port = nicadapter_get_port_struct(a, p);
    return e;
}

bool nicadapter_bind_upper(const NICADAPTER_UPPER_SERVICES* services) { return g_upper.bind(services); }

const NICADAPTER_UPPER_SERVICES& nicadapter_upper() { return g_upper.get(); }

const CNA_DCBX_CAPABILITIES* nicadapter_get_port_dcbx_capabilities(int instance) {
    // The result points to this one static buffer, so the next call overwrites it; copy what must
    // be kept. Calls from several threads would share it.
    static CNA_DCBX_CAPABILITIES caps;
    // Cleared on each call so that no values from an earlier port remain.
    caps = {};
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (!e.complete()) return nullptr;
    return cnainterface_getDCBxCapabilities(static_cast<CNA_HANDLE>(e.port->info.port_handle), &caps) == 0 ? &caps
                                                                                                           : nullptr;
}

int nicadapter_jumbo_frames_as_switches(int instance) {
    // This generation is tested first and always answers 0. Of the remaining adapters only Tazmir
    // gives 1, and an instance that cannot be resolved gives 0.
    if (nicadapter_isR4VGeneration(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "display_Jumbo_Frames_Config: frame size as MTU\n");
        return 0;
    }
    const int jumbo = nicadapter_isTazmir(instance) ? 1 : 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "display_Jumbo_Frames_Config: %s\n", jumbo ? "jumbo switches" : "frame size as MTU");
    return jumbo;
}

void nicadapter_pause() {
    if (cfi_pauseWanted()) cfi_ui_pause(nullptr);
}

int nicadapter_noCNAs() {
    TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
    nicadapter_pause();
    // The code is returned so that a caller can leave with a single return statement, as
    // portImport_Menu does.
    return CLI_ERR_CLI_NO_PORT;
}

// ---- the model record and its entries ------------------------------------------------

NICADAPTER_GLOB* get_pglob() { return pglob; }

int nicadapter_init() {
    // Clears only the pointers and releases nothing they refer to, so arrays that are still owned
    // must be let go first. current_instance becomes 0, but with no active ports the getter still
    // reports -1.
    std::memset(pglob, 0, sizeof *pglob);
    return 0;
}

CNA_INTERFACE_ATTR* getLoaded_Interfaces() { return pglob->interfaces; }
CNA_UINT32 getLoaded_Interfaces_Count() { return pglob->interface_count; }
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_adapters() { return pglob->padapters; }
CNA_UINT32 nicadapter_get_number_of_adapters() { return pglob->adapter_count; }

int nicadapter_get_number_of_ports(CNA_UINT32 adapter) {
    if (pglob->padapters == nullptr || adapter >= pglob->adapter_count) return 0;
    return pglob->padapters[adapter].port_count;
}

int nicadapter_adapter_exists(CNA_UINT32 adapter) {
    // An adapter without a pportentry array counts as missing, although
    // nicadapter_get_number_of_ports still reports its port_count.
    return pglob->padapters != nullptr && adapter < pglob->adapter_count &&
                   pglob->padapters[adapter].pportentry != nullptr
               ? 1
               : 0;
}

int nicadapter_port_exists(CNA_UINT32 adapter, CNA_UINT32 port) {
    if (!nicadapter_adapter_exists(adapter)) return 0;
    const int count = pglob->padapters[adapter].port_count;
    // The sign test must precede the cast: a port_count of -1 would become 4294967295 and let
    // almost any port index through.
    return count > 0 && port < static_cast<CNA_UINT32>(count) ? 1 : 0;
}

NICADAPTER_ADAPTER_ENTRY* nicadapter_get_adapter_struct(CNA_UINT32 adapter, CNA_UINT32 port) {
    // The port takes part in the check, so an adapter without ports cannot be reached this way.
    // The pointer leads into the table itself, and writing through it changes the model.
    return nicadapter_port_exists(adapter, port) ? &pglob->padapters[adapter] : nullptr;
}

NICADAPTER_PORT_ENTRY* nicadapter_get_port_struct(CNA_UINT32 adapter, CNA_UINT32 port) {
    return nicadapter_port_exists(adapter, port) ? &pglob->padapters[adapter].pportentry[port] : nullptr;
}

CNA_IF_IP_PROPERTIES* nicadapter_get_interface_ip_struct(CNA_UINT32 adapter, CNA_UINT32 port) {
    NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    // Null can mean either that the port does not exist or that it has no interface record.
    return e ? e->if_ip_properties : nullptr;
}

NICADAPTER_PORT_MISC* nicadapter_get_misc_struct(CNA_UINT32 adapter, CNA_UINT32 port) {
    NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    return e ? &e->port_misc : nullptr;
}

CNA_UINT32 nicadapter_get_port_ID(CNA_UINT32 adapter, CNA_UINT32 port) {
    const NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    // 0 also stands for a missing port, so a caller who must tell the two apart should check
    // nicadapter_port_exists.
    return e ? e->port.PortID : 0;
}

CNA_UINT32 nicadapter_get_adapter_ID(CNA_UINT32 adapter, CNA_UINT32 port) {
    const NICADAPTER_ADAPTER_ENTRY* a = nicadapter_get_adapter_struct(adapter, port);
    return a ? a->adapter.AdapterID : 0;
}

int nicadapter_setportinfo_open(CNA_UINT32 adapter, CNA_UINT32 port, int flag) {
    NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    if (e == nullptr) return 1;
    // Any nonzero flag is stored as 1 because nicadapter_is_open compares with exactly 1; a stored
    // 2 would read as not open. The active flag follows the same rule.
    e->info.adapter_is_open = flag ? 1 : 0;
    return 0;
}

int nicadapter_setportinfo_active(CNA_UINT32 adapter, CNA_UINT32 port, int flag) {
    NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    if (e == nullptr) return 1;
    e->info.is_active = flag ? 1 : 0;
    return 0;
}

int nicadapter_is_open(CNA_UINT32 adapter, CNA_UINT32 port) {
    const NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    return e && e->info.adapter_is_open == 1 ? 1 : 0;
}

int nicadapter_is_active(CNA_UINT32 adapter, CNA_UINT32 port) {
    const NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    return e && e->info.is_active == 1 ? 1 : 0;
}

// ---- instances ---------------------------------------------------------------------------

int nicadapter_get_number_of_active_ports() { return static_cast<int>(pglob->active_count); }

int nicadapter_valid_instance(int instance) {
    return instance >= 0 && instance < static_cast<int>(pglob->active_count) ? 1 : 0;
}

int nicadapter_get_current_instance() {
    // The stored index is checked on every read, so a selection that no longer fits the table
    // reads as -1. With three active ports, 2 is returned as it is and 3 becomes -1.
    return nicadapter_valid_instance(pglob->current_instance) ? pglob->current_instance : -1;
}

// Stores any value without a check; an index out of range shows up later as -1 from
// nicadapter_get_current_instance.
void nicadapter_set_current_instance(int instance) { pglob->current_instance = instance; }

int nicadapter_valid_current_instance() { return nicadapter_valid_instance(nicadapter_get_current_instance()); }

int nicadapter_CNAS_detected() {
    // Gives 0 not only for an empty table but also when ports are present and the stored current
    // instance is out of range.
    return nicadapter_get_current_instance() != -1 && pglob->active_count != 0 ? 1 : 0;
}

NICADAPTER_ACTIVE_PORT* nicadapter_get_instance_struct(int instance) {
    if (pglob->activePorts == nullptr || !nicadapter_valid_instance(instance)) return nullptr;
    return &pglob->activePorts[instance];
}

NICADAPTER_ACTIVE_PORT* nicadapter_get_current_instance_struct() {
    return nicadapter_get_instance_struct(nicadapter_get_current_instance());
}

NICADAPTER_PORT_ENTRY* nicadapter_get_instance_port(int instance) { return pm::entries_of(instance).port; }
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_instance_adapter(int instance) { return pm::entries_of(instance).adapter; }
NICADAPTER_PORT_ENTRY* nicadapter_get_current_instance_port() {
    return nicadapter_get_instance_port(nicadapter_get_current_instance());
}
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_current_instance_adapter() {
    return nicadapter_get_instance_adapter(nicadapter_get_current_instance());
}
NICADAPTER_PORT_ENTRY* nicadapter_get_current_port() { return nicadapter_get_current_instance_port(); }
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_current_adapter() { return nicadapter_get_current_instance_adapter(); }

CNA_MACADDR* nicadapter_get_instance_macaddr(int instance) {
    NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(instance);
    return p ? &p->port.PhysicalAddr : nullptr;
}

CNA_MACADDR* nicadapter_get_current_instance_macaddr() {
    return nicadapter_get_instance_macaddr(nicadapter_get_current_instance());
}

int nicadapter_get_instance_with_mac_address(const CNA_UINT8* mac) {
    if (mac == nullptr) return -1;
    for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i) {
        const CNA_MACADDR* m = nicadapter_get_instance_macaddr(i);
        // Compares the physical address, so a different LocalAdminAddr does not affect the match.
        // Instances that cannot be resolved are skipped, and the first match wins.
        if (m && std::memcmp(m->Data, mac, 6) == 0) return i;
    }
    return -1;
}

NICADAPTER_GLOB* nicadapter_get_data_pointers(int instance) {
    if (instance == -1) instance = nicadapter_get_current_instance();
    // Cleared before the validity test, so a failed lookup leaves no pointers from an earlier call
    // in the shared record.
    pglob->data_adapter = nullptr;
    pglob->data_port = nullptr;
    pglob->data_active = nullptr;
    if (!nicadapter_valid_instance(instance)) return nullptr;
    // If the instance is valid but no current one is, the record is still returned with all three
    // fields null. Callers must therefore check the fields as well as the result.
    if (nicadapter_CNAS_detected()) {
        const pm::InstanceEntries e = pm::entries_of(instance);
        pglob->data_adapter = e.adapter;
        pglob->data_port = e.port;
        pglob->data_active = e.active;
    }
    return pglob;
}

int nicadapter_is_port_available(int instance) {
    if (!nicadapter_CNAS_detected()) return 0;
    const pm::InstanceEntries e = pm::entries_of(instance);
    // A port is available when its entries resolve and its LocalAdminAddr is not all zero. Link
    // state plays no part.
    return e.complete() && !pm::zero_mac(e.port->port.LocalAdminAddr) ? 1 : 0;
}

int nicadapter_find_any_available_port(CNA_UINT32* out) {
    for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i) {
        if (nicadapter_is_port_available(i)) {
            if (out) *out = static_cast<CNA_UINT32>(i);
            return 0;
        }
    }
    // On failure out receives 4294967295, so test the return value before using it as an index.
    if (out) *out = static_cast<CNA_UINT32>(-1);
    return 1;
}

// Has three kinds of result: -1 for a port that does not exist, its instance if it is active, and
// the active count if it exists but is not active. With four active ports the last case gives 4,
// which nicadapter_valid_instance refuses.
int nicadapter_get_instance_based_on_adater(CNA_UINT32 adapter, CNA_UINT32 port) {
    if (!nicadapter_port_exists(adapter, port)) return -1;
    const int count = nicadapter_get_number_of_active_ports();
    for (int i = 0; i < count; ++i) {
        const NICADAPTER_ACTIVE_PORT& a = pglob->activePorts[i];
        if (a.orig_adapter_idx == static_cast<int>(adapter) && a.orig_port_idx == static_cast<int>(port)) return i;
    }
    return count;
}

int nicadapter_viewAdapterPorts(int instance) {
    if (!nicadapter_valid_instance(instance)) return 0;
    const int adapter = pglob->activePorts[instance].orig_adapter_idx;
    for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i)
        if (pglob->activePorts[i].orig_adapter_idx == adapter) TRACEN_LOG(TRACEN_LEVEL_USER, "Found idx = %d\n", i);
    // Returns the total number of active ports, not the number of matches logged above.
    return nicadapter_get_number_of_active_ports();
}

int nicadapter_getPortLinkStatus(int instance, int32_t* out) {
    if (out == nullptr) return CLI_ERR_CLI_INV;
    *out = 0;
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (!e.complete()) return CLI_ERR_CLI_PORTINV;
    // Only a status of exactly 1 reports 1. Other values keep the 0 stored at the start, which is
    // also what the caller finds after a failed lookup.
    if (e.port->port.Link.Status == 1) *out = 1;
    return 0;
}

int nicadapter_getNicPortHandle(int instance, int32_t* out) {
    if (out == nullptr) return CLI_ERR_CLI_INV;
    // Tested before detection, so an index out of range gives CLI_ERR_CLI_PORTINV, while
    // CLI_ERR_CLI_NO_PORT means the index fits but there is no valid current instance. On these
    // errors *out is left untouched.
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (!e.complete()) return CLI_ERR_CLI_PORTINV;
    *out = e.port->info.port_handle;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Got port_handle  = %d for current_idx = %d\n", *out, instance);
    return 0;
}

// ---- numbering -----------------------------------------------------------------------------

int toIndex(int n) { return n - 1; }
int fromIndex(int i) { return i + 1; }
int adjustPortIndexDisplay(int i) { return i + 1; }

const char* toIndexStr(const char* text) {
    static char out[32];
    // Null gives -1, and so does text without a leading number, since strtoll returns 0 for it;
    // "7" gives "6". The result sits in a static buffer that the next call overwrites.
    const long long n = text ? std::strtoll(text, nullptr, 10) - 1 : -1;
    std::snprintf(out, sizeof out, "%lld", n);
    return out;
}

int nicadapter_adjustPortIndex(int instance, int port) {
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (e.adapter == nullptr || nicadapter_isTazmirHBA(e.adapter)) return port;
    const int count = e.adapter->port_count;
    // Reverses the port order for adapters outside the Tazmir family: with two ports, 0 becomes 1
    // and 1 becomes 0. A port at or past the count is returned unchanged, as is one whose instance
    // has no adapter.
    return count != 0 && port < count ? count - port - 1 : port;
}

// ---- adapter families ------------------------------------------------------------------------

int nicadapter_isR4VHBA(const NICADAPTER_ADAPTER_ENTRY* a) { return in_family(a, vn::devid::Family::R4V); }
int nicadapter_isKestraHBA(const NICADAPTER_ADAPTER_ENTRY* a) { return in_family(a, vn::devid::Family::Kestra); }
int nicadapter_isR4VGenerationHBA(const NICADAPTER_ADAPTER_ENTRY* a) {
    return nicadapter_isR4VHBA(a) || nicadapter_isKestraHBA(a) ? 1 : 0;
}
int nicadapter_isVintraHBA(const NICADAPTER_ADAPTER_ENTRY* a) { return in_family(a, vn::devid::Family::Vintra); }
int nicadapter_isTazmirHBA(const NICADAPTER_ADAPTER_ENTRY* a) { return in_family(a, vn::devid::Family::Tazmir); }
int nicadapter_isTazmirAdapter(const NICADAPTER_ADAPTER_ENTRY* a) { return nicadapter_isTazmirHBA(a); }

int nicadapter_isTormOrbentHBA(const NICADAPTER_ADAPTER_ENTRY* a) {
    // Matches on the subsystem IDs and not on DeviceID, so the answer is independent of the family
    // tests. Both the vendor and one of the four subsystem values must fit.
    if (a == nullptr || a->adapter.SubVendorID != 0x1077) return 0;
    const CNA_UINT16 s = a->adapter.SubSystemID;
    return s == 0x0228 || s == 0x0229 || s == 0x0230 || s == 0x0231 ? 1 : 0;
}

// These tests by instance take -1 as the current one. A 0 may also mean that the instance could
// not be resolved, so it does not prove another family.
int nicadapter_isR4V(int instance) { return nicadapter_isR4VHBA(family_adapter(instance)); }
int nicadapter_isR4VGeneration(int instance) { return nicadapter_isR4VGenerationHBA(family_adapter(instance)); }
int nicadapter_isTazmir(int instance) { return nicadapter_isTazmirHBA(family_adapter(instance)); }
int nicadapter_isVintra(int instance) { return nicadapter_isVintraHBA(family_adapter(instance)); }

// ---- process flags ----------------------------------------------------------------------------

void setLnvON() { glob_lnvON = 1; }
void setLnvOFF() { glob_lnvON = 0; }
int isLnvON() { return glob_lnvON; }
void setLnvPauseON() { glob_lnvPauseON = 1; }
void setLnvPauseOFF() { glob_lnvPauseON = 0; }
int isLnvPauseON() { return glob_lnvPauseON; }

// ---- listing and selection ----------------------------------------------------------------------

namespace {

int list_available_ports(int reload) { return nicadapter_upper().listPorts(reload); }

}  // namespace

int nicadapter_listPortInstances() {
    TRACEN_ENTER();
    // The listing's code is kept and returned at the end, so the totals and the pause follow even
    // when the listing failed.
    const int rc = list_available_ports(0);
    nicadapter_upper().showFamilyTotals();
    nicadapter_pause();
    return rc;
}

int nicadapter_selectPortInstance() {
    TRACEN_ENTER();
    // A valid current instance is needed even to choose another one; after nicadapter_init the
    // stored 0 serves as soon as ports are active.
    if (nicadapter_get_current_instance() == -1 || nicadapter_get_number_of_active_ports() == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No CNAs Detected in system\n\n");
        nicadapter_pause();
        return CLI_ERR_CLI_NO_PORT;
    }
    int rc = 0;
    for (;;) {
        if (list_available_ports(1) != 0) return rc;
        TRACEN_LOG(TRACEN_LEVEL_USER, "Select an CNA Port Index: ");
        char line[129];
        rc = cfi_ui_readUserInput(line, sizeof line);
        // With no more input nothing can ever be selected: stop instead of
        // asking again forever.
        if (rc != 0 && cfi_ui_inputEnded()) return rc;
        if (!nutils_only_digits(line)) {
            // The only text accepted besides digits is a single e or E, which leaves without
            // changing the selection.
            if ((line[0] == 'e' || line[0] == 'E') && line[1] == '\0') return rc;
        } else {
            const long long n = std::strtoll(line, nullptr, 10);
            // Kept as long long until the range is checked. Typing 4294967297 gives 4294967296
            // here, which is refused, whereas narrowing to int first would commonly yield index 0.
            // Typing 0 gives -1 and is refused too.
            const long long i = n - 1;
            if (i >= 0 && i < nicadapter_get_number_of_active_ports() && nicadapter_is_port_available(static_cast<int>(i))) {
                nicadapter_set_current_instance(static_cast<int>(i));
                TRACEN_LOG(TRACEN_LEVEL_USER, "Set value %lld\n", i);
                return rc;
            }
        }
        // Makes a departure at the key prompt below report failure. A further round overwrites it
        // with the result of the next read, so a later good choice does not return this 1.
        rc = 1;
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid input.\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Press a key to continue.\n");
        char key[129];
        if (cfi_ui_readUserInput(key, sizeof key) != 0 && cfi_ui_inputEnded()) return rc;
    }
}
