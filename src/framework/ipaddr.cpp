// IP-address text: IPv6 validation and conversion with numbered reasons,
// dotted IPv4, compact IPv6 text.
#include "framework/ipaddr.h"

#include "framework/tracen.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Process-wide target for the reasons, used by threads that have no CfiIpErrorTextScope text
// installed. Each SET_ERROR replaces the text, so only the latest reason can be read back.
char cfi_error_msg[256];

constexpr int kRcInvalidAddress = 136;
// Returned in one case only: the last dotted part is not a number although the count of dots is
// right (3 or 15). The other IPv4 failures give kRcInvalidAddress.
constexpr int kRcInvalidParameter = 100;

// Where this thread's reasons go: the program's error text, or the text of a
// caller with conventions of its own (CfiIpErrorTextScope).
thread_local char* t_error_text = nullptr;
thread_local int t_error_size = 0;

// Picks this thread's text if one is installed, else cfi_error_msg. cfi_mksprintf clears the
// target before formatting, so no argument may point into the target itself.
#define SET_ERROR(...)                                                                         \
    (t_error_text ? cfi_mksprintf(t_error_text, t_error_size, __VA_ARGS__)                    \
                  : cfi_mksprintf(cfi_error_msg, sizeof cfi_error_msg, __VA_ARGS__))

