// Virtual ports (the physical function's default one and those of its VFs)
// and virtual machine queues of an SR-IOV port.
#include "teaming/nicsriov.h"

#include "nicsriov_internal.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both headings are handed to nicsriov::print_heading with the same arguments, so they need the
// same conversions in the same order: two strings, two unsigned values and one long long. Changing
// a conversion in one of them means changing the other and the call that fills them.
const char* const kVportHeading =
    "\nVirtual Port List for CNA Model: %-9s SN: %-17s Physical Port %u Physical Function %3u CNA Port Instance "
    "%lld\n\n";
const char* const kVmqHeading =
    "\nVirtual Machine Queue for CNA Model: %-9s SN: %-17s Physical Port %u Physical Function %3u CNA Port Instance "
    "%lld\n\n";

// The most queues a port is asked about.
constexpr CNA_UINT32 kMaxQueues = 1024;

// Writes the word for a state into the caller's array and returns that array. Virtual ports and
// queues share this mapping: 1 is Active, 2 is Non-Active, and 0 or 3 gives Unknown. The reference
// to an array of 24 lets sizeof bound the copy.
const char* state_text(CNA_UINT32 state, char (&text)[24]) {
    const char* name = state == 1 ? "Active" : state == 2 ? "Non-Active" : "Unknown";
    std::snprintf(text, sizeof text, "%s", name);
    return text;
}

// Returns true when the lookup fails, so a caller can leave on the same line. On false, both
// pointers have been handed to nicsriov::entries to be filled for this instance.
bool no_port(int instance, NICADAPTER_ADAPTER_ENTRY** adapter, NICADAPTER_PORT_ENTRY** port) {
    if (nicsriov::entries(instance, adapter, port)) return false;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "No port entry for CNA port instance %d\n", instance);
    return true;
}

}  // namespace

// The text lives in a static array, so a result holds until the next call of this function. Print
// or copy it before asking for another state.
const char* nicsriov2_getVPortStateDescription(CNA_UINT32 state) {
    static char text[24];
    return state_text(state, text);
}

// Has its own static array, so a queue state text survives a call for a virtual port state, but
// not a second call of this function.
const char* nicsriov2_getVMQStateDescription(CNA_UINT32 state) {
    static char text[24];
    return state_text(state, text);
}

// The default port is marked by an attached function number with all bits set, accepted in both
// 16-bit and 32-bit width. An ordinary number such as 3 is a VF's port.
bool is_default_VP(CNA_UINT32 function_id) { return function_id == 0xffffu || function_id == 0xffffffffu; }

// Prints the long form of one port that has already been queried and makes no query of its own. A
// null pointer gives 1, otherwise the result is 0. The two filter lists are printed as NA; only
// their counts come from the data.
int nicsriov2_SRIOVDisplayVirtualPortDetails_Impl(const CNA_SRIOV_GET_VPORT_INFO* vport) {
    if (vport == nullptr) return 1;
    const auto& v = vport->vport_info;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\nVirtual Port ID: %lld\n", static_cast<long long>(v.vport_id));
    if (is_default_VP(v.attached_func_id)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Type Virtual Port        : %s\n", "Default");
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Attached Function ID     : %s\n", "Default VPort");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Type Virtual Port        : %s\n", "Non-default");
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Attached Function ID     : %lld\n",
                   static_cast<long long>(v.attached_func_id));
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Number of Queue Pairs    : %lld\n", static_cast<long long>(v.num_queue_pairs));
    TRACEN_LOG(TRACEN_LEVEL_USER, "    State                    : %s\n",
               nicsriov2_getVPortStateDescription(v.vport_state));
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Number of VLAN Filters   : %lld\n", static_cast<long long>(v.num_vlan_filter));
    TRACEN_LOG(TRACEN_LEVEL_USER, "    VLAN Filter List         : %s\n", "NA");
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Number of MAC Filters    : %lld\n", static_cast<long long>(v.num_mac_filter));
    TRACEN_LOG(TRACEN_LEVEL_USER, "    MAC Filter List          : %s\n", "NA");
    return 0;
}

