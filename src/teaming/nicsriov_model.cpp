// The SR-IOV command record, the dispatch of its four kinds, target
// resolution and the adapter and port walks that run one operation each.
#include "teaming/nicsriov.h"

#include "nicsriov_internal.h"

#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns one parsed SR-IOV command into calls of a display or configure operation. The command
// lives in this single record, which must be filled before nicsriov_sriov_implementation_main
// picks a main by command kind. That main chooses an operation from the action, resolves the
// target to an adapter number and, for port commands, a port instance, and stores them back in the
// record. One of two walks then visits the adapters, filters them by those fields and runs the
// operation once per selected adapter or port. Port instances count from 0 inside the code but
// from 1 in the record and in printed lines.
NICSRIOV_USER_INPUT _nicsriov_user_input;

const char* const kAdapterLine = "%s%2d. Adapter Serial Number: %s Model: %s Chip Revision: %s Physical Function %d\n";

// The operations that work without SR-IOV being enabled on the adapter.
bool needs_sriov_enabled(NICSRIOV_ADAPTER_OPERATION operation) {
    // Status and ranges have to answer on a disabled adapter too, and configuring is the way to
    // enable one, so gating it would lock a disabled adapter in that state. Any other adapter
    // operation is gated.
    return operation != &nicsriov_display_sriov_status && operation != &nicsriov_display_sriov_ranges &&
           operation != &nicsriov_configure_sriov;
}

bool needs_sriov_enabled(NICSRIOV_PORT_OPERATION operation) {
    // Queue details are the one port operation that runs while SR-IOV is off; VF and VP operations
    // make the walk check the adapter's status first.
    return operation != &nicsriov2_SRIOVDisplayVMQDetails;
}

void trace_adapter(int adapter, const NICADAPTER_ADAPTER_ENTRY& entry, const NICADAPTER_PORT_ENTRY& first,
                   int level) {
    const CNA_ADAPTER_PROPERTIES& a = entry.adapter;
    TRACEN_LOG(level, kAdapterLine, " ", adapter + 1, nicsriov::text32(a.SerialNumber).c_str(),
               nicsriov::text32(a.Model).c_str(), nicsriov::text32(a.ChipVersion).c_str(),
               static_cast<int>(first.port.FunctionID));
}

void trace_port(const NICADAPTER_PORT_ENTRY& port, int instance) {
    // Copied into a string because nicsriov2_get_MAC_string_v2 returns a static buffer: the second
    // call in the log statement below would overwrite this address and print the same MAC twice.
    const std::string phys = nicsriov2_get_MAC_string_v2(port.port.PhysicalAddr.Data);
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "      Physical Port: %d (Port index: %d) Mac Phys. Address: %s Loc. Mac: %s function: %d\n",
               static_cast<int>(port.port.PhysPortNo), instance + 1, phys.c_str(),
               nicsriov2_get_MAC_string_v2(port.port.LocalAdminAddr.Data), static_cast<int>(port.port.FunctionID));
}

void print_port_line(const NICADAPTER_PORT_ENTRY& port, int instance) {
    const std::string phys = get_CNA_MACADDR_string(&port.port.PhysicalAddr);
    TRACEN_LOG(TRACEN_LEVEL_USER, "      Physical Port: %d (Port index: %d) MAC: %s Active/LAA MAC: %s function: %d\n",
               static_cast<int>(port.port.PhysPortNo), instance + 1, phys.c_str(),
               get_CNA_MACADDR_string(&port.port.LocalAdminAddr), static_cast<int>(port.port.FunctionID));
}

// A port can be named by its permanent address or by its locally administered one, so a target
// given as either finds it.
bool mac_matches(const NICSRIOV_USER_INPUT& input, const NICADAPTER_PORT_ENTRY& port) {
    return std::memcmp(&input.target_mac, &port.port.PhysicalAddr, sizeof input.target_mac) == 0 ||
           std::memcmp(&input.target_mac, &port.port.LocalAdminAddr, sizeof input.target_mac) == 0;
}

// The first port entry of adapter j that the model shows, or -1. Entries it
// does not show (an all-zero MAC, a function beyond those listed) are passed
// over: they have no instance to act on.
int first_port(int j) {
    for (int p = 0; nicadapter_port_exists(j, p); ++p)
        if (nicsriov::instance_of(j, p) >= 0) return p;
    return -1;
}

// The first adapter index and port instance the record's target names.
struct Match {
    int adapter = -1;
    int instance = -1;
};

