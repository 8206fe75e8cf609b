// The state each port entry carries besides its properties: IP properties
// of its interface, DCBX flags, MAC aliases, bandwidth split, port VLAN id,
// FCoE linkage and DCBX configuration; the DCBX commands by instance and
// for all ports; the gates and checks built on the model.
#include "pm_internal.h"
#include "portmodel/cnainterface.h"
#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

#include "framework/cfi_main.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/core.h"
#include "framework/tracen.h"
#include "platform/platform.h"

#include <cna/cna_host.h>
#include <cna/cna_library.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Runs step for each index below the active port count whose entries are complete, so a step can
// use its adapter and port references without a check of its own. The count is asked again on each
// pass. An index with incomplete entries is passed over silently and does not end the walk.
template <typename Step>
void for_each_active_port(Step step) {
    for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i) {
        const pm::InstanceEntries e = pm::entries_of(i);
        if (e.complete()) step(i, *e.adapter, *e.port);
    }
}

CNA_HANDLE port_handle(const NICADAPTER_PORT_ENTRY& p) { return static_cast<CNA_HANDLE>(p.info.port_handle); }

// One DCBX command by instance: its API call and its two result lines.
struct DcbxCommand {
    // A plain function pointer keeps the three commands constexpr. A result of 0 selects the done
    // line, and any other value the failed line.
    int (*call)(CNA_HANDLE portHandle);
    // Both texts hold exactly one %lld, which dcbx_by_instance fills with the port's number. A new
    // text must keep that single conversion.
    const char* done;
    const char* failed;
};

int dcbx_reset_call(CNA_HANDLE h) { return cnainterface_resetDCBX(h); }
// Enable and disable share one API call and differ in its flag. The wrappers bring it and the
// reset to the one signature that DcbxCommand can point at.
int dcbx_enable_call(CNA_HANDLE h) { return cnainterface_setDCBXEnabled(h, 1); }
int dcbx_disable_call(CNA_HANDLE h) { return cnainterface_setDCBXEnabled(h, 0); }

constexpr DcbxCommand kDcbxReset{&dcbx_reset_call, "Successful DCBX reset for %lld. CNA Port\n",
                                 "Failed DCBX reset for %lld. CNA Port\n"};
constexpr DcbxCommand kDcbxEnable{&dcbx_enable_call, "Successful DCBX enable for %lld. CNA Port\n",
                                  "Failed DCBX enable for %lld. CNA Port\n"};
constexpr DcbxCommand kDcbxDisable{&dcbx_disable_call, "Successful DCBX disable for %lld. CNA Port\n",
                                   "Failed DCBX disable for %lld. CNA Port\n"};

// Without CNAs the result is whatever nicadapter_noCNAs returns. Incomplete entries give 1 with no
// result line printed here. Otherwise the API's code goes back unchanged after its line is
// printed.
int dcbx_by_instance(const DcbxCommand& cmd, CNA_UINT32 instance) {
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    const pm::InstanceEntries e = pm::entries_of(static_cast<int>(instance));
    if (!e.complete()) return 1;
    const int rc = cmd.call(port_handle(*e.port));
    // Instances count from 0 but the lines count from 1, so instance 0 is reported as port 1.
    // Adding 1LL also makes the argument the long long that %lld needs.
    TRACEN_LOG(TRACEN_LEVEL_USER, rc == 0 ? cmd.done : cmd.failed, instance + 1LL);
    return rc;
}

// Every port gets its own line; the command's result is the first failing
// port's code, so the code stays one the user can look up.
int dcbx_for_all(const DcbxCommand& cmd) {
    int first = 0;
    nicadapter_each_port([&](int i) {
        const int rc = dcbx_by_instance(cmd, static_cast<CNA_UINT32>(i));
        // A failing port does not stop the walk. With results 0, 5 and 7, first takes 5 at the
        // second port and then keeps it, because it is no longer 0.
        if (first == 0) first = rc;
    });
    return first;
}

// The pause follows the result line on success and on failure alike. The by-instance and all-port
// forms have no pause of their own, which lets them be called in a loop.
int dcbx_current(const DcbxCommand& cmd) {
    const int rc = dcbx_by_instance(cmd, static_cast<CNA_UINT32>(nicadapter_get_current_instance()));
    nicadapter_pause();
    return rc;
}

}  // namespace