// Lists the ports of one physical function. Selector -2 shows each port that answers; a selector
// from 0 up picks one by its position among those that answered, not by its VF number. The checks
// run from cheap to specific: port entry, capability, function info, then the walk.
int nicsriov2_SRIOVDisplayVirtualPortList_withDetails(int instance, int selector, int details) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (no_port(instance, &adapter, &port)) return CLI_ERR_CLI_PORTINV;
    nicsriov::print_heading(kVportHeading, adapter, port, instance);
    CNA_SRIOV_PHASE2_CAPS caps{};
    if (cnainterface_GetSriovPhase2Caps(nicsriov::handle_of(port), &caps) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to determine SR-IOV features availability\n");
        return CLI_ERR_CLI_SRIOV_FEATURE_NOT_SUPPORTED;
    }
    // The capability query can succeed and still report that port information is not offered. Both
    // cases return the same code, so a caller can tell them apart only by the printed text.
    if (caps.GetVportInfo == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "SR-IOV feature not supported for this adapter/port/OS\n");
        return CLI_ERR_CLI_SRIOV_FEATURE_NOT_SUPPORTED;
    }
    CNA_SRIOV_PF_INFO pf;
    if (int rc = nicsriov::query_pf_info(port, &pf)) {
        nicsriov::report_pf_failure(adapter, rc);
        return CLI_ERR_CLI_SRIOV_FEATURE_NOT_SUPPORTED;
    }
    if (pf.num_active_vfs == 0 && pf.num_ff_active_vports == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No Virtual Ports to display\n");
        return CLI_ERR_CLI_SRIOV_FEATURE_NOT_SUPPORTED;
    }
    const int limit = nicsriov::vf_walk_limit(port, pf.num_active_vfs);
    // The walk may stop once this many lines are shown: one for the default port plus one per
    // active VF. With 2 active VFs and selector -2 that is 3; for a single position it is 1.
    const long long expected =
        selector == -1 || selector == -2 ? static_cast<long long>(pf.num_active_vfs) + 1 : 1;
    long long entry = 0, answered = 0, shown = 0;
    int rc = 0;
    // Index -1 stands for the default port, which has no VF entry, so it goes out with vf_id -1.
    // From 0 on, the index is first turned into a vf_id by query_vf_info. An index that fails is
    // passed over, because the VFs in use need not be the first ones.
    for (int f = -1; f < limit && shown < expected; ++f) {
        CNA_INT32 vf_id = -1;
        if (f >= 0) {
            CNA_SRIOV_VF_INFO vf;
            if (nicsriov::query_vf_info(port, f, &vf) != 0) continue;
            vf_id = static_cast<CNA_INT32>(vf.vf_id);
        }
        CNA_SRIOV_GET_VPORT_INFO vport;
        rc = nicsriov::query_vport(port, vf_id, &vport);
        if (rc != 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_SRIOVGetVPortInfo(vf_id=%d) failed ret=%d\n", vf_id, rc);
            continue;
        }
        // Counted before the selector test, so positions cover shown and unshown ports alike. If
        // the default port answers, VF index 0 fails and index 1 answers, selector 1 picks VF
        // index 1 and prints it as (  2).
        ++answered;
        if (selector == -2 || selector == answered - 1) {
            const auto& v = vport.vport_info;
            if (details) TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
            // This points into the static array that the details function writes again, so the
            // line below must be printed before the details are.
            const char* state = nicsriov2_getVPortStateDescription(v.vport_state);
            if (is_default_VP(v.attached_func_id))
                TRACEN_LOG(TRACEN_LEVEL_USER, "  (%3lld) VF Port ID %7lld Attached Function ID: %s State: %s\n",
                           entry + 1, static_cast<long long>(v.vport_id), "Default VPort", state);
            else
                TRACEN_LOG(TRACEN_LEVEL_USER, "  (%3lld) VF Port ID %7lld Attached Function ID: %3lld State: %s\n",
                           entry + 1, static_cast<long long>(v.vport_id), static_cast<long long>(v.attached_func_id),
                           state);
            if (details) rc = nicsriov2_SRIOVDisplayVirtualPortDetails_Impl(&vport);
            ++shown;
        }
        ++entry;
    }
    if (shown == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "No Virtual Ports to display\n");
    return rc;
}

int nicsriov2_SRIOVDisplayVirtualPortList(int port_instance, int selector) {
    return nicsriov2_SRIOVDisplayVirtualPortList_withDetails(port_instance, selector, 0);
}

int nicsriov2_SRIOVDisplayVirtualPortDetails(int port_instance, int selector) {
    return nicsriov2_SRIOVDisplayVirtualPortList_withDetails(port_instance, selector, 1);
}