// Walks adapters and their ports in order and stops at the first hit, so when several entries
// would match, the lowest one wins. Without a hit both fields stay -1, which matches no adapter in
// the walks and ends in "Adapter not found.".
Match find_target(const NICSRIOV_USER_INPUT& input) {
    Match m;
    const int adapters = static_cast<int>(nicadapter_get_number_of_adapters());
    for (int j = 0; j < adapters; ++j) {
        // An adapter without a shown port hides nothing after it.
        const int first = first_port(j);
        if (first < 0) continue;
        const NICADAPTER_ADAPTER_ENTRY* entry = nicadapter_get_adapter_struct(j, first);
        trace_adapter(j, *entry, *nicadapter_get_port_struct(j, first), TRACEN_LEVEL_TRACE);
        // A serial number names the adapter and not a port, so its first shown port stands in as
        // the instance. The compare is bounded by the field size because a serial that fills the
        // field has no closing zero.
        if (input.target_kind == NICSRIOV_TARGET_SERIAL &&
            std::strncmp(entry->adapter.SerialNumber, input.serial_number, sizeof entry->adapter.SerialNumber) == 0) {
            m.adapter = j;
            m.instance = nicsriov::instance_of(j, first);
            return m;
        }
        // Starts at the first shown port, since the entries before it are already known to have no
        // instance.
        for (int p = first; nicadapter_port_exists(j, p); ++p) {
            const int instance = nicsriov::instance_of(j, p);
            if (instance < 0) continue;
            const NICADAPTER_PORT_ENTRY& port = *nicadapter_get_port_struct(j, p);
            trace_port(port, instance);
            // The instance counts from 0 and the record from 1: port_instance 3 matches instance
            // 2, and a port_instance of 0 can match nothing.
            const bool hit = (input.target_kind == NICSRIOV_TARGET_PORT && instance + 1 == input.port_instance) ||
                             (input.target_kind == NICSRIOV_TARGET_MAC && mac_matches(input, port));
            if (hit) {
                m.adapter = j;
                m.instance = instance;
                return m;
            }
        }
    }
    return m;
}

// Walk outcome: "Adapter not found." when nothing was listed.
int walk_result(int listed, bool failed) {
    if (listed == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Adapter not found.\n");
    // A failed operation decides the code even when others succeeded. The walk does not stop at a
    // failure, so the single code covers the whole run and does not tell which adapter or port it
    // came from.
    if (failed) return CLI_ERR_CLI_SRIOV_CONFIGURATION_ERROR;
    return listed == 0 ? CLI_ERR_CLI_INV : 0;
}

// Steps shared by both walks for adapter j: -1 when the adapter is left
// out, else whether it is selected (1) or only visited (0).
int adapter_selected(const NICSRIOV_USER_INPUT& input, int j, int* listed) {
    const int first = first_port(j);
    if (first < 0) return -1;
    // An adapter without SR-IOV capability is left out without a message, unless the record asks
    // for all adapters.
    if (nicsriov_isAdapterSRIOVCapable(nicsriov::instance_of(j, first)) == 0 && input.all_adapters != 1) return -1;
    // The 0 matters to the callers: the adapter walk runs no operation for it, while the port walk
    // still goes through the ports and filters them by instance.
    if (input.target_kind != NICSRIOV_TARGET_ALL && j != input.adapter_number) return 0;
    // The header follows the previous adapter's result and the reads above:
    // told to end by now, it is not printed.
    cfi_signalNext();
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s%s\n", " ", std::string(87, '-').c_str());
    trace_adapter(j, *nicadapter_get_adapter_struct(j, first), *nicadapter_get_port_struct(j, first),
                  TRACEN_LEVEL_USER);
    // Counted only once the header is printed, so walk_result reports "Adapter not found." exactly
    // when no adapter header appeared.
    ++*listed;
    return 1;
}

// Turns the record's selection into the selector an operation receives: a single item becomes its
// 0-based number, "all" becomes -2, anything else -1. Item number 5 gives 4.
int selector_or_all(int selection, int one, int number, int all_value) {
    if (selection == one) return number - 1;
    return selection == all_value ? -2 : -1;
}

}  // namespace