// The entry gets a copy of the record, not a pointer into the interface list, because
// nicadapter_reload_interfaces frees that list. A port whose IfName is not found is zeroed, so
// attributes of an earlier load do not linger.
void pm::set_interface_attr(NICADAPTER_PORT_ENTRY& e) {
    const NICADAPTER_GLOB* g = get_pglob();
    const CNA_INTERFACE_ATTR* iface = findInterfaceForIfName(e.port.IfName, g->interfaces, g->interface_count);
    if (iface) e.interace_attr = *iface;
    else std::memset(&e.interace_attr, 0, sizeof e.interace_attr);
}

// ---- readers run by the load ---------------------------------------------------------

int nicadapter_update_adapter_misc_properties() {
    for_each_active_port([](int, NICADAPTER_ADAPTER_ENTRY& a, NICADAPTER_PORT_ENTRY&) {
        char alias[32] = {};
        // A failed read replaces the stored alias with an empty one and does not show in the
        // result, which is 0 in every case.
        if (cnainterface_getAdapterAlias(a.handle, alias, sizeof alias) != 0) alias[0] = '\0';
        pm::copy_text(a.alias, sizeof a.alias, alias);
    });
    return 0;
}

int nicadapter_update_interface_ip_properties(int note, CNA_UINT8 force) {
    if (nicadapter_get_number_of_active_ports() == 0) return 0;
    if (note) TRACEN_LOG(TRACEN_LEVEL_USER, "Updating IP properties for all ports ... Please wait ...\n");
    int rc = 0;
    for_each_active_port([&](int, NICADAPTER_ADAPTER_ENTRY&, NICADAPTER_PORT_ENTRY& e) {
        char name[128];
        pm::copy_text(name, sizeof name, e.port.IfName);
        // The entry owns its block. The old one is freed and the pointer cleared before the new
        // read, so a failed read leaves null and not a pointer to freed memory.
        if (e.if_ip_properties) cnainterface_cnaFreeMem(e.if_ip_properties);
        e.if_ip_properties = nullptr;
        CNA_IF_IP_PROPERTIES* block = nullptr;
        rc = cnainterface_getIPPropertiesV2(name, &block, force);
        // A call that succeeds without a block, or with one of Length 0, is turned into failure 1.
        // A non-null if_ip_properties set here therefore has a non-zero Length.
        if (rc == 0 && (block == nullptr || block->Length == 0)) rc = 1;
        // Ownership passes to the entry, and the next update frees the block. A block that came
        // with a failure is freed at once, since nothing else would hold it.
        if (rc == 0) e.if_ip_properties = block;
        else if (block) cnainterface_cnaFreeMem(block);
    });
    return rc;
}

// The linkage records live in a vector in the model store, keyed by the address of the port entry,
// and the entry merely points into that vector. Whoever erases or resizes the vector must also
// reset the entry's pointer and count, and an entry moved to another address no longer matches its
// key.
int update_FCOE_LINKAGE(NICADAPTER_PORT_ENTRY* port) {
    if (port == nullptr) return 1;
    pm::ModelStore& s = pm::store();
    // Pointer and count are cleared before the vector is erased, so the entry does not refer to
    // released records. A failed read or one with no records leaves it at null and 0.
    port->port_misc.fcoe_linkage = nullptr;
    port->port_misc.fcoe_linkage_count = 0;
    s.linkage.erase(port);
    CNA_FCOE_LINKAGE* records = nullptr;
    CNA_UINT32 count = 0;
    int rc = cnainterface_getFCoELinkage(port_handle(*port), &records, &count);
    if (rc == 0 && count > 0 && records != nullptr) {
        try {
            std::vector<CNA_FCOE_LINKAGE>& copy = s.linkage[port];
            // The assign can throw, so the entry's pointer and count are set after it. On a failed
            // allocation they still hold the cleared values.
            copy.assign(records, records + count);
            port->port_misc.fcoe_linkage = copy.data();
            port->port_misc.fcoe_linkage_count = count;
        } catch (const std::bad_alloc&) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to allocate memory in update_FCOE_LINKAGE for size %d\n",
                       static_cast<int>(count * sizeof(CNA_FCOE_LINKAGE)));
            // The index operator may already have inserted an empty vector before assign threw.
            // Erasing it leaves no store element for a port without records.
            s.linkage.erase(port);
            rc = 1;
        }
    }
    // The entry uses the copy, so the API's array is released on every path, also when the call
    // failed or the copy ran out of memory.
    if (records) cnaFreeMem(records);
    return rc;
}