namespace {

// Asks for one queue. The clearing must come before vmq_id is set, because vmq_id tells the call
// which queue is meant and the memset would wipe it.
int query_vmq(const NICADAPTER_PORT_ENTRY* port, CNA_UINT32 queue, CNA_GET_VMQ_INFO* info) {
    std::memset(info, 0, sizeof *info);
    info->vmq_id = queue;
    CNA_UINT64 reserved = 0;
    const int rc = cnainterface_GetVMQInfo(nicsriov::handle_of(port), info, &reserved);
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_GetVMQInfo(vmq_id=%u) failed ret=%d\n", queue, rc);
    return rc;
}

}  // namespace

// Works in two passes: the first collects the queue numbers that answer, the second queries those
// again and prints them. The selector is a zero-based position in the collected list, with -2 for
// the whole list.
int nicsriov2_SRIOVDisplayVirtualQueueDetails(int instance, int selector, int details) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (no_port(instance, &adapter, &port)) return CLI_ERR_CLI_PORTINV;
    nicsriov::print_heading(kVmqHeading, adapter, port, instance);
    CNA_VMQ_STATUS status{};
    CNA_UINT64 reserved = 0;
    // A failed status query returns its code to the caller, while a port that answers without
    // support, or with no queues, ends with 0.
    if (int rc = cnainterface_GetVMQStatus(nicsriov::handle_of(port), &status, &reserved)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No VMQ support for this port/adapter\n");
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_GetVMQStatus returned rc=%d(%s)\n", rc,
                   nicsriov::not_supported(rc) ? "not supported" : "failed");
        return rc;
    }
    if (status.vmq_support != 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No VMQ support for this port/adapter\n");
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No VMQ support for this port/adapter\n");
        return 0;
    }
    CNA_UINT32 count = status.num_max_receive_queue;
    if (count == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No VMQ(s) to display\n");
        return 0;
    }
    // A wrong answer must not reserve or query without end.
    if (count > kMaxQueues) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "VMQ count %u cut to %u\n", count, kMaxQueues);
        count = kMaxQueues;
    }
    std::vector<CNA_UINT32> queues;
    queues.reserve(count);
    for (CNA_UINT32 q = 0; q < count; ++q) {
        CNA_GET_VMQ_INFO info;
        // Queues that do not answer leave no gap. With four queues of which number 1 fails, the
        // list is 0, 2, 3, so selector 1 shows queue ID 2 as (  2).
        if (query_vmq(port, q, &info) == 0) queues.push_back(q);
    }
    long long shown = 0;
    for (size_t i = 0; i < queues.size(); ++i) {
        CNA_GET_VMQ_INFO info;
        if (query_vmq(port, queues[i], &info) != 0) continue;
        // The cast turns a negative selector other than -2 into a huge value that matches no
        // position, so it ends in the not-found message.
        if (selector != -2 && static_cast<size_t>(selector) != i) continue;
        TRACEN_LOG(TRACEN_LEVEL_USER, " (%3d) Virtual Queue ID: %3lld\n", static_cast<int>(i) + 1,
                   static_cast<long long>(queues[i]));
        ++shown;
        if (!details) continue;
        const cna_vmq_info_t& q = info.vmq_info[0];
        const char* raw = reinterpret_cast<const char*>(q.vm_name);
        // The name is read up to its first zero byte or the end of the field, so a name that fills
        // the field without a terminator is still read within bounds.
        const std::string name(raw, strnlen(raw, sizeof q.vm_name));
        TRACEN_LOG(TRACEN_LEVEL_USER, "   Virtual Machine State     : %s\n",
                   nicsriov2_getVMQStateDescription(q.vmq_state));
        TRACEN_LOG(TRACEN_LEVEL_USER, "   Virtual Machine Name      : %s\n", name.empty() ? "NA" : name.c_str());
        TRACEN_LOG(TRACEN_LEVEL_USER, "   Number of Filters         : %lld\n", static_cast<long long>(q.num_filter));
    }
    if (shown == 0) {
        // The selector is zero-based and the listing one-based, hence the added 1: selector 4 is
        // reported as VMQ num 5.
        if (selector != -2)
            TRACEN_LOG(TRACEN_LEVEL_USER, "VMQ num %lld not found.\n", static_cast<long long>(selector) + 1);
        TRACEN_LOG(TRACEN_LEVEL_USER, "No VMQ(s) to display\n");
    }
    return 0;
}

int nicsriov2_SRIOVDisplayVMQDetails(int port_instance, int selector) {
    return nicsriov2_SRIOVDisplayVirtualQueueDetails(port_instance, selector, 1);
}
