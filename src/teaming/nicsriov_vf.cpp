// Physical-function information, the virtual-function list and details, and
// the VF settings: from the command line and in the interactive dialogue.
#include "teaming/nicsriov.h"

#include "nicsriov_internal.h"

#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Reports SR-IOV state of network adapter ports and changes four settings of their virtual
// functions: MAC address, anti-spoof check, VLAN ID and bandwidth. A zero-based port instance is
// first resolved to its adapter and port entries, and the port's handle then goes into the
// cnainterface calls; results travel back as int codes with 0 for success. The display functions
// read the PF record first, because its VF count and capability flags steer the walk over the VF
// slots. The dialogue reads current values, collects answers, asks for confirmation and only then
// saves what changed, whereas the command-line route passes parsed user input straight to the same
// save functions.
const char* const kVfListHeading =
    "Virtual Function List for CNA Model: %-9s SN: %-17s Physical Port %u Physical Function %3u (CNA Port Instance "
    "%lld)\n\n";
const char* const kVfInfoHeading =
    "\nVirtual Function Info for CNA Model: %-9s SN: %-17s Physical Port %u Physical Function %3u CNA Port Instance "
    "%lld\n\n";

// Upper end of the accepted VLAN range, used for both the prompt text and the check in
// number_answer, so the two cannot drift apart. The end itself is accepted.
constexpr int kMaxVlan = 256;
// Size including the terminating zero, so an answer holds at most 255 characters. The read buffer,
// the cut of the caller's text and the MAC parse buffer share it.
constexpr int kAnswerSize = 256;

const char* flag_text(unsigned value) { return value ? "enabled" : "disabled"; }

// A "%lld" line, or its "%s" twin with "NA" when the value is 0.
void value_or_na(const char* label, CNA_UINT32 value) {
    if (value == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "%s: %s\n", label, "NA");
    else TRACEN_LOG(TRACEN_LEVEL_USER, "%s: %lld\n", label, static_cast<long long>(value));
}

// The sense is inverted: true means the lookup failed and the caller must return. Both pointers
// are usable only after false.
bool no_port(int instance, NICADAPTER_ADAPTER_ENTRY** adapter, NICADAPTER_PORT_ENTRY** port) {
    if (nicsriov::entries(instance, adapter, port)) return false;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "No port entry for CNA port instance %d\n", instance);
    return true;
}

// Two all-ones values count as the default port, one 16 bits wide (65535) and one 32 bits wide
// (4294967295). Any other ID is printed as a number.
bool is_default_vport(CNA_UINT32 id) { return id == 0xffffu || id == 0xffffffffu; }

}  // namespace

namespace nicsriov {

// Two different codes both mean that the feature is unavailable rather than that a call went
// wrong. Callers use this to choose a milder message or to stop a walk early.
bool not_supported(int rc) { return rc == CLI_ERR_WQM_NOT_SUPPORTED || rc == CLI_ERR_WQM_NO_OS_SUPPORT; }

// The record is cleared before the call, so fields the library leaves alone read as 0 and not as
// stack garbage. The same pattern is used by the two queries below.
int query_pf_info(const NICADAPTER_PORT_ENTRY* port, CNA_SRIOV_PF_INFO* info) {
    std::memset(info, 0, sizeof *info);
    CNA_UINT64 reserved = 0;
    return cnainterface_SRIOVGetPfInfo(handle_of(port), info, &reserved);
}

// The index is a zero-based slot, not the VF function ID that comes back in the record. A failing
// slot is not fatal to the list and details walks, which go on to the next one.
int query_vf_info(const NICADAPTER_PORT_ENTRY* port, int vf, CNA_SRIOV_VF_INFO* info) {
    std::memset(info, 0, sizeof *info);
    CNA_UINT64 reserved = 0;
    return cnainterface_SRIOVGetVfInfo(handle_of(port), static_cast<CNA_UINT32>(vf), info, &reserved);
}

// The record carries input as well as output: vf_id tells the library which VF is meant. It must
// be set after the clearing, or the request would go out for ID 0.
int query_vport(const NICADAPTER_PORT_ENTRY* port, CNA_INT32 vf_id, CNA_SRIOV_GET_VPORT_INFO* vport) {
    std::memset(vport, 0, sizeof *vport);
    vport->vf_id = vf_id;
    CNA_UINT64 reserved = 0;
    return cnainterface_SRIOVGetVPortInfo(handle_of(port), vport, &reserved);
}

// Gives the number of slots to try, which may exceed the number of active VFs because the walks
// skip slots that do not answer. With 3 active VFs and capability maxima of 64 and 32 the result
// is 64. If the capability call fails or both maxima are 0, the active count is used instead.
int vf_walk_limit(const NICADAPTER_PORT_ENTRY* port, CNA_UINT32 active_vfs) {
    CNA_SRIOV_CAPS caps1{}, caps2{};
    CNA_UINT32 limit = active_vfs;
    if (cnainterface_getSRIOVCapabilities(handle_of(port), &caps1, &caps2) == 0) {
        const CNA_UINT32 most = std::max(caps1.MaxVF, caps2.MaxVF);
        if (most != 0) limit = most;
    }
    // A wrong capability answer must not make billions of queries.
    if (limit > static_cast<CNA_UINT32>(kMaxVfSlots)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "VF walk limit %u cut to %d\n", static_cast<unsigned>(limit), kMaxVfSlots);
        limit = kMaxVfSlots;
    }
    // The cast cannot change the value, since the limit is at most kMaxVfSlots here.
    return static_cast<int>(limit);
}

