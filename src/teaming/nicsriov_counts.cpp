// Virtual-function counts: the allowed ranges per physical port and the
// counts stored in the adapter's flash, which take effect after a restart.
#include "teaming/nicsriov.h"

#include "nicsriov_internal.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Reads the VF ranges an adapter allows and writes new VF counts to it, telling the user the
// outcome. Both operations go through adapter_caps, which resolves the port instance, turns away
// an adapter that is suppressed or gives no status, and fetches one capability record per physical
// port. Saving then checks both counts of the shared command record against MaxVF before its
// single write, so a bad count leaves the stored values untouched. The NPAR check that opens a
// save reads a list which nicsriov_BuildAdapterNPARInformation must have filled beforehand.
void print_banner(std::initializer_list<const char*> lines) {
    const std::string stars(64, '*');
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", stars.c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "\n");
    for (const char* line : lines) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s", line);
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "\n");
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", stars.c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", "\n");
}

// Steps shared by ranges and counts up to the capability query: 0 and the
// two records, else the operation's code.
int adapter_caps(int port_instance, NICADAPTER_PORT_ENTRY** port, CNA_SRIOV_CAPS* caps1, CNA_SRIOV_CAPS* caps2) {
    if (nicsriov_get_user_input() == nullptr) return CLI_ERR_CLI_INV;
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    if (!nicsriov::entries(port_instance, &adapter, port)) return CLI_ERR_CLI_NO_PORT;
    if (nicsriov::suppressed(adapter)) return CLI_ERR_WQM_NOT_SUPPORTED;
    CNA_UINT32 status = 0, vf1 = 0, vf2 = 0;
    int rc = nicsriov::query_status(*port, &status, &vf1, &vf2);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_getSRIOVStatus_v2 returned %d\n", rc);
    // Whatever code the status query fails with, the caller gets CLI_ERR_WQM_NOT_SUPPORTED. The
    // real code survives only in the trace line above and in the choice of the printed word.
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", rc == CLI_ERR_WQM_NOT_SUPPORTED ? "Not Supported" : "Unknown");
        return CLI_ERR_WQM_NOT_SUPPORTED;
    }
    // Cleared before the call, so a field the call does not fill reads as zero; a MaxVF of 0 then
    // admits only the count 0.
    std::memset(caps1, 0, sizeof *caps1);
    std::memset(caps2, 0, sizeof *caps2);
    rc = cnainterface_getSRIOVCapabilities(nicsriov::handle_of(*port), caps1, caps2);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_getSRIOVCapabilities returned %d\n", rc);
    return rc;
}

int out_of_range(int count, CNA_UINT32 maximum) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "VFs (%d) value is out of range. Expected values: %d ... %d\n", count, 0,
               static_cast<int>(maximum));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Configuration abondoned.\n");
    return CLI_ERR_CLI_INV;
}

// The sign test guards the cast: -1 turned unsigned would be 4294967295. Both ends are valid, so
// with a maximum of 64 the counts 0 and 64 pass while -1 and 65 fail.
bool in_range(int count, CNA_UINT32 maximum) {
    return count >= 0 && static_cast<CNA_UINT32>(count) <= maximum;
}

}  // namespace

// With a maximum of 64 the text is first "0 ... 64," and then loses its closing comma. A null
// buffer or a size below 2 gives 1 and writes nothing; a text too long for the buffer is cut but
// still ends in a zero.
int nicsriov_get_help_string_VF_v2(char* buffer, int size, int maximum) {
    if (buffer == nullptr || size < 2) return 1;
    std::snprintf(buffer, static_cast<size_t>(size), "%d ... %d,", 0, maximum);
    const size_t len = std::strlen(buffer);
    if (len > 0 && buffer[len - 1] == ',') buffer[len - 1] = '\0';
    return 0;
}

int nicsriov_PrintRebootMessage() {
    print_banner({"***", "*** The system must be rebooted for the change to take effect.", "***"});
    return 0;
}

