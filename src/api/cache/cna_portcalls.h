// The shape every public per-port call shares: the handle check, the port
// cache read and the hand-off by access mode. Private to the API library.
#pragma once

#include "cna/cna_cache.h"
#include "cna/cna_port_records.h"
#include "cna/cna_types.h"

namespace cna::portcalls {

enum class Check {
    V,  // validatePortHandle: the port must be reachable; failures are logged
    P,  // cnaParsePortHandle only: an unknown handle gives 10, nothing logged
};

// Level of the line logged when a cached read finds no record.
enum class Miss { None, Warning, Error };

// 0 when the handle passes; *pd then names its identity. With check V a
// failure is logged under `logName` ("<name>() invalid port handle - ...").
CNA_STATUS check_port(Check check, const char* logName, CNA_HANDLE portHandle, cna_port_data** pd);

// The port's cache record when cache mode is on (NULL otherwise); a miss
// in cache mode is logged as "<name>: FindCacheCNAPortByCNAPortHandle()
// failed" at the given level.
CacheCNAPort* cached_record(const char* name, Miss miss, CNA_HANDLE portHandle);

// The port's cache record after a successful set, so that the set value
// replaces what a cached read would answer; NULL outside cache mode.
CacheCNAPort* record_to_renew(CNA_HANDLE portHandle);

}  // namespace cna::portcalls
