// The identity a flash update writes into an adapter's boot code.
#pragma once

#include "cna/cna_cache.h"
#include "cna/cna_types.h"

namespace cnaflash {

// The subsystem IDs (and, with `model`, the model) an update writes into the
// adapter or matches it by are the cached adapter's. Where discovery could
// not read them they are read again from the adapter now and kept in `rec`;
// when that fails too the update must not go on: 26, or the status of a
// handle that cannot be opened. 0 when they are known. `who` prefixes the
// log lines.
CNA_STATUS ensure_update_identity(CacheCNAPort& rec, const char* who, bool model);

}  // namespace cnaflash
