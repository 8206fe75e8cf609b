// Load, unload and refresh of the port model. The load opens every adapter
// and port the API reports and keeps their handles; the unload closes them
// all again, so a refresh never leaves API handles or storage-library
// devices open behind it.
#include "pm_internal.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"

#include "framework/cfi_signal.h"
#include "framework/core.h"
#include "framework/tracen.h"

#include <cna/cna_adapter.h>
#include <cna/cna_cache.h>
#include <cna/cna_library.h>
#include <cna/cna_port.h>
#include <cna/cna_read_once.h>
#include <cna/cna_refresh.h>

#include <new>

namespace {

// Tells the upper layer how far the model has come. A refresh with adapters present sends
// REFRESHING, UNLOADING, UNLOADED, LOAD_STARTING, PORTS_LOADED and LOADED, in that order. A load
// that fails or finds no adapter sends nothing after LOAD_STARTING.
void follow(NICADAPTER_MODEL_STEP step) { nicadapter_upper().followModel(step); }

// Port loop of one adapter: one entry per port record the API returned.
void load_ports(CNA_UINT32 i, CNA_HANDLE handle, const CNA_PORT_PROPERTIES* ports, CNA_UINT32 count,
                bool filter_on) {
    NICADAPTER_GLOB* g = get_pglob();
    pm::ModelStore& s = pm::store();
    NICADAPTER_ADAPTER_ENTRY& adapter = g->padapters[i];
    // Entry j belongs to record j of the API array. Filtered records and ports that fail to open
    // keep their place in the array, so the index of the ports after them does not shift.
    for (CNA_UINT32 j = 0; j < count; ++j) {
        cfi_signalCheck();
        const CNA_PORT_PROPERTIES& src = ports[j];
        // Adapters of more than eight functions show each (physical port,
        // function) pair of the partitioning once.
        if (count > 8 && filter_on &&
            !acceptNPAR16Functions(static_cast<int>(src.PhysPortNo) + 1, static_cast<int>(src.FunctionID), 0))
            continue;
        NICADAPTER_PORT_ENTRY& e = adapter.pportentry[j];
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Loading: %2lld. CNA Port index : %2lld ..\n", i + 1LL, j + 1LL);
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "Loading: %2lld. CNA Physical Port : %lld (Index : %2lld) Function ID : %2lld ...            \n",
                   i + 1LL, src.PhysPortNo + 1LL, j + 1LL, static_cast<long long>(src.FunctionID));
        // A port whose current MAC is all zero keeps the empty record that the entry was created
        // with. The second MAC test below then sees zeros again and marks the entry inactive.
        if (!pm::zero_mac(src.LocalAdminAddr)) e.port = src;
        e.info.adapter_idx = static_cast<int32_t>(i);
        e.info.is_active = 1;
        // Both MTU fields start from the receive size; the transmit size is traced but not stored
        // here.
        e.mtu_value = e.mtu_valueAtRefresh = src.JumboFrames.rxMaxSize;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "RXMAX SIZE = %lld\n", static_cast<long long>(src.JumboFrames.rxMaxSize));
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "TXMAX SIZE = %lld\n", static_cast<long long>(src.JumboFrames.txMaxSize));
        if (pm::zero_mac(e.port.LocalAdminAddr)) {
            // The port is inactive from here on, but the loop does not skip it: it is still opened
            // below and its handle is recorded for closing.
            e.info.is_active = 0;
            TRACEN_LOG(TRACEN_LEVEL_WARNING,
                       "%lld. CNA - One or more ports are disabled and will not be available to view or select.\n",
                       i + 1LL);
        }
        // Holds only while this adapter's ports are being loaded; load_adapter sets it back to 0
        // once the loop is done.
        e.info.adapter_is_open = 1;
        e.info.port_idx = static_cast<int32_t>(j);
        e.info.adapter_handle = static_cast<int32_t>(handle);
        // Set from inside the port loop, so an adapter whose ports are all filtered out keeps its
        // default value here. Its handle is still closed, because the unload works from the
        // store's list.
        adapter.handle = handle;
        e.macAtLoad = e.port.LocalAdminAddr;
        CNA_HANDLE portHandle = 0;
        // The port is opened by the PortIndex from its record, not by its position j in the array.
        const int rc = cnainterface_openPortByAdapter(handle, src.PortIndex, &portHandle);
        if (rc != 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to open ports for handle=%lld (idx=%lld idy=%lld) rc=%lld\n",
                       static_cast<long long>(handle), static_cast<long long>(i), static_cast<long long>(j),
                       static_cast<long long>(rc));
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to open ports for CNA %lld\n", i + 1LL);
            // A port that fails to open stays in the table as inactive, without a port handle or
            // interface attributes, and the loop goes on with the next one.
            e.info.is_active = 0;
            continue;
        }
        // close_handles walks this list, so a handle that is opened but not added here would stay
        // open after an unload.
        s.portHandles.push_back(portHandle);
        // The entry holds a signed copy for its users; closing uses the handle in the store.
        e.info.port_handle = static_cast<int32_t>(portHandle);
        pm::set_interface_attr(e);
    }
}

