// The DCBX capability record of a port, as the DCBX displays, dialogues and
// the port model's DCBX refresh read it.
#pragma once

#include "cna/cna_port_records.h"

// The record of the port (0-based instance), in a static copy that the next
// call overwrites; null without the port's model entries or when the read
// fails. A capability counts only when its byte is exactly 1.
const CNA_DCBX_CAPABILITIES* conf_get_port_capabilities_CNA_DCBx_CAPABILITIES(int instance);
