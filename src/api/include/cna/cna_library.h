// Life cycle of the adapter-management API: load and free, the memory calls
// for blocks the API hands out, its version text and the tool library's
// option mask.
#pragma once

#include "cna/cna_types.h"
#include "cna/vn_lock.h"

#include <platform/platform.h>

#include <atomic>
#include <cstddef>

// 1 while loaded. A load sets it only after the process lock exists, so a
// call that sees 1 can rely on gProcessLock (NULL only when it could not be
// created: the call then answers 21).
extern std::atomic<int> gLibLoaded;
// Serialises load and free; exists before the first load.
extern VN_DATALOCK_T vnStaticLock;
// The NIC-partitioning management-function query found a function.
extern std::atomic<int> gNPAREnabled;
// The storage-library device kept open from load to free; -1 none.
extern int gStoredHandle;
// Directories searched for driver utilities; emptied by every load.
extern char gModuleDir[256];
extern char gSystemDir[256];

namespace cna {
// The scope of an API call that changes something: the call is one change,
// told to end before its first write it writes nothing, and it is over when
// the call returns, so the next change call asks the gate afresh. Inside a
// caller's change (an update, the settings commit) it is part of that one.
using ChangeCall = plat::WriteSequence;
}  // namespace cna

inline constexpr const char kCnaLibraryVersion[] = "02.00.25";

// Both always 0.
CNA_STATUS cnaLoadLibrary(void);
CNA_STATUS cnaFreeLibrary(void);

// NULL for size 0 or when memory is exhausted.
void* cnaMalloc(size_t size);
void* cnaZMalloc(size_t size);
// 0, or 1 for NULL.
CNA_STATUS cnaFreeMem(void* block);

// 0 whole text; 2 cut to size-1 characters; 1 NULL buffer or size below 1.
CNA_STATUS cnaGetVersion(char* buffer, CNA_SIZE size);

typedef struct CNA_VNTOOLS_API_FEATURES {
    CNA_UINT32 bitmask1;
} CNA_VNTOOLS_API_FEATURES;
static_assert(sizeof(CNA_VNTOOLS_API_FEATURES) == 4);

CNA_STATUS cnaVNToolsGetAPIFeatures(CNA_VNTOOLS_API_FEATURES* features);
CNA_STATUS cnaVNToolsSetAPIFeatures(CNA_VNTOOLS_API_FEATURES features);

// The port-test code registers here how to stop and join every running
// test; a free calls it first, while the process lock still exists and the
// library still reads as loaded, so no worker outlives the lock.
typedef void (*CNA_PORT_TEST_STOP_FN)(void);
void cnaSetPortTestStopHook(CNA_PORT_TEST_STOP_FN stopAll);
// Stops and joins every running port test (no-op when none was started).
void cnaStopPortTestsForDeletion();

// 11 unless loaded (the check every public call begins with).
inline CNA_STATUS cnaCheckLoaded() { return gLibLoaded.load() ? 0 : 11; }
