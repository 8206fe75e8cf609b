// What the SR-IOV files share among themselves.
#pragma once

#include "teaming/nicsriov.h"

#include "cna/cna_passthru.h"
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

namespace nicsriov {

// The most VF slots a port has, and so the most a walk queries.
constexpr int kMaxVfSlots = 64;

// The PF record of an instance's port, zeroed first; 0 or the API code.
int query_pf_info(const NICADAPTER_PORT_ENTRY* port, CNA_SRIOV_PF_INFO* info);
// The VF record of a 0-based VF number, zeroed first; 0 or the API code.
int query_vf_info(const NICADAPTER_PORT_ENTRY* port, int vf, CNA_SRIOV_VF_INFO* info);
// The first virtual port of a function (-1: the physical function).
int query_vport(const NICADAPTER_PORT_ENTRY* port, CNA_INT32 vf_id, CNA_SRIOV_GET_VPORT_INFO* vport);
// How many VF slots a walk queries: the larger MaxVF the adapter reports,
// else the active VFs; never more than kMaxVfSlots.
int vf_walk_limit(const NICADAPTER_PORT_ENTRY* port, CNA_UINT32 active_vfs);
// The heading values of an instance: model, serial, physical port, function.
void print_heading(const char* format, const NICADAPTER_ADAPTER_ENTRY* adapter, const NICADAPTER_PORT_ENTRY* port,
                   int instance);
// "SR-IOV PF info not supported ..." at level 0 for 3 or 29, else a trace.
void report_pf_failure(const NICADAPTER_ADAPTER_ENTRY* adapter, int rc);
bool not_supported(int rc);

}  // namespace nicsriov