namespace nicsriov {

// strnlen stops at the field's end, so a text that fills all 32 bytes without a zero is still read
// within bounds.
std::string text32(const char (&field)[32]) { return std::string(field, strnlen(field, sizeof field)); }

int instance_of(int adapter, int port) {
    if (!nicadapter_port_exists(adapter, port)) return -1;
    const int instance = nicadapter_get_instance_based_on_adater(adapter, port);
    return nicadapter_valid_instance(instance) ? instance : -1;
}

bool entries(int instance, NICADAPTER_ADAPTER_ENTRY** adapter, NICADAPTER_PORT_ENTRY** port) {
    // On this early return neither output is written, so callers set their pointers to null first
    // and use them only after a true result.
    if (!nicadapter_valid_instance(instance)) return false;
    *adapter = nicadapter_get_instance_adapter(instance);
    *port = nicadapter_get_instance_port(instance);
    return *adapter != nullptr && *port != nullptr;
}

CNA_HANDLE handle_of(const NICADAPTER_PORT_ENTRY* port) { return static_cast<CNA_HANDLE>(port->info.port_handle); }

bool suppressed(const NICADAPTER_ADAPTER_ENTRY* adapter) {
    const unsigned ssid = adapter->adapter.SubSystemID, svid = adapter->adapter.SubVendorID;
    // Both conditions must hold: the adapter is of the Vantir type and the configuration switch
    // for that type is set to 1. Any other value leaves SR-IOV available.
    if (nutils_IsVantirAdapter(ssid, svid) != 1 || getSuppressionCode_SRIOV_Functionality_For_VantirAdapters() != 1)
        return false;
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "SR-IOV not supported on Vantir type adapters  SubSystemID = 0x%x SubVendorID = 0x%x\n", ssid, svid);
    return true;
}

int query_status(const NICADAPTER_PORT_ENTRY* port, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2) {
    CNA_UINT32 reserved = 0;
    *status = *vf1 = *vf2 = 0;
    return cnainterface_getSRIOVStatus_v2(handle_of(port), status, vf1, vf2, &reserved);
}

}  // namespace nicsriov

// Clears the whole record so that nothing from a previous command carries over. It has to run
// before the fields of a new command are set, as it would wipe them too.
int nicsriov_init_user_input() {
    std::memset(&_nicsriov_user_input, 0, sizeof _nicsriov_user_input);
    return 0;
}

NICSRIOV_USER_INPUT* nicsriov_get_user_input() { return &_nicsriov_user_input; }

int nicsriov_sriov_implementation_main() {
    const NICSRIOV_USER_INPUT* input = nicsriov_get_user_input();
    switch (input->command_kind) {
    case NICSRIOV_KIND_PF: return nicsriov_pfsriov_implementation_main();
    case NICSRIOV_KIND_VF: return nicsriov_vfsriov_implementation_main();
    case NICSRIOV_KIND_VP: return nicsriov_vpsriov_implementation_main();
    case NICSRIOV_KIND_VMQ: return nicsriov_vmqsriov_implementation_main();
    default: return CLI_ERR_CLI_INV;
    }
}

namespace {

// Steps 1 to 3 of every main: 0 to go on, else the command's code.
int main_prologue(const NICSRIOV_USER_INPUT* input) {
    if (input == nullptr) return CLI_ERR_CLI_INV;
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    // The NPAR list is rebuilt for each command because the status display and the save both
    // consult it. The ranges display does not, so it is spared the extra adapter calls.
    if (input->action != NICSRIOV_ACTION_RANGES) nicsriov_BuildAdapterNPARInformation();
    return 0;
}

void invalid_action() { TRACEN_LOG(TRACEN_LEVEL_TRACE, "Invalid action requested by -sriov switch\n"); }

// The port target of the VF, VP and queue forms: 0 to go on, else 100.
int resolve_port_target(NICSRIOV_USER_INPUT* input) {
    if (input->target_kind == NICSRIOV_TARGET_ALL) return 0;
    if (input->target_kind != NICSRIOV_TARGET_PORT && input->target_kind != NICSRIOV_TARGET_MAC)
        return CLI_ERR_CLI_INV;
    // The walk filters on these two fields, so a MAC target is reduced here to the port it names.
    // If nothing matches they become -1 and 0, and the walk then selects no adapter and no port;
    // the failure is reported there, not here.
    input->adapter_number = nicsriov_get_adapter_number(input);
    input->port_instance = nicsriov_get_port_index(input) + 1;
    return 0;
}

}  // namespace

