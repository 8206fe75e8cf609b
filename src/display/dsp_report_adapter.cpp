// Adapter information, physical link status, configured port settings and
// the port and adapter configuration displays.
#include "display/dsp_reports.h"

#include "display/dsp_ports.h"
#include "display/dsp_print.h"
#include "display/dsp_switch_services.h"
#include "display/dsp_words.h"
#include "display/reports.h"
#include "dsp_report_internal.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "portmodel/cnainterface.h"
#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"

#include <cstring>
#include <string>

using dsp_report::banner_heading;
using dsp_report::text;

namespace {

// The "MAC Address Function" lines: one per port of the adapter that is an
// active instance, numbered by its PCI function.
void print_function_macs(const NICADAPTER_ADAPTER_ENTRY* adapter) {
    // An adapter entry can lack its port array, and then no MAC lines are printed.
    if (adapter->pportentry == nullptr) return;
    for (int p = 0; p < adapter->port_count; ++p) {
        const NICADAPTER_PORT_ENTRY& entry = adapter->pportentry[p];
        // A negative result means that no active instance has this MAC address, so the port is
        // passed over.
        if (nicadapter_get_instance_with_mac_address(entry.port.PhysicalAddr.Data) < 0) continue;
        CNA_IF_RESOURCES resources;
        std::memset(&resources, 0, sizeof resources);
        const std::string ifName = text(entry.port.IfName);
        const int rc = cnainterface_getIfResources(ifName.c_str(), &resources);
        const long long function = rc == 0 ? static_cast<long long>(resources.FunctionNo) + 1 : 1;
        // FunctionNo counts from 0 and the label from 1, so a function read as 2 is labelled "MAC
        // Address Function 3".
        TRACEN_LOG(TRACEN_LEVEL_USER, "MAC Address Function %d      : %s\n", static_cast<int>(function),
                   get_CNA_MACADDR_string(&entry.port.PhysicalAddr));
    }
}

}  // namespace

// ---- adapter information ----------------------------------------------------------------

int dsp_dispaly_CNA_by_instance(int instance) {
    TRACEN_ENTER();
    // The instance is tested before CNA detection, in the same order as in dsp_instance_preamble,
    // so a bad number returns without the warning and the pause.
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    // Both suppression codes are only traced. They do not change which lines the report shows.
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "dsp_dispaly_CNA_by_instance: VLAN Teaming Suppression cfg->net_cli_trace_generic_params_25 Code=%d\n",
               CNA_getSuppressionCode_VLAN_Teaming_for_index(instance));
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "dsp_dispaly_CNA_by_instance: VLAN Teaming Suppression for Windows 5.x driver "
               "cfg->net_cli_trace_generic_params_29 Code=%d\n",
               getSuppressionCode_VLAN_Teaming_Win5x_Driver());
    const NICADAPTER_ADAPTER_ENTRY* entry = nicadapter_get_instance_adapter(instance);
    // The port is not used further down, but an instance without one is still refused, so that no
    // adapter report appears for an incomplete instance.
    if (entry == nullptr || nicadapter_get_instance_port(instance) == nullptr) return CLI_ERR_CLI_PORTINV;
    const CNA_ADAPTER_PROPERTIES& a = entry->adapter;
    // The family decides two things below: the label of the firmware line and whether the three
    // FCoE lines are shown.
    const bool tazmir = nicadapter_isTazmir(instance) != 0;

    TRACEN_LOG(TRACEN_LEVEL_USER, "Hostname                    : %s\n", nutils_get_host_name());
    TRACEN_LOG(TRACEN_LEVEL_USER, "Adapter Model               : %s\n", text(a.Model).c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "Device CHX ID               : %s\n", dsp_prepend_CHX(text(a.ChipModel).c_str()));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Chip Revision               : %s\n", text(a.ChipVersion).c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "Adapter Alias               : %s\n", dsp_display_Alias(text(entry->alias).c_str()));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Serial Number               : %s\n", text(a.SerialNumber).c_str());
    print_function_macs(entry);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Driver Version              : %s\n", text(a.DriverVersion).c_str());
    // The text gets a named string so that it stays alive for as long as the pointer returned by
    // the trimming helper is in use, even if that points into it.
    const std::string firmware = text(a.MPIFirmwareVersion);
    TRACEN_LOG(TRACEN_LEVEL_USER,
               tazmir ? "MPI Firmware Version        : %s\n" : "Running Firmware Version    : %s\n",
               nutils_get_trimmed_fw_version(firmware.c_str()));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Flash Package Version       : %s\n", text(a.FlashVersion).c_str());
    // This line goes to the trace level, unlike its neighbours, so the user's report passes from
    // the flash package straight to the PXE version.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "UEFI Version                : %s\n", text(a.EFIVersion).c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "PXE Boot Version            : %s\n", text(a.PXEVersion).c_str());
    if (tazmir) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "FCoE Driver Version         : %s\n", text(a.FCoEDriverVersion).c_str());
        TRACEN_LOG(TRACEN_LEVEL_USER, "FCoE Firmware Version       : %s\n", text(a.FCoEFWVersion).c_str());
        TRACEN_LOG(TRACEN_LEVEL_USER, "FCoE WQMAPI Version         : %s\n", text(a.FCWQMAPIVersion).c_str());
    }
    dsp_pause_by_rule();
    return 0;
}

