// The SR-IOV status display and the NIC-partitioning facts it depends on:
// with partitioning active on a physical port, SR-IOV is stored but not used.
#include "teaming/nicsriov.h"

#include "nicsriov_internal.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

// Gathers NPAR facts from the management interfaces and combines them with the SR-IOV status, to
// show whether stored SR-IOV settings are in use. nicsriov_BuildAdapterNPARInformation must run
// first: it fills the list behind these two globals, which nicsriov_isNPAREnabledOnAdapter
// searches by serial number. With an empty list that check answers 0, the same as for NPAR being
// off. nicsriov_display_sriov_status queries the adapter, asks that check and prints the result.
// The pointer refers to storage owned by g_npar_list, so a rebuild makes any copy of it invalid.
NICSRIOV_NPAR_INFO* gNparMgmtList = nullptr;
CNA_UINT32 gNparListCount = 0;

namespace {

std::vector<NICSRIOV_NPAR_INFO> g_npar_list;

constexpr CNA_UINT32 kSlot = 64;
constexpr CNA_UINT32 kNameBuffer = 8192;
// The name buffer is split into fixed slots of 64 bytes, so 8192 bytes hold 128 names.
constexpr CNA_UINT32 kMaxNames = kNameBuffer / kSlot;
constexpr CNA_SIZE kRegionBytes = sizeof(CNA_NPAR_ROM_SETTINGS_T) * NICSRIOV_NPAR_REGION_RECORDS;
static_assert(kRegionBytes == 2048);

void trace_failure(const char* call, int rc) { TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s failed ret=%d\n", call, rc); }

// Fills one list entry by separate calls on the same device name. A call that fails is traced and
// leaves its valid bit unset while the others still run, so readers must test the bit before they
// use the matching field.
void fill_entry(NICSRIOV_NPAR_INFO& e, const char* slot) {
    std::memcpy(e.management_function, slot, kSlot - 1);
    e.management_function[kSlot - 1] = '\0';
    char* device = e.management_function;

    // The serial number call writes a whole VPD field.
    std::array<char, 128> serial{};
    // The answer goes to a larger local buffer first and is then cut to the entry's field, whose
    // last byte is left alone.
    int rc = cnainterface_NparGetSerialID(device, serial.data());
    if (rc == 0) {
        std::memcpy(e.serial_number, serial.data(), sizeof e.serial_number - 1);
        e.valid_bits |= NICSRIOV_NPAR_VALID_SERIAL;
    } else {
        trace_failure("cnainterface_NparGetSerialID", rc);
    }

    std::array<CNA_UINT32, kRegionBytes / 4> region{};
    rc = cnainterface_NparR4VReadActiveNparRegion(device, kRegionBytes, region.data());
    if (rc == 0) {
        std::memcpy(e.active_region, region.data(), kRegionBytes);
        e.valid_bits |= NICSRIOV_NPAR_VALID_REGION;
    } else {
        trace_failure("cnainterface_NparR4VReadActiveNparRegion", rc);
    }

    CNA_UINT32 size = 0;
    rc = cnainterface_NparGetPCIFunctionCapabilityMasks(device, nullptr, &size);
    // The first call passes no buffer and is expected to fail while reporting the size it needs; a
    // failure with size 0 is final.
    if (rc != 0 && size != 0) {
        // The size is rounded up to whole words for the buffer, and a partial last word is dropped
        // again below: 10 bytes give a 3-word buffer of 12 bytes, of which 2 masks are kept.
        std::vector<CNA_UINT32> masks((size + 3) / 4, 0);
        CNA_UINT32 bytes = static_cast<CNA_UINT32>(masks.size() * 4);
        rc = cnainterface_NparGetPCIFunctionCapabilityMasks(device, masks.data(), &bytes);
        if (rc == 0) {
            masks.resize(std::min<size_t>(masks.size(), size / 4));
            e.capability_masks = std::move(masks);
            e.valid_bits |= NICSRIOV_NPAR_VALID_MASKS;
        }
    }
    if (rc != 0) trace_failure("cnainterface_NparGetPCIFunctionCapabilityMasks", rc);

    rc = cnainterface_NparGetFeatureExclusivityMask(device, &e.feature_exclusivity_mask);
    if (rc == 0) e.valid_bits |= NICSRIOV_NPAR_VALID_EXCLUSIVITY;
    else trace_failure("cnainterface_NparGetFeatureExclusivityMask", rc);

    if (e.valid_bits & NICSRIOV_NPAR_VALID_MASKS)
        for (CNA_UINT32 mask : e.capability_masks)
            if ((mask & NICSRIOV_NPAR_CAP_MASK) == NICSRIOV_NPAR_CAP_MASK) e.npar_capable = 1;
}

bool same_text_ignoring_case(const std::string& a, const std::string& b) {
    // The lengths are compared first because std::equal takes its length from the first text alone
    // and could otherwise run past the end of the second. The casts are needed as tolower is
    // undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A zero value goes only to the trace, so the user sees no line for a capability the adapter
// reports as 0.
void print_pf_line(const char* format, int port, CNA_UINT32 value) {
    TRACEN_LOG(value != 0 ? TRACEN_LEVEL_USER : TRACEN_LEVEL_TRACE, format, port, static_cast<long long>(value));
}

// The PF capability lines of physical ports 1 and 2 of the adapter.
void print_pf_capabilities(int port_instance) {
    for (int physical = 1; physical <= 2; ++physical) {
        const int instance = nicsriov_get_idx_of_PhysicalPort(port_instance, physical);
        NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
        NICADAPTER_PORT_ENTRY* port = nullptr;
        if (!nicsriov::entries(instance, &adapter, &port) || nicsriov::suppressed(adapter)) continue;
        CNA_SRIOV_PF_INFO info{};
        CNA_UINT64 reserved = 0;
        const int rc = cnainterface_SRIOVGetPfInfo(nicsriov::handle_of(port), &info, &reserved);
        // A port whose query fails is skipped and the other one is still printed. The failure is
        // only traced and does not change the result of the status display.
        if (rc != 0) {
            trace_failure("cnainterface_SRIOVGetPfInfo", rc);
            continue;
        }
        print_pf_line("Maximum Number of VPorts per Port %d       : %lld\n", physical, info.swCapability.num_max_vports);
        print_pf_line("Maximum Number of MAC Addresses per Port %d: %lld\n", physical,
                      info.swCapability.num_max_mac_addresses);
        print_pf_line("Maximum Number of Queue Pairs per Port %d  : %lld\n", physical,
                      info.swCapability.num_max_queue_pairs);
    }
}

}  // namespace

int nicsriov_BuildAdapterNPARInformation() {
    // Emptied before the query, so a failed or empty answer leaves no entries of an earlier
    // command behind. It also makes the resize below create fresh entries, with no valid bits
    // carried over.
    g_npar_list.clear();
    gNparMgmtList = nullptr;
    gNparListCount = 0;
    std::vector<char> names(kNameBuffer, '\0');
    CNA_UINT32 port = 0, count = 0;
    const int rc = cnainterface_NparGetMgmtFunc(names.data(), &port, &count);
    if (rc != 0 || count == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "***INFO*** no NPAR management interfaces discovered\n");
        return 0;
    }
    // The buffer holds this many names, whatever count the call reports.
    count = std::min(count, kMaxNames);
    g_npar_list.resize(count);
    for (CNA_UINT32 i = 0; i < count; ++i) fill_entry(g_npar_list[i], names.data() + i * kSlot);
    // Published only after the entries are filled and the vector has its final size, since
    // resizing could move the storage this pointer refers to.
    gNparMgmtList = g_npar_list.data();
    gNparListCount = count;
    return 0;
}

int nicsriov_isNPAREnabledOnAdapter(int port_instance) {
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (!nicsriov::entries(port_instance, &adapter, &port)) return 0;
    const std::string serial = nicsriov::text32(adapter->adapter.SerialNumber);
    const NICSRIOV_NPAR_INFO* found = nullptr;
    for (CNA_UINT32 i = 0; i < gNparListCount && found == nullptr; ++i)
        if (same_text_ignoring_case(nicsriov::text32(gNparMgmtList[i].serial_number), serial))
            found = &gNparMgmtList[i];
    // Every doubt counts as NPAR not enabled: no entry with this serial number, masks that could
    // not be read, or no mask with the NPAR capability.
    if (found == nullptr || !(found->valid_bits & NICSRIOV_NPAR_VALID_MASKS) || found->npar_capable != 1) return 0;
    if (!(found->valid_bits & NICSRIOV_NPAR_VALID_REGION)) return 0;
    // The copy holds the records of functions 0 to 7 only: a port of a higher
    // function has no record to compare with.
    const CNA_UINT32 function = port->port.FunctionID;
    if (function >= NICSRIOV_NPAR_REGION_RECORDS) return 0;
    const CNA_UINT8 physical = found->active_region[function].port_num;
    // NPAR belongs to the physical port, so all functions on it are examined and not just the
    // port's own. If functions 0 and 2 share a port_num and only the record of 2 carries the NPAR
    // mask, function 0 is reported as enabled too.
    for (const CNA_NPAR_ROM_SETTINGS_T& record : found->active_region)
        if (record.port_num == physical && record.cap_mask == NICSRIOV_NPAR_CAP_MASK) return 1;
    return 0;
}

int nicsriov_PrintNPARStatus(const char* text) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "NPAR Adapter Status                       : %s\n", text ? text : "");
    return 0;
}