// Each character of `sep` is a separator of its own. Empty tokens are dropped, so "fe80::1" split
// at ":" gives two tokens, and text made of separators alone gives none.
std::vector<std::string> split(const std::string& text, const char* sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (std::strchr(sep, c)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A part of a dotted address: non-empty and decimal digits only.
bool digits_only(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Appends the bytes of hexadecimal groups (and, in mixed notation, of the
// dotted part) to `bytes`; false with err set when a token does not convert.
bool groups_to_bytes(const std::string& part, bool mixed, std::vector<uint8_t>& bytes, int& err,
                     const char* suspect_format) {
    // In mixed notation the dotted part must survive this split as one group, so only colons
    // separate. Otherwise dots separate too, and each piece is read as hexadecimal.
    std::vector<std::string> groups = split(part, mixed ? ":" : ":.");
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::string& g = groups[i];
        if (mixed && i + 1 == groups.size()) {
            for (const std::string& d : split(g, ".")) {
                int e = 0;
                int v = cfi_dec_to_bin(d.c_str(), &e);
                if (e) {
                    // Replaces the more detailed reason the converter has just stored. The
                    // converter's own number survives in `err`, raised by 100: 101 for an
                    // unexpected character, 102 for a value above 255.
                    SET_ERROR(suspect_format, d.c_str());
                    err = 100 + e;
                    return false;
                }
                bytes.push_back(static_cast<uint8_t>(v));
            }
            continue;
        }
        int e = 0;
        int v = cfi_hex_to_bin(g.c_str(), &e);
        if (e) {
            SET_ERROR(suspect_format, g.c_str());
            err = 100 + e;
            return false;
        }
        // High byte first, as the address is stored in network order. cfi_hex_to_bin accepts at
        // most four digits, so the value fits these two bytes.
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return true;
}

}  // namespace

// Redirects the reasons of the current thread to `text` until the object is destroyed. The buffer
// must outlive the scope. The previous target is kept, so scopes can nest, and a null `text`
// selects cfi_error_msg again.
CfiIpErrorTextScope::CfiIpErrorTextScope(char* text, int size)
    : saved_text_(t_error_text), saved_size_(t_error_size) {
    t_error_text = text;
    t_error_size = size;
}

// Puts back the target found at construction. The target is thread-local, so the scope has to end
// on the thread that opened it, and nested scopes have to end in reverse order.
CfiIpErrorTextScope::~CfiIpErrorTextScope() {
    t_error_text = saved_text_;
    t_error_size = saved_size_;
}

// Clears the whole buffer and formats into one byte less than its size, so a 256-byte buffer holds
// at most 254 characters. The result is that of vsnprintf, the length of the full text, which can
// exceed what was stored.
int cfi_vmksprintf(char* buff, int buff_len, const char* format, va_list ap) {
    if (!buff || buff_len <= 0) return 0;
    std::memset(buff, 0, static_cast<size_t>(buff_len));
    if (buff_len < 2 || !format) return 0;
    return std::vsnprintf(buff, static_cast<size_t>(buff_len - 1), format, ap);
}

int cfi_mksprintf(char* buff, int buff_len, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = cfi_vmksprintf(buff, buff_len, format, ap);
    va_end(ap);
    return n;
}

const char* cfi_ipv6addr_get_error_msg() { return cfi_error_msg; }
void cfi_ipv6addr_init_error_msg() { std::memset(cfi_error_msg, 0, sizeof cfi_error_msg); }

// `err` is written only for null or empty text, so the caller sets it to 0 beforehand. Text made
// of separators alone is no error and counts 0 tokens.
long cfi_get_tokens_cnt(const char* str, const char* sep, int* err) {
    if (!str || !*str) {
        if (err) *err = 1;
        return 0;
    }
    return static_cast<long>(split(str, sep ? sep : "").size());
}

// Counts occurrences that do not overlap, because the search resumes behind each match. ":::"
// therefore holds "::" once, which is why cfi_ipv6addr_IsIPv6Address tests for ":::" separately.
long cfi_contains_pat_in_str_cnt(const char* str, const char* pat) {
    if (!str || !pat || !*pat) return 0;
    long n = 0;
    const size_t len = std::strlen(pat);
    for (const char* p = std::strstr(str, pat); p; p = std::strstr(p + len, pat)) ++n;
    return n;
}

// Splits at the first occurrence of `pat`: "a/b/c" at "/" gives "a" before and "b/c" after.
// Without a match, "before" is the whole text and "after" is empty. `out` is cleared before `in`
// is read, so the two must not overlap.
void cfi_get_str_before_or_after(const char* in, char* out, size_t out_size, int after,
                                 const char* pat) {
    if (!in || !out || out_size == 0 || !pat) return;
    const size_t fill = std::strlen(in) + 1 < out_size ? std::strlen(in) + 1 : out_size;
    std::memset(out, 0, fill);
    const std::string text = in;
    const size_t at = *pat ? text.find(pat) : std::string::npos;
    std::string result;
    if (!after) result = at == std::string::npos ? text : text.substr(0, at);
    else if (at != std::string::npos) result = text.substr(at + std::strlen(pat));
    std::snprintf(out, out_size, "%s", result.c_str());
}

// Searches for the last occurrence of the first character of `pat` only; further characters play
// no part. "a.b.c" with "." gives "c". Without a match `out` keeps its old content.
void cfi_get_str_after_chars(const char* in, char* out, size_t out_size, const char* pat) {
    if (!in || !out || out_size == 0 || !pat || !*pat) return;
    const char* last = std::strrchr(in, pat[0]);
    if (!last) return;
    std::snprintf(out, out_size, "%s", last + 1);
}

// Null and empty text convert to 0 without an error. The limit of four digits keeps the result
// within 0 to 65535, for example "1aF" is 1*256 + 10*16 + 15 = 431.
int cfi_hex_to_bin(const char* str, int* err) {
    if (err) *err = 0;
    const char* s = str ? str : "";
    const size_t len = std::strlen(s);
    if (len > 4) {
        SET_ERROR("Token \"%s\" contains too many chars %ld > 4", s, static_cast<long>(len));
        if (err) *err = 1;
        return 0;
    }
    int value = 0;
    for (const char* p = s; *p; ++p) {
        if (!is_hex_digit(*p)) {
            // Dots and other characters cannot stand in a hexadecimal group.
            SET_ERROR("Token \"%s\" contains unexpected char %c", s, *p);
            if (err) *err = 1;
            return 0;
        }
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

int cfi_dec_to_bin(const char* str, int* err) {
    if (err) *err = 0;
    const char* s = str ? str : "";
    long value = 0;
    for (const char* p = s; *p; ++p) {
        if (*p < '0' || *p > '9') {
            SET_ERROR("Unexpected char %c 0x%02x in decima string of IPv6 address", *p,
                      static_cast<unsigned char>(*p));
            if (err) *err = 1;
            continue;
        }
        // Stops taking digits once the value reaches 100000, so a long run of digits cannot
        // overflow. The value stays at 999999 or below and still fails the test against 255.
        if (value < 100000) value = value * 10 + (*p - '0');
    }
    if (err && *err) return 0;
    if (value > 255) {
        SET_ERROR("Unexpected valule %d of IPv4 address. Expecting 0-255", static_cast<int>(value));
        if (err) *err = 2;
        return 0;
    }
    return static_cast<int>(value);
}

int cfi_is_dot_loc_ok(const char* sep_char) {
    if (!sep_char) return 0;
    std::string seps = sep_char;
    const size_t slash = seps.find('/');
    if (slash != std::string::npos) seps.erase(slash);
    if (seps.size() < 3 || seps.compare(seps.size() - 3, 3, "...") != 0) return 0;
    return seps.find('.') == seps.size() - 3 ? 1 : 0;
}

// Converts without checking that the address is complete: "1:2" fills four bytes and leaves the
// rest zero, and empty text succeeds with all zeros. cfi_ipv6addr_IsIPv6Address makes those checks
// first. The bytes are copied only at the end, so a failure leaves the address zero.
int cfi_tokenize_ipv6_addr(uint8_t* IPAddress, const char* ip_str, int* err) {
    int local_err = 0;
    int& e = err ? *err : local_err;
    e = 0;
    if (IPAddress) std::memset(IPAddress, 0, 16);
    if (!ip_str || !IPAddress) {
        SET_ERROR("Unexpected NULL string while tokenizing IPv6 address");
        e = 1;
        return 0;
    }
    const size_t len = std::strlen(ip_str);
    if (len == 0) return 1;
    if (len >= 128) {
        SET_ERROR("IPv6 address string %ld chars is too long; str=\"%s\"", static_cast<long>(len),
                  ip_str);
        e = 2;
        return 0;
    }
    std::string text(ip_str);
    text = text.substr(0, text.find('/'));  // the prefix length is not converted

    const size_t last_colon = text.rfind(':');
    const std::string tail = last_colon == std::string::npos ? text : text.substr(last_colon + 1);
    // Four dot-separated pieces behind the last colon mark mixed notation.
    const bool mixed = !tail.empty() && split(tail, ".").size() == 4;

    const size_t gap = text.find("::");
    const std::string before = gap == std::string::npos ? text : text.substr(0, gap);
    const std::string after = gap == std::string::npos ? std::string() : text.substr(gap + 2);

    // `head` fills the address from the front and `rear` is aligned to its end; the bytes between
    // stay zero and stand for "::". With "fe80::1" the head is fe 80 at offset 0 and the rear 00
    // 01 at offset 14.
    std::vector<uint8_t> head, rear;
    if (!groups_to_bytes(before, false, head, e,
                         "Suspected token \"%s\" for IPv6 address string; Maybe problem with "
                         "mixed notation"))
        return 0;
    if (!after.empty() &&
        !groups_to_bytes(after, mixed, rear, e, "Suspected token \"%s\" for IPv6 address string"))
        return 0;
    // Has to come before the copies: beyond 16 bytes the two parts would overlap or run past the
    // caller's array.
    if (head.size() + rear.size() > 16) {
        SET_ERROR("Suspected number of tokens %ld for IPv6 address string; Too many for 16 bytes",
                  static_cast<long>((head.size() + rear.size()) / 2));
        e = CFI_IPV6_ERR_TOO_MANY_GROUPS;
        return 0;
    }
    if (!head.empty()) std::memcpy(IPAddress, head.data(), head.size());
    if (!rear.empty()) std::memcpy(IPAddress + 16 - rear.size(), rear.data(), rear.size());
    return 1;
}

// Checks the form from coarse to fine and converts only text that passed. `IPAddress` may be null
// when only the verdict matters; otherwise it needs 16 bytes, which are zero after a failure.
// Numbers are shared between causes: 15 stands for a missing colon as well as for a wrong token
// count.
int cfi_ipv6addr_IsIPv6Address(const char* str, int* err, uint8_t* IPAddress) {
    int local_err = 0;
    int& e = err ? *err : local_err;
    e = 0;
    uint8_t scratch[16];
    uint8_t* addr = IPAddress ? IPAddress : scratch;
    std::memset(addr, 0, 16);

    if (!str || !*str) {
        SET_ERROR("String NULL of IPv6 address string");
        e = 1;
        return 0;
    }
    const long len = static_cast<long>(std::strlen(str));
    if (len >= 128) {
        SET_ERROR("String of IPv6 address string is too long (%ld>%ld", len, 127L);
        e = 1;
        return 0;
    }
    std::string seps;
    // Collects the separators in order for the later check on the place of the dots. Anything else
    // must be a hexadecimal digit, so a zone suffix such as "%eth0" is refused here.
    for (const char* p = str; *p; ++p) {
        if (*p == ':' || *p == '.' || *p == '/') {
            if (seps.size() < 127) seps += *p;
        } else if (!is_hex_digit(*p)) {
            SET_ERROR("Unexpected char %c (0x%02x) as part of IPv6 address string", *p,
                      static_cast<unsigned char>(*p));
            e = 2;
            return 0;
        }
    }
    int count_err = 0;
    const long tokens = cfi_get_tokens_cnt(str, ":./", &count_err);
    if (count_err) {
        SET_ERROR("Unable to determine number of tokens for IPv6 address string");
        e = 3;
        return 0;
    }
    // Nine is eight groups plus a prefix length, which counts as a token like any other.
    if (tokens > 9) {
        SET_ERROR("Suspected number %ld of tokens of IPv6 address string; expecting 0-9", tokens);
        e = 4;
        return 0;
    }
    const long double_colons = cfi_contains_pat_in_str_cnt(str, "::");
    if (tokens == 0) {
        if (double_colons > 0) return 1;  // only separators: the all-zero address
        SET_ERROR("Suspected number %ld of tokens of IPv6 address string; expecting 1-9", tokens);
        e = 5;
        return 0;
    }
    if (!std::strchr(str, ':')) {
        SET_ERROR("Unable to find : in IPv6 address string");
        e = 15;
        return 0;
    }
    const long slashes = cfi_contains_pat_in_str_cnt(str, "/");
    if (double_colons > 1 || slashes > 1 || std::strstr(str, "..") || std::strstr(str, ":::") ||
        std::strstr(str, ":.") || std::strstr(str, ".:")) {
        SET_ERROR("Suspected IPv6 address string; Unexpected pattern of tokenizing characters");
        e = 6;
        return 0;
    }
    // Without "::" nothing can be filled in, so all eight groups must be written out. With a
    // prefix length the same rule asks for nine tokens, as in "1:2:3:4:5:6:7:8/64".
    if (double_colons == 0 && slashes == 0 && tokens != 8) {
        SET_ERROR("Suspected number of tokens %ld for IPv6 address string; Expecting 8", tokens);
        e = 15;
        return 0;
    }
    if (double_colons == 0 && slashes == 1 && tokens != 9) {
        SET_ERROR("Suspected number of tokens %ld for IPv6 address string; Expecting 9", tokens);
        e = 15;
        return 0;
    }
    const long dots = cfi_contains_pat_in_str_cnt(str, ".");
    if (dots != 0 && dots != 3) {
        SET_ERROR("Suspected number of dots %ld IPv6 address string; Expecting 0 or 3", dots);
        e = 7;
        return 0;
    }
    if (!cfi_tokenize_ipv6_addr(addr, str, &e)) {
        std::memset(addr, 0, 16);
        return 0;
    }
    if (dots == 3 && !cfi_is_dot_loc_ok(seps.c_str())) {
        std::memset(addr, 0, 16);
        SET_ERROR("Suspected location of dots for IPv6 address string");
        e = 8;
        return 0;
    }
    return 1;
}

// `out` must have room for 40 bytes, enough for eight groups of four digits, seven colons and the
// terminator.
void cfi_ipv6addr_build_ipv6_str_compact(const uint8_t* address, int leading_zeros, char* out) {
    if (!out) return;
    out[0] = '\0';
    if (!address) return;
    int best_start = -1, best_len = 0;
    for (int i = 0; i < 8;) {
        if (address[2 * i] || address[2 * i + 1]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && !address[2 * j] && !address[2 * j + 1]) ++j;
        // The strict comparison keeps the first of several equally long runs. A run may be a
        // single zero group.
        if (j - i > best_len) {
            best_start = i;
            best_len = j - i;
        }
        i = j;
    }
    std::string text;
    char group[8];
    for (int i = 0; i < 8; ++i) {
        if (i == best_start) {
            text += "::";
            i += best_len - 1;
            continue;
        }
        // "::" already ends in a colon, so the group behind it gets none: fe80, a run of six zero
        // groups and 1 join to "fe80::1".
        if (!text.empty() && text.back() != ':') text += ':';
        const unsigned hi = address[2 * i], lo = address[2 * i + 1];
        if (leading_zeros) std::snprintf(group, sizeof group, "%02x%02x", hi, lo);
        else if (hi) std::snprintf(group, sizeof group, "%x%02x", hi, lo);
        else std::snprintf(group, sizeof group, "%x", lo);
        text += group;
    }
    std::snprintf(out, 40, "%s", text.c_str());
}

int cfi_IPv4addStrToUint(const char* buffer, uint8_t* DestAddr) {
    return cfi_IPv4addStrToUintN(buffer, DestAddr, 255);
}

// Accepts 4 or 16 decimal parts. Bytes are stored while parsing and the number of dots is checked
// last, so `DestAddr` needs room for 16 bytes even when four are expected, and a failed call can
// leave the leading parts in it.
int cfi_IPv4addStrToUintN(const char* buffer, uint8_t* DestAddr, size_t max_chars) {
    if (!buffer || !DestAddr) return kRcInvalidAddress;
    // The value of a digits-only part, held at 256 once it is too large.
    auto part_value = [](const std::string& part) {
        int v = 0;
        for (char c : part) v = v * 10 + (c - '0') > 255 ? 256 : v * 10 + (c - '0');
        return v;
    };
    std::string text(buffer, strnlen(buffer, max_chars));
    size_t dots = 0, stored = 0, pos = 0;
    for (size_t dot; (dot = text.find('.', pos)) != std::string::npos; pos = dot + 1) {
        ++dots;
        const std::string part = text.substr(pos, dot - pos);
        if (!digits_only(part) || part_value(part) > 255) return kRcInvalidAddress;
        if (stored >= 16) return kRcInvalidAddress;  // never past the 16th byte
        DestAddr[stored++] = static_cast<uint8_t>(part_value(part));
    }
    const size_t stored_before_dot = stored;
    const std::string last = text.substr(pos);
    // Behind the last dot there must be a number. "1.2.3." has its three dots and gives
    // kRcInvalidParameter, while "1.2." gives kRcInvalidAddress.
    if (!digits_only(last)) return (dots == 3 || dots == 15) ? kRcInvalidParameter : kRcInvalidAddress;
    if (part_value(last) > 255 || stored >= 16) return kRcInvalidAddress;
    DestAddr[stored++] = static_cast<uint8_t>(part_value(last));
    if (stored_before_dot == 0 || (dots != 3 && dots != 15)) return kRcInvalidAddress;
    return 0;
}

// Action 4 tries IPv4 only and 6 IPv6 only; any other value tries IPv4 first and IPv6 if that
// fails. `type` receives 4 or 6, or -1 on failure.
int cfi_IPaddStrToUintWithProtType(const char* buffer, uint8_t* DestAddr, int action, int* type) {
    TRACEN_ENTER();
    int local_type = -1;
    int& t = type ? *type : local_type;
    t = -1;
    if (!DestAddr) return kRcInvalidAddress;
    std::memset(DestAddr, 0, 16);
    cfi_ipv6addr_init_error_msg();

    auto ipv6 = [&]() {
        int err = 0;
        // Clears `DestAddr` first, which also removes bytes a failed IPv4 attempt has stored.
        if (cfi_ipv6addr_IsIPv6Address(buffer, &err, DestAddr)) {
            t = 6;
            return 0;
        }
        // While a CfiIpErrorTextScope text is installed the reason goes there and cfi_error_msg
        // stays empty, so nothing is logged here.
        if (err && cfi_error_msg[0]) TRACEN_LOG(TRACEN_LEVEL_ERROR, "%s\n", cfi_error_msg);
        return kRcInvalidAddress;
    };

    int rc;
    if (action == 4) {
        rc = cfi_IPv4addStrToUint(buffer, DestAddr);
        if (rc == 0) t = 4;
    } else if (action == 6) {
        rc = ipv6();
    } else {
        rc = cfi_IPv4addStrToUint(buffer, DestAddr);
        if (rc == 0) t = 4;
        else rc = ipv6();
    }
    if (rc != 0) t = -1;
    return rc;
}
