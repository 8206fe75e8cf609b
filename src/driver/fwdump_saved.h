// File-name matching of the saved firmware dumps, kept apart so that it can
// be driven without a dump folder.
#pragma once

#include <string>

namespace vnfwdump {

// The interface a saved dump's name names, or "" when the name has neither
// expected form: "...eth<n>_..." or at least four '_'-separated pieces, one
// of which is an interface of the maker's adapters.
std::string interface_in_name(const std::string& name);

}  // namespace vnfwdump
