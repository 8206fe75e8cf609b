// The API functions the gateway calls, one pointer per wrapper row, each
// pointing at the real API call. The wrappers call through this record only,
// so a test can point a row at a fake that answers any status.
#pragma once

#include "portmodel/cnainterface.h"

struct CNAINTERFACE_API_CALLS {
#define CNAINTERFACE_CALL_(ret, name, api, kind, params, args) decltype(&::api) name = &::api;
    CNAINTERFACE_ROWS(CNAINTERFACE_CALL_)
#undef CNAINTERFACE_CALL_
};

// The record the wrappers use.
CNAINTERFACE_API_CALLS& cnainterface_calls();
// Points every row at the real API again.
void cnainterface_reset_calls();
