// The host-interface cache and the VLAN reads of one interface.
#include "teaming/vlans.h"
#include "vlan_internal.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/vt_model.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// One shared record holds the host-interface array with its count and the VLAN interface table
// that VLANS_update_vlans_info fills. Other files reach it through VLANS_get_globs(), so they work
// on this same record and not on a copy.
VLANS_GLOBS globs{};
VLANS_GLOBS* pglobs = &globs;
// Starts at 1 so that the first VLANS_init_vlans loads the interfaces before it looks anything up.
int glob_refresh_needed_vlan_interfaces = 1;
long long g_uname_counter = 0;

}  // namespace

namespace vlan {

// Reads the VLAN list of one interface, with the cached interfaces passed along for the lookup.
// Callers hand in a fresh VlanList, whose destructor gives the memory back on every return path.
int read_list(const char* name, VlanList& out) {
    out = VlanList{};
    CNA_UINT32 n = 0;
    CNA_VLAN_SETTINGS* list = nullptr;
    const int rc = cnainterface_getVLANIDListExistingIFs(const_cast<char*>(name), &list, &n, pglobs->interfaces,
                                                         pglobs->interface_count);
    out.list = list;
    // A null list forces the count to 0, so loops bounded by the count never touch a null pointer.
    out.count = list != nullptr ? n : 0;
    return rc;
}

// The list was allocated by the interface library, so it goes back through cnainterface_freeMem
// and not delete[].
VlanList::~VlanList() {
    if (list != nullptr) cnainterface_freeMem(list);
}

}  // namespace vlan

VLANS_GLOBS* VLANS_get_globs() { return pglobs; }

int VLANS_init_interfaces() {
    // Rows from the count on are zero (every fill starts from this), so only
    // the filled ones are cleared: a start-up touches no more of the table
    // than it used.
    vlan::clear_rows(*pglobs);
    // The pointer is dropped here without being freed, so VLANS_free_interfaces has to run first
    // or the array leaks.
    pglobs->interfaces = nullptr;
    pglobs->interface_count = 0;
    return 0;
}

int is_refresh_needed_for_VLANS_Global_interfaces() { return glob_refresh_needed_vlan_interfaces; }
void set_refresh_needed_for_VLANS_Global_interfaces(int flag) { glob_refresh_needed_vlan_interfaces = flag; }

// Replaces the cached array: free, reset, then load. Pointers obtained earlier from
// VLANS_get_interfaces or VLANS_find_interface dangle afterwards.
int VLANS_refresh_interfaces() {
    int rc = VLANS_free_interfaces();
    if (rc == 0) rc = VLANS_init_interfaces();
    if (rc == 0) rc = nicadapter_getInterfaces_IMPLEMENTATION(&pglobs->interfaces, &pglobs->interface_count, 1);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to load interfaces.\n");
        return 1;
    }
    glob_refresh_needed_vlan_interfaces = 0;
    return 0;
}

// The pointer is nulled after the release, so a second call does nothing.
int VLANS_free_interfaces() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: %s\n", __func__);
    if (pglobs->interfaces != nullptr) {
        cnainterface_freeMem(pglobs->interfaces);
        pglobs->interfaces = nullptr;
        pglobs->interface_count = 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Exiting: %s\n", __func__);
    return 0;
}

CNA_INTERFACE_ATTR* VLANS_get_interfaces() { return pglobs->interfaces; }
const CNA_INTERFACE_ATTR* VLANS_get_interfaces(int* count) {
    if (count != nullptr) *count = VLANS_get_interfaces_count();
    return pglobs->interfaces;
}
int VLANS_get_interfaces_count() { return static_cast<int>(pglobs->interface_count); }

int VLANS_getLocalGlobalInterface(const char* name, CNA_INTERFACE_ATTR* out) {
    if (name == nullptr || out == nullptr) return 1;
    // Cleared before the lookup, so a caller that ignores result 5 (name not in the cache) sees an
    // all-zero record and no stale data.
    std::memset(out, 0, sizeof *out);
    const CNA_INTERFACE_ATTR* found = VLANS_find_interface(name);
    if (found == nullptr) return 5;
    *out = *found;
    return 0;
}

CNA_INTERFACE_ATTR* VLANS_findInterfaceForIfName(const char* name, CNA_INTERFACE_ATTR* array, unsigned count) {
    if (name == nullptr || array == nullptr) return nullptr;
    for (unsigned i = 0; i < count; ++i) {
        // The compare is bounded by the field size, so a name that fills the whole field without a
        // terminator still matches.
        if (std::strncmp(array[i].Name, name, sizeof array[i].Name) == 0) return &array[i];
    }
    return nullptr;
}

CNA_INTERFACE_ATTR* VLANS_find_interface(const char* name) {
    return VLANS_findInterfaceForIfName(name, pglobs->interfaces, pglobs->interface_count);
}

const char* VLANS_get_Interface_Description(const char* name) {
    // The returned text lives in this static record and is overwritten by the next call; an
    // unknown name gives an empty string.
    static CNA_INTERFACE_ATTR found;
    VLANS_getLocalGlobalInterface(name, &found);
    found.Description[sizeof found.Description - 1] = '\0';
    return found.Description;
}

const char* getInterfaceAlias() { return "NA"; }

int VLANS_equal_MACs(const void* a, const void* b) {
    if (a == nullptr || b == nullptr) return 0;
    return std::memcmp(a, b, 6) == 0 ? 1 : 0;
}