// The format comes in at run time, so it must take exactly two strings, two unsigned numbers and
// one long long, in this order. The instance is widened before 1 is added, so even the largest int
// cannot overflow; instance 0 is shown as 1.
void print_heading(const char* format, const NICADAPTER_ADAPTER_ENTRY* adapter, const NICADAPTER_PORT_ENTRY* port,
                   int instance) {
    TRACEN_LOG(TRACEN_LEVEL_USER, format, text32(adapter->adapter.Model).c_str(),
               text32(adapter->adapter.SerialNumber).c_str(), static_cast<unsigned>(port->port.PhysPortNo),
               static_cast<unsigned>(port->port.FunctionID), static_cast<long long>(instance) + 1);
}

// Lack of support is told to the user with the model name, while any other code goes to the trace
// only. The caller still has to return the code itself.
void report_pf_failure(const NICADAPTER_ADAPTER_ENTRY* adapter, int rc) {
    if (not_supported(rc))
        TRACEN_LOG(TRACEN_LEVEL_USER, "SR-IOV PF info not supported for this CNA/port/OS (%s)\n",
                   nicsriov2_getModel(adapter));
    else
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_SRIOVGetPfInfo failed ret=%d\n", rc);
}

}  // namespace nicsriov

// ---- physical-function information ------------------------------------------------

int nicsriov2_display_pf_info(int instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (no_port(instance, &adapter, &port)) return CLI_ERR_CLI_PORTINV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Physical Port %d Physical Function %d\n",
               static_cast<int>(port->port.PhysPortNo) + 1,
               static_cast<int>(port->port.FunctionID));
    CNA_SRIOV_PF_INFO info;
    if (int rc = nicsriov::query_pf_info(port, &info)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_SRIOVGetPfInfo failed ret=%d\n", rc);
        return rc;
    }
    value_or_na("   Number of VFs                     ", info.num_active_vfs);
    value_or_na("   Number of VFs Assigned to VMs     ", info.num_assigned_vfs);
    const int os = cfgn_getOS();
    // On the two systems with these codes the split of VPs between PF and VFs is left out, and
    // only the total is shown.
    if (os != 1 && os != 2) {
        value_or_na("   Number of PF VPs                  ", info.num_ff_pf_active_vports);
        value_or_na("   Number of VPs used by VFs         ", info.num_ff_vf_active_vports);
    }
    value_or_na("   Total VPs used                    ", info.num_ff_active_vports);
    return 0;
}