int nicadapter_update_port_misc_properties() {
    int rc = 0;
    const NICADAPTER_UPPER_SERVICES& up = nicadapter_upper();
    for_each_active_port([&](int, NICADAPTER_ADAPTER_ENTRY& a, NICADAPTER_PORT_ENTRY& e) {
        up.setPortTestDefaults(&e);
        NICADAPTER_PORT_MISC& m = e.port_misc;
        CNA_BOOLEAN flag = 0;
        m.oper_dcbx_enabled = cnainterface_getOperDCBXEnabled(port_handle(e), &flag) == 0 ? flag : 0;
        // Clearing flag between the two reads keeps the first answer from passing as the second. A
        // read that fails stores 0, not the value of an earlier load.
        flag = 0;
        m.dcbx_enabled = cnainterface_getDCBXEnabled(port_handle(e), &flag) == 0 ? flag : 0;
        // Kind 1 is the physical address, 2 the current one; no alias reads as empty.
        const auto alias_of = [&](CNA_UINT32 kind, CNA_MACADDR mac, char* out, size_t size) {
            char alias[32] = {};
            if (cnainterface_getAliasByMACAddr(a.handle, kind, mac, alias, sizeof alias) != 0) alias[0] = '\0';
            pm::copy_text(out, size, alias);
        };
        alias_of(1, e.port.PhysicalAddr, m.alias_phys_mac, sizeof m.alias_phys_mac);
        alias_of(2, e.port.LocalAdminAddr, m.alias_laa_mac, sizeof m.alias_laa_mac);
        // The call writes straight into the entry, so a failure clears the whole structure and no
        // mix of old and new values remains.
        if (cnainterface_getOperBandwidthConfig(port_handle(e), &m.oper_bandwidth) != 0)
            std::memset(&m.oper_bandwidth, 0, sizeof m.oper_bandwidth);
        // Both VLAN fields start at 0 and are later set together. An unsupported or failed read
        // thus leaves 0 in both, and right after a load the current value equals its refresh copy,
        // which nicadapter_read_back_port_settings relies on.
        e.VLANID_without_VT_driver = 0;
        e.VLANID_without_VT_driverAtRefresh = 0;
        CNA_PARAM_SUPPORT support{};
        // A failed support query is treated as supporting nothing: the zeroed mask makes the next
        // test fail and the VLAN read is skipped.
        if (cnainterface_getCNAParamSupportInfo(port_handle(e), &support) != 0) support = CNA_PARAM_SUPPORT{};
        if (support.SetSupportedMask & CNA_PARAM_SUPPORTED_PORT_VLAN_ID) {
            CNA_UINT32 vlan = 0;
            const int vrc = cnainterface_getPortVLANID(port_handle(e), &vlan);
            if (vrc == 0) {
                e.VLANID_without_VT_driver = vlan;
                e.VLANID_without_VT_driverAtRefresh = vlan;
            } else {
                // A failed VLAN read is just traced. It does not enter rc, and the linkage update
                // below still runs.
                TRACEN_LOG(TRACEN_LEVEL_TRACE, "Ignoring cnainterface_getPortVLANID return code %lld (%s)\n",
                           static_cast<long long>(vrc), cliret_getDescription(vrc));
            }
        }
        rc = update_FCOE_LINKAGE(&e);
    });
    return rc;
}

