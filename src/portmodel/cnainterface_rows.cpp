// The wrappers of the plain shapes, generated from the wrapper table, and
// the record of API pointers they call through.
#include "gateway_internal.h"

#include "framework/tracen.h"

namespace {
// Static storage starts zeroed, so before it is filled every API pointer in the record is null.
CNAINTERFACE_API_CALLS g_calls;
}  // namespace

// Hands out the record itself, so pointers stored through this reference are the ones the wrappers
// use. They look the pointer up at call time, and a later change takes effect on the next call.
CNAINTERFACE_API_CALLS& cnainterface_calls() { return g_calls; }
void cnainterface_reset_calls() { g_calls = CNAINTERFACE_API_CALLS{}; }

// Joins two literals into the text used for tracing: GW_NAME_(open) is "cnainterface_open".
#define GW_NAME_(name) "cnainterface_" #name

// Both params and args arrive with their parentheses, so name args forms a complete call.
#define GW_DEFINE_COMMON(ret, name, params, args)                             \
    ret cnainterface_##name params {                                          \
        GW_ENTER(GW_NAME_(name));                                             \
        return GW_FINISH(GW_NAME_(name), cnainterface_calls().name args);     \
    }
// The result is held in rc because gw::closing has to run after the API call and still be told how
// it ended.
#define GW_DEFINE_CLOSING(ret, name, params, args)                            \
    ret cnainterface_##name params {                                          \
        GW_ENTER(GW_NAME_(name));                                             \
        const int rc = GW_FINISH(GW_NAME_(name), cnainterface_calls().name args); \
        gw::closing(GW_NAME_(name), rc);                                      \
        return rc;                                                            \
    }
// The API's status goes back unchanged as an int, and only a nonzero one is logged.
#define GW_DEFINE_RAW(ret, name, params, args)                                \
    ret cnainterface_##name params {                                          \
        GW_ENTER(GW_NAME_(name));                                             \
        const CNA_STATUS status = cnainterface_calls().name args;             \
        if (status != 0)                                                      \
            cnainterface_LOG_WITH_FN(__LINE__, __FILE__, gw::kTrace, GW_NAME_(name), status); \
        return static_cast<int>(status);                                      \
    }
// Only the low byte of the answer counts: 0x1201 becomes 1 and 0x1200 becomes 0.
#define GW_DEFINE_BOOL(ret, name, params, args)                               \
    ret cnainterface_##name params {                                          \
        GW_ENTER(GW_NAME_(name));                                             \
        return static_cast<CNA_BOOLEAN>(cnainterface_calls().name args & 0xFFu); \
    }
#define GW_DEFINE_TEXT(ret, name, params, args)                               \
    ret cnainterface_##name params {                                          \
        GW_ENTER(GW_NAME_(name));                                             \
        return cnainterface_calls().name args;                                \
    }
#define GW_DEFINE_NOTE29(ret, name, params, args)                             \
    ret cnainterface_##name params {                                          \
        GW_ENTER(GW_NAME_(name));                                             \
        return GW_FINISH_NOTE29(GW_NAME_(name), cnainterface_calls().name args); \
    }
// Empty on purpose: a row of this kind produces no wrapper here.
#define GW_DEFINE_OWN(ret, name, params, args)

// The kind column is pasted into the macro name, so a row with an unknown kind does not compile.
// The api column is not used in this expansion.
#define GW_DEFINE_(ret, name, api, kind, params, args) GW_DEFINE_##kind(ret, name, params, args)
CNAINTERFACE_ROWS(GW_DEFINE_)