// Starts from one port but covers its whole adapter: instances whose adapter has the same serial
// number are reported, grouped by physical port 1 and then 2. The adapter is tested for
// suppression once, before anything is printed.
int nicsriov2_display_Pysical_Function_Information(int port_instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (no_port(port_instance, &adapter, &port)) return CLI_ERR_CLI_PORTINV;
    if (nicsriov::suppressed(adapter)) return CLI_ERR_WQM_NOT_SUPPORTED;
    const std::string serial = nicsriov::text32(adapter->adapter.SerialNumber);
    int total = 0;
    const int count = nicadapter_get_number_of_active_ports();
    for (int physical = 1; physical <= 2; ++physical) {
        // Starts at 0 for each physical port, so a port number with no matching instance adds
        // nothing to the total. A single-port adapter therefore passes the second round without an
        // error.
        int rc = 0;
        for (int i = 0; i < count; ++i) {
            NICADAPTER_ADAPTER_ENTRY* other = nullptr;
            NICADAPTER_PORT_ENTRY* other_port = nullptr;
            // An instance without entries is passed over, so a gap in the numbering does not end
            // the search.
            if (!nicsriov::entries(i, &other, &other_port)) continue;
            if (nicsriov::text32(other->adapter.SerialNumber) != serial) continue;
            // The stored port number counts from 0, hence the 1 added before comparing: stored 0
            // matches physical port 1.
            if (static_cast<int>(other_port->port.PhysPortNo) + 1 != physical) continue;
            rc = nicsriov2_display_pf_info(i);
        }
        total += rc;
    }
    if (total == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully got SR-IOV info.\n");
    else if (nicsriov::not_supported(total)) TRACEN_LOG(TRACEN_LEVEL_USER, "Not supported for this CNA/port/OS.\n");
    else TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to get SR-IOV info.\n");
    return total;
}

// ---- VF list and details ----------------------------------------------------------

int nicsriov2_SRIOVDisplayVirtualFunctionList(int instance, int selector) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (no_port(instance, &adapter, &port)) return CLI_ERR_CLI_PORTINV;
    nicsriov::print_heading(kVfListHeading, adapter, port, instance);
    CNA_SRIOV_PF_INFO pf;
    if (int rc = nicsriov::query_pf_info(port, &pf)) {
        nicsriov::report_pf_failure(adapter, rc);
        return rc;
    }
    const int limit = nicsriov::vf_walk_limit(port, pf.num_active_vfs);
    // One selected VF is one expected, so the walk ends once it was shown.
    const CNA_UINT32 expected = selector == -1 ? pf.num_active_vfs : 1;
    CNA_UINT32 shown = 0;
    int found = 0, rc = 0;
    // Two bounds are needed: the slot limit ends the walk when fewer VFs answer than the PF
    // counts, and the expected count avoids querying empty slots after the last VF.
    for (int j = 0; j < limit && shown < expected; ++j) {
        CNA_SRIOV_VF_INFO vf;
        rc = nicsriov::query_vf_info(port, j, &vf);
        // Lack of support is taken to hold for the remaining slots too, so the walk stops and this
        // code is returned. Other failures concern just the one slot.
        if (nicsriov::not_supported(rc)) break;
        if (rc != 0) continue;
        // Counts answering slots even when they are not printed. The selector is compared with
        // this count, so the increment must come before the filter.
        ++found;
        if (selector != -1 && found - 1 != selector) continue;
        const std::string mac = nicsriov2_get_MAC_string(vf.current_mac.mac_address);
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   " (%3d) VF Function ID %3lld  MAC Address: %-17s  VLAN ID: %3lld  Bandwidth(min-max): %3d-%3d Name: "
                   "%s\n",
                   j + 1, static_cast<long long>(vf.vf_id), mac.c_str(), static_cast<long long>(vf.vlan_id),
                   static_cast<int>(vf.bandwidth.min_bw), static_cast<int>(vf.bandwidth.max_bw), "NA");
        ++shown;
    }
    // Nothing printed has two meanings: no VF answered at all, or the selected position was not
    // reached. The second message shows the position counted from 1, as the user sees it.
    if (shown == 0) {
        if (selector == -1) TRACEN_LOG(TRACEN_LEVEL_USER, "No VF(s) to display\n");
        else TRACEN_LOG(TRACEN_LEVEL_USER, "VF num %lld not found.\n", static_cast<long long>(selector) + 1);
    }
    return rc;
}

int nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(int port_instance, int selector) {
    return nicsriov2_SRIOVDisplayVirtualFunctionList(port_instance, selector);
}

// Walks the slots like the list function but prints a block of rows for each chosen VF. A failed
// slot is skipped without changing the result: once the PF query has succeeded, the function
// returns 0 even if nothing could be shown.
int nicsriov2_sriov_SRIOVDisplayVirtualFunctionDetails(int instance, int selector) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (no_port(instance, &adapter, &port)) return CLI_ERR_CLI_PORTINV;
    nicsriov::print_heading(kVfInfoHeading, adapter, port, instance);
    CNA_SRIOV_PF_INFO pf;
    if (int rc = nicsriov::query_pf_info(port, &pf)) {
        nicsriov::report_pf_failure(adapter, rc);
        return rc;
    }
    // Ends before the capability query and the walk. Without active VFs this counts as success,
    // not as an error.
    if (pf.num_active_vfs == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No VF(s) to display\n");
        return 0;
    }
    // Two selector values ask for all VFs. Both must be recognised here, since otherwise the
    // special value would be compared with the position and match no VF.
    const bool every = selector == -1 || selector == NICSRIOV_SELECT_DETAILS_ALL;
    const CNA_UINT32 expected = every ? pf.num_active_vfs : 1;
    const int limit = nicsriov::vf_walk_limit(port, pf.num_active_vfs);
    CNA_UINT32 shown = 0;
    int found = 0;
    for (int i = 0; i < limit && shown < expected; ++i) {
        CNA_SRIOV_VF_INFO vf;
        const int vf_rc = nicsriov::query_vf_info(port, i, &vf);
        CNA_SRIOV_GET_VPORT_INFO vport;
        const int vp_rc = nicsriov::query_vport(port, selector == -1 ? -1 : static_cast<CNA_INT32>(vf.vf_id), &vport);
        if (vf_rc != 0) continue;
        ++found;
        if (!every && found - 1 != selector) continue;
        // The blank line goes in front of the second and later blocks, so there is none before the
        // first or after the last.
        if (shown > 0) TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Virtual Function ID: %lld\n", static_cast<long long>(vf.vf_id));
        TRACEN_LOG(TRACEN_LEVEL_USER, "     Name                      : %s\n", "NA");
        // The VPort query is optional information: when it fails, just this row is missing and the
        // rest of the VF is still printed.
        if (vp_rc == 0) {
            if (is_default_vport(vport.vport_info.vport_id))
                TRACEN_LOG(TRACEN_LEVEL_USER, "     VPort ID                  : %s\n", "Default VPort");
            else
                TRACEN_LOG(TRACEN_LEVEL_USER, "     VPort ID                  : %lld\n",
                           static_cast<long long>(vport.vport_info.vport_id));
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "     Minimum bandwidth         : %lld\n",
                   static_cast<long long>(vf.bandwidth.min_bw));
        TRACEN_LOG(TRACEN_LEVEL_USER, "     Maximum bandwidth         : %lld\n",
                   static_cast<long long>(vf.bandwidth.max_bw));
        TRACEN_LOG(TRACEN_LEVEL_USER, "     VF MAC address            : %s\n",
                   nicsriov2_get_MAC_string(vf.current_mac.mac_address));
        // Support is a property of the PF, so the flag comes from its record while the ID comes
        // from the VF. Without support both rows are left out, as the ID would mean nothing.
        if (pf.swCapability.vlan_support) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "     VLAN Support              : %s\n", "enabled");
            TRACEN_LOG(TRACEN_LEVEL_USER, "     Port VLAN ID              : %lld\n",
                       static_cast<long long>(vf.vlan_id));
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "     RSS Support               : %s\n",
                   flag_text(pf.swCapability.vf_rss_support));
        TRACEN_LOG(TRACEN_LEVEL_USER, "     Anti MAC spoofing support : %s\n", flag_text(vf.anti_mac_spoof));
        ++shown;
    }
    if (shown == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "No VF(s) to display\n");
    return 0;
}