int nicsriov_pfsriov_implementation_main() {
    NICSRIOV_USER_INPUT* input = nicsriov_get_user_input();
    if (int rc = main_prologue(input)) return rc;
    // Stays null for an unknown action. The walk still runs then and prints the adapter headers,
    // but it calls no operation.
    NICSRIOV_ADAPTER_OPERATION operation = nullptr;
    switch (input->action) {
    case NICSRIOV_ACTION_STATUS: operation = &nicsriov_display_sriov_status; break;
    case NICSRIOV_ACTION_PF_INFO: operation = &nicsriov2_display_Pysical_Function_Information; break;
    case NICSRIOV_ACTION_RANGES: operation = &nicsriov_display_sriov_ranges; break;
    case NICSRIOV_ACTION_ON:
    case NICSRIOV_ACTION_OFF:
    case NICSRIOV_ACTION_SAME_COUNT:
    case NICSRIOV_ACTION_TWO_COUNTS: operation = &nicsriov_configure_sriov; break;
    default: invalid_action();
    }
    switch (input->target_kind) {
    case NICSRIOV_TARGET_ALL: break;
    case NICSRIOV_TARGET_PORT:
    case NICSRIOV_TARGET_MAC:
    // Only the adapter number is resolved, even for a port or MAC target, because these operations
    // act on a whole adapter and run once for it.
    case NICSRIOV_TARGET_SERIAL: input->adapter_number = nicsriov_get_adapter_number(input); break;
    default: return CLI_ERR_CLI_INV;
    }
    return nicsriov_display_status_for_all_adapters(operation);
}

int nicsriov_vfsriov_implementation_main() {
    NICSRIOV_USER_INPUT* input = nicsriov_get_user_input();
    if (int rc = main_prologue(input)) return rc;
    NICSRIOV_PORT_OPERATION operation = nullptr;
    switch (input->action) {
    case NICSRIOV_ACTION_VF_LIST: operation = &nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL; break;
    case NICSRIOV_ACTION_VF_DETAILS: operation = &nicsriov2_sriov_SRIOVDisplayVirtualFunctionDetails; break;
    case NICSRIOV_ACTION_VF_SET_MAC:
    case NICSRIOV_ACTION_VF_SET_SPOOF:
    case NICSRIOV_ACTION_VF_SET_VLAN:
    case NICSRIOV_ACTION_VF_SET_BANDWIDTH: operation = &nicsriov2_sriov_SRIOVC_ConfigureParamters; break;
    default: invalid_action();
    }
    if (int rc = resolve_port_target(input)) return rc;
    int selector = -1;
    if (input->vf_selection == NICSRIOV_VF_ONE) {
        // VF numbers count from 1 in the record and from 0 in the selector, so VF 1 is passed as
        // 0.
        selector = input->vf_number - 1;
    } else if (input->vf_selection == NICSRIOV_VF_ALL && input->action == NICSRIOV_ACTION_VF_DETAILS &&
               !cfi_in_interactive_mode()) {
        // Only the details action outside interactive mode asks for all VFs in one go. In
        // interactive mode, or for another action, a selection of all leaves the selector at -1.
        selector = NICSRIOV_SELECT_DETAILS_ALL;
    }
    return nicsriov_display_status_for_all_ports(operation, selector);
}

int nicsriov_vpsriov_implementation_main() {
    NICSRIOV_USER_INPUT* input = nicsriov_get_user_input();
    if (int rc = main_prologue(input)) return rc;
    NICSRIOV_PORT_OPERATION operation = nullptr;
    switch (input->action) {
    case NICSRIOV_ACTION_VP_LIST: operation = &nicsriov2_SRIOVDisplayVirtualPortList; break;
    case NICSRIOV_ACTION_VP_DETAILS: operation = &nicsriov2_SRIOVDisplayVirtualPortDetails; break;
    default: invalid_action();
    }
    if (int rc = resolve_port_target(input)) return rc;
    return nicsriov_display_status_for_all_ports(
        operation, selector_or_all(input->vp_selection, NICSRIOV_VP_ONE, input->vp_number, NICSRIOV_VP_ALL));
}

int nicsriov_vmqsriov_implementation_main() {
    NICSRIOV_USER_INPUT* input = nicsriov_get_user_input();
    if (int rc = main_prologue(input)) return rc;
    NICSRIOV_PORT_OPERATION operation = nullptr;
    if (input->action == NICSRIOV_ACTION_VMQ_DETAILS) operation = &nicsriov2_SRIOVDisplayVMQDetails;
    else invalid_action();
    if (int rc = resolve_port_target(input)) return rc;
    return nicsriov_display_status_for_all_ports(
        operation, selector_or_all(input->vmq_selection, NICSRIOV_VMQ_ONE, input->vmq_number, NICSRIOV_VMQ_ALL));
}

