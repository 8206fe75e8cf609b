// The DCBX saves: the DCBX part of a port entry, as the dialogues left it,
// written to the adapter as one DCBX configuration record.
#include "params/conf_dcbx_caps.h"
#include "params/conf_dialog.h"

#include "display/dsp_words.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"

#include <cstring>

namespace {

using Entry = NICADAPTER_PORT_ENTRY;

constexpr const char* kDashes = "--------------------------\n";
constexpr const char* kIeeeDashes = "-------------------------------\n";

// The codes follow the option list that the DCBX dialogue prints. The words serve the trace only:
// a value of 3 is traced as "Unknown" and still goes to the adapter unchanged.
const char* pause_type(CNA_UINT32 v) {
    switch (v) {
    case 0: return "Disabled";
    case 1: return "Standard";
    case 2: return "Per Priority";
    default: return "Unknown";
    }
}
const char* tx_mode(CNA_UINT32 v) {
    switch (v) {
    case 0: return "Bandwidth";
    case 1: return "Strict";
    default: return "Unknown";
    }
}
const char* yes_no(CNA_UINT32 v) { return dsp_get_boolean_true_false_description(v); }

CNA_HANDLE handle(const Entry& e) { return static_cast<CNA_HANDLE>(e.info.port_handle); }

// What a save asks of the port before it sends anything: the capability
// that offers it, the trace line without it (and the user's line in
// interactive mode, if any), and whether only a Vintra adapter takes it.
struct SaveNeeds {
    // A pointer to member, so that save_target can read the chosen field from the record of
    // whichever port it is given.
    CNA_BOOLEAN CNA_DCBX_CAPABILITIES::*capability;
    const char* withoutIt;
    const char* withoutItForUser;
    bool vintraOnly;
};

constexpr SaveNeeds kDcbxSave{&CNA_DCBX_CAPABILITIES::SetDCBXConfig,
                              "The API reports no DCBx configuration support (SetDCBXConfig).\n",
                              "DCBx Configuration function is not available in this release.\n", false};
constexpr SaveNeeds kIeeeSave{&CNA_DCBX_CAPABILITIES::DCBXConfigIeeeExt,
                              "The API reports no IEEE DCBx extension (DCBXConfigIeeeExt).\n", nullptr, true};

// The port entry a save writes to (instance -1: the current one); null when
// the instance's entries or capability record are missing or the port does
// not meet `needs`, so that nothing is sent.
Entry* save_target(int& instance, const SaveNeeds& needs) {
    // The reference replaces -1 in the caller's variable as well, so that the later read-back in
    // saved_or_read_back refreshes the same port that was saved.
    if (instance == -1) instance = nicadapter_get_current_instance();
    Entry* port = nicadapter_get_instance_port(instance);
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr ||
        port == nullptr)
        return nullptr;
    const CNA_DCBX_CAPABILITIES* caps = conf_get_port_capabilities_CNA_DCBx_CAPABILITIES(instance);
    if (caps == nullptr) return nullptr;
    // Only the value 1 counts as offered. This test comes before the adapter test, so a port that
    // fails both is traced with the capability's line.
    if (caps->*needs.capability != 1) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", needs.withoutIt);
        if (needs.withoutItForUser != nullptr && cfi_in_interactive_mode())
            TRACEN_LOG(TRACEN_LEVEL_USER, "%s", needs.withoutItForUser);
        return nullptr;
    }
    if (needs.vintraOnly && !nicadapter_isVintraHBA(nicadapter_get_instance_adapter(instance))) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Selected adapter is not Vintra and IEEE DCBX parameters is not supported.\n");
        return nullptr;
    }
    return port;
}

// Takes the finished record and not the port entry, so the trace shows the values about to be
// sent. It runs before the write, which leaves them in the trace even when the write fails. The
// IEEE switches travel in the same record but are not listed here.
void trace_record(const CNA_DCBX_PORT_CONFIG& r) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Display DCBX Port Settings\n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", kDashes);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "DCBX                      \n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", kDashes);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "DCBxEnabled: %s\n", yes_no(r.IsDCBXEnabled));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Willing: %s\n", yes_no(r.IsWilling));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Port Pause Type: %s\n", pause_type(r.Port_Pause_Type));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "SAN Priority CoS: %u\n", r.SAN_Priority_CoS);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "FCoE Priority CoS: %u\n", r.FCoE_Priority_CoS);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "\n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", kDashes);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "ETS                       \n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", kDashes);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Priority Tx Mode: %s\n", tx_mode(r.PriorityTXMode));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "LAN Bandwidth Percentage: %u\n", r.LAN_Bandwidth_Percentage);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "SAN Bandwidth Percentage: %u\n", r.SAN_Bandwidth_Percentage);
    // The bound is the number of priority groups, 0 to 7, and must match the length of
    // GroupPercentages. The cast fits the element to %u whatever its type.
    for (unsigned g = 0; g < 8; ++g)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Priority Group %u Bandwidth Percentage: %u\n", g,
                   static_cast<unsigned>(r.GroupPercentages[g]));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "LAN Unused Bandwidth To SAN: %s\n", yes_no(r.LAN_BW_to_SAN));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "SAN Unused Bandwidth To LAN: %s\n", yes_no(r.SAN_BW_to_LAN));
}

