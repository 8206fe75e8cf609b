// Shared pieces of the gateway's wrappers: entry trace, failure trace with
// the status mapping, closing trace and the level of update messages.
#pragma once

#include "portmodel/cnainterface.h"
#include "portmodel/cnainterface_calls.h"

#include <cstdint>

namespace gw {

constexpr int kTrace = 400;  // every trace line of the gateway
constexpr int kUser = 0;     // user output

void enter(int64_t line, const char* file, const char* name);
// Failure trace, then the CLI code for `status`.
int fail(int64_t line, const char* file, const char* name, CNA_STATUS status);
// 0 for status 0, else fail().
int finish(int64_t line, const char* file, const char* name, CNA_STATUS status);
// finish(), except that 29 (not supported) is news for the user, not a fault
// to trace: its text is printed and 29 returned.
int finish_note29(int64_t line, const char* file, const char* name, CNA_STATUS status);
// "<name>() function returns rc=%x (%d)" at 400.
void closing(const char* name, int rc);
// The API's text for a status, never null.
const char* status_text(CNA_STATUS status);
// Level of the update wrappers' user lines: 400 while a silent tool mode
// runs, else 0.
int update_message_level();

}  // namespace gw

// The wrapper's own position and name for the helpers above.
#define GW_ENTER(name) gw::enter(__LINE__, __FILE__, name)
#define GW_FAIL(name, status) gw::fail(__LINE__, __FILE__, name, status)
#define GW_FINISH(name, status) gw::finish(__LINE__, __FILE__, name, status)
#define GW_FINISH_NOTE29(name, status) gw::finish_note29(__LINE__, __FILE__, name, status)