// Prints the details heading without any VF rows and doubles as the port check for the
// command-line settings: a nonzero result means nothing was printed and the caller should stop.
int nicsriov2_DisplayVFInfoLine(int instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (no_port(instance, &adapter, &port)) return CLI_ERR_CLI_PORTINV;
    nicsriov::print_heading(kVfInfoHeading, adapter, port, instance);
    return 0;
}

// ---- save operations ----------------------------------------------------------------

namespace {

// One set of messages per setting, so that all saves share save_outcome. The texts are printed as
// they are and must bring their own line end.
struct SaveTexts {
    const char* ok;
    const char* not_supported;
    const char* failed;
};

constexpr SaveTexts kMacTexts = {"Successfully saved MAC Adress\n",
                                 "MAC Adress saving is not supported for this OS/Adapter/Port/VF\n",
                                 "Failed to save MAC Adress\n"};
constexpr SaveTexts kSpoofTexts = {"Successfully set Anti MAC Spoof Check\n",
                                   "Anti MAC Spoof Check setting is not supported for this OS/Adapter/Port/VF\n",
                                   "Failed to set Anti MAC Spoof Check\n"};
constexpr SaveTexts kVlanTexts = {"Successfully saved VLAN ID\n",
                                  "VLAN ID saving is not supported for this OS/Adapter/Port/VF\n",
                                  "Failed to save VLAN ID\n"};
constexpr SaveTexts kBandwidthTexts = {"Successfully saved Minimum and Maximum Bandwidth\n",
                                       "Bandwidth saving is not supported for this OS/Adapter/Port/VF\n",
                                       "Failed to save Minimum and/or Maximum Bandwidth\n"};

// Prints exactly one of the three messages and hands the code back unchanged, which lets each save
// function return the library call and its report in a single expression.
int save_outcome(const SaveTexts& texts, int rc) {
    if (rc == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "%s", texts.ok);
    else if (nicsriov::not_supported(rc)) TRACEN_LOG(TRACEN_LEVEL_USER, "%s", texts.not_supported);
    else TRACEN_LOG(TRACEN_LEVEL_USER, "%s", texts.failed);
    return rc;
}

// For callers that need no adapter data. Null means the instance has no port entry; the trace line
// has then already been written.
NICADAPTER_PORT_ENTRY* port_of(int instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    return no_port(instance, &adapter, &port) ? nullptr : port;
}

// Turns the zero-based index into the number shown to users. It is widened first, so adding 1
// cannot overflow. The library calls still get the index itself.
long long shown_vf(int vf) { return static_cast<long long>(vf) + 1; }

}  // namespace

// The pointer must give access to as many bytes as the address array in cna_mac_t holds, because
// that many are copied. It is tested before the port is looked up, so a null address is reported
// as invalid input even when the port is wrong too.
int nicsriov2_save_SRIOV_VF_MAC(int instance, int vf, const CNA_UINT8* mac) {
    if (mac == nullptr) return CLI_ERR_CLI_INV;
    NICADAPTER_PORT_ENTRY* port = port_of(instance);
    if (port == nullptr) return CLI_ERR_CLI_PORTINV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to set SR-IOV VF MAC Address to %s for Virtual Function %lld\n",
               nicsriov2_get_MAC_string_v2(mac), shown_vf(vf));
    // The library takes the address by value in its own type, so the raw bytes are copied into a
    // cleared structure first.
    cna_mac_t value{};
    std::memcpy(value.mac_address, mac, sizeof value.mac_address);
    CNA_UINT64 reserved = 0;
    return save_outcome(kMacTexts, cnainterface_SRIOVSetVfMacAddress(nicsriov::handle_of(port),
                                                                     static_cast<CNA_UINT32>(vf), value, &reserved));
}