namespace {

// The port entry's DCBX part as the adapter holds it; left as it is when the
// port offers no DCBX read or the read fails.
void read_port_dcbx(int i, NICADAPTER_PORT_ENTRY& e) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Updating the DCBX values for instance = %d\n", i);
    const CNA_DCBX_CAPABILITIES* caps = nicadapter_get_port_dcbx_capabilities(i);
    // GetDCBXConfig must be exactly 1, and a port without a capability record is skipped in the
    // same way.
    if (caps == nullptr || caps->GetDCBXConfig != 1) return;
    CNA_DCBX_PORT_CONFIG cfg{};
    // The read goes into a local structure, so a failure cannot leave the entry half updated.
    if (cnainterface_getDCBxConfig(port_handle(e), &cfg) != 0) return;
    NICADAPTER_PORT_DCBX& d = e.dcbx;
    d.IsDCBXEnabled = cfg.IsDCBXEnabled;
    d.IsWilling = cfg.IsWilling;
    d.Port_Pause_Type = cfg.Port_Pause_Type;
    d.SAN_Priority_CoS = cfg.SAN_Priority_CoS;
    d.FCoE_Priority_CoS = cfg.FCoE_Priority_CoS;
    d.PriorityTXMode = cfg.PriorityTXMode;
    d.LAN_BW_to_SAN = cfg.LAN_BW_to_SAN;
    d.SAN_BW_to_LAN = cfg.SAN_BW_to_LAN;
    d.IsIEEEDCBXEnabled = cfg.IsIEEEDCBXEnabled;
    d.MakeRecommendation = cfg.MakeRecommendation;
    d.ETSConfigWilling = cfg.ETSConfigWilling;
    d.PFCConfigWilling = cfg.PFCConfigWilling;
    // The bandwidth split has two forms: R4V ports carry a SAN and a LAN percentage, the others an
    // array of group percentages. The form that does not apply keeps its earlier content, so
    // readers of the entry must make the same distinction.
    if (nicadapter_isR4V(i)) {
        d.SAN_Bandwidth_Percentage = cfg.SAN_Bandwidth_Percentage;
        d.LAN_Bandwidth_Percentage = cfg.LAN_Bandwidth_Percentage;
    } else {
        // The byte count is taken from the destination, so the array in the API structure must be
        // at least as large.
        std::memcpy(d.GroupPercentages, cfg.GroupPercentages, sizeof d.GroupPercentages);
    }
}

}  // namespace

int nicadapter_update_port_dcbx_properties() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Updating the DCBX values for instance = %d\n", 0);
    for_each_active_port([](int i, NICADAPTER_ADAPTER_ENTRY&, NICADAPTER_PORT_ENTRY& e) { read_port_dcbx(i, e); });
    return 0;
}

// The caller gets no sign of an instance without complete entries or of a failed read. In both
// cases the stored DCBX values stay as they were.
void nicadapter_update_port_dcbx_by_instance(int instance) {
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (e.complete()) read_port_dcbx(instance, *e.port);
}

int nicadapter_read_back_port_settings(int instance) {
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (!e.complete()) return CLI_ERR_CLI_NO_PORT;
    NICADAPTER_PORT_ENTRY& p = *e.port;
    // Fields no reader fills, or whose reader failed (an alias without its
    // store), keep what was loaded or last committed: never the refused edit.
    CNA_PORT_PROPERTIES held = p.portAtRefresh;
    // The structure passed for the read already holds the refresh copy, so anything the call does
    // not fill keeps that value.
    const int rc = cnainterface_getPortPropertiesV2(port_handle(p), &held, CNA_TRUE);
    // Current and refresh copy become equal, which drops a pending edit even when the read failed.
    // The MTU pair follows from the same data: an rxMaxSize of 9000 puts 9000 in both fields.
    p.port = p.portAtRefresh = held;
    p.mtu_value = p.mtu_valueAtRefresh = held.JumboFrames.rxMaxSize;
    // The VLAN id is not read again here. An edit to 20 over a refreshed value of 10 simply goes
    // back to 10.
    p.VLANID_without_VT_driver = p.VLANID_without_VT_driverAtRefresh;
    return rc;
}

