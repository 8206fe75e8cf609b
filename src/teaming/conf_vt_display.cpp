// Showing a team or VLAN interface's properties and team settings, and the
// general listing of every virtual and port interface's properties.
#include "teaming/conf_vt.h"

#include "conf_vt_internal.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/teams.h"
#include "teaming/vtdriver.h"

#include <cstdio>
#include <memory>

namespace {

// Bounds of the property id loop in conf_vt_display_params. conf_vt::ifp_row turns an id into 49 +
// id, so ids 1 to 11 label themselves from PortParam rows 50 to 60; widening the range needs
// matching rows in that table.
constexpr CNA_UINT32 kFirstProperty = 1;
constexpr CNA_UINT32 kLastProperty = 11;

}  // namespace

// Shows the record that conf_vt_update_struct_implementation loaded before; nothing is read from
// the API here. A failed property read is remembered in currentStatus and becomes the return value
// before any heading is printed.
int conf_vt_display_params(int ifType) {
    const configurable_params* p = conf_get_configurable_params();
    if (p->currentStatus != 0) return p->currentStatus;
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "Configurable Properties:\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "========================\n");
    for (CNA_UINT32 id = kFirstProperty; id <= kLastProperty; ++id) {
        const int i = conf_vt_find_if_property_idx(&p->current, id);
        // An interface need not have every property; an id missing from its list gets no line and
        // is no error.
        if (i < 0) continue;
        const CNA_IF_PROPERTY& property = p->current.Properties[i];
        const char* label = PortParam[conf_vt::ifp_row(id)].name;
        switch (property.ValueType) {
        case 1:
        case 2:
            // The precision limits the read to the array itself, so a value that fills ValueStr
            // without a terminator still prints correctly.
            TRACEN_LOG(TRACEN_LEVEL_USER, "%-36s: %.*s\n", label, static_cast<int>(sizeof property.ValueStr),
                       property.ValueStr);
            break;
        case 3:
            // An enumerated value is shown by its option's description, which depends on the
            // interface type. The text lives in a shared static buffer and must be used before the
            // next call.
            TRACEN_LOG(TRACEN_LEVEL_USER, "%-36s: %s\n", label,
                       conf_vt_get_formatted_value(id, static_cast<CNA_UINT32>(ifType)));
            break;
        default:
            break;
        }
    }
    return 0;
}

// Walks the table up to its end row and prints each row picked by the mask, taking the text from
// the row's get handler. The record must be a team or a VLAN.
int conf_vt_display_vt_params(configurable_params* record, CFI_PARAM_ROW* table, uint64_t mask) {
    if (record == nullptr || table == nullptr ||
        (record->ifType != CONF_VT_IF_TEAM && record->ifType != CONF_VT_IF_VLAN))
        return CLI_ERR_CLI_INV;
    int rc = 0;
    for (const CFI_PARAM_ROW* row = table; !cfi_isEndRow(*row); ++row) {
        // A row needs every bit of the mask: with mask 6, a row of group 2 is skipped and one of
        // group 7 is shown. Rows whose group is exactly CFI_GROUP_HIDDEN are left out whatever the
        // mask.
        if (row->groupMask == CFI_GROUP_HIDDEN || (row->groupMask & mask) != mask) continue;
        char text[256] = {};
        // The handler is given no buffer size, so its text must fit in 256 bytes with the
        // terminator. A row without a get handler counts as an error and prints nothing.
        rc = row->get != nullptr ? row->get(record, text) : CLI_ERR_CLI_INV;
        if (rc == 0) rc = row->check != nullptr ? row->check() : 0;
        if (rc == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "%-35s : %s%s\n", row->name, text, "");
    }
    return rc;
}

int conf_vt_display_etc_params(int) {
    return conf_vt_display_vt_params(conf_get_configurable_params(), PortParam, PORTPARAM_GROUP_TEAM);
}

int conf_vt_temp_implementation_DISPLAY(const char* name, int ifType) {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        nicadapter_pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    TEAMS_reload_interfaces_when_needed(1);
    // The interface table is refreshed first, then the record is loaded afresh with no kept
    // configuration. The load's result is not used here: a failed property read comes back through
    // currentStatus in conf_vt_display_params.
    conf_vt_update_struct_implementation(name, static_cast<CNA_UINT32>(ifType), nullptr, 0);
    const int rc = conf_vt_display_params(ifType);
    if (rc == 0) return conf_vt_display_etc_params(ifType);
    return rc;
}

// ---- the general listing ----------------------------------------------------------------------

