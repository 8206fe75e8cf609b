// Versions of up to four numbers: compared part by part and printed in the
// fixed-width form that the update reports and the driver notices share.
#include "framework/nutils.h"

#include "framework/tracen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void trace_version(const char* which, const VT_VERSION* v) {
    if (v == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s: (none)\n", which);
        return;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s: %d.%d.%d.%d (%d parts)\n", which, v->major, v->minor, v->sub, v->build,
               v->count);
}

}  // namespace

int vtdriver_compare_versions(const VT_VERSION* a, const VT_VERSION* b) {
    trace_version("version a", a);
    trace_version("version b", b);
    // A missing version sorts below any present one.
    if (a == nullptr || b == nullptr) return (a == b) ? 0 : (a == nullptr ? -1 : 1);
    const int32_t left[] = {a->major, a->minor, a->sub, a->build};
    const int32_t right[] = {b->major, b->minor, b->sub, b->build};
    for (int i = 0; i < 4; ++i) {
        if (left[i] > right[i]) return 1;
        if (left[i] < right[i]) return -1;
    }
    return 0;
}

const char* vtdriver_get_ver_str(const VT_VERSION* v) {
    static char text[32];
    std::memset(text, 0, sizeof text);
    if (v == nullptr) return text;
    // Parts of ten digits would not fit: the text is cut at 31 characters.
    char full[64];
    std::snprintf(full, sizeof full, "%02lld.%02lld.%02lld.%02lld\n", static_cast<long long>(v->major),
                  static_cast<long long>(v->minor), static_cast<long long>(v->sub),
                  static_cast<long long>(v->build));
    std::memcpy(text, full, std::min(std::strlen(full), sizeof text - 1));
    return text;
}
