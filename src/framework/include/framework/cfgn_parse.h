// The configuration file's text as the reader and the update see it, apart
// from reading and writing the file.
#pragma once

#include <string>

#include "framework/cfi_list.h"

// Appends one element per setting line of `data` (see cfgn_read_config_file).
void cfgn_parse_config_text(const std::string& data, CFI_LISTM* list);
// The text with `name` set to `value` (every line of that name, appended
// when absent); lines without a setting are kept as they are.
std::string cfgn_updated_config_text(const std::string& data, const char* name, const char* value);