// The value is passed on as given; the limit to 0 or 1 for typed answers is applied earlier, in
// number_answer.
int nicsriov2_save_VF_MAC_spoof(int instance, int vf, int value) {
    NICADAPTER_PORT_ENTRY* port = port_of(instance);
    if (port == nullptr) return CLI_ERR_CLI_PORTINV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to set Anti MAC Spoof Check to %d for Virtual Function %lld\n", value,
               shown_vf(vf));
    CNA_UINT64 reserved = 0;
    return save_outcome(kSpoofTexts,
                        cnainterface_SRIOVSetVfAntiMacSpoofChk(nicsriov::handle_of(port), static_cast<CNA_UINT32>(vf),
                                                               static_cast<CNA_UINT32>(value), &reserved));
}

int nicsriov2_save_VF_VLAN_ID(int instance, int vf, int vlan) {
    NICADAPTER_PORT_ENTRY* port = port_of(instance);
    if (port == nullptr) return CLI_ERR_CLI_PORTINV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to set VLAN ID to %d for Virtual Function %lld\n", vlan, shown_vf(vf));
    CNA_UINT64 reserved = 0;
    return save_outcome(kVlanTexts,
                        cnainterface_SRIOVSetVfPortVlanId(nicsriov::handle_of(port), static_cast<CNA_UINT32>(vf),
                                                          static_cast<CNA_UINT32>(vlan), &reserved));
}

// Both bounds go out in one call, so there is no separate save for one of them. A caller changing
// only the maximum must supply the present minimum as well.
int nicsriov2_save_VF_BW(int instance, int vf, int minimum, int maximum) {
    NICADAPTER_PORT_ENTRY* port = port_of(instance);
    if (port == nullptr) return CLI_ERR_CLI_PORTINV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to set Minimum (%d) and Maximum (%d) Bandwidth for Virtual Function %lld\n",
               minimum, maximum, shown_vf(vf));
    CNA_UINT64 reserved = 0;
    return save_outcome(kBandwidthTexts, cnainterface_SRIOVSetVfBandwidth(
                                             nicsriov::handle_of(port), static_cast<CNA_UINT32>(vf),
                                             static_cast<CNA_UINT32>(minimum), static_cast<CNA_UINT32>(maximum),
                                             &reserved));
}

// Carries out one setting chosen by the parsed user input, with the selector as the VF index.
// Nothing is asked and no current value is read, so a save is made even when the value is already
// in force.
int nicsriov2_sriov_SRIOVC_ConfigureParamters(int port_instance, int selector) {
    const NICSRIOV_USER_INPUT* input = nicsriov_get_user_input();
    if (input == nullptr) return CLI_ERR_CLI_INV;
    // The heading comes first so that the save messages appear below it, and a wrong port ends
    // here. An unknown action is noticed only afterwards, so its heading is still printed.
    if (int rc = nicsriov2_DisplayVFInfoLine(port_instance)) return rc;
    switch (input->action) {
    case NICSRIOV_ACTION_VF_SET_MAC: return nicsriov2_save_SRIOV_VF_MAC(port_instance, selector, input->vf_mac.Data);
    case NICSRIOV_ACTION_VF_SET_SPOOF: return nicsriov2_save_VF_MAC_spoof(port_instance, selector, input->anti_spoof);
    case NICSRIOV_ACTION_VF_SET_VLAN: return nicsriov2_save_VF_VLAN_ID(port_instance, selector, input->vf_vlan);
    case NICSRIOV_ACTION_VF_SET_BANDWIDTH:
        return nicsriov2_save_VF_BW(port_instance, selector, input->min_bandwidth, input->max_bandwidth);
    default: return CLI_ERR_CLI_INV;
    }
}

// ---- current values -----------------------------------------------------------------

namespace {

// The VF record of a VF the PF counts as active; 0 or the code.
int current_vf(int instance, int vf, CNA_SRIOV_PF_INFO* pf, CNA_SRIOV_VF_INFO* info) {
    NICADAPTER_PORT_ENTRY* port = port_of(instance);
    if (port == nullptr) return CLI_ERR_CLI_PORTINV;
    if (int rc = nicsriov::query_pf_info(port, pf)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_SRIOVGetPfInfo failed ret=%d\n", rc);
        return rc;
    }
    // Valid indexes run from 0 to the active count minus 1: with 4 active VFs, 3 is accepted and 4
    // is refused, and with none every index is refused. Comparing as long long keeps the unsigned
    // count from turning a signed index into a large number.
    if (vf < 0 || static_cast<long long>(vf) >= static_cast<long long>(pf->num_active_vfs)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "vfn_idx=%d is out of range (%d-%d) \n", vf, 0,
                   static_cast<int>(pf->num_active_vfs) - 1);
        return CLI_ERR_CLI_INV;
    }
    return nicsriov::query_vf_info(port, vf, info);
}

}  // namespace

