// The host's files and version texts: the group database, the distribution
// release file, and the dotted and spaced version texts compared or summed
// by the tool.
#include "fuzz_support.h"

#include "cna/cna_util.h"
#include "framework/hostos.h"
#include "framework/hostos_parse.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string c = lanvora_fuzz::c_text(data, size);

    std::vector<std::string> members;
    for (const char* group : {"adm", "root", ""}) {
        if (!hostos::group_members_in(text, group, members)) continue;
        for (const auto& m : members)
            lanvora_fuzz::check(!m.empty() && m.find_first_of(",\n") == std::string::npos, "one member each");
    }
    // A group named by the input's first line, as a caller's setting would.
    const std::string named = c.substr(0, c.find_first_of(":\n"));
    hostos::group_members_in(text, named.c_str(), members);

    for (size_t room : {size_t{1}, size_t{9}, size_t{64}, size_t{128}, size_t{512}}) {
        const std::string d = hostos::distribution_text(text, room);
        lanvora_fuzz::check(d.size() < room && d.size() <= 127, "the description fits its buffer");
    }

    OSD_iSNSSupported(c.c_str());
    OSD_DriverSupportsRestoreDefaults(c.c_str(), 0);
    OSD_FWSupports(c.c_str(), 4, 2, 1, 0);

    // The version text is changed in place ("N/A" when it sums to 0).
    std::vector<char> version(c.begin(), c.end());
    version.push_back('\0');
    const size_t before = std::strlen(version.data());
    getVersion(version.data());
    lanvora_fuzz::check(std::strlen(version.data()) <= before, "never longer than the caller's text");
    return 0;
}
