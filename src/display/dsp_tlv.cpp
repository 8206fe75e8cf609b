// The DCBX type-length-value exchange of a port, decoded or as raw bytes.
#include "display/dsp_words.h"
#include "display/reports.h"

#include "framework/tracen.h"

#include <algorithm>

namespace {

// Shared by the decoded and the raw printout, so both open with the same lines.
void heading(int instance) {
    static const char dashes[] = "---------------------------------------------------------------------\n";
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", dashes);
    TRACEN_LOG(TRACEN_LEVEL_USER, "DCBX Parameters Details for CNA instance %d - \n", instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", dashes);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\nDCBX TLV (Type-Length-Value) Data\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "===================================\n");
}

// Opens each block of the three printers below. The validity flag is only reported: the printers
// go on to show the set's data whatever it says.
void set_heading(const char* set_name, const CNA_TLV_PARAMS& set) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\nDCBX Parameter Information\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "   Parameter Type: %s\n", set_name);
    TRACEN_LOG(TRACEN_LEVEL_USER, "   Pad Byte Present: %s\n", "N/A");
    // Only the low byte counts: 0x01 gives Yes, 0x100 gives No.
    TRACEN_LOG(TRACEN_LEVEL_USER, "   DCBX Parameter Valid: %s\n",
               dsp_get_boolean_yes_no_description(set.AreTLVsValid & 0xFFu));
}

// Fixed text, with no value behind it. It closes the priority group and PFC blocks, but not the
// application block.
void traffic_classes_line() { TRACEN_LOG(TRACEN_LEVEL_USER, "\n   Number of Traffic Classes Supported:N/A\n"); }

}  // namespace

void displayDCBXDetailTLV_PriorityGroupsParams(const char* set_name, const CNA_TLV_PARAMS& set) {
    set_heading(set_name, set);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\nDCBX Parameter Data\n");
    // In pairs, odd priority first; a blank line closes the first three pairs.
    for (int pair = 0; pair < 4; ++pair) {
        // Pair 0 gives priorities 1 and 0, pair 3 gives 7 and 6, so the indexes stay within 0 to
        // 7.
        const int odd = 2 * pair + 1;
        const int even = 2 * pair;
        TRACEN_LOG(TRACEN_LEVEL_USER, "   Priority Group ID of Priority %d:%d\n", odd, set.Priorities[odd].GroupID);
        // The last pair needs no blank line of its own, as the next line printed starts with a
        // newline.
        TRACEN_LOG(TRACEN_LEVEL_USER, pair < 3 ? "   Priority Group ID of Priority %d:%d\n\n"
                                               : "   Priority Group ID of Priority %d:%d\n",
                   even, set.Priorities[even].GroupID);
    }
    // Group 0 stands outside the loop because its line carries the leading newline that separates
    // percentages from group IDs.
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n   Priority Group 0 Percentage:%d\n", set.Groups[0].Bandwidth);
    for (int n = 1; n < 8; ++n)
        TRACEN_LOG(TRACEN_LEVEL_USER, "   Priority Group %d Percentage:%d\n", n, set.Groups[n].Bandwidth);
    traffic_classes_line();
}

// Unlike the priority group printer, this one lists the priorities in plain rising order, 0 to 7.
void displayDCBXDetailTLV_PFCEnabledParams(const char* set_name, const CNA_TLV_PARAMS& set) {
    set_heading(set_name, set);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\nDCBX Parameter Data\n");
    for (int n = 0; n < 8; ++n)
        TRACEN_LOG(TRACEN_LEVEL_USER, "   PFC Enabled on Priority %d:%s\n", n,
                   dsp_get_boolean_yes_no_description(set.Priorities[n].EnablePFC));
    traffic_classes_line();
}

// A set whose entries are all unused prints its heading and nothing more. Unused entries are
// skipped rather than ending the loop, so a used one after a gap still shows.
void displayDCBXDetailApplicationTLVParams(const char* set_name, const CNA_TLV_PARAMS& set) {
    set_heading(set_name, set);
    for (const auto& app : set.app) {
        // An unused entry carries protocol ID 0.
        if (app.AppProtocolID == 0) continue;
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n   Application Protocol ID : 0x%X\n", static_cast<unsigned>(app.AppProtocolID));
        // The same ID in decimal for the trace: 0x8906 appears here as 35078.
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "\n   Application Protocol ID : %d\n", app.AppProtocolID);
        TRACEN_LOG(TRACEN_LEVEL_USER, "\nDCBX Parameter Data\n");
        TRACEN_LOG(TRACEN_LEVEL_TRACE, " Value in tlv->app[i].UserPriority8021Q is %d\n", app.UserPriority8021Q);
        // The priority field is read as a bit mask, bit b standing for priority b. A value of 0x08
        // gives Yes for priority 3 and No for the other seven.
        for (int b = 0; b < 8; ++b)
            TRACEN_LOG(TRACEN_LEVEL_USER, "   Bit %d Protocol traffic enabled on Priority %d: %s\n", b, b,
                       dsp_get_boolean_yes_no_description((app.UserPriority8021Q >> b) & 1u));
    }
}

void dsp_print_TLV_details(int instance, const CNA_DCBX_TLV& tlv) {
    heading(instance);
    using Printer = void (*)(const char*, const CNA_TLV_PARAMS&);
    // The three printers share one signature so that a single loop can run them; their order here
    // is the order of the output.
    const Printer groups[] = {displayDCBXDetailTLV_PriorityGroupsParams, displayDCBXDetailTLV_PFCEnabledParams,
                              displayDCBXDetailApplicationTLVParams};
    // Spares the first group the leading blank line, since it directly follows the heading.
    bool first = true;
    for (Printer print : groups) {
        TRACEN_LOG(TRACEN_LEVEL_USER, first ? "DCBX Parameter Type and Length\n" : "\nDCBX Parameter Type and Length\n");
        first = false;
        TRACEN_LOG(TRACEN_LEVEL_USER, "DCBX Parameter Length: N/A\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "DCBX Parameter Type: N/A\n");
        // Each group shows its three sets before the next group starts, which makes nine blocks in
        // all.
        print("Current", tlv.Current);
        print("Local", tlv.Local);
        print("Remote", tlv.Remote);
    }
}

// Prints whole rows of eight bytes, so a size of 10 gives two rows and reads 16 bytes. The buffer
// must be readable up to the end of the last row. A size of 0 leaves the heading alone.
void dsp_print_TLV_raw(int instance, const uint8_t* buffer, uint32_t size) {
    heading(instance);
    // The read may claim more than the buffer the API was allowed to fill.
    const uint32_t shown = std::min(size, DSP_TLV_RAW_MAX);
    for (uint32_t p = 0; p < shown; p += 8) {
        const uint8_t* b = buffer + p;
        // Each byte is widened to int and printed with at least two digits, so 5 appears as 05 and
        // the columns line up.
        TRACEN_LOG(TRACEN_LEVEL_USER, "%.2x %.2x %.2x %.2x %.2x %.2x %.2x %.2x \n", b[0], b[1], b[2], b[3], b[4],
                   b[5], b[6], b[7]);
    }
}