// Writes six bytes, and only after both queries succeeded; on failure the caller's buffer keeps
// its contents. The other getters treat their outputs the same way.
int nicsriov2_get_current_MAC(int instance, int vf, CNA_UINT8* mac) {
    if (mac == nullptr) return CLI_ERR_CLI_INV;
    CNA_SRIOV_PF_INFO pf;
    CNA_SRIOV_VF_INFO info;
    if (int rc = current_vf(instance, vf, &pf, &info)) return rc;
    std::memcpy(mac, info.current_mac.mac_address, 6);
    return 0;
}

int nicsriov2_get_current_Anti_MAC_Spoof_check(int instance, int vf, int* value) {
    if (value == nullptr) return CLI_ERR_CLI_INV;
    CNA_SRIOV_PF_INFO pf;
    CNA_SRIOV_VF_INFO info;
    if (int rc = current_vf(instance, vf, &pf, &info)) return rc;
    *value = info.anti_mac_spoof;
    return 0;
}

// Without VLAN support in the PF the result is 0 whatever the VF record contains, and the call
// still succeeds.
int nicsriov2_get_current_VLAN_ID(int instance, int vf, int* value) {
    if (value == nullptr) return CLI_ERR_CLI_INV;
    CNA_SRIOV_PF_INFO pf;
    CNA_SRIOV_VF_INFO info;
    if (int rc = current_vf(instance, vf, &pf, &info)) return rc;
    *value = pf.swCapability.vlan_support ? static_cast<int>(info.vlan_id) : 0;
    return 0;
}

// Both bounds come from one VF record, so they belong to the same moment.
int nicsriov2_get_current_BW(int instance, int vf, int* minimum, int* maximum) {
    if (minimum == nullptr || maximum == nullptr) return CLI_ERR_CLI_INV;
    CNA_SRIOV_PF_INFO pf;
    CNA_SRIOV_VF_INFO info;
    if (int rc = current_vf(instance, vf, &pf, &info)) return rc;
    *minimum = static_cast<int>(info.bandwidth.min_bw);
    *maximum = static_cast<int>(info.bandwidth.max_bw);
    return 0;
}

// ---- value dialogues ----------------------------------------------------------------

namespace {

// The answer: a line read after the prompt when interactive, else the
// caller's text (at most 255 characters). 0 or 100.
int answer_of(const std::string& prompt, const char* text, std::string* answer) {
    // In interactive mode the caller's text is ignored, even when it is given. Outside it no
    // prompt is printed and a null text is refused, which is what stops the dialogue when it runs
    // without a user.
    if (cfi_in_interactive_mode()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s", prompt.c_str());
        char line[kAnswerSize] = {};
        if (cfi_ui_readUserInput(line, sizeof line) != 0) return CLI_ERR_CLI_INV;
        *answer = line;
        return 0;
    }
    if (text == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Incorrect NULL pointer\n");
        return CLI_ERR_CLI_INV;
    }
    *answer = std::string(text, strnlen(text, kAnswerSize - 1));
    return 0;
}

void invalid_answer(const std::string& answer) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "The entered string \"%s\" is invalid.\n", answer.c_str());
}

// A number answer within 0..maximum; an empty answer keeps `current`.
// Each failed test says so once.
int number_answer(const std::string& answer, int current, int maximum, int* value) {
    if (answer.empty()) {
        *value = current;
        return 0;
    }
    bool refused = false;
    if (!nutils_only_digits(answer.c_str())) {
        invalid_answer(answer);
        refused = true;
    }
    // Stays at -1 when the answer contains no digit, which the range test below then refuses.
    long long n = -1;
    const size_t start = answer.find_first_of("0123456789");
    if (start != std::string::npos) {
        n = 0;
        // The test against INT_MAX ends the loop as soon as the number has grown past an int, so a
        // very long answer cannot overflow long long. The largest possible result is 21474836479,
        // which still fails the range test.
        for (size_t i = start; i < answer.size() && answer[i] >= '0' && answer[i] <= '9' && n <= INT_MAX; ++i)
            n = n * 10 + (answer[i] - '0');
    }
    // Skipped after the digit test has already complained, so the user sees one message per
    // answer.
    if (!refused && (n < 0 || n > maximum)) {
        invalid_answer(answer);
        refused = true;
    }
    if (refused) return CLI_ERR_CLI_INV;
    *value = static_cast<int>(n);
    return 0;
}

// The pattern must hold a single %d; a literal percent sign has to be doubled, so "0%%..100%%"
// appears as "0%..100%". Text beyond 127 characters would be cut.
std::string format(const char* pattern, int a) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

}  // namespace