int dsp_dispaly_all_CNAs() {
    // Every active port's banner heads the report of its adapter, so an
    // adapter with several active ports is reported under each of them.
    return dsp_for_all_ports("=== CNA Information for %lld. CNA Port Index ===\n", &dsp_dispaly_CNA_by_instance,
                             DSP_ALL_FIRST_FAILURE);
}

// ---- physical link status -----------------------------------------------------------------

int dsp_dispaly_physical_link_status_by_instance(int instance) {
    TRACEN_ENTER();
    DSP_INSTANCE at;
    // A nonzero result ends the report with that code. Past this point at.port is not null and can
    // be read without another test.
    if (int rc = dsp_instance_preamble(instance, &at)) return rc;
    const CNA_LINK_PROPERTIES& link = at.port->port.Link;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Link Status          : %s\n", dsp_getLinkStatusDescription(at.port));
    // The speed is cut to whole Gbps, so 25000 is shown as 25 and 2500 as 2.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Port Speed           : %llu Gbps\n",
               static_cast<unsigned long long>(link.Speed / 1000));
    TRACEN_LOG(TRACEN_LEVEL_LOW, "DBG port.Link.Status : %lld (CNA_LINK_UP=%lld CNA_LINK_DOWN=%lld)\n",
               static_cast<long long>(link.Status), 1LL, 2LL);
    return 0;
}

// The report of a single port does not pause on success, so the ports follow one another without a
// stop between them.
int dsp_dispaly_physical_link_status_for_all_ports() {
    return dsp_for_all_ports("=== Physical Link Status for %lld. CNA Port Index ===\n",
                             &dsp_dispaly_physical_link_status_by_instance, DSP_ALL_FIRST_FAILURE);
}

// The pause is added here and not in the report itself, which keeps it out of the run over all
// ports. It comes before the return, so the user can read the output whatever the code is.
int dsp_display_physical_link_status() {
    const int rc = dsp_dispaly_physical_link_status_by_instance(nicadapter_get_current_instance());
    dsp_pause_by_rule();
    return rc;
}

// ---- configured port settings ---------------------------------------------------------------