// Adapter loop for adapter index i. False only when memory ran out.
bool load_adapter(CNA_UINT32 i, bool filter_on) {
    NICADAPTER_GLOB* g = get_pglob();
    pm::ModelStore& s = pm::store();
    NICADAPTER_ADAPTER_ENTRY& adapter = g->padapters[i];
    CNA_HANDLE handle = 0;
    int rc = cnainterface_getAdapterHandler(i, &handle);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to obtain adapter handler for idx=%lld rc=%lld\n",
                   static_cast<long long>(i), static_cast<long long>(rc));
        // The adapter keeps its place with a default entry and no ports, so later adapters keep
        // their index. Returning true lets the load go on with them.
        return true;
    }
    // Recorded before the steps that can fail, so the unload releases the handle whichever return
    // is taken below.
    s.adapterHandles.push_back(handle);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Loading: %2lld. CNA ...                                         \n", i + 1LL);
    CNA_ADAPTER_PROPERTIES props{};
    rc = cnainterface_getAdapterProperties(handle, &props);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to obtain adapter properties for idx=%lld rc=%lld\n",
                   static_cast<long long>(i), static_cast<long long>(rc));
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to obtain adapter properties for CNA %lld\n", i + 1LL);
        return true;
    }
    adapter.adapter = props;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "MPI FW version = %s\n", props.MPIFirmwareVersion);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Flash version = %s\n", props.FlashVersion);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Model = %s\n", props.Model);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Chip model = %s\n", props.ChipModel);

    CNA_UINT32 count = 0;
    CNA_PORT_PROPERTIES* ports = nullptr;
    // From this call on the port array is this function's to release: each return below is
    // preceded by cnainterface_freeMem.
    rc = cnainterface_getAdapterPorts(handle, &count, &ports, i);
    if (rc != 0 || ports == nullptr) {
        cnainterface_freeMem(ports);
        return true;
    }
    if (count == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to obtain adapter ports for handle=%lld rc=%lld\n",
                   static_cast<long long>(handle), 1LL);
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to open ports for CNA %lld\n", i + 1LL);
        cnainterface_freeMem(ports);
        return true;
    }
    try {
        // All entries are created at once, at their final number. They must not be added one by
        // one, because the entry array is handed out as a raw pointer below.
        s.ports[i].assign(count, NICADAPTER_PORT_ENTRY{});
    } catch (const std::bad_alloc&) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to allocate memory in nicadapter_loadAdapters for size %lld\n",
                   static_cast<long long>(count * sizeof(NICADAPTER_PORT_ENTRY)));
        cnainterface_freeMem(ports);
        // Running out of memory is the one failure that ends the whole load; the adapters opened
        // so far stay in the store for the unload to close.
        return false;
    }
    // Borrowed from the store's vector, which owns the entries. Resizing that vector later would
    // leave this pointer dangling.
    adapter.pportentry = s.ports[i].data();
    adapter.port_count = static_cast<int32_t>(count);
    // Runs once per adapter, ahead of its first port. The last argument is 1 here and 0 in the
    // port loop, where the pairs are tested.
    acceptNPAR16Functions(0, 0, 1);
    load_ports(i, handle, ports, count, filter_on);
    // load_ports has copied the records it needs into the entries by value, so the API's array can
    // go.
    cnainterface_freeMem(ports);
    // Despite the flag's name, the adapter handle is still open at this point; it is closed in
    // close_handles.
    for (NICADAPTER_PORT_ENTRY& e : s.ports[i]) e.info.adapter_is_open = 0;
    return true;
}