int nicadapter_reload_interfaces() {
    NICADAPTER_GLOB* g = get_pglob();
    if (g->interfaces) cnaFreeMem(g->interfaces);
    // Pointer and count are reset right after the free, so a failed load leaves an empty list and
    // not a pointer to released memory.
    g->interfaces = nullptr;
    g->interface_count = 0;
    // On failure the function leaves before the port entries are touched, and they keep the
    // attributes copied at the previous load.
    if (nicadapter_getInterfaces_IMPLEMENTATION(&g->interfaces, &g->interface_count, 0) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to re-load interfaces\n");
        return 1;
    }
    // The entries hold copies of the interface records, so each has to be matched again by name
    // before it shows the new list.
    if (nicadapter_CNAS_detected()) pm::for_each_port_entry(&pm::set_interface_attr);
    return 0;
}

CNA_UINT32 nicadapter_get_MTU_value(const NICADAPTER_PORT_ENTRY* port) {
    if (port == nullptr) return 0;
    const CNA_JUMBOFRAMES_CFG& j = port->port.JumboFrames;
    // Receive and transmit sizes can differ, and the larger one counts: 1500 and 9000 give 9000.
    return j.rxMaxSize > j.txMaxSize ? j.rxMaxSize : j.txMaxSize;
}

// Here -1 gives 0 and does not stand for the current instance, as it does in
// nicadapter_isPortSlave.
CNA_UINT32 nicadapter_get_MTU_value_for_inst(int instance) {
    if (instance == -1 || !nicadapter_valid_instance(instance)) return 0;
    return nicadapter_get_MTU_value(nicadapter_get_instance_port(instance));
}

// ---- DCBX commands -----------------------------------------------------------------------

int nicadapter_dcbx_reset_by_instance(CNA_UINT32 instance) { return dcbx_by_instance(kDcbxReset, instance); }
// The enable and disable forms are also passed by address to the command step of
// nicadapter_dcbx_enable_disable_by_instance, so their signatures must stay alike.
int nicadapter_dcbx_enable_by_instance(CNA_UINT32 instance) { return dcbx_by_instance(kDcbxEnable, instance); }
int nicadapter_dcbx_disable_by_instance(CNA_UINT32 instance) { return dcbx_by_instance(kDcbxDisable, instance); }
int nicadapter_dcbx_reset_for_all_ports() { return dcbx_for_all(kDcbxReset); }
int nicadapter_dcbx_enable_for_all_ports() { return dcbx_for_all(kDcbxEnable); }
int nicadapter_dcbx_disable_for_all_ports() { return dcbx_for_all(kDcbxDisable); }
int nicadapter_dcbx_reset() { return dcbx_current(kDcbxReset); }
int nicadapter_dcbx_enable() { return dcbx_current(kDcbxEnable); }
int nicadapter_dcbx_disable() { return dcbx_current(kDcbxDisable); }

