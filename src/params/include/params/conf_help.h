// The port parameters of the help's "-n" list, with the values each takes.
#pragma once

#include "framework/cfi_cmdline.h"

// Made once from the parameter table, the value forms the rows' checks read
// and the deprecated names; ended by a row without a name. The framework's
// help is handed it (cfi_bind_helpParams).
const CFI_HELP_PARAM* conf_help_port_params();
