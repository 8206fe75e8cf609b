// The VPD display of the VPD switch: the entries of the adapter's VPD in two
// passes, the standard keywords first, then those the API could not name.
#include "commands/cl_vpd.h"

#include "display/dsp_print.h"

#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// The entry's fields are filled from the adapter and need not end in a zero.
std::string field(const CNA_INT8* text, size_t size) {
    const char* p = reinterpret_cast<const char*>(text);
    // The scan stops at the first zero or at the field's end, so a field filled to its last byte
    // is copied whole without reading past it.
    return std::string(p, strnlen(p, size));
}

// The label is padded to 30 columns but not cut, so a longer description moves the colon to the
// right.
void print_line(const std::string& label, const CNA_VPD_ENTRY& e) {
    const std::string value = PORTFW_GetVPDUpdatedString(reinterpret_cast<const char*>(e.FieldData), sizeof e.FieldData);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%-30s : %s\n", label.c_str(), value.c_str());
}

}  // namespace

// Finds the word anywhere in the text, but only in all capitals or all small letters: "Unknown"
// does not match, and such an entry is listed with the standard ones.
bool PORTFW_Description_contains_UNKNOWN(const char* description, size_t size) {
    if (description == nullptr) return false;
    const std::string text(description, strnlen(description, size));
    return text.find("UNKNOWN") != std::string::npos || text.find("unknown") != std::string::npos;
}

bool PORTFW_Tag_contains_RVv(const char* tag, size_t size) {
    if (tag == nullptr) return false;
    const std::string text(tag, strnlen(tag, size));
    // The whole tag has to match, so "RV1" or "rv" gives false.
    return text == "RV" || text == "RVV";
}

std::string PORTFW_GetVPDUpdatedString(const char* data, size_t size) {
    if (data == nullptr) return "N/A";
    const std::string text(data, strnlen(data, size));
    // Only the first 127 characters decide whether the text is blank, while the full text is
    // returned. An empty text also gives "N/A", because all_of is true for an empty range.
    const std::string copy = text.substr(0, 127);
    const bool blank = std::all_of(copy.begin(), copy.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    return blank ? "N/A" : text;
}

void PORTFW_PrintVPD(const CNA_VPD_INFO& vpd) {
    // The count comes from the adapter's record, so it is capped at the array's capacity before
    // either loop indexes with it.
    const CNA_UINT32 count = std::min<CNA_UINT32>(vpd.NumEntries, sizeof vpd.Entries / sizeof vpd.Entries[0]);
    if (count > 0) TRACEN_LOG(TRACEN_LEVEL_USER, "VPD\n");
    for (CNA_UINT32 i = 0; i < count; ++i) {
        const CNA_VPD_ENTRY& e = vpd.Entries[i];
        const std::string tag = field(e.Tag, sizeof e.Tag);
        const std::string description = field(e.Description, sizeof e.Description);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "TEST \"%s\"  \"%s\"  \"%s\"\n", tag.c_str(), description.c_str(),
                   field(e.FieldData, sizeof e.FieldData).c_str());
        // This test and the one in the second loop must stay complementary: an entry with another
        // tag is then printed exactly once, and an RV or RVV entry in neither pass.
        if (!PORTFW_Tag_contains_RVv(tag.c_str(), tag.size()) &&
            !PORTFW_Description_contains_UNKNOWN(description.c_str(), description.size()))
            print_line(description, e);
    }
    for (CNA_UINT32 i = 0; i < count; ++i) {
        const CNA_VPD_ENTRY& e = vpd.Entries[i];
        const std::string tag = field(e.Tag, sizeof e.Tag);
        const std::string description = field(e.Description, sizeof e.Description);
        if (PORTFW_Tag_contains_RVv(tag.c_str(), tag.size()) ||
            !PORTFW_Description_contains_UNKNOWN(description.c_str(), description.size()))
            continue;
        // The description says nothing useful here, so the tag identifies the entry. The
        // 255-character limit covers the label including its 21-character prefix.
        print_line(("Non Standard VPD Tag=" + tag).substr(0, 255), e);
    }
}

int PORTFW_ShowVPDByInst(int instance) {
    DSP_INSTANCE at;
    if (!dsp_instance_entries(instance, &at)) return CLI_ERR_CLI_NO_PORT;
    CNA_VPD_INFO vpd;
    // With the record zeroed, a read that succeeds without filling it leaves a count of 0, and
    // nothing is printed.
    std::memset(&vpd, 0, sizeof vpd);
    const int rc = cnainterface_getAdapterVPDInfo(at.adapter->handle, &vpd);
    if (rc != 0) return rc;
    PORTFW_PrintVPD(vpd);
    return 0;
}
