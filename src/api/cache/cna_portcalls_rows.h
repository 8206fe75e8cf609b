// Rows of the per-port property calls and the one routine that runs a
// getter row and a setter row. A row names, for one setting, how the handle
// is checked, what a demo port gets, whether and how the port cache answers
// and which back-end function serves wq and mk ports; the entry points are
// one-liners over their rows.
#pragma once

#include "cna_portcalls.h"

#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"

namespace cna::portcalls {

// How a cached field takes part in a read.
enum class Cache {
    None,
    A,  // the cached value is the answer
    B,  // the cached value is handed out, and the back end asked all the same
};

// A back end's getter as the rows call it: the handle, its identity, the
// out-value and forceNonCache.
template <class T>
using GetFn = CNA_STATUS (*)(CNA_HANDLE, cna_port_data*, T*, CNA_BOOLEAN);
// A setter: the handle, its identity, the value and needReset.
template <class T>
using SetFn = CNA_STATUS (*)(CNA_HANDLE, cna_port_data*, T, CNA_BOOLEAN);
// A preset of the out-value; `name` and `mode` for the presets that log.
template <class T>
using PresetFn = void (*)(T*, const char* name, CNA_UINT8 mode);

template <class T>
struct GetRow {
    const char* name;  // the call's own name, for its log lines
    Check check = Check::V;
    PresetFn<T> before = nullptr;  // before the handle check
    PresetFn<T> after = nullptr;   // after a successful handle check
    GetFn<T> demo = nullptr;       // NULL: demoStatus
    CNA_STATUS demoStatus = 29;
    bool demoAfterCache = false;  // demo ports get demoStatus only after the cache read
    Cache cache = Cache::None;
    T CNA_PORT_PROPERTIES::*field = nullptr;
    Miss miss = Miss::None;
    GetFn<T> wq = nullptr;  // NULL: wqStatus
    CNA_STATUS wqStatus = 29;
    GetFn<T> mk = nullptr;  // NULL: mkStatus
    CNA_STATUS mkStatus = 29;
    bool testsLoaded = true;
};

// needReset that the plain (not _V2) setter hands to the mk back end.
enum class Reset { Reset, NoReset };

template <class T>
struct SetRow {
    const char* name;  // the plain form's name: both forms log under it
    Check check = Check::V;
    Reset plain = Reset::Reset;
    SetFn<T> demo = nullptr;  // NULL: 29
    SetFn<T> wq = nullptr;    // NULL: 29
    SetFn<T> mk = nullptr;    // NULL: 29
    T CNA_PORT_PROPERTIES::*field = nullptr;  // renewed in the cache after a successful set
};

// ---- adapters from the back ends' own signatures to the row signatures ----

template <auto F>
struct Adapt;
template <class T, CNA_STATUS (*F)(CNA_HANDLE, T*)>
struct Adapt<F> {
    static CNA_STATUS get(CNA_HANDLE h, cna_port_data*, T* v, CNA_BOOLEAN) { return F(h, v); }
};
template <class T, CNA_STATUS (*F)(cna_port_data*, T*)>
struct Adapt<F> {
    static CNA_STATUS get(CNA_HANDLE, cna_port_data* i, T* v, CNA_BOOLEAN) { return F(i, v); }
};
template <class T, CNA_STATUS (*F)(char*, T*)>
struct Adapt<F> {
    static CNA_STATUS get(CNA_HANDLE, cna_port_data* i, T* v, CNA_BOOLEAN) { return F(i->netCfgGuid, v); }
};
template <class T, CNA_STATUS (*F)(CNA_HANDLE, T*, CNA_BOOLEAN)>
struct Adapt<F> {
    static CNA_STATUS get(CNA_HANDLE h, cna_port_data*, T* v, CNA_BOOLEAN force) { return F(h, v, force); }
};

template <auto F>
struct AdaptSet;
template <class T, CNA_STATUS (*F)(CNA_HANDLE, T)>
struct AdaptSet<F> {
    static CNA_STATUS set(CNA_HANDLE h, cna_port_data*, T v, CNA_BOOLEAN) { return F(h, v); }
};
template <class T, CNA_STATUS (*F)(cna_port_data*, T)>
struct AdaptSet<F> {
    static CNA_STATUS set(CNA_HANDLE, cna_port_data* i, T v, CNA_BOOLEAN) { return F(i, v); }
};
template <class T, CNA_STATUS (*F)(cna_port_data*, T, CNA_BOOLEAN)>
struct AdaptSet<F> {
    static CNA_STATUS set(CNA_HANDLE, cna_port_data* i, T v, CNA_BOOLEAN reset) { return F(i, v, reset); }
};

// Getter by handle (h), identity (i), interface name (n), or handle with
// forceNonCache: whichever F takes.
template <auto F>
inline constexpr auto get = &Adapt<F>::get;
template <auto F>
inline constexpr auto set = &AdaptSet<F>::set;

template <class T>
void zero(T* v, const char*, CNA_UINT8) {
    *v = T{};
}

// ---- the routines ----

template <class T>
CNA_STATUS run_get(const GetRow<T>& r, CNA_HANDLE portHandle, T* out, CNA_BOOLEAN forceNonCache) {
    if (r.testsLoaded && !gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    if (!out) return CNA_STATUS_INVALID_PARAM;
    if (r.before) r.before(out, r.name, 0);
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st = check_port(r.check, r.name, portHandle, &pd)) return st;
    if (r.after) r.after(out, r.name, pd->accessMode);
    const bool demo = pd->accessMode == CNA_ACCESS_MODE_DEMO;
    if (demo && !r.demoAfterCache) return r.demo ? r.demo(portHandle, pd, out, forceNonCache) : r.demoStatus;
    if (r.cache != Cache::None && !forceNonCache) {
        if (CacheCNAPort* rec = cached_record(r.name, r.miss, portHandle)) {
            *out = rec->CnaPortProperties.*r.field;
            if (r.cache == Cache::A) return CNA_STATUS_SUCCESS;
        }
    }
    if (demo) return r.demoStatus;
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_WQ:
        return r.wq ? r.wq(portHandle, pd, out, forceNonCache) : r.wqStatus;
    case CNA_ACCESS_MODE_MK:
        return r.mk ? r.mk(portHandle, pd, out, forceNonCache) : r.mkStatus;
    default:
        return CNA_STATUS_NOT_SUPPORTED;
    }
}

// `plain` tells the plain form (row's needReset) from the _V2 form (the
// caller's).
template <class T>
CNA_STATUS run_set(const SetRow<T>& r, CNA_HANDLE portHandle, T value, bool plain, CNA_BOOLEAN needReset) {
    const cna::ChangeCall change;
    if (!gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st = check_port(r.check, r.name, portHandle, &pd)) return st;
    const CNA_BOOLEAN reset = plain ? (r.plain == Reset::Reset ? CNA_TRUE : CNA_FALSE) : needReset;
    SetFn<T> fn = nullptr;
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_DEMO: fn = r.demo; break;
    case CNA_ACCESS_MODE_WQ: fn = r.wq; break;
    case CNA_ACCESS_MODE_MK: fn = r.mk; break;
    default: break;
    }
    if (!fn) return CNA_STATUS_NOT_SUPPORTED;
    const CNA_STATUS st = fn(portHandle, pd, value, reset);
    if (st == CNA_STATUS_SUCCESS && r.field)
        if (CacheCNAPort* rec = record_to_renew(portHandle)) rec->CnaPortProperties.*r.field = value;
    return st;
}

}  // namespace cna::portcalls
