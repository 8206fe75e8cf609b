// What the adapter calls share: the walk over the storage library's
// converged instances with its adapter de-duplication, and small record
// helpers.
#pragma once

#include "cna/cna_handles.h"
#include "cna/cna_status.h"
#include "cna/cna_types.h"
#include "cna/wqm_binding.h"

#include <cstring>

namespace cna::adapters {

constexpr size_t kSerialSize = 32;
constexpr WQ_UINT32 kMaxInstances = 128;

// One converged instance met by a scan; `device` stays open only when the
// visitor keeps it.
struct Instance {
    WQ_UINT32 number = 0;
    int device = 0;
    DEVICENODEPROPERTY node{};
    char serial[kSerialSize]{};
    bool newAdapter = false;  // the first instance of an adapter not seen before
    bool seenAgain = false;   // a function of an adapter met before another one
};

enum class Visit { Next, Keep };

// The instance count the library gives, 128 when it does not know.
WQ_UINT32 instance_count();

// Walks instances 0, 1, ... that open, answer their node property and are
// converged functions. The visitor answers Keep to stop the walk with the
// instance's device left open (it then owns it); every other device is
// closed. 0, or 18 when an open ran out of device handles and
// `stopOnNoHandles` is set.
template <typename F>
CNA_STATUS scan_instances(F&& visit, bool stopOnNoHandles = false);

CNA_STATUS scan_impl(Visit (*visit)(Instance&, void*), void* ctx, bool stopOnNoHandles);

template <typename F>
CNA_STATUS scan_instances(F&& visit, bool stopOnNoHandles) {
    auto thunk = [](Instance& i, void* ctx) -> Visit { return (*static_cast<F*>(ctx))(i); };
    return scan_impl(thunk, &visit, stopOnNoHandles);
}

inline bool same_serial(const void* a, const void* b) {
    return std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), kSerialSize) == 0;
}

inline void copy_serial(char* dest, const void* src) {
    std::memset(dest, 0, kSerialSize);
    std::memcpy(dest, src, strnlen(static_cast<const char*>(src), kSerialSize - 1));
}

// An access-mode-2 adapter handle owning `device`; the device is closed when
// the handle cannot be made.
CNA_STATUS create_wq_adapter_handle(const char* serial, WQ_UINT32 instance, int device, CNA_UINT16 deviceID,
                                    CNA_HANDLE* adapterHandle);

// Library status of an open of a cached record's instance: 18 out of
// handles, else `otherwise`.
inline CNA_STATUS open_failure(WQ_UINT32 wq, CNA_STATUS otherwise) {
    return wq == WQ_STATUS_NO_MORE_HANDLES ? CNA_STATUS_RESOURCES : otherwise;
}

}  // namespace cna::adapters