int nicsriov_PrintNparMustBeDisabled_PriorToconfigurationMessage() {
    print_banner({"***", "*** NPAR must be disabled and then system rebooted", "*** prior to SR-IOV configuration.",
                  "***"});
    return 0;
}

int nicsriov_display_sriov_ranges(int port_instance) {
    NICADAPTER_PORT_ENTRY* port = nullptr;
    CNA_SRIOV_CAPS caps[2];
    if (int rc = adapter_caps(port_instance, &port, &caps[0], &caps[1])) return rc;
    for (int physical = 1; physical <= 2; ++physical) {
        char text[256] = {};
        nicsriov_get_help_string_VF_v2(text, sizeof text, static_cast<int>(caps[physical - 1].MaxVF));
        TRACEN_LOG(TRACEN_LEVEL_USER, "Port %d VFs allowed values: %s\n", physical, text);
    }
    return 0;
}

int nicsriov_configure_sriov_IMPLEMENTATION(int port_instance) {
    if (nicsriov_isNPAREnabledOnAdapter(port_instance) == 1) {
        nicsriov_PrintNparMustBeDisabled_PriorToconfigurationMessage();
        return CLI_ERR_CLI_INV;
    }
    NICADAPTER_PORT_ENTRY* port = nullptr;
    CNA_SRIOV_CAPS caps[2];
    if (int rc = adapter_caps(port_instance, &port, &caps[0], &caps[1])) return rc;
    const NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    // A range test on the enumerators: the saving actions must stay next to each other in the
    // enumeration, with ON first and TWO_COUNTS last.
    if (input.action < NICSRIOV_ACTION_ON || input.action > NICSRIOV_ACTION_TWO_COUNTS) return CLI_ERR_CLI_INV;
    const int vf1 = input.vf_count_port1, vf2 = input.vf_count_port2;
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to save VF values ...\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "The VFs value to be set for Port %d is %d\n", 1, vf1);
    if (!in_range(vf1, caps[0].MaxVF)) return out_of_range(vf1, caps[0].MaxVF);
    TRACEN_LOG(TRACEN_LEVEL_USER, "The VFs value to be set for Port %d is %d\n", 2, vf2);
    // Both counts are checked before the write, so the pair 8,200 against maxima of 64 saves
    // neither value.
    if (!in_range(vf2, caps[1].MaxVF)) return out_of_range(vf2, caps[1].MaxVF);

    // The status word is derived from the counts, not from the action: 8,0 gives 1 and 0,0 gives
    // 0. Saving zero for both ports is therefore what turns SR-IOV off.
    CNA_UINT32 status = (vf1 != 0 || vf2 != 0) ? 1 : 0;
    CNA_UINT32 count1 = static_cast<CNA_UINT32>(vf1), count2 = static_cast<CNA_UINT32>(vf2), reserved = 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "cnainterface_setSRIOVStatus values pport->info.port_handle = %d cna_sriov_status=%d val1=%d val2=%d "
               "cna_reserved=%d\n",
               static_cast<int>(port->info.port_handle), static_cast<int>(status), vf1, vf2, 0);
    const int rc = cnainterface_setSRIOVStatus(nicsriov::handle_of(port), &status, &count1, &count2, &reserved);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_setSRIOVStatus returned %d\n", rc);
    if (rc == 0) nicsriov_PrintRebootMessage();
    return rc;
}

// Runs the save and adds one closing line chosen by its code, which is passed on unchanged so that
// the adapter walk can record a failure.
int nicsriov_configure_sriov(int port_instance) {
    const int rc = nicsriov_configure_sriov_IMPLEMENTATION(port_instance);
    if (rc == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved SR-IOV info.\n");
    else if (rc == CLI_ERR_WQM_NOT_SUPPORTED) TRACEN_LOG(TRACEN_LEVEL_USER, "Not supported for this CNA/port/OS.\n");
    else TRACEN_LOG(TRACEN_LEVEL_USER, "Failed/unable to save SR-IOV values.\n");
    return rc;
}
