// Text services: character classes, keyword comparers, integer token lists,
// version texts, paths and host name, the stopwatch and the OEM adapter test.
#include "framework/nutils.h"

#include "framework/cfgn.h"
#include "framework/core.h"
#include "framework/hostos.h"
#include "framework/ipaddr.h"
#include "framework/tracen.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/device_path.h"
#include "platform/platform.h"

// Parses, tests and reformats short texts, and answers small questions about the host and its
// adapters. Integer lists come in two forms, one process-wide and one held by the caller in a
// NUTILS_GEN_TOKENS; both use the same 255-character split and the same validation. Several
// functions return a pointer to their own static buffer, so a later call overwrites the earlier
// result. Return codes are mixed: the yes/no tests give 1 for yes, while version parsing and the
// serial number check give 0 for success.
const VANTIR_ADAPTER_ROW VantirAdapters[9] = {
    {0x024D, 0x1077, 0x2031, 0x1077}, {0x024E, 0x1077, 0x8030, 0x1077},
    {0x024F, 0x1077, 0x8031, 0x1077}, {0x0250, 0x1077, 0x8032, 0x1077},
    {0x0251, 0x1077, 0x2031, 0x1077}, {0x0252, 0x1077, 0x8030, 0x1077},
    {0x0253, 0x1077, 0x8031, 0x1077}, {0x0254, 0x1077, 0x8032, 0x1077},
    {0, 0, 0, 0},
};

namespace {

std::vector<int32_t> g_tokens;  // the process-wide token list
// Whole seconds of the monotonic clock, meaningful only once g_watch_started is true.
int64_t g_watch_start = 0;
bool g_watch_started = false;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks may stand anywhere, but at least one digit is required: with "," allowed, "1, 2" gives 1
// while "," alone gives 0. Null and empty text give 0.
int only_digits_and(const char* text, const char* also) {
    if (!text || !*text) return 0;
    bool digit = false;
    for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') digit = true;
        else if (!is_blank(*p) && !(also && std::strchr(also, *p))) return 0;
    }
    return digit ? 1 : 0;
}

// Null text matches no keyword; the whole text must match, ignoring case, with no trimming.
int eq_keyword(const char* text, const char* keyword) {
    return text && strcasecmp(text, keyword) == 0 ? 1 : 0;
}

// The first 127 characters, trimmed at both ends.
std::string trimmed127(const char* text) {
    char buf[128] = {};
    std::snprintf(buf, sizeof buf, "%s", text ? text : "");
    cfgn_trim_left(buf);
    cfgn_trim_right(buf);
    return buf;
}

// Tokens of the first 255 characters split at any delimiter; `slots` is the
// array size the split asks for (a text of delimiters only still asks for one).
std::vector<std::string> split255(const char* text, const char* delimiters, char* work,
                                  size_t& slots) {
    char copy[256] = {};
    // The text must not be null here. Anything past 255 characters is dropped, which can cut the
    // last token short.
    std::snprintf(copy, sizeof copy, "%s", text);
    // Copies all 256 bytes whatever the text length, so the work area must be at least that large.
    if (work) std::memcpy(work, copy, sizeof copy);
    std::vector<std::string> out;
    std::string cur;
    // Null delimiters mean no split: the whole copy becomes one token.
    const char* delims = delimiters ? delimiters : "";
    for (const char* p = copy; *p; ++p) {
        if (std::strchr(delims, *p)) {
            // Empty tokens are skipped, so "1,,2" split at commas gives two tokens, not three.
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    // At least one slot keeps gen_split from calling malloc with size 0, which may return null and
    // would look like a failed allocation.
    slots = out.empty() ? 1 : out.size();
    return out;
}

int32_t* gen_split(NUTILS_GEN_TOKENS* list, const char* text, const char* delimiters, bool hex) {
    if (!list) return nullptr;
    // The old array goes first, so any early return below leaves the list empty and not with stale
    // values. This also means the list must have been initialized before its first use.
    nutils_gen_free_tokens(list);
    if (!text || !*text) return nullptr;
    size_t slots = 0;
    std::vector<std::string> parts = split255(text, delimiters, list->work, slots);
    auto* values = static_cast<int32_t*>(std::malloc(slots * sizeof(int32_t)));
    if (!values) return nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (hex) {
            uint32_t err = 0;
            uint32_t v = COREN_hex_to_bin_uint32(parts[i].c_str(), &err);
            // Only the low 16 bits are kept, so 12345 in hex becomes 0x2345; a token reported as
            // an error is stored as 0 and keeps its place.
            values[i] = err ? 0 : static_cast<int32_t>(v & 0xFFFF);
        } else {
            values[i] = std::atoi(parts[i].c_str());
        }
    }
    list->tokens = values;
    // A text of delimiters only ends here with a count of 0 but a non-null array, so callers must
    // go by the count.
    list->tokens_count = static_cast<int32_t>(parts.size());
    return values;
}

// Accepts a non-empty list of distinct values within min and max, both inclusive. For 1 to 4,
// "1,3" passes, while "1,5" fails on range and "2,2" as a duplicate.
int validate(const int32_t* values, int count, int min, int max) {
    if (!values || count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] < min || values[i] > max) return 0;
        // Comparing with later values is enough, as earlier pairs were checked in previous rounds.
        for (int j = i + 1; j < count; ++j)
            if (values[i] == values[j]) return 0;
    }
    return 1;
}

}  // namespace