int nicadapter_dcbx_enable_disable_by_instance(int instance) {
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (!e.complete()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to Enable/Disable DCBX\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    const NICADAPTER_UPPER_SERVICES& up = nicadapter_upper();
    CNA_BOOLEAN flag = 0;
    // The state is read afresh, so the dialogue starts from what the port reports now and not from
    // the last load. A failed read counts as disabled.
    e.port->port_misc.dcbx_enabled =
        cnainterface_getDCBXEnabled(port_handle(*e.port), &flag) == 0 ? flag : 0;
    // The dialogue edits the parameter layer's DCBX_Enable row.
    int wanted = 0;
    // The current state goes in as 1 or 0, but the answer uses other codes: 1 enables and 2
    // disables. A non-zero result ends the dialogue before any command is sent.
    if (const int read = up.askDcbxEnable(e.port, e.port->port_misc.dcbx_enabled == 1 ? 1 : 0, &wanted)) return read;
    // The command runs; only a success changes the parameter and the flag.
    const auto apply = [&](int (*command)(CNA_UINT32), CNA_UINT8 enabled) {
        const int rc = command(static_cast<CNA_UINT32>(instance));
        if (rc == 0) {
            up.keepDcbxEnable(enabled);
            e.port->port_misc.dcbx_enabled = enabled;
        }
        return rc;
    };
    // An answer left at its starting 0, or any other value, sends no command and gives 1.
    switch (wanted) {
    case 1:
        return apply(&nicadapter_dcbx_enable_by_instance, 1);
    case 2:
        return apply(&nicadapter_dcbx_disable_by_instance, 0);
    default:
        return 1;
    }
}

int nicadapter_dcbx_enable_disable() {
    return nicadapter_dcbx_enable_disable_by_instance(nicadapter_get_current_instance());
}

// ---- gates, checks, placeholders ---------------------------------------------------------------

int nicadapter_msg_when_not_NON_R4V() {
    TRACEN_LOG(TRACEN_LEVEL_WARNING, "\n\t This action cannot be performed for non-R4V adapters.\n");
    return 0;
}

// The result is a yes or no, so 0 means refused and not success. The warning appears just when
// show is 1 and the port exists but is of the wrong kind; incomplete entries are refused silently.
int nicadapter_CAN_R4V_actions_be_performed(int instance, int show) {
    if (instance == -1) instance = nicadapter_get_current_instance();
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (!e.complete()) return 0;
    if (nicadapter_isR4VGeneration(instance) && !nicadapter_isTazmir(instance)) return 1;
    if (show == 1) nicadapter_msg_when_not_NON_R4V();
    return 0;
}

int nicadapter_CAN_R4V_actions_be_performed_simp() { return nicadapter_CAN_R4V_actions_be_performed(-1, 1); }

// The answer comes from the interface attributes copied at the last load, not from a new query. On
// each error path *out is left unwritten, so callers must check the result first.
int nicadapter_isPortSlave(int instance, int32_t* out) {
    if (out == nullptr) return CLI_ERR_CLI_MEMORY_UNEXPECTED_INTERNAL;
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    if (instance == -1) instance = nicadapter_get_current_instance();
    const pm::InstanceEntries e = pm::entries_of(instance);
    if (!e.complete()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", "No CNAs Detected in system");
        return CLI_ERR_CLI_NO_PORT;
    }
    *out = e.port->interace_attr.IsSlave ? 1 : 0;
    return 0;
}

int nicadapter_isVelnorDriverInstalled(int type, int32_t* out) {
    if (out == nullptr) return CLI_ERR_CLI_MISSING_PARAM;
    *out = 0;
    std::vector<CNA_UINT8> buffer;
    CNA_SIZE size = kVelnorDriversMinSize;
    int rc;
    try {
        buffer.assign(static_cast<size_t>(size), 0);
        rc = cnainterface_getVelnorDrivers(reinterpret_cast<CNA_VELNOR_DRIVERS*>(buffer.data()), &size);
        // The first call offers the minimum size. Result 2 with a larger size asks for a bigger
        // buffer, and the call is repeated once with that size; whatever the second call returns
        // is final.
        if (rc == 2 && size > kVelnorDriversMinSize) {
            buffer.assign(static_cast<size_t>(size), 0);
            rc = cnainterface_getVelnorDrivers(reinterpret_cast<CNA_VELNOR_DRIVERS*>(buffer.data()), &size);
        }
    } catch (const std::bad_alloc&) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Memory allocation fails for Velnor drivers\n");
        return CLI_ERR_CLI_MEMFAIL;
    }
    if (rc != 0) return rc;
    // The entries follow one another without padding: read them by offset,
    // never beyond the buffer.
    CNA_UINT32 count = 0;
    // The buffer is raw bytes, so the count is copied out and not read through a cast pointer,
    // which avoids alignment trouble.
    std::memcpy(&count, buffer.data() + offsetof(CNA_VELNOR_DRIVERS, driverCount), sizeof count);
    const size_t first = offsetof(CNA_VELNOR_DRIVERS, drivers);
    for (CNA_UINT32 k = 0; k < count; ++k) {
        const size_t at = first + k * sizeof(CNA_VELNOR_DRIVERINFO);
        // The count is not relied on alone. If entries began at offset 4 and took 10 bytes each, a
        // 30-byte buffer would hold those at 4 and 14; the third would end at 34, so the loop
        // stops there.
        if (at + sizeof(CNA_VELNOR_DRIVERINFO) > buffer.size()) break;
        // An entry's first byte is its type. It is compared as an int, so a type outside 0 to 255
        // matches nothing.
        if (buffer[at] == type) {
            *out = 1;
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Found match forVelnor driver type: %d\n", type);
            break;
        }
    }
    // A driver that was not found also gives 0; the answer itself is in *out.
    return 0;
}

