// Core helpers: memory with traced failures, hexadecimal text, answers,
// source base names, durations, stopwatches and mini-dump levels.
#include "framework/core.h"

#include "framework/tracen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "platform/platform.h"

namespace {

// Small helpers that mostly stand alone and signal failure by a null pointer, a 0 or the code 100.
// The hexadecimal ones build on each other: the converter does no checking of digits, so the
// restricted form tests its text first and then converts it. The two stopwatches are state shared
// by the utime functions and keep their values between calls.
struct Stopwatch {
    int64_t start = 0;
    bool set = false;
};
Stopwatch g_watch_a, g_watch_b;

struct MiniDumpRow {
    int level;
    int mask;
};
// From level 1 on, each level adds one bit to the mask before it: level 1 is 0x3, level 2 is 0x7,
// up to 0xFF at level 7. Level 0 stands apart with all sixteen bits.
const MiniDumpRow kMiniDump[] = {
    {0, 0xFFFF}, {1, 0x3}, {2, 0x7}, {3, 0xF}, {4, 0x1F}, {5, 0x3F}, {6, 0x7F}, {7, 0xFF},
};

// The cast matters because isxdigit is undefined for negative values, which a plain char above 127
// can be.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Any other character counts as 0, so text must be checked before its value is relied on.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

// A size of zero gives null every time, where malloc itself may return either null or a pointer.
void* Core_Malloc(size_t size) {
    if (size == 0) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING,
                   "Core_Malloc: Attempted to allocate ZERO bytes - returning NULL...");
        return nullptr;
    }
    return std::malloc(size);
}

// A zero size also ends here as null, because Core_Malloc refuses it. The caller frees the block
// with free.
void* Coren_ZMalloc(size_t size) {
    void* p = Core_Malloc(size);
    if (!p) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "\nUnable to allocate memory for size ret=0x%x\n",
                   static_cast<unsigned>(size));
        return nullptr;
    }
    std::memset(p, 0, size);
    return p;
}

uint32_t COREN_hex_to_bin_uint32(const char* text, uint32_t* error) {
    if (!text) return 0;
    const size_t len = std::strlen(text);
    // Eight digits fill 32 bits. Longer text is refused even when its extra digits are leading
    // zeros.
    if (len >= 9) {
        if (error) *error = 1;
        return 0;
    }
    uint32_t value = 0;
    // Each digit shifts the earlier ones up four bits: "1F" gives 1, then 16 + 15 = 31.
    for (size_t i = 0; i < len; ++i) value = (value << 4) | static_cast<uint32_t>(hex_value(text[i]));
    return value;
}

// Accepts 0x followed by one to eight hex digits and returns 0, or 100 for anything else. The
// value is cleared first, so refused text leaves 0 in it.
int COREN_verifyRestrictedHexStr(const char* text, uint32_t* value) {
    if (value) *value = 0;
    if (!value || !text || !*text) return 100;
    const size_t len = std::strlen(text);
    if (len < 3 || len > 10) return 100;
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Restricted hex string must start with 0x\n");
        return 100;
    }
    if (!COREN_only_hex_chars(text + 2)) return 100;
    uint32_t err = 0;
    uint32_t v = COREN_hex_to_bin_uint32(text + 2, &err);
    if (err) return 100;
    *value = v;
    return 0;
}

int COREN_only_hex_chars(const char* text) {
    if (!text || !*text) return 0;
    for (const char* p = text; *p; ++p)
        if (!is_hex(*p)) return 0;
    return 1;
}

int COREN_get_char_count_in_string(const char* text, char c) {
    if (!text) return 0;
    int n = 0;
    for (const char* p = text; *p; ++p)
        if (*p == c) ++n;
    return n;
}

int Coren_utils_theAnswerIsYES(const char* text) {
    return text && (strcasecmp(text, "y") == 0 || strcasecmp(text, "yes") == 0) ? 1 : 0;
}

