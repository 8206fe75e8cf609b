// The DCBX settings of a port: the flash configuration of the NIC families,
// its IEEE extension, and the run-time form of the Tazmir converged adapter.
#include "display/dsp_words.h"
#include "display/reports.h"

#include "framework/tracen.h"

namespace {

// Judges the low byte only, as the helper it calls does.
const char* true_false(uint32_t v) { return dsp_get_boolean_true_false_description(v); }

// The code is the index into the table. Being unsigned it needs only the upper bound, which must
// grow with the table: 2 gives Per Priority, 3 gives Unknown.
const char* pause_type_word(uint32_t type) {
    static const char* const words[] = {"Disabled", "Standard", "Per Priority"};
    return type < 3 ? words[type] : "Unknown";
}

// Works like pause_type_word, with 2 as the first unknown code.
const char* tx_mode_word(uint32_t mode) {
    static const char* const words[] = {"Bandwidth", "Strict"};
    return mode < 2 ? words[mode] : "Unknown";
}

// Adds no newline of its own, so both texts must bring theirs. Passing them through %s keeps a
// percent sign in a title from being read as a format.
void boxed_title(const char* dashes, const char* title) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", dashes);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", title);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", dashes);
}

}  // namespace

// A non-zero r4v selects the form with one SAN share. The flag changes only the bandwidth lines;
// everything else is printed from the same fields for both forms.
void dsp_print_DCBX_config(const CNA_DCBX_PORT_CONFIG& d, int r4v) {
    static const char dashes[] = "--------------------------\n";
    TRACEN_LOG(TRACEN_LEVEL_USER, "Display DCBX Port Settings\n");
    boxed_title(dashes, "DCBX                      \n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "DCBxEnabled: %s\n", true_false(d.IsDCBXEnabled));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Willing: %s\n", true_false(d.IsWilling));
    // A code outside the table is printed as Unknown rather than stopping the report.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Port Pause Type: %s\n", pause_type_word(d.Port_Pause_Type));
    TRACEN_LOG(TRACEN_LEVEL_USER, "SAN Priority CoS: %u\n", d.SAN_Priority_CoS);
    TRACEN_LOG(TRACEN_LEVEL_USER, "FCoE Priority CoS: %u\n", d.FCoE_Priority_CoS);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    boxed_title(dashes, "ETS                       \n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Priority Tx Mode: %s\n", tx_mode_word(d.PriorityTXMode));
    TRACEN_LOG(TRACEN_LEVEL_USER, "LAN Bandwidth Percentage: %u\n", d.LAN_Bandwidth_Percentage);
    // The R4V family keeps one SAN share; the later families eight group shares.
    if (r4v) {
        // The group shares are not shown in this form, just as the single SAN share is left out of
        // the other one.
        TRACEN_LOG(TRACEN_LEVEL_USER, "SAN Bandwidth Percentage: %u\n", d.SAN_Bandwidth_Percentage);
    } else {
        for (int g = 0; g < 8; ++g)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Priority Group %d Bandwidth Percentage: %u\n", g,
                       static_cast<unsigned>(d.GroupPercentages[g]));
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "LAN Unused Bandwidth To SAN: %s\n", true_false(d.LAN_BW_to_SAN));
    TRACEN_LOG(TRACEN_LEVEL_USER, "SAN Unused Bandwidth To LAN: %s\n", true_false(d.SAN_BW_to_LAN));
}

// Takes the same record as dsp_print_DCBX_config but reads only the IEEE fields, so the two
// printouts complement each other and neither needs the other to run first.
void dsp_print_IEEEDCBX_config(const CNA_DCBX_PORT_CONFIG& d) {
    static const char dashes[] = "-------------------------------\n";
    TRACEN_LOG(TRACEN_LEVEL_USER, "Display IEEE DCBX Port Settings\n");
    boxed_title(dashes, "IEEE DCBX                      \n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "IEEE DCBxEnabled: %s\n", true_false(d.IsIEEEDCBXEnabled));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Make Recommendation: %s\n", true_false(d.MakeRecommendation));
    TRACEN_LOG(TRACEN_LEVEL_USER, "ETS Config Willing: %s\n", true_false(d.ETSConfigWilling));
    TRACEN_LOG(TRACEN_LEVEL_USER, "PFC Config Willing: %s\n", true_false(d.PFCConfigWilling));
}

// Enable and negotiation state arrive as separate codes, while the rest comes from the bandwidth
// record.
void dsp_print_DCBX_tazmir(uint32_t enabled, uint32_t negotiated, const CNA_BANDWIDTH_CONFIG& bw) {
    static const char dashes[] = "--------------------------------\n";
    boxed_title(dashes, "DCBX\n");
    // Despite the helper's name the words are false for 0, NA for 255 and true for any other low
    // byte.
    TRACEN_LOG(TRACEN_LEVEL_USER, "DCBX Enable               : %s\n", dsp_get_boolean_Enabled_Disabled_description(enabled));
    // Here 0 reads Not Successful, 255 reads NA and any other low byte reads Successful.
    TRACEN_LOG(TRACEN_LEVEL_USER, "DCBX Negotiation          : %s\n",
               dsp_get_boolean_Operation_Status_description(negotiated));
    // The pause type is derived from the FCoE PFC flag, and any non-zero value means per priority.
    // The chosen line is itself the format string, so neither text may contain a bare percent
    // sign.
    TRACEN_LOG(TRACEN_LEVEL_USER, bw.FCoEPFCEnabled ? "Port Pause Type           : Per Priority Pause\n"
                                                    : "Port Pause Type           : Standard Pause\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    boxed_title(dashes, "ETS\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, bw.StrictPriority ? "Priority Tx Mode          : Strict\n"
                                                    : "Priority Tx Mode          : Bandwidth\n");
    // The field is named after the side that gains: bandwidth unused by SAN goes to LAN and is
    // held in the NIC field. The next line is the reverse, with the FCoE field, so the two are
    // easily swapped.
    TRACEN_LOG(TRACEN_LEVEL_USER, "SAN Unused BW to LAN      : %s\n",
               dsp_get_boolean_Enabled_Disabled_description(bw.NICBandwidthRefresh));
    TRACEN_LOG(TRACEN_LEVEL_USER, "LAN Unused BW to SAN      : %s\n",
               dsp_get_boolean_Enabled_Disabled_description(bw.FCoEBandwidthRefresh));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    // Class 1 is the FCoE class, class 2 the NIC class; the priority lists
    // are texts of at most 24 bytes, not always terminated.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Class 1 Priority Group ID : %s\n", dsp_get_unsigned(bw.FCoEGroupID));
    // The helpers for group ID and percentage write into static buffers. Each result is used up
    // within its own statement, before the same helper runs again for class 2.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Class 1 Bandwidth Percent : %s\n", dsp_get_percentage(bw.FCoEBandwidthPercent));
    // The precision stops the read after 24 bytes or at an earlier terminator. A plain %s could
    // run on past a list that fills its field.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Class 1 CoS Priorities    : %.24s\n",
               reinterpret_cast<const char*>(bw.FCoEPriorityList));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Class 2 Priority Group ID : %s\n", dsp_get_unsigned(bw.NICGroupID));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Class 2 Bandwidth Percent : %s\n", dsp_get_percentage(bw.NICBandwidthPercent));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Class 2 CoS Priorities    : %.24s\n",
               reinterpret_cast<const char*>(bw.NICPriorityList));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}