int nutils_only_digits(const char* text) { return only_digits_and(text, nullptr); }
int nutils_only_digits_or_comma(const char* text) { return only_digits_and(text, ","); }

// Null and empty text count as white; a tab does not, unlike in is_blank.
int nutils_only_white(const char* text) {
    if (!text) return 1;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\r' && *p != '\n') return 0;
    return 1;
}

int nutils_str_contains_char(const char* text, char ch) {
    // The '\0' test is needed because strchr would find the terminator and report a match.
    if (!text || !*text || ch == '\0') return 0;
    return std::strchr(text, ch) ? 1 : 0;
}

int nutils_str_contains_path_chars(const char* text) {
    return text && std::strpbrk(text, "/\\:") ? 1 : 0;
}

// An empty text passes, since it holds no character outside the allowed set.
int nutils_gen_contains_allowed_chars(const char* text, const char* allowed) {
    if (!text || !allowed) return 0;
    for (const char* p = text; *p; ++p)
        if (!std::strchr(allowed, *p)) return 0;
    return 1;
}

// Generates one comparer per keyword. The first argument is pasted into the function name and the
// second is the text compared, so their spelling can differ, as in RxTx and "rxtx".
#define NUTILS_STR_EQ(fn, keyword) \
    int nutils_str_eq_##fn(const char* text) { return eq_keyword(text, keyword); }
NUTILS_STR_EQ(on, "on")
NUTILS_STR_EQ(off, "off")
NUTILS_STR_EQ(RxTx, "rxtx")
NUTILS_STR_EQ(Rx, "rx")
NUTILS_STR_EQ(Tx, "tx")
NUTILS_STR_EQ(status, "status")
NUTILS_STR_EQ(vfinfo, "vfinfo")
NUTILS_STR_EQ(vfstatus, "vfstatus")
NUTILS_STR_EQ(vmqstatus, "vmqstatus")
NUTILS_STR_EQ(vmqinfo, "vmqinfo")
NUTILS_STR_EQ(vmqlist, "vmqlist")
NUTILS_STR_EQ(ports, "ports")
NUTILS_STR_EQ(port, "port")
NUTILS_STR_EQ(info, "info")
NUTILS_STR_EQ(ranges, "ranges")
NUTILS_STR_EQ(all, "all")
NUTILS_STR_EQ(allall, "allall")
NUTILS_STR_EQ(pfstatus, "pfstatus")
NUTILS_STR_EQ(pfinfo, "pfinfo")
NUTILS_STR_EQ(vflist, "vflist")
NUTILS_STR_EQ(vfset_mac, "vfset_mac")
NUTILS_STR_EQ(vfset_spoof, "vfset_spoof")
NUTILS_STR_EQ(vfset_vlanid, "vfset_vlanid")
NUTILS_STR_EQ(vfset_bandwidth, "vfset_bandwidth")
NUTILS_STR_EQ(vplist, "vplist")
NUTILS_STR_EQ(vpstatus, "vpstatus")
NUTILS_STR_EQ(vpinfo, "vpinfo")
#undef NUTILS_STR_EQ

int nutils_tolower(char* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    // Bounded by length, so the buffer need not be terminated.
    size_t n = strnlen(buffer, static_cast<size_t>(length));
    for (size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(buffer[i])));
    return 0;
}

// Two null pointers count as equal, one null pointer as different.
int nutils_cmp_ignore_case(const char* a, const char* b) {
    TRACEN_ENTER();
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    return std::strlen(a) == std::strlen(b) && strcasecmp(a, b) == 0 ? 1 : 0;
}