int conf_vt_display_IfProperty(CNA_UINT32 ifType, const CNA_IF_PROPERTY* property) {
    if (property == nullptr) return CLI_ERR_CLI_INV;
    const CNA_IF_PROPERTY& p = *property;
    const char* d = cnainterface_getIfPropertyDescription(ifType, p.ID);
    if (d == nullptr) d = "";
    const int valueLen = static_cast<int>(sizeof p.ValueStr);
    switch (p.ValueType) {
    case 1:
        // The description is padded and cut to 30 characters, which keeps the columns aligned; an
        // id of 3 prints as 03.
        TRACEN_LOG(TRACEN_LEVEL_USER, "%2.2u %30.30s %.*s (CNA_IFP_TYPE_STRING)\n", static_cast<unsigned>(p.ID), d,
                   valueLen, p.ValueStr);
        return 0;
    case 2:
        TRACEN_LOG(TRACEN_LEVEL_USER, "%2.2u %30.30s %-23u  Range %u..%u (CNA_IFP_TYPE_NUMERIC)\n",
                   static_cast<unsigned>(p.ID), d, static_cast<unsigned>(p.Value), static_cast<unsigned>(p.NumericMin),
                   static_cast<unsigned>(p.NumericMax));
        return 0;
    case 3:
        // The number before the dash is the current value.
        TRACEN_LOG(TRACEN_LEVEL_USER, "%2.2u %30.30s %2.2u-%-20.*s  Options: %s (CNA_IFP_TYPE_ENUM)\n",
                   static_cast<unsigned>(p.ID), d, static_cast<unsigned>(p.Value), valueLen, p.ValueStr,
                   conf_vt::options_text(ifType, p).c_str());
        return 0;
    default:
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Error - unrecognized IFProperty ValueType [%u]\n",
                   static_cast<unsigned>(p.ValueType));
        return 1;
    }
}

namespace {

// What differs between the kinds of interface in the listing. Both texts are used as format
// strings: title takes name and description, failure takes name and error code, so a changed text
// must keep those arguments and their order.
struct InterfaceKind {
    CNA_UINT32 ifType;
    const char* title;
    const char* failure;
    int failureLevel;
};

// Classifies an interface by its flags, and the order of the tests matters: an entry with both
// IsTeam and IsVLAN set is a team unless it is also a slave, in which case it is a VLAN. Null
// means that the listing passes over it.
const InterfaceKind* kind_of(const CNA_INTERFACE_ATTR& a) {
    static const InterfaceKind kTeam{2, "Team %s [%s] Interface Properties (Advanced)\n",
                                     "cnainterface_getIfPropertyList(%s) TEAM failed with error %d\n",
                                     TRACEN_LEVEL_USER};
    static const InterfaceKind kVlan{3, "VLAN %s [%s] Interface Properties (Advanced)\n",
                                     "cnainterface_getIfPropertyList(%s) VLAN failed with error %d\n",
                                     TRACEN_LEVEL_ERROR};
    static const InterfaceKind kPort{1, "Port %s [%s] Interface Properties (Advanced)\n",
                                     "cnainterface_getIfPropertyList(%s) Port failed with error %d\n",
                                     TRACEN_LEVEL_USER};
    if (a.IsTeam && !a.IsSlave) return &kTeam;
    if (a.IsVLAN) return &kVlan;
    if (a.IsVelnor && !a.IsTeam && !a.IsSlave && !a.IsVLAN) return &kPort;
    return nullptr;
}

}  // namespace

// Lists every interface that kind_of recognises. A property list that can't be read makes the
// final result 1 but does not stop the remaining interfaces.
int conf_vt_testIfPropertyList() {
    std::unique_ptr<CNA_IF_PROPERTY_LIST> list(new (std::nothrow) CNA_IF_PROPERTY_LIST{});
    if (!list) return CLI_ERR_CLI_MEMFAIL;
    CNA_INTERFACE_ATTR* interfaces = nullptr;
    CNA_UINT32 count = 0;
    const int rc = cnainterface_getInterfaces(&interfaces, &count, 1);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "cnaGetInterfacesV2() failed with error %d\n", rc);
        return 1;
    }
    int result = 0;
    for (CNA_UINT32 i = 0; interfaces != nullptr && i < count; ++i) {
        CNA_INTERFACE_ATTR& a = interfaces[i];
        const InterfaceKind* kind = kind_of(a);
        if (kind == nullptr) continue;
        cfi_signalNext();  // no further interface once the run is told to end
        TRACEN_LOG(TRACEN_LEVEL_USER, kind->title, a.Name, a.Description);
        *list = CNA_IF_PROPERTY_LIST{};
        // The list is emptied before each read, so entries of the previous interface can't show up
        // under this one.
        const int read = cnainterface_getIfPropertyList(a.Name, list.get());
        if (read != 0) {
            TRACEN_LOG(kind->failureLevel, kind->failure, a.Name, read);
            result = 1;
            continue;
        }
        const int n = conf_vt::property_count(*list);
        for (int k = 0; k < n; ++k) conf_vt_display_IfProperty(kind->ifType, &list->Properties[k]);
    }
    // The array belongs to the API's allocator and goes back through its own free function, after
    // the last use of the names in it.
    if (interfaces != nullptr) cnainterface_cnaFreeMem(interfaces);
    return result;
}