// Used for steps whose failure must not fail the load: the code is traced and dropped. The text is
// itself the format and has to take exactly one int.
void ignore(int rc, const char* text) {
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_TRACE, text, rc);
}

// The closing steps: the active-ports table, the per-port state, teams,
// VLANs and the MAC map.
int finish_load(CNA_UINT32 adapters) {
    NICADAPTER_GLOB* g = get_pglob();
    pm::ModelStore& s = pm::store();
    utime_print_since_startD("After main load");
    try {
        // Room for 16 active ports per adapter, so two adapters give 32 rows. The table is sized
        // and published in the global structure before the build step below runs, with
        // active_count starting at 0.
        s.active.assign(16u * adapters, NICADAPTER_ACTIVE_PORT{});
    } catch (const std::bad_alloc&) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to allocate memory for size %lld rc=%lld\n",
                   static_cast<long long>(16u * adapters * sizeof(NICADAPTER_ACTIVE_PORT)), 1LL);
        // The adapters and ports are already open here. Their handles remain in the store until
        // nicadapter_unloadAdapters closes them.
        return 1;
    }
    g->activePorts = s.active.data();
    g->active_count = 0;
    ignore(nicadapter_buildActivePortsTable(), "Ignoring error after building active ports table. rc=%d\n");
    utime_print_since_startD("After nicadapter_buildActivePortsTable");
    ignore(nicadapter_update_adapter_misc_properties(), "Ignoring error after updating misc properties. rc=%d\n");
    utime_print_since_startD("After nicadapter_update_adapter_misc_properties");
    ignore(nicadapter_update_interface_ip_properties(0, 1),
           "Ignoring error after updating interface ip properties. rc=%d\n");
    utime_print_since_startD("After nicadapter_update_interface_ip_properties");
    ignore(nicadapter_update_port_misc_properties(), "Ignoring error after updating port misc. properties. rc=%d\n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Calling - nicadapter_update_port_dcbx_properties \n");
    ignore(nicadapter_update_port_dcbx_properties(), "Ignoring error after updating port DCBx properties. rc=%d\n");
    utime_print_since_startD("After nicadapter_update_port_misc_properties");
    // The upper layer hears of the ports before the MAC map is filled, so work done at this step
    // cannot rely on the map. The LOADED step below comes once the map and the port states are in
    // place.
    follow(NICADAPTER_STEP_PORTS_LOADED);
    utime_print_since_startD("After VLANS_init_vlans");
    nicadapter_populate_mac_map_list();
    nicadapter_updatePortStateAtReset();
    follow(NICADAPTER_STEP_LOADED);
    utime_print_since_startD("After loadAdapters");
    return 0;
}

// Closes every handle the load opened: ports first, then their adapters.
void close_handles() {
    pm::ModelStore& s = pm::store();
    for (CNA_HANDLE h : s.portHandles) {
        // A failed close is only traced, and the list is emptied all the same, so a later unload
        // does not try the same handle twice.
        const CNA_STATUS st = cnaClosePort(h);
        if (st != 0) TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to close port handle %u: %u\n", h, st);
    }
    s.portHandles.clear();
    for (CNA_HANDLE h : s.adapterHandles) cnainterface_releaseAdapterHandler(h);
    s.adapterHandles.clear();
}

}  // namespace

int nicadapter_getInterfaces_IMPLEMENTATION(CNA_INTERFACE_ATTR** list, CNA_UINT32* count, CNA_UINT8 force) {
    int rc = cnainterface_getInterfaces(list, count, force);
    // A forced read also updates the IP properties, but not during a load: the port entries are
    // not complete then, and finish_load runs that update itself. Since rc is 0 here, the sum is
    // simply the code of the update.
    if (rc == 0 && force && !nicadapter_is_loadAdapters_InProcess())
        rc += nicadapter_update_interface_ip_properties(1, 1);
    return rc;
}