int nutils_replace_backslash_with_slash(char* text) {
    if (!text) return 1;
    for (char* p = text; *p; ++p)
        if (*p == '\\') *p = '/';
    return 0;
}

int nutils_mksprintf(char* buffer, int size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = cfi_vmksprintf(buffer, size, format, ap);
    va_end(ap);
    return n;
}

// Returns 0 for an acceptable text and 1 otherwise. Letters and digits are allowed, and hyphens
// only inside: "AB-12" passes, "-AB" and "AB-" fail. Outer blanks are trimmed before the check.
int nutils_validate_SN_format_simplified(const char* text) {
    const std::string sn = trimmed127(text);
    if (sn.empty()) return 1;
    for (size_t i = 0; i < sn.size(); ++i) {
        const char c = sn[i];
        if (std::isalnum(static_cast<unsigned char>(c))) continue;
        if (c == '-' && i != 0 && i + 1 != sn.size()) continue;
        return 1;
    }
    return 0;
}

// Reads exactly two unsigned numbers around one comma: "10,20" stores 10 and 20 and returns 1. The
// numbers may have any count of digits, and blanks inside are refused. Either output pointer may
// be null.
int core_2digits_comma_separated(const char* text, int* first, int* second) {
    const std::string s = trimmed127(text);
    if (s.size() <= 2) return 0;
    if (s.find_first_not_of("0123456789,") != std::string::npos) return 0;
    const size_t comma = s.find(',');
    if (comma == std::string::npos || s.find(',', comma + 1) != std::string::npos) return 0;
    const std::string left = s.substr(0, comma), right = s.substr(comma + 1);
    if (left.empty()) return 0;
    // Stored before the right side is checked, so "10," changes first and still returns 0.
    if (first) *first = std::atoi(left.c_str());
    if (right.empty()) return 0;
    if (second) *second = std::atoi(right.c_str());
    return 1;
}