const char* VLAN_display_VLAN(int id) {
    // Shared by all calls: use or copy the text before the next one. Id -1 gives "None", 0 gives
    // "0(untag)" and 5 gives "5".
    static char text[64];
    if (id == -1) std::snprintf(text, sizeof text, "None");
    else if (id == 0) std::snprintf(text, sizeof text, "%d(untag)", id);
    else std::snprintf(text, sizeof text, "%d", id);
    return text;
}

int VLAN_populateUName(char* buf, int id) {
    if (buf == nullptr) return 1;
    long long value = id;
    // A negative id takes the next number of a counter instead: the first such call gives
    // "VLAN-1", while id 7 gives "VLAN-7" and leaves the counter alone.
    if (id < 0) value = ++g_uname_counter;
    std::snprintf(buf, 255, "%s-%lld", "VLAN", value);
    return 0;
}

int loc_getCNAIdx(int instance) {
    // An invalid instance gives 0, the same value as the first adapter, so the result cannot serve
    // as a validity test.
    if (!nicadapter_valid_instance(instance)) return 0;
    const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(instance);
    return a != nullptr ? a->adapter_idx : 0;
}

int loc_getCNAPortIdx(int instance) {
    if (!nicadapter_valid_instance(instance)) return 0;
    const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(instance);
    return a != nullptr ? a->port_idx : 0;
}

// Accepts a slave port or a team with IsVelnor set. An interface without VLANs gives -1 and not 0,
// as does one that is unknown or cannot be read.
int VLANS_get_num_vlans_on_port(const char* name) {
    const CNA_INTERFACE_ATTR* rec = VLANS_find_interface(name);
    if (rec == nullptr || !rec->IsVelnor || !(rec->IsSlave || rec->IsTeam)) return -1;
    vlan::VlanList l;
    if (vlan::read_list(name, l) != 0 || l.count < 1) return -1;
    return static_cast<int>(l.count);
}

// The opposite case to the count above: the name must be a VLAN interface itself, and its id is
// the first entry of its own list.
int VLANS_get_vlan_id(const char* name) {
    if (name == nullptr) return -1;
    const CNA_INTERFACE_ATTR* rec = VLANS_find_interface(name);
    if (rec == nullptr || !rec->IsVelnor || !rec->IsVLAN || rec->IsSlave) return -1;
    vlan::VlanList l;
    if (vlan::read_list(name, l) != 0 || l.count < 1) return -1;
    const CNA_VLAN_SETTINGS& e = l.list[0];
    TRACEN_LOG(TRACEN_LEVEL_USER, "HWEE  VLAN_ID: %u\n", static_cast<unsigned>(e.VLAN_ID));
    TRACEN_LOG(TRACEN_LEVEL_USER, "HERE   Tagged: %s\n", e.Tagged ? " true" : "false");
    TRACEN_LOG(TRACEN_LEVEL_USER, "HERE     Name: %s\n", name);
    CNA_INTERFACE_ATTR again;
    if (VLANS_getLocalGlobalInterface(name, &again) == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "     Desc: %s\nIsVelnor:%d, IsTeam:%d, IsVLAN:%d, IsSlave:%d, thisVLAN_ID:%d\n",
                   again.Description, again.IsVelnor, again.IsTeam, again.IsVLAN, again.IsSlave, again.VLAN_ID);
    }
    return e.VLAN_ID;
}

int VLANS_get_vlan_id_for_team(const char* name) { return VLANS_get_vlan_id(name); }

// The text is optional; the result is the first id in the list. A result of 0 is therefore a valid
// untagged VLAN, and failure is -1.
int VLANS_get_vlan_id_list(const char* name, char* text, int size) {
    if (name == nullptr) return -1;
    if (text != nullptr && size > 0) std::memset(text, 0, static_cast<size_t>(size));
    const CNA_INTERFACE_ATTR* rec = VLANS_find_interface(name);
    if (rec == nullptr || !rec->IsVelnor) return -1;
    vlan::VlanList l;
    if (vlan::read_list(name, l) != 0 || l.count < 1) return -1;
    if (text != nullptr && size > 0) {
        size_t used = 0;
        for (CNA_UINT32 i = 0; i < l.count; ++i) {
            // Stops early when fewer than six bytes remain. With size 10, "100" and ",200" bring
            // used to 7, and 7 > 4 ends the loop before a third id.
            if (static_cast<long long>(used) > size - 6) break;
            char part[48];
            const long long id = l.list[i].VLAN_ID;
            const int n = std::snprintf(part, sizeof part, id == 0 ? "%s%lld(untag)" : "%s%lld", i ? "," : "", id);
            // The longer "(untag)" form can still exceed what is left, so the exact length with
            // its terminator is checked; an id is written whole or not at all.
            if (used + static_cast<size_t>(n) + 1 > static_cast<size_t>(size)) break;
            std::memcpy(text + used, part, static_cast<size_t>(n) + 1);
            used += static_cast<size_t>(n);
        }
    }
    return l.list[0].VLAN_ID;
}

// Allocates one zeroed entry more than asked, so n = 0 also yields a valid array. The caller owns
// it and must release it with delete[].
int VLAN_createDynamic_vlan_mem(CNA_VLAN_SETTINGS** out, unsigned n) {
    if (out == nullptr) return -1;
    *out = new (std::nothrow) CNA_VLAN_SETTINGS[static_cast<size_t>(n) + 1]();
    return *out != nullptr ? static_cast<int>(n) : -1;
}

void showIDs(const CNA_VLAN_SETTINGS* list, int n) {
    for (int i = 0; list != nullptr && i < n; ++i)
        TRACEN_LOG(TRACEN_LEVEL_USER, "set: idx=%lld VLAN ID: %lld\n", static_cast<long long>(i),
                   static_cast<long long>(list[i].VLAN_ID));
}