int dsp_displayConfiguredPortSettings(int instance) {
    TRACEN_ENTER();
    DSP_INSTANCE at;
    if (int rc = dsp_instance_preamble(instance, &at)) return rc;
    const NICADAPTER_PORT_ENTRY* port = at.port;
    // Cleared first, so that a failed read shows no optional line.
    CNA_PARAM_SUPPORT support;
    std::memset(&support, 0, sizeof support);
    const int rc_mask = cnainterface_getCNAParamSupportInfo(dsp_report::port_handle(port), &support);
    // The masks are cleared again so that nothing a failing call wrote into them can switch a line
    // on. The failure itself is only traced, and the function still prints the settings and
    // returns 0.
    if (rc_mask != 0) std::memset(&support, 0, sizeof support);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "rc_mask=%d pport->info.port_handle=%d Get=0x%x Set=0x%x  Get2=0x%x Set2=0x%x\n",
               rc_mask, port->info.port_handle, support.GetSupportedMask, support.SetSupportedMask,
               support.GetSupportedMask2, support.SetSupportedMask2);
    // Each address is copied into a string of its own, because the three texts are needed together
    // in the print call. Pointers from three calls in a row could not be relied on to stay
    // distinct if the formatter reuses its buffer.
    const std::string local = get_CNA_MACADDR_string(&port->port.LocalAdminAddr);
    const std::string configured = get_CNA_MACADDR_string(&port->port.ConfigLocalAdminAddr);
    const std::string physical = get_CNA_MACADDR_string(&port->port.PhysicalAddr);
    // The braces zero the struct, so a field that is not assigned below reads as zero or null. The
    // three text pointers refer to the local strings above and are valid only while this function
    // runs, which covers the print call.
    DSP_SETTINGS_EXTRAS extras{};
    extras.jumbo_flags = nicadapter_jumbo_frames_as_switches(instance);
    extras.lro_supported = dsp_report::large_receive_offload_supported();
    extras.mtu_value = port->mtu_value;
    extras.vlan_id = port->VLANID_without_VT_driver;
    extras.local_admin_text = local.c_str();
    extras.config_local_admin_text = configured.c_str();
    extras.physical_text = physical.c_str();
    dsp_print_configured_settings(support, port->port, extras);
    return 0;
}

// As in the other runs over all ports, a failing port does not end the walk, and the first failing
// code is returned.
int dsp_displayConfiguredPortSettings_for_all_ports() {
    return dsp_for_all_ports("=== Configured Port Settings for %lld. CNA Port Index ===\n",
                             &dsp_displayConfiguredPortSettings, DSP_ALL_FIRST_FAILURE);
}

// ---- port and adapter configuration ----------------------------------------------------------

int dsp_dispaly_CNA_Port_Configuration_by_instance(int instance, int banner) {
    TRACEN_ENTER();
    DSP_INSTANCE at;
    // The heading helper also fills at and checks the instance for the rest of the function, so a
    // nonzero code has to stop the display here.
    if (int rc = banner_heading(instance, banner, "=== Displaying CNA Port config info for %lld. CNA Port Index ===\n", &at))
        return rc;
    CFI_PARAM_ROW* rows = dsp_report::port_params();
    // A missing parameter table counts as a success with nothing to list, so the configured
    // settings are still shown.
    const int listed = rows != nullptr ? cl2_display_port_params(instance, rows, 2) : 0;
    // The settings are displayed even when the parameter list failed, so one failure does not hide
    // the other half.
    const int settings = dsp_displayConfiguredPortSettings(instance);
    // The codes of both parts are reduced to 0 or 1. A caller learns that something failed, but
    // not which part or why.
    return listed != 0 || settings != 0 ? 1 : 0;
}

int dsp_dispaly_CNA_Configuration_by_instance(int instance, int banner) {
    TRACEN_ENTER();
    DSP_INSTANCE at;
    if (int rc = banner_heading(instance, banner, "=== Displaying CNA config info for %lld. CNA Port Index ===\n", &at))
        return rc;
    CFI_PARAM_ROW* rows = dsp_report::adapter_params();
    // There is only one part here, so its code is passed on unchanged and not reduced to 0 or 1 as
    // in the port version. A missing table gives 0 with only the heading stage done.
    return rows != nullptr ? cl2_display_adapter_params(instance, rows, 1) : 0;
}