void trace_ieee(const CNA_DCBX_PORT_CONFIG& r) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Display IEEE DCBX Port Settings\n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", kIeeeDashes);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "IEEE DCBX                      \n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", kIeeeDashes);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "IEEE DCBxEnabled: %s\n", yes_no(r.IsIEEEDCBXEnabled));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Make Recommendation: %s\n", yes_no(r.MakeRecommendation));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "ETS Config Willing: %s\n", yes_no(r.ETSConfigWilling));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "PFC Config Willing: %s\n", yes_no(r.PFCConfigWilling));
}

// A save that did not land leaves the port showing what the adapter holds,
// not the edits it refused.
int saved_or_read_back(int instance, int rc) {
    // The read-back replaces the edits in the port entry, so they are lost after a failure. The
    // caller still gets the code of the call that failed.
    if (rc != 0) nicadapter_update_port_dcbx_by_instance(instance);
    return rc;
}

// The last step of both saves. One call carries the DCBX and the IEEE fields together, so the
// record must be complete by now: a member left at zero is sent as zero. The port entry is needed
// only for its handle.
int write_record(int instance, const Entry& port, CNA_DCBX_PORT_CONFIG& record) {
    const int rc = cnainterface_setDCBxConfig(handle(port), &record);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, rc == 0 ? "cnainterface_setDCBxConfig() called succeeded.\n"
                                           : "cnainterface_setDCBxConfig() called failed.\n");
    return saved_or_read_back(instance, rc);
}

// Shared by both saves: the DCBX save completes its record with it, and the IEEE save lays its
// edits over the record read from the adapter. A new IEEE switch must be added here to reach
// either of them.
void copy_ieee(const NICADAPTER_PORT_DCBX& d, CNA_DCBX_PORT_CONFIG& r) {
    r.IsIEEEDCBXEnabled = d.IsIEEEDCBXEnabled;
    r.MakeRecommendation = d.MakeRecommendation;
    r.ETSConfigWilling = d.ETSConfigWilling;
    r.PFCConfigWilling = d.PFCConfigWilling;
}

}  // namespace

// Builds the whole record from the port entry without reading the adapter first. The entry must
// therefore hold current values for all fields, including those the user did not edit. The record
// starts zeroed, so a member added to it later goes out as 0 until it is copied here.
int conf_DCBxConfiguredPortSave(int instance) {
    Entry* port = save_target(instance, kDcbxSave);
    // A port that save_target turns down gives 0, the same result as a successful write, so the
    // caller cannot tell from the code that nothing was sent.
    if (port == nullptr) return 0;
    const NICADAPTER_PORT_DCBX& d = port->dcbx;
    CNA_DCBX_PORT_CONFIG record{};
    record.IsDCBXEnabled = d.IsDCBXEnabled;
    record.IsWilling = d.IsWilling;
    record.Port_Pause_Type = d.Port_Pause_Type;
    record.SAN_Priority_CoS = d.SAN_Priority_CoS;
    record.FCoE_Priority_CoS = d.FCoE_Priority_CoS;
    record.PriorityTXMode = d.PriorityTXMode;
    record.LAN_Bandwidth_Percentage = d.LAN_Bandwidth_Percentage;
    record.SAN_Bandwidth_Percentage = d.SAN_Bandwidth_Percentage;
    record.SAN_BW_to_LAN = d.SAN_BW_to_LAN;
    record.LAN_BW_to_SAN = d.LAN_BW_to_SAN;
    // The size is that of the destination, so the entry's array must be at least as long and have
    // the same element type.
    std::memcpy(record.GroupPercentages, d.GroupPercentages, sizeof record.GroupPercentages);
    // The IEEE switches go back as the port holds them, so this save never
    // changes them behind the IEEE dialogue's back.
    copy_ieee(d, record);
    trace_record(record);
    return write_record(instance, *port, record);
}

// Reads the adapter's record, changes the four IEEE switches and writes it back. Pause type,
// priorities and bandwidths so return as the adapter holds them: if the entry has a SAN bandwidth
// edited from 50 to 60 but not yet saved, this save still writes 50.
int conf_IEEEDCBxConfiguredPortSave(int instance) {
    Entry* port = save_target(instance, kIeeeSave);
    if (port == nullptr) return 0;
    CNA_DCBX_PORT_CONFIG record{};
    // Without the adapter's record there is no base to change, and sending the zeroed one would
    // clear the other DCBX settings. A failed read therefore ends the save before anything is
    // written.
    if (const int rc = cnainterface_getDCBxConfig(handle(*port), &record); rc != 0)
        return saved_or_read_back(instance, rc);
    // Must follow the read, which would otherwise overwrite the edits.
    copy_ieee(port->dcbx, record);
    trace_ieee(record);
    return write_record(instance, *port, record);
}
