// The VPD display's two passes and rendering rules over VPD records as the
// API hands them over (fields need not end in a zero).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/cl_vpd.h"
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "testsupport.h"

namespace {

struct Entry {
    std::string tag, data, description;
};

CNA_VPD_INFO record(const std::vector<Entry>& entries) {
    CNA_VPD_INFO vpd;
    std::memset(&vpd, 0, sizeof vpd);
    vpd.NumEntries = static_cast<CNA_UINT32>(entries.size());
    for (size_t i = 0; i < entries.size() && i < 30; ++i) {
        CNA_VPD_ENTRY& e = vpd.Entries[i];
        std::memcpy(e.Tag, entries[i].tag.data(), std::min(entries[i].tag.size(), sizeof e.Tag));
        std::memcpy(e.FieldData, entries[i].data.data(), std::min(entries[i].data.size(), sizeof e.FieldData));
        std::memcpy(e.Description, entries[i].description.data(),
                    std::min(entries[i].description.size(), sizeof e.Description));
    }
    return vpd;
}

std::string printed(const CNA_VPD_INFO& vpd) {
    tracen_init_glob_vars();
    cfgn_init_trace_cfg_values();
    testsupport::capture_stdout();
    PORTFW_PrintVPD(vpd);
    tracen_flush_console();
    return testsupport::captured_stdout();
}

TEST(VpdDisplay, StandardEntriesFirstThenUnknownOnesNeverTheChecksum) {
    const struct {
        std::vector<Entry> entries;
        std::string expected;
    } cases[] = {
        {{{"PN", "AB123", "Part Number"}, {"RV", "\x12", "Checksum"}, {"X9", "  ", "UNKNOWN keyword"}},
         "VPD\n"
         "Part Number                    : AB123\n"
         "Non Standard VPD Tag=X9        : N/A\n"},
        // Only an all-blank value is replaced; "RVV" is a checksum tag too,
        // "RVX" is not; "unknown" in lower case counts as well.
        {{{"Y1", "x", "an unknown one"}, {"SN", " 12 ", "Serial Number"}, {"RVV", "1", "Checksum"},
          {"RVX", "", "Other"}},
         "VPD\n"
         "Serial Number                  :  12 \n"
         "Other                          : N/A\n"
         "Non Standard VPD Tag=Y1        : x\n"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(record(c.entries)), c.expected);
}

TEST(VpdDisplay, FieldsWithoutTerminatorAndCountsPastTheTableStayInBounds) {
    CNA_VPD_INFO vpd = record({{"ABCD", std::string(128, 'v'), std::string(81, 'd')}});
    vpd.NumEntries = 0xFFFFFFFF;
    const std::string out = printed(vpd);
    EXPECT_EQ(out.rfind("VPD\n" + std::string(81, 'd') + " : " + std::string(128, 'v') + "\n", 0), 0u) << out;
    // The 29 entries after the first are empty: shown as "N/A" lines, no more.
    EXPECT_EQ(out.size(), 4 + 81 + 3 + 128 + 1 + 29 * std::string(30, ' ').append(" : N/A\n").size());
}

}  // namespace