// Runs a complete search each time. nicsriov_get_port_index does the same, so the two agree only
// as long as the record's target fields and the adapter model do not change between the calls.
int nicsriov_get_adapter_number(const NICSRIOV_USER_INPUT* input) {
    return input == nullptr ? -1 : find_target(*input).adapter;
}

int nicsriov_get_port_index(const NICSRIOV_USER_INPUT* input) {
    return input == nullptr ? -1 : find_target(*input).instance;
}

int nicsriov_display_status_for_all_adapters(NICSRIOV_ADAPTER_OPERATION operation) {
    const NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    int listed = 0;
    bool failed = false;
    const int adapters = static_cast<int>(nicadapter_get_number_of_adapters());
    for (int j = 0; j < adapters; ++j) {
        cfi_signalNext();
        const int selected = adapter_selected(input, j, &listed);
        if (selected < 0) continue;
        int operating = -1;
        for (int p = 0; nicadapter_port_exists(j, p); ++p) {
            const int instance = nicsriov::instance_of(j, p);
            if (instance < 0) continue;
            // Overwritten by each shown port, so the operation below receives the adapter's last
            // one. For an adapter whose shown ports are instances 2 and 3 it is called once, with
            // 3.
            operating = instance;
            if (selected == 1 && input.port_lines == 1) print_port_line(*nicadapter_get_port_struct(j, p), operating);
        }
        if (selected != 1 || operation == nullptr) continue;
        // A disabled adapter says so and the walk goes on with the next one.
        if (needs_sriov_enabled(operation) && nicsriov_is_sriov_status_enabled(operating) == 0) {
            nicsriov_display_SRIOV_disabled_msg(operating);
            continue;
        }
        // A failure is noted and the walk goes on, so one adapter that cannot be read or
        // configured does not keep the others from their turn.
        if (operation(operating) != 0) failed = true;
    }
    return walk_result(listed, failed);
}

int nicsriov_display_status_for_all_ports(NICSRIOV_PORT_OPERATION operation, int selector) {
    const NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    int listed = 0;
    bool failed = false;
    const int adapters = static_cast<int>(nicadapter_get_number_of_adapters());
    for (int j = 0; j < adapters; ++j) {
        cfi_signalNext();  // no further adapter once the run is told to end
        if (adapter_selected(input, j, &listed) < 0) continue;
        for (int p = 0; nicadapter_port_exists(j, p); ++p) {
            const int instance = nicsriov::instance_of(j, p);
            if (instance < 0) continue;
            // Port instances are unique across adapters, so this test alone singles out the wanted
            // port, even on an adapter that was only visited.
            if (input.target_kind != NICSRIOV_TARGET_ALL && instance + 1 != input.port_instance) continue;
            cfi_signalNext();
            if (input.port_lines == 1) print_port_line(*nicadapter_get_port_struct(j, p), instance);
            if (operation == nullptr) continue;
            if (needs_sriov_enabled(operation) && nicsriov_is_sriov_status_enabled(instance) == 0) {
                nicsriov_display_SRIOV_disabled_msg(instance);
                // The status belongs to the adapter, not to the port, so the remaining ports would
                // only repeat the message. The walk leaves this adapter and goes on with the next.
                break;
            }
            if (operation(instance, selector) != 0) failed = true;
        }
    }
    return walk_result(listed, failed);
}

// Finds the instance that sits on a given physical port of the same adapter. Adapters are told
// apart by serial number, and the lowest matching instance is returned when several functions
// share the port. The result is -1 if the start instance is invalid or no listed port fits.
int nicsriov_get_idx_of_PhysicalPort(int port_instance, int physical_port) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (!nicsriov::entries(port_instance, &adapter, &port)) return -1;
    const int count = nicadapter_get_number_of_active_ports();
    for (int i = 0; i < count; ++i) {
        NICADAPTER_ADAPTER_ENTRY* other = nullptr;
        NICADAPTER_PORT_ENTRY* other_port = nullptr;
        if (!nicsriov::entries(i, &other, &other_port)) continue;
        if (std::strncmp(other->adapter.SerialNumber, adapter->adapter.SerialNumber,
                         sizeof adapter->adapter.SerialNumber) != 0)
            continue;
        // PhysPortNo counts from 0 and the argument from 1, so physical port 2 is the entry whose
        // PhysPortNo is 1.
        if (static_cast<int>(other_port->port.PhysPortNo) + 1 == physical_port) return i;
    }
    return -1;
}

