// Section lines of the composite port report.
#include "display/reports.h"

#include "framework/tracen.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds the opening and closing lines of a report section by looking up an option word in a table
// of title formats and filling the option into the format's %s. The title sits in one static
// buffer, so each lookup replaces the text of the one before. A caller that needs two titles at
// once must copy the first.
struct SectionTitle {
    const char* option;
    const char* format;
};

const SectionTitle kTitles[] = {
    {"-g", "Display General System Information (%s)"},
    {"-ver", "Display Program Version Information (%s)"},
    {"-v", "Display Program Version Information (%s)"},
    {"-i", "Display General Information on CNA Port detected (%s)"},
    {"-icna", "CNA Information  (%s)"},
    {"-link", "Display Physical Link Status (%s)"},
    {"-idcbx", "Display Port DCBX Information (%s)"},
    {"-statport", "Display Ethernet Port Statistics (%s)"},
    {"-ch", "Display CNA Configuration (%s)"},
    {"-c", "Display CNA Port Configuration (%s)"},
    {"-trans", "Display Transceiver DMI Data (%s)"},
};

}  // namespace

const char* dsp_get_option_description(const char* option) {
    static char title[256];
    std::memset(title, 0, sizeof title);
    if (option == nullptr) return title;
    // The port information section keeps an empty title.
    if (std::strcmp(option, "-pinfo") == 0) return title;
    // An option that is missing from the table is shown by itself in brackets, so "-x" gives
    // "(-x)".
    const char* format = "(%s)";
    for (const auto& t : kTitles)
        if (std::strcmp(option, t.option) == 0) format = t.format;
    std::snprintf(title, sizeof title, format, option);
    return title;
}

int dsp_info_line(const char* option, long long instance) {
    // Instances count from 0 while the line counts ports from 1, so instance 0 prints as 1.
    TRACEN_LOG(TRACEN_LEVEL_USER, "*** %s for %lld. CNA Port ***\n", dsp_get_option_description(option), instance + 1);
    return 0;
}

int dsp_info_line_end(const char* option, long long instance) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "*** End of: %s for %lld. CNA Port ***\n", dsp_get_option_description(option),
               instance + 1);
    return 0;
}