int nicadapter_initPortTable() {
    TRACEN_ENTER();
    TRACEN_LOG(TRACEN_LEVEL_USER, "Loading CNA Data ...                                         \n");
    // The flag spans the whole load and is cleared before the result is looked at, so a failed
    // load does not leave it set. nicadapter_getInterfaces_IMPLEMENTATION reads it through
    // nicadapter_is_loadAdapters_InProcess.
    nicadapter_set_loadAdapters_InProcess(1);
    const int rc = nicadapter_loadAdapters(0);
    nicadapter_set_loadAdapters_InProcess(0);
    return rc;
}

// The parameter is unnamed and has no effect: the first load passes 0 and the reload passes 1, and
// both run the same steps. Callers set the in-process flag around the call, and a loaded model
// must be unloaded first, or its recorded handles would mix with the new ones.
int nicadapter_loadAdapters(int) {
    TRACEN_ENTER();
    // The load asks every port's adapter and the host the same questions
    // many times over; within it each is asked once.
    cna::ReadOnce pass;
    utime_start();
    utime_startB();
    nicadapter_init();
    follow(NICADAPTER_STEP_LOAD_STARTING);
    // The filter is on unless the call returns exactly 1.
    const bool filter_on = zrtool_suppress_filter_4_NPAR16() != 1;
    cnaSetCacheDataMode(1);
    // A failed cache refresh does not stop the load; its code is reported only if no adapter is
    // found afterwards.
    const CNA_STATUS refresh = cnaRefreshCacheData();
    const CNA_UINT32 count = static_cast<CNA_UINT32>(cnainterface_getNumberOfAdapters());
    if (count == 0) {
        if (refresh != 0)
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "cnaRefreshCacheData returned rc=%lld\n", static_cast<long long>(refresh));
        // No adapter is a successful load of an empty model. finish_load is not reached, so the
        // PORTS_LOADED and LOADED steps are not sent.
        return 0;
    }
    NICADAPTER_GLOB* g = get_pglob();
    pm::ModelStore& s = pm::store();
    try {
        s.adapters.assign(count, NICADAPTER_ADAPTER_ENTRY{});
        // One empty port list per adapter, so load_adapter can index s.ports by adapter number
        // even when earlier adapters were skipped.
        s.ports.assign(count, {});
    } catch (const std::bad_alloc&) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to allocate memory in nicadapter_loadAdapters for size %lld\n",
                   static_cast<long long>(count * sizeof(NICADAPTER_ADAPTER_ENTRY)));
        return 1;
    }
    // The global structure borrows the store's memory. The vector must keep its size until the
    // unload, which empties it and sets this pointer back to null.
    g->padapters = s.adapters.data();
    g->adapter_count = count;
    // Fetched before load_adapter opens anything, so a failure here returns without new adapter or
    // port handles to close.
    const int rc = nicadapter_getInterfaces_IMPLEMENTATION(&g->interfaces, &g->interface_count, 0);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to load interfaces, rc=%lld\n", static_cast<long long>(rc));
        return 1;
    }
    for (CNA_UINT32 i = 0; i < count; ++i)
        if (!load_adapter(i, filter_on)) return 1;
    return finish_load(count);
}

