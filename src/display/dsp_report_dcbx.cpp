// The DCBX reports of a port: the configuration kept in flash, its IEEE
// extension, the decoded and raw TLVs, and the run-time form of the Tazmir
// family, each with its all-ports form.
#include "display/dsp_reports.h"

#include "display/dsp_print.h"
#include "display/reports.h"
#include "dsp_report_internal.h"

#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

#include <cstring>

namespace {

// The checks every DCBX report makes first: the instance, then adapters.
int instance_and_adapters(int instance) {
    // The instance is judged first, so a bad number yields CLI_ERR_CLI_PORTINV even on a system
    // without adapters.
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    return 0;
}

// The statistics check, then the port's model entries.
int statistics_and_entries(int instance, DSP_INSTANCE* at) {
    // When statistics are unavailable this returns before the preamble, leaving the entries unset;
    // callers may read at.port only after a 0.
    if (!dsp_report::statistics_available(instance)) return CLI_ERR_CLI_STATS_UNAVAILABLE;
    return dsp_instance_preamble(instance, at);
}

// The port entry's copy of the flash DCBX configuration, as the printers take it.
CNA_DCBX_PORT_CONFIG flash_config(const NICADAPTER_PORT_DCBX& d) {
    CNA_DCBX_PORT_CONFIG c;
    // Clears the whole record first, so a field of the printers' type that is not copied below
    // reads as zero and not as stack contents.
    std::memset(&c, 0, sizeof c);
    c.IsDCBXEnabled = d.IsDCBXEnabled;
    c.IsWilling = d.IsWilling;
    c.Port_Pause_Type = d.Port_Pause_Type;
    c.SAN_Priority_CoS = d.SAN_Priority_CoS;
    c.LAN_Bandwidth_Percentage = d.LAN_Bandwidth_Percentage;
    c.SAN_Bandwidth_Percentage = d.SAN_Bandwidth_Percentage;
    c.LAN_BW_to_SAN = d.LAN_BW_to_SAN;
    c.SAN_BW_to_LAN = d.SAN_BW_to_LAN;
    // The length is that of the destination array, so the port entry's array must be at least as
    // large.
    std::memcpy(c.GroupPercentages, d.GroupPercentages, sizeof c.GroupPercentages);
    c.FCoE_Priority_CoS = d.FCoE_Priority_CoS;
    c.PriorityTXMode = d.PriorityTXMode;
    c.IsIEEEDCBXEnabled = d.IsIEEEDCBXEnabled;
    c.ETSConfigWilling = d.ETSConfigWilling;
    c.PFCConfigWilling = d.PFCConfigWilling;
    c.MakeRecommendation = d.MakeRecommendation;
    return c;
}

// Both TLV reports trace this text when their capability flag is not 1; the test is on that flag,
// not on the adapter type.
constexpr const char* kNoTlvOnR4V =
    "This functionality is not currently supported for this R4V port.\n NOTE: iWQMAPI returns capability value "
    "GetDCBXTLVParams = FALSE for r4v adapter ports.\n";

constexpr const char* kTlvBanner = "\n=== Display Port DCBX TLV Information for %lld. CNA Port Index ===\n";

// The TLV reports answer this when the port's TLVs could not be shown.
constexpr int kTlvNotShown = 1;

}  // namespace

// ---- configuration kept in flash ----------------------------------------------------------

int dsp_dispaly_DCBX_CFG_by_instance(int instance) {
    TRACEN_ENTER();
    if (int rc = instance_and_adapters(instance)) return rc;
    // Tazmir ports leave with 0 before the statistics check, so they count as success even when
    // their statistics are unavailable.
    if (nicadapter_isTazmir(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "other available function dsp_dispaly_DCBX_by_instance will provide DCBx "
                                       "ability for tazmir adapter type\n");
        return 0;
    }
    DSP_INSTANCE at;
    if (int rc = statistics_and_entries(instance, &at)) return rc;
    const CNA_DCBX_PORT_CONFIG config = flash_config(at.port->dcbx);
    const CNA_DCBX_CAPABILITIES* caps = nicadapter_get_port_dcbx_capabilities(instance);
    // A missing capability record is an error, whereas a record whose flag is not set means there
    // is nothing to show and returns 0.
    if (caps == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "dcbx_capabilities == NULL, return as invalid\n");
        return CLI_ERR_CLI_INV;
    }
    // Only the exact value 1 counts as support; another nonzero value is treated like 0.
    if (caps->GetDCBXConfig != 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "dcbxinfo.GetDCBXConfig = CNA_FALSE - No DCBx Configuration to display for "
                                       "this port\n");
        return 0;
    }
    dsp_print_DCBX_config(config, nicadapter_isR4V(instance));
    return 0;
}

