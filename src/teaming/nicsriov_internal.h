// What the SR-IOV files share among themselves.
#pragma once

#include "teaming/nicsriov.h"

#include "framework/nutils.h"
#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"

#include <string>

namespace nicsriov {

// A 32-byte text field of a record, which need not end in a zero.
std::string text32(const char (&field)[32]);
// The instance of an existing port entry, or -1 (no such entry, or a port
// the model does not show: an all-zero MAC).
int instance_of(int adapter, int port);
// The adapter and port entries of an instance; false when it has none.
bool entries(int instance, NICADAPTER_ADAPTER_ENTRY** adapter, NICADAPTER_PORT_ENTRY** port);
CNA_HANDLE handle_of(const NICADAPTER_PORT_ENTRY* port);
// SR-IOV left out for a Vantir adapter by the configuration (traced).
bool suppressed(const NICADAPTER_ADAPTER_ENTRY* adapter);
// The adapter's status word and VF counts, all zeroed first; 0 or a CLI code.
int query_status(const NICADAPTER_PORT_ENTRY* port, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2);

}  // namespace nicsriov