// The current address is read before the question because the prompt shows it. It is handed to the
// caller as well, who compares it with the new one to see whether a save is needed. An empty
// answer makes both equal.
int nicsriov2_process_MAC_configuration(int instance, int vf, const char* text, CNA_UINT8* current,
                                        CNA_UINT8* value) {
    if (current == nullptr || value == nullptr) return CLI_ERR_CLI_INV;
    if (int rc = nicsriov2_get_current_MAC(instance, vf, current)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "nicsriov2_get_current_MAC failed ret=%d\n", rc);
        return rc;
    }
    std::string answer;
    const std::string prompt = std::string("Set MAC Address [") + nicsriov2_get_MAC_string_v2(current) + "]: ";
    if (int rc = answer_of(prompt, text, &answer)) return rc;
    if (answer.empty()) {
        std::memcpy(value, current, 6);
        return 0;
    }
    // The parser gets a zero-filled array of its own; copying one byte less than its size
    // guarantees the terminating zero.
    char buffer[kAnswerSize] = {};
    std::strncpy(buffer, answer.c_str(), sizeof buffer - 1);
    CNA_MACADDR mac{};
    if (nicadapter_StrToMACADDR(buffer, &mac) != 0) {
        invalid_answer(answer);
        return CLI_ERR_CLI_INV;
    }
    std::memcpy(value, mac.Data, 6);
    return 0;
}

int nicsriov2_process_Anti_MAC_Spoof_check_configuration(int instance, int vf, const char* text, int* current,
                                                         int* value) {
    if (current == nullptr || value == nullptr) return CLI_ERR_CLI_INV;
    if (int rc = nicsriov2_get_current_Anti_MAC_Spoof_check(instance, vf, current)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "nicsriov2_get_current_Anti_MAC_Spoof_check failed ret=%d\n", rc);
        return rc;
    }
    std::string answer;
    if (int rc = answer_of(format("Set Anti MAC Spoof check (0=disabled; 1=enabled) [%d]: ", *current), text,
                           &answer))
        return rc;
    // A maximum of 1 restricts the answer to 0 or 1.
    return number_answer(answer, *current, 1, value);
}

int nicsriov2_process_VLAN_ID_configuration(int instance, int vf, const char* text, int* current, int* value) {
    if (current == nullptr || value == nullptr) return CLI_ERR_CLI_INV;
    if (int rc = nicsriov2_get_current_VLAN_ID(instance, vf, current)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "nicsriov2_get_current_VLAN_ID failed ret=%d\n", rc);
        return rc;
    }
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "Set VLAN ID (0..%d) [%d]", kMaxVlan, *current);
    std::string answer;
    if (int rc = answer_of(prompt, text, &answer)) return rc;
    return number_answer(answer, *current, kMaxVlan, value);
}

// Reads both bounds, then asks for the minimum and the maximum, each with its own default. Any
// refusal becomes the one invalid-input code, and the four outputs can be partly filled at that
// point, so they count only when 0 is returned.
int nicsriov2_process_BANDWIDTH_configuration(int instance, int vf, const char* text, int* current_min,
                                              int* current_max, int* new_min, int* new_max) {
    if (current_min == nullptr || current_max == nullptr || new_min == nullptr || new_max == nullptr)
        return CLI_ERR_CLI_INV;
    if (int rc = nicsriov2_get_current_BW(instance, vf, current_min, current_max)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "nicsriov2_get_current_BW failed ret=%d\n", rc);
        return rc;
    }
    std::string answer;
    int rc = answer_of(format("Set Minimum Bandwidth (0%%..100%%) [%d]: ", *current_min), text, &answer);
    if (rc == 0) rc = number_answer(answer, *current_min, 100, new_min);
    // The maximum is asked for also after a refused minimum.
    int rc_max = answer_of(format("Set Maximum Bandwidth (0%%..100%%) [%d]: ", *current_max), text, &answer);
    if (rc_max == 0) rc_max = number_answer(answer, *current_max, 100, new_max);
    // Must come before the comparison, because a refused answer leaves its output unwritten.
    if (rc != 0 || rc_max != 0) return CLI_ERR_CLI_INV;
    // Equal bounds are allowed: 20 and 20 pass, while a minimum of 50 with a maximum of 20 is
    // refused. Since an empty answer keeps the old value, a new minimum can also clash with an
    // unchanged maximum.
    if (*new_max < *new_min) {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "Suspeced min value (%lld) is greater than max (%lld); Numbers entered in revers.\n",
                   static_cast<long long>(*new_min), static_cast<long long>(*new_max));
        return CLI_ERR_CLI_INV;
    }
    return 0;
}

// ---- interactive dialogue -----------------------------------------------------------