int nutils_getVersionFromVerString(VT_VERSION* version, const char* text) {
    if (!version || !text || !*text) return 1;
    // Zeroing gives missing parts the value 0 and starts count at 0, which then serves as the
    // index into fields.
    std::memset(version, 0, sizeof *version);
    int32_t* fields[] = {&version->major, &version->minor, &version->sub, &version->build};
    std::string cur;
    std::vector<std::string> parts;
    // The terminator is handled like a dot, so the last part is collected too; empty parts are
    // dropped.
    for (const char* p = text;; ++p) {
        if (*p == '.' || *p == '\0') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    for (const std::string& part : parts) {
        const int v = std::atoi(part.c_str());
        if (v < 0) return 1;
        // A fifth part fails the call, but the four fields already stored stay filled.
        if (version->count >= 4) return 1;
        *fields[version->count] = v;
        ++version->count;
    }
    return 0;
}

const char* nutils_format_str_x_yy_xxx(const char* text) {
    TRACEN_ENTER();
    static char out[64];
    if (!text) return nullptr;
    std::snprintf(out, sizeof out, "%s", text);
    VT_VERSION v;
    // Turns "8.3.1" into "8.03.01"; a fourth part is checked but not shown. If parsing fails, the
    // copied text is returned as it is, cut to 63 characters.
    if (nutils_getVersionFromVerString(&v, out) == 0)
        std::snprintf(out, sizeof out, "%d.%02d.%02d", v.major, v.minor, v.sub);
    return out;
}

const char* nutils_get_trimmed_fw_version(const char* text) {
    TRACEN_ENTER();
    static char out[64];
    out[0] = '\0';
    // Null gives an empty string here, whereas the formatter returns null for it.
    if (!text) return out;
    const char* formatted = nutils_format_str_x_yy_xxx(text);
    std::snprintf(out, sizeof out, "%s", formatted ? formatted : "");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Trimming  fw version %s TO %s \n", text, out);
    return out;
}

int32_t* nutils_get_tokens(const char* text, const char* delimiters) {
    nutils_free_tokens();
    if (!text || !*text) return nullptr;
    size_t slots = 0;
    std::vector<std::string> parts = split255(text, delimiters, nullptr, slots);
    g_tokens.reserve(slots);
    for (const std::string& p : parts) g_tokens.push_back(std::atoi(p.c_str()));
    // The pointer refers to the shared list and holds only until the next nutils_get_tokens or
    // nutils_free_tokens call.
    return g_tokens.empty() ? nullptr : g_tokens.data();
}

int nutils_get_tokens_count() { return static_cast<int>(g_tokens.size()); }

int nutils_validate_tokens(int min, int max) {
    return validate(g_tokens.data(), static_cast<int>(g_tokens.size()), min, max);
}

void nutils_free_tokens() {
    g_tokens.clear();
    g_tokens.shrink_to_fit();
}

// Must run before a fresh list is first filled, because filling frees the old pointer. On a filled
// list it would lose the array without freeing it; use nutils_gen_free_tokens there.
int nutils_gen_initialize(NUTILS_GEN_TOKENS* list) {
    if (!list) return 1;
    std::memset(list, 0, sizeof *list);
    return 0;
}

int32_t* nutils_gen_get_tokens(NUTILS_GEN_TOKENS* list, const char* text, const char* delimiters) {
    return gen_split(list, text, delimiters, false);
}

int32_t* nutils_gen_get_tokens_from_hexstr(NUTILS_GEN_TOKENS* list, const char* text,
                                           const char* delimiters) {
    return gen_split(list, text, delimiters, true);
}

int nutils_gen_get_tokens_count(const NUTILS_GEN_TOKENS* list) {
    return list ? list->tokens_count : 0;
}

int nutils_gen_validate_tokens(const NUTILS_GEN_TOKENS* list, int min, int max) {
    return list ? validate(list->tokens, list->tokens_count, min, max) : 0;
}

void nutils_gen_free_tokens(NUTILS_GEN_TOKENS* list) {
    if (!list) return;
    std::free(list->tokens);
    // Clearing pointer and count makes a second call harmless and lets the list be filled again.
    list->tokens = nullptr;
    list->tokens_count = 0;
}

const char* nutils_get_wip() {
    static char wip[261];
    std::string dir;
    wip[0] = '\0';
    // If the directory cannot be read, the result stays an empty string.
    if (plat::current_dir(dir) == 0) std::snprintf(wip, sizeof wip, "%s", dir.c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "wip=%s\n", wip);
    return wip;
}

const char* nutils_get_install_dir() {
    static char dir[261];
    std::string exe = plat::executable_path();
    if (exe.size() > 260) exe.resize(260);
    const size_t slash = exe.rfind('/');
    // An unknown executable path gives "."; otherwise the last slash and what follows are cut, so
    // "/opt/x/tool" gives "/opt/x".
    if (exe.empty()) std::snprintf(dir, sizeof dir, ".");
    else std::snprintf(dir, sizeof dir, "%s", slash == std::string::npos ? exe.c_str()
                                                                          : exe.substr(0, slash).c_str());
    return dir;
}

const char* nutils_get_host_name() {
    static char name[129];
    name[0] = '\0';
    OSS_HOST_INFO info;
    if (cfi_OSSGetHostInformation(&info) == 0) std::snprintf(name, sizeof name, "%s", info.host_name);
    return name;
}

// Tests whether the file opens for reading, so one that exists but may not be read gives 0.
int nutils_file_exists(const char* path) {
    if (!path) return 0;
    return plat::can_open(path, O_RDONLY | O_NONBLOCK) == 0 ? 1 : 0;  // a FIFO must not block the check
}

// Mode 0, or the first call in any mode, starts the watch and returns 0; other calls return the
// seconds since then without restarting it. Both readings are cut to whole seconds before
// subtracting, so a start at 1900 ms and a call at 2100 ms give 1.
int64_t nutils_get_time_diff(int mode) {
    const int64_t now = static_cast<int64_t>(plat::monotonic_ms() / 1000);
    if (mode == 0 || !g_watch_started) {
        g_watch_start = now;
        g_watch_started = true;
        return 0;
    }
    return now - g_watch_start;
}

int nutils_isWindows2012() { return 3; }

void nutils_dos_window_title_update() {}

int nutils_IsVantirAdapter(unsigned subsystem_id, unsigned subsystem_vendor_id) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "nutils_IsVantirAdapter: SubSystemID = 0x%x SubVendorID = 0x%x\n",
               subsystem_id, subsystem_vendor_id);
    for (const VANTIR_ADAPTER_ROW& r : VantirAdapters) {
        // Both ids must match within the same row.
        if (r.subsystem_id == subsystem_id && r.subsystem_vendor_id == subsystem_vendor_id) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE,
                       "nutils_IsVantirAdapter: Found Vantir Adapter with SubSystemID = 0x%x "
                       "SubVendorID = 0x%x\n",
                       subsystem_id, subsystem_vendor_id);
            return 1;
        }
    }
    return 0;
}
