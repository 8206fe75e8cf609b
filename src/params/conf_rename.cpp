// Deprecated port parameter names and the names that replaced them.
#include "params/conf_rename.h"

#include "framework/cfgn.h"

#include <cstring>
#include <string>

namespace {

using Renamed = CONF_RENAMED;

constexpr Renamed kRenamed[] = {
    {"Jumbo_Frames_MTU_Value", "Frame_Size"},
    {"Receive_Buffer_Count", "Receive_Buffer_Size"},
    {"Transmit_Buffer_Count", "Transmit_Buffer_Size"},
};

}  // namespace

// Trims a copy, as the caller's text is const, then matches exactly, case included: "
// Receive_Buffer_Count " gives "Receive_Buffer_Size". The result points to static text.
const char* conf_rename_deprecated(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    std::string copy(name);
    cfgn_trim_left(copy.data());
    cfgn_trim_right(copy.data());
    // Compared as a C string, since trimming in place leaves copy.size() unchanged.
    const char* trimmed = copy.c_str();
    for (const Renamed& r : kRenamed)
        if (std::strcmp(trimmed, r.deprecated) == 0) return r.current;
    return nullptr;
}

std::span<const CONF_RENAMED> conf_deprecated_names() { return kRenamed; }
