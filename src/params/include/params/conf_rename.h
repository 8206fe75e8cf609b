// Old names of port parameters that the setting switch still accepts.
#pragma once

// The current name for a deprecated one (blanks, tabs, CR and LF around it
// ignored, case kept), else null.
const char* conf_rename_deprecated(const char* name);