int nicsriov2_sriov_SRIOVConfigureVirtualFunctions(int port_instance, int vf) {
    NICADAPTER_PORT_ENTRY* port = port_of(port_instance);
    if (port == nullptr) return CLI_ERR_CLI_PORTINV;
    CNA_SRIOV_PHASE2_CAPS caps{};
    if (cnainterface_GetSriovPhase2Caps(nicsriov::handle_of(port), &caps) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to determine SR-IOV features availability\n");
        return CLI_ERR_CLI_SRIOV_FEATURE_NOT_SUPPORTED;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "SetVfPortVlanId=%d SetVfBandwidth=%d SetVFMacaddr=%d SetVfAntiMacSpoof=%d\n",
               caps.SetVfPortVlanId, caps.SetVfBandwidth, caps.SetVFMacaddr, caps.SetVfAntiMacSpoof);
    // A setting is offered only when the capability record reports it and its configuration bit is
    // set. The four flags guard both the question and the save further down.
    const bool vlan = caps.SetVfPortVlanId && cfgn_get_lanvora_bitmask1_bit_value_v2(22);
    const bool bandwidth = caps.SetVfBandwidth && cfgn_get_lanvora_bitmask1_bit_value_v2(23);
    const bool mac = caps.SetVFMacaddr && cfgn_get_lanvora_bitmask1_bit_value_v2(20);
    const bool spoof = caps.SetVfAntiMacSpoof && cfgn_get_lanvora_bitmask1_bit_value_v2(21);

    // The dialogue has no text of its own: without prompts it is refused.
    int vlan_now = 0, vlan_new = 0;
    if (vlan && nicsriov2_process_VLAN_ID_configuration(port_instance, vf, nullptr, &vlan_now, &vlan_new) != 0)
        return CLI_ERR_CLI_INV;
    int min_now = 0, max_now = 0, min_new = 0, max_new = 0;
    if (bandwidth &&
        nicsriov2_process_BANDWIDTH_configuration(port_instance, vf, nullptr, &min_now, &max_now, &min_new,
                                                  &max_new) != 0)
        return CLI_ERR_CLI_INV;
    CNA_UINT8 mac_now[6] = {}, mac_new[6] = {};
    if (mac && nicsriov2_process_MAC_configuration(port_instance, vf, nullptr, mac_now, mac_new) != 0)
        return CLI_ERR_CLI_INV;
    int spoof_now = 0, spoof_new = 0;
    if (spoof &&
        nicsriov2_process_Anti_MAC_Spoof_check_configuration(port_instance, vf, nullptr, &spoof_now, &spoof_new) != 0)
        return CLI_ERR_CLI_INV;
    // Nothing could be asked, which is reported as invalid input. Users who merely keep all their
    // values do not end up here, because this looks at availability and not at changes.
    if (!vlan && !bandwidth && !mac && !spoof) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No parameters available for setting\n");
        return CLI_ERR_CLI_INV;
    }
    if (cfi_in_interactive_mode()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        // Any reply other than 1 abandons the changes. That is the user's decision and not a
        // failure, so the result is 0.
        if (nutils_ProceedQuestion("Save modified parameters?") != 1) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Setting parameters abandoned by user.\n");
            return 0;
        }
    }
    int attempts = 0, sum = 0, first_failure = 0;
    // Records each save that was really tried. The first nonzero code is kept apart from the sum,
    // because codes of opposite sign could cancel out there and hide a failure.
    auto count = [&](int rc) {
        ++attempts;
        sum += rc;
        if (first_failure == 0) first_failure = rc;
    };
    // Only changed values are written, and a failed save does not keep the following ones from
    // being tried. Earlier saves are not undone when a later one fails.
    if (vlan && vlan_new != vlan_now) count(nicsriov2_save_VF_VLAN_ID(port_instance, vf, vlan_new));
    // A change of either bound sends both, since they are saved together: going from 10-50 to
    // 10-60 writes 10 and 60.
    if (bandwidth && (min_new != min_now || max_new != max_now))
        count(nicsriov2_save_VF_BW(port_instance, vf, min_new, max_new));
    if (mac && std::memcmp(mac_new, mac_now, sizeof mac_now) != 0)
        count(nicsriov2_save_SRIOV_VF_MAC(port_instance, vf, mac_new));
    if (spoof && spoof_new != spoof_now) count(nicsriov2_save_VF_MAC_spoof(port_instance, vf, spoof_new));
    if (attempts == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Skipping set oparation. Nothing changed.\n");
    if (sum == 0 && first_failure == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved value(s)\n");
    else if (attempts == 1) TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to set value.\n");
    else TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to set one of more values.\n");
    // The first refused save is the dialogue's answer.
    return first_failure;
}

// Runs the dialogue and may wait for the user afterwards, so that the messages can be read. The
// pause depends on two mode checks and does not affect the result, which is taken beforehand.
int nicsriov2_SRIOV_local_test(int port_instance, int vf) {
    const int rc = nicsriov2_sriov_SRIOVConfigureVirtualFunctions(port_instance, vf);
    if (cfi_checkPause() == 0 && checkInteractiveController_2() != 1) cfi_ui_pause(nullptr);
    return rc;
}
