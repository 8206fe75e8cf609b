// Old names of port parameters that the setting switch still accepts.
#pragma once

#include <span>

struct CONF_RENAMED {
    const char* deprecated;
    const char* current;
};

// The current name for a deprecated one (blanks, tabs, CR and LF around it
// ignored, case kept), else null.
const char* conf_rename_deprecated(const char* name);
// Every deprecated name with the name that replaced it.
std::span<const CONF_RENAMED> conf_deprecated_names();