int nicsriov_display_sriov_status(int port_instance) {
    // Moves to the adapter's physical port 1 if it is listed, so the display is the same whichever
    // port was named.
    const int first = nicsriov_get_idx_of_PhysicalPort(port_instance, 1);
    if (first >= 0) port_instance = first;
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    if (!nicsriov::entries(port_instance, &adapter, &port)) return CLI_ERR_CLI_NO_PORT;
    if (nicsriov::suppressed(adapter)) return CLI_ERR_WQM_NOT_SUPPORTED;

    CNA_UINT32 status = 0, vf1 = 0, vf2 = 0;
    int rc = nicsriov::query_status(port, &status, &vf1, &vf2);
    const bool npar = nicsriov_isNPAREnabledOnAdapter(port_instance) == 1;
    bool not_active = false;
    if (rc != 0) {
        if (rc == CLI_ERR_WQM_NOT_SUPPORTED)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Adapter supports SR-IOV                   : %s\n", "No");
        else
            TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", "Unknown");
        // Failure codes are folded into one after the text is chosen, so the closing message and
        // the caller see CLI_ERR_WQM_NOT_SUPPORTED.
        rc = CLI_ERR_WQM_NOT_SUPPORTED;
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Adapter supports SR-IOV                   : %s\n", "Yes");
        const char* state = "Disabled";
        if (status != 0) {
            // Set only when SR-IOV is enabled while NPAR is active. It selects the "not active"
            // wording here and the explanatory note further down.
            not_active = npar;
            state = not_active ? "Enabled (not active)" : "Enabled";
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "SR-IOV Adapter Status                     : %s\n", state);
        if (status != 0) TRACEN_LOG(TRACEN_LEVEL_USER, "SR-IOV Driver Status                      : %s\n", "Enabled");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Number of VFs on Port %d                   : %d\n", 1, static_cast<int>(vf1));
        TRACEN_LOG(TRACEN_LEVEL_USER, "Number of VFs on Port %d                   : %d\n", 2, static_cast<int>(vf2));
        TRACEN_LOG(TRACEN_LEVEL_USER, "Maximum Virtual Functions per Port        : %lld\n", 64LL);
        print_pf_capabilities(port_instance);
    }
    if (npar) nicsriov_PrintNPARStatus("Enabled");
    if (status != 0 && not_active) {
        for (const char* text : {"\n", "\n", "NOTE: The SR-IOV configuration is enabled, however not active.", "\n",
                                 "      When both NPAR and SR-IOV are enabled, NPAR takes precedence and becomes active.",
                                 "\n", "\n"})
            TRACEN_LOG(TRACEN_LEVEL_USER, "%s", text);
    }
    if (rc == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully got SR-IOV info.\n");
    else if (rc == CLI_ERR_WQM_NO_OS_SUPPORT || rc == CLI_ERR_WQM_NOT_SUPPORTED)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Not supported for this CNA/port/OS.\n");
    else TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to get SR-IOV info.\n");
    return rc;
}