int PORT_DCB_NotImplementedYet() {
    TRACEN_LOG(TRACEN_LEVEL_LOW, "CNA instance obtained is %d\n", nicadapter_get_current_instance());
    TRACEN_LOG(TRACEN_LEVEL_USER, "***** Functionality not implemented yet ...\n");
    return 0;
}

int nicadapter_reset() {
    if (!nicadapter_CNAS_detected()) return CLI_ERR_CLI_NO_PORT;
    return nicadapter_reset_instance(nicadapter_get_current_instance());
}

// No reset of a single port exists in this system: a confirmed reset says
// so and fails with "not supported" instead of claiming it was done.
int nicadapter_reset_instance(int instance) {
    if (!nicadapter_valid_instance(instance) || !nicadapter_CNAS_detected()) return CLI_ERR_CLI_NO_PORT;
    // Outside interactive mode nothing is asked and the reset counts as confirmed.
    bool confirmed = true;
    if (cfi_in_interactive_mode()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Do you want to reset the selected CNA now [yes/no]? :");
        char line[129];
        // A failed read counts as a no. The order matters too, since line has no defined content
        // until the read succeeds.
        confirmed = cfi_ui_readUserInput(line, sizeof line) == 0 && Coren_utils_theAnswerIsYES(line);
    }
    // A cancelled reset returns 0, so it is not reported as an error.
    int rc = 0;
    if (confirmed) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Reset of %lld. CNA Port is not supported.\n", static_cast<long long>(instance));
        rc = CLI_ERR_WQM_NOT_SUPPORTED;
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Reset cancelled for %lld. CNA Port\n", static_cast<long long>(instance));
    }
    nicadapter_pause();
    return rc;
}

int show_wip() {
    std::string dir;
    // A directory that cannot be read prints as empty, and the command still returns 0.
    if (plat::current_dir(dir) != 0) dir.clear();
    if (dir.size() > 260) dir.resize(260);
    TRACEN_LOG(TRACEN_LEVEL_USER, "wip=%s\n", dir.c_str());
    return 0;
}

int testGetInterfaces() {
    CNA_INTERFACE_ATTR* list = nullptr;
    CNA_UINT32 count = 0;
    // Each call leaves out one of the two pointers and must answer 1. The second is made just when
    // the first behaved as expected.
    if (cnaGetInterfaces(nullptr, &count) != 1 || cnaGetInterfaces(&list, nullptr) != 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "negative test error - CNA_STATUS_INVALID_PARAM was expected");
        return 1;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Using local lanvora interfaces\n");
    int n = 0;
    const CNA_INTERFACE_ATTR* ifs = nicadapter_upper().vtInterfaces(&n);
    pm::print_interface_table(ifs, n, false);
    return 0;
}

int nicadapter_temp_test() {
    show_wip();
    const char* path = get_lanvora_path();
    // A null path is printed as empty text, because passing null to %s is undefined.
    plat::console_printf(1, "cli path: %s\n", path ? path : "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "======== Interfaces =========== \n");
    testGetInterfaces();
    nicadapter_pause();
    return 0;
}

// Prefers the adapter's port with function number 0. *port is input as well as output: it is set
// to 0 on such a match and otherwise passed as the port number to the older lookup, so the caller
// must fill it first.
int nicadapter_get_instance_based_on_adater_v2(CNA_UINT32 adapter, int32_t* port) {
    if (port == nullptr) return -1;
    for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i) {
        const pm::InstanceEntries e = pm::entries_of(i);
        // The adapter entry is not used here, so the two needed pointers are tested one by one
        // instead of asking for complete entries.
        if (e.active == nullptr || e.active->orig_adapter_idx != static_cast<int>(adapter) || e.port == nullptr)
            continue;
        CNA_IF_RESOURCES res{};
        // A port whose resources cannot be read is passed over like one with another function
        // number.
        if (cnainterface_getIfResources(e.port->interace_attr.Name, &res) == 0 && res.FunctionNo == 0) {
            *port = 0;
            return i;
        }
    }
    return nicadapter_get_instance_based_on_adater(adapter, static_cast<CNA_UINT32>(*port));
}