int dsp_dispaly_DCBX_CFG_for_all_ports() {
    return dsp_for_all_ports("\n=== Display Port DCBX Information for %lld. CNA Port Index ===\n",
                             &dsp_dispaly_DCBX_CFG_by_instance, DSP_ALL_STATS_187);
}

int dsp_dispaly_IEEEDCBX_CFG_by_instance(int instance) {
    TRACEN_ENTER();
    DSP_INSTANCE at;
    // The preamble is the only check made here: this report does not ask for statistics itself,
    // unlike the plain flash report above.
    if (int rc = dsp_instance_preamble(instance, &at)) return rc;
    const CNA_DCBX_PORT_CONFIG config = flash_config(at.port->dcbx);
    const CNA_DCBX_CAPABILITIES* caps = nicadapter_get_port_dcbx_capabilities(instance);
    if (caps == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, " IEEE dcbx_capabilities == NULL, return as invalid\n");
        return CLI_ERR_CLI_INV;
    }
    if (caps->DCBXConfigIeeeExt != 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "dcbxinfo.DCBXConfigIeeeExt = CNA_FALSE - No IEEE DCBx Configuration to "
                                       "display for this port\n");
        return 0;
    }
    // The capability flag alone is not enough: the adapter must also be a Vintra one. Either
    // refusal returns 0, so a port without the extension is not reported as failed.
    if (!nicadapter_isVintraHBA(at.adapter)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "selected adapter is not Vintra so no IEEE DCBx Configuration to display for "
                                       "this port\n");
        return 0;
    }
    dsp_print_IEEEDCBX_config(config);
    return 0;
}

int dsp_dispaly_IEEEDCBX_CFG_for_all_ports() {
    return dsp_for_all_ports("\n=== Display Port IEEE DCBX Information for %lld. CNA Port Index ===\n",
                             &dsp_dispaly_IEEEDCBX_CFG_by_instance, DSP_ALL_STATS_187);
}

// ---- TLVs ---------------------------------------------------------------------------------

int dsp_dispaly_TLVs_Details_by_instance(int instance) {
    // Written on every call, ahead of the checks, so its presence in a trace does not mean that
    // this port was refused.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "TLV option is not supported for Kestra or R4V CNAs");
    if (int rc = instance_and_adapters(instance)) return rc;
    DSP_INSTANCE at;
    if (int rc = statistics_and_entries(instance, &at)) return rc;
    const CNA_DCBX_CAPABILITIES* caps = nicadapter_get_port_dcbx_capabilities(instance);
    // Here a missing capability record gives the general "not shown" result 1, not the
    // CLI_ERR_CLI_INV of the configuration reports.
    if (caps == nullptr) return kTlvNotShown;
    if (caps->GetDCBXTLVParams != 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", kNoTlvOnR4V);
        return kTlvNotShown;
    }
    CNA_DCBX_TLV tlv;
    std::memset(&tlv, 0, sizeof tlv);
    // The gateway's own code goes no further than the trace; the caller sees 1 for whatever
    // nonzero value comes back.
    const int rc = cnainterface_getDCBxTLVDetailParams(dsp_report::port_handle(at.port), &tlv);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnaGetDCBXTLVParams failed with %u\n", static_cast<unsigned>(rc));
        return kTlvNotShown;
    }
    dsp_print_TLV_details(instance, tlv);
    return 0;
}

int dsp_dispaly_DCBX_TLV_Details_for_all_ports() {
    return dsp_for_all_ports(kTlvBanner, &dsp_dispaly_TLVs_Details_by_instance, DSP_ALL_STATS_187);
}