int Coren_utils_theAnswerIsNO(const char* text) {
    return text && (strcasecmp(text, "n") == 0 || strcasecmp(text, "no") == 0) ? 1 : 0;
}

int Coren_utils_theAnswerIsCANCEL(const char* text) {
    if (!text) return 0;
    if (strcasecmp(text, "c") == 0) return 1;
    // Only the first six letters count, so "cancelled" is also a cancel, while "canc" is not.
    return std::strlen(text) >= 6 && strncasecmp(text, "cancel", 6) == 0 ? 1 : 0;
}

const char* Coren_utils_get_file_strip_path(const char* path) {
    if (!path || !*path) return "";
    const char* base = path;
    // The search starts at the second character, so "/a/b.c" gives "b.c" but "/file" comes back
    // whole. The result points into path and lives as long as it does.
    for (const char* p = path + 1; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

void COREN_format_secs(uint64_t seconds, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // Each unit is taken from the remainder of the larger one: 90061 seconds give 1 day, 1 hour, 1
    // minute and 1 second.
    const unsigned long long days = seconds / 86400, hours = seconds % 86400 / 3600,
                             minutes = seconds % 3600 / 60, secs = seconds % 60;
    std::string out;
    char part[64];
    auto add = [&](unsigned long long n, const char* one, const char* many) {
        std::snprintf(part, sizeof part, n == 1 ? one : many, n);
        out += part;
    };
    if (days) add(days, "%lld day ", "%lld days ");
    if (hours) add(hours, "%lld hour ", "%lld hours ");
    if (minutes) add(minutes, "%lld minute ", "%lld minutes ");
    if (secs && !out.empty()) add(secs, "%lld second ", "%lld seconds ");
    // Every part carries a trailing space as separator, and the last one is dropped here.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    std::snprintf(buffer, size, "%s", out.c_str());
}

// When the time cannot be read or formatted, the buffer keeps its old content, since it is cleared
// only after both steps succeed.
void COREN_getCurrentTime(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    time_t now = static_cast<time_t>(plat::wall_time());
    struct tm local;
    if (!localtime_r(&now, &local)) return;
    char text[128];
    if (std::strftime(text, sizeof text, "%a %b %d, %Y %I:%M:%S %p", &local) == 0) return;
    // At most size - 2 characters, as every formatter of this module.
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (size > 2) std::memcpy(buffer, text, std::min(std::strlen(text), static_cast<size_t>(size - 2)));
}

void utime_start() {
    g_watch_a.start = plat::wall_time();
    g_watch_a.set = true;
}

void utime_startB() {
    g_watch_b.start = plat::wall_time();
    g_watch_b.set = true;
}

// The first figure counts from watch B, restarted by each call, and the one in parentheses from
// watch A, which keeps running. With A started at 100 and calls at 105 and 112, the second call
// traces 7 (12).
void utime_print_since_startD(const char* label) {
    if (!g_watch_a.set) utime_start();
    if (!g_watch_b.set) utime_startB();
    const int64_t now = plat::wall_time();
    const long long since_b = now - g_watch_b.start, since_a = now - g_watch_a.start;
    if (label && *label) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Elapsed %lld (%lld) secs (%s)\n", since_b, since_a, label);
    } else {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Elapsed %u (%u) secs\n", static_cast<unsigned>(since_b),
                   static_cast<unsigned>(since_a));
    }
    utime_startB();
}

// Direction 1 turns a level into a mask, any other value a mask into a level. Only exact table
// values match: level 8 or mask 0x2 returns 100 and changes nothing.
int cfi_MiniDump_Level_to_MASK(int* level, int* mask, int direction) {
    if (!level || !mask) return 100;
    for (const MiniDumpRow& r : kMiniDump) {
        if (direction == 1 && r.level == *level) {
            *mask = r.mask;
            return 0;
        }
        if (direction != 1 && r.mask == *mask) {
            *level = r.level;
            return 0;
        }
    }
    return 100;
}