// Capability is judged by whether the status query succeeds, not by the status it returns. An
// adapter with SR-IOV turned off therefore counts as capable, which keeps it in the adapter walk
// where it can be enabled.
int nicsriov_isAdapterSRIOVCapable(int port_instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (!nicsriov::entries(port_instance, &adapter, &port)) return CLI_ERR_CLI_NO_PORT;
    if (nicsriov::suppressed(adapter)) return 0;
    CNA_UINT32 status = 0, vf1 = 0, vf2 = 0;
    const int rc = nicsriov::query_status(port, &status, &vf1, &vf2);
    if (rc == 0) return 1;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "SR-IOV %s\n", rc == CLI_ERR_WQM_NOT_SUPPORTED ? "Not Supported" : "Unknown");
    return 0;
}

int nicsriov_is_sriov_status_enabled(int port_instance) {
    // The status is read through physical port 1 when that port is listed, so asking for either
    // port of an adapter gives the same answer. Otherwise the given instance is used as it is.
    const int first = nicsriov_get_idx_of_PhysicalPort(port_instance, 1);
    if (first >= 0) port_instance = first;
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (!nicsriov::entries(port_instance, &adapter, &port)) return 0;
    if (nicsriov::suppressed(adapter)) return CLI_ERR_WQM_NOT_SUPPORTED;
    CNA_UINT32 status = 0, vf1 = 0, vf2 = 0;
    if (nicsriov::query_status(port, &status, &vf1, &vf2) != 0) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "SR-IOV Adapter Status                     : %s\n", status ? "Enabled" : "Disabled");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Number of VFs on Port %d                   : %d\n", 1, static_cast<int>(vf1));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Number of VFs on Port %d                   : %d\n", 2, static_cast<int>(vf2));
    return status != 0 ? 1 : 0;
}

int nicsriov_display_SRIOV_disabled_msg(int port_instance) {
    // -1 stands for an unknown instance: the message is still printed, only without a serial
    // number.
    if (port_instance == -1) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "SR-IOV is disabled on this adapter\n");
        return 0;
    }
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (!nicsriov::entries(port_instance, &adapter, &port)) return CLI_ERR_CLI_INV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "SR-IOV is disabled on this adapter (%s)\n",
               nicsriov::text32(adapter->adapter.SerialNumber).c_str());
    return 0;
}

// The text lives in a static buffer, so it holds only until the next call and the caller must not
// free it. A null adapter or a model of nothing but spaces gives an empty string. The longest
// result is 12 characters of label plus 31 of model, which fits the 64 bytes.
const char* nicsriov2_getModel(const NICADAPTER_ADAPTER_ENTRY* adapter) {
    static char text[64];
    text[0] = '\0';
    if (adapter == nullptr) return text;
    const std::string model = nicsriov::text32(adapter->adapter.Model).substr(0, 31);
    if (model.find_first_not_of(' ') == std::string::npos) return text;
    std::snprintf(text, sizeof text, " CNA Model: %s", model.c_str());
    return text;
}

namespace {

// Formats six bytes as lower-case hex, which takes 17 characters and a closing zero, so both
// 24-byte buffers below are large enough. A null pointer is printed as six zero bytes.
void mac_text(const CNA_UINT8* bytes, char* out, size_t size) {
    static const CNA_UINT8 kZero[6] = {};
    if (bytes == nullptr) bytes = kZero;
    std::snprintf(out, size, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
}

}  // namespace

// Gives "None" for a null or all-zero address. The result is a static buffer that the next call
// overwrites, so copy it before formatting a second address.
const char* nicsriov2_get_MAC_string(const CNA_UINT8* bytes) {
    static char text[24];
    static const CNA_UINT8 kZero[6] = {};
    if (bytes == nullptr || std::memcmp(bytes, kZero, sizeof kZero) == 0) {
        std::snprintf(text, sizeof text, "None");
        return text;
    }
    mac_text(bytes, text, sizeof text);
    return text;
}

// Unlike nicsriov2_get_MAC_string, this spells out an all-zero address as 00:00:00:00:00:00. It
// has a static buffer of its own, so the two functions do not overwrite each other's result.
const char* nicsriov2_get_MAC_string_v2(const CNA_UINT8* bytes) {
    static char text[24];
    mac_text(bytes, text, sizeof text);
    return text;
}