int dsp_dispaly_TLVs_Raw_by_instance(int instance) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "TLV option is not supported for Kestra or R4V CNAs");
    uint8_t buffer[DSP_TLV_RAW_BUFFER_SIZE];
    std::memset(buffer, 0, sizeof buffer);
    // Passed by address to the read below, and whatever it holds afterwards is the length given to
    // the printer. A change to DSP_TLV_RAW_MAX must keep it within DSP_TLV_RAW_BUFFER_SIZE.
    CNA_UINT32 size = DSP_TLV_RAW_MAX;
    if (int rc = instance_and_adapters(instance)) return rc;
    DSP_INSTANCE at;
    if (int rc = statistics_and_entries(instance, &at)) return rc;
    const CNA_DCBX_CAPABILITIES* caps = nicadapter_get_port_dcbx_capabilities(instance);
    if (caps == nullptr) return kTlvNotShown;
    if (caps->GetRawDCBXTLVParams != 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", kNoTlvOnR4V);
        return kTlvNotShown;
    }
    const int rc = cnainterface_getDCBxTLVRawParams(dsp_report::port_handle(at.port), buffer, &size, nullptr);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_getDCBxTLVRawParams failed with %u\n", static_cast<unsigned>(rc));
        return kTlvNotShown;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnainterface_getDCBxTLVRawParams succeeded with %u\n", static_cast<unsigned>(rc));
    dsp_print_TLV_raw(instance, buffer, size);
    return 0;
}

int dsp_dispaly_DCBX_TLV_Raw_for_all_ports() {
    return dsp_for_all_ports(kTlvBanner, &dsp_dispaly_TLVs_Raw_by_instance, DSP_ALL_STATS_187);
}

// ---- run-time form of the Tazmir family -------------------------------------------------------

int dsp_dispaly_DCBX_by_instance(int instance) {
    TRACEN_ENTER();
    if (int rc = instance_and_adapters(instance)) return rc;
    DSP_INSTANCE at;
    if (int rc = statistics_and_entries(instance, &at)) return rc;
    // Tested after the statistics check, so an R4V-generation port without statistics returns
    // CLI_ERR_CLI_STATS_UNAVAILABLE, and one with statistics returns 0 with nothing printed.
    if (nicadapter_isR4VGeneration(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "-idcbx option is not supported for R4V CNAs");
        return 0;
    }
    const CNA_HANDLE handle = dsp_report::port_handle(at.port);
    // A flag that cannot be read shows as "NA" (255).
    CNA_BOOLEAN enabled = 0;
    // A failure here changes only the displayed value and the trace, not the function's result.
    if (cnainterface_getDCBXEnabled(handle, &enabled) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Failed to get DCBX Enable Config for %lld. CNA Port\n",
                   static_cast<long long>(instance) + 1);
        enabled = 255;
    }
    CNA_BOOLEAN negotiated = 0;
    // This code is kept because it becomes the result of the whole report.
    const int rc = cnainterface_getOperDCBXEnabled(handle, &negotiated);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Failed to get DCB Negotiation Status for %lld. CNA Port\n",
                   static_cast<long long>(instance) + 1);
        negotiated = 255;
    }
    // Reached even when both reads failed, since the bandwidth comes from the port entry and can
    // still be shown.
    dsp_print_DCBX_tazmir(enabled, negotiated, at.port->port_misc.oper_bandwidth);
    // Reflects the negotiation read alone. If the enable read fails and negotiation reads 1, the
    // printer gets 255 and 1 and the result is 0; if only the negotiation read fails, the report
    // is printed with 255 and its error code is returned.
    return rc;
}

// Walks the ports itself, where the other all-ports reports use dsp_for_all_ports, so that a port
// can be passed over before its banner is printed.
int dsp_dispaly_DCBX_for_all_ports() {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    int result = 0;
    nicadapter_each_port([&](int instance) {
        // The run-time form has nothing to show on an R4V-generation port;
        // the ports after it are still shown.
        if (nicadapter_isR4VGeneration(instance)) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "-idcbx option is not supported for R4V CNAs");
            // Leaves only the lambda, so the walk goes on. The port never reaches the fold; if
            // every port is skipped, the result stays 0.
            return;
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "=== Display Port DCBX Information for %lld. CNA Port Index ===\n",
                   static_cast<long long>(instance) + 1);
        // Stands as the port's result when statistics are unavailable. Its banner is already out
        // by then, and no description is traced for it.
        int rc = CLI_ERR_CLI_STATS_UNAVAILABLE;
        if (dsp_report::statistics_available(instance)) {
            rc = dsp_dispaly_DCBX_by_instance(instance);
            if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s\n", cliret_getDescription(rc));
        }
        // Every port that got a banner is folded in, including those with 0, and the running
        // result is carried to the next port.
        result = dsp_all_ports_fold(DSP_ALL_STATS_187, result, rc);
    });
    return result;
}