// Takes the model apart in dependency order: memory hanging from the entries, then the handles,
// then the entries, and the library last. The close code of the library is returned only after the
// rest of the cleanup has run.
int nicadapter_unloadAdapters() {
    TRACEN_ENTER();
    NICADAPTER_GLOB* g = get_pglob();
    pm::ModelStore& s = pm::store();
    for (std::vector<NICADAPTER_PORT_ENTRY>& ports : s.ports) {
        for (NICADAPTER_PORT_ENTRY& e : ports) {
            // Only detached here, not freed: the linkage records go with s.linkage after the loop.
            e.port_misc.fcoe_linkage = nullptr;
            e.port_misc.fcoe_linkage_count = 0;
            // This has to happen while the entries exist, because they hold the pointers to this
            // memory.
            if (e.if_ip_properties) cnainterface_cnaFreeMem(e.if_ip_properties);
            e.if_ip_properties = nullptr;
        }
    }
    s.linkage.clear();
    // Ports and adapters are closed through the library, so this must come before
    // cnainterface_freeLibrary.
    close_handles();
    for (size_t a = 0; a < s.ports.size(); ++a)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "adapter_idx=%lld port_idx=%lld ports freed %lld\n", static_cast<long long>(a),
                   static_cast<long long>(s.ports[a].size()), static_cast<long long>(s.ports[a].size()));
    s.ports.clear();
    TRACEN_LOG(TRACEN_LEVEL_MEM, "adapters freed %lld\n", static_cast<long long>(s.adapters.size()));
    s.adapters.clear();
    s.active.clear();
    TRACEN_LOG(TRACEN_LEVEL_MEM, "Memory de-allocated for pglob->activePorts.\n");
    // The vectors behind these pointers are empty now. Pointers and counts are reset together,
    // since a leftover count would send a loop into an array that is gone.
    g->padapters = nullptr;
    g->adapter_count = 0;
    g->activePorts = nullptr;
    g->active_count = 0;
    // This list came from the API rather than from the store, so it is returned to the API, while
    // the library is still open.
    if (g->interfaces) cnaFreeMem(g->interfaces);
    g->interfaces = nullptr;
    g->interface_count = 0;
    follow(NICADAPTER_STEP_UNLOADING);
    const int rc = cnainterface_freeLibrary();
    nicadapter_init();
    follow(NICADAPTER_STEP_UNLOADED);
    // Released after the UNLOADED step, so the old address pairs can still be looked up while the
    // upper layer handles that step.
    nicadapter_free_mac_map_list();
    return rc;
}

int nicadapter_reloadAdapters() {
    const int unload = nicadapter_unloadAdapters();
    // A failed library close must not leave the program without a model:
    // the load opens the library again, and the close code still reaches
    // the caller.
    if (unload != 0) TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unloading adapters failed with rc=%lld\n", static_cast<long long>(unload));
    nicadapter_init();
    nicadapter_set_loadAdapters_InProcess(1);
    const int load = nicadapter_loadAdapters(1);
    nicadapter_set_loadAdapters_InProcess(0);
    if (load != 0) TRACEN_LOG(TRACEN_LEVEL_ERROR, "Reload adapters failed with rc=%lld\n", static_cast<long long>(load));
    // A load error takes precedence over an unload error. With unload 5 and load 0 the caller gets
    // 5; with unload 5 and load 1 it gets 1.
    return load != 0 ? load : unload;
}

int nicadapter_refreshAdapters_implementation() { return nicadapter_reloadAdapters(); }

int nicadapter_refreshAdapters() {
    TRACEN_ENTER();
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", "Refreshing CNA data ...");
    follow(NICADAPTER_STEP_REFRESHING);
    // The model is replaced below: keep a copy of the MAC, never a pointer.
    bool remembered = false;
    CNA_MACADDR mac{};
    if (nicadapter_CNAS_detected()) {
        // Without a current address there is nothing to search for later, and the selection falls
        // back to any available port.
        if (const CNA_MACADDR* m = nicadapter_get_current_instance_macaddr()) {
            mac = *m;
            remembered = true;
        }
    }
    const int rc = nicadapter_refreshAdapters_implementation();
    // No return here: the selection below still runs, so that the current instance is set again if
    // the new model has adapters.
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to refresh.\n");
    if (nicadapter_CNAS_detected()) {
        bool selected = false;
        if (remembered) {
            // The instance number may mean another port after the reload, so the port is found
            // again by its MAC address.
            const int i = nicadapter_get_instance_with_mac_address(mac.Data);
            // The number is checked for validity before it is used to ask about the port. A port
            // that is still there but no longer available is not selected again.
            if (nicadapter_valid_instance(i) && nicadapter_is_port_available(i)) {
                nicadapter_set_current_instance(i);
                selected = true;
            }
        }
        if (!selected) {
            CNA_UINT32 any = 0;
            if (nicadapter_find_any_available_port(&any) == 0) {
                nicadapter_set_current_instance(static_cast<int>(any));
                selected = true;
            } else {
                // Only logged; the return value still speaks of the reload alone.
                TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to determine current index.\n");
            }
        }
        // Instances count from 0 but are shown from 1, so instance 0 is printed as CNA 1.
        if (selected)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Reset to %lld. CNA (Physical MAC=%s)\n",
                       nicadapter_get_current_instance() + 1LL,
                       get_CNA_MACADDR_string(nicadapter_get_current_instance_macaddr()));
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", "Done.");
    return rc;
}
