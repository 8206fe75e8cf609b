// IP-address text with the API's conventions. The rules themselves are the
// command-line framework's; what differs here is where the reason goes (the
// API's error text and log), the type values and the results.
#include "cna/cna_ipaddr_api.h"

#include "cna/cna_log.h"
#include "framework/ipaddr.h"

#include <cstdarg>
#include <cstring>

// Wraps the framework's address parsers for the API. While a CfiIpErrorTextScope lives, the
// parser's reason goes into this shared buffer, which cnaIPaddStrToUintWithProtType clears before
// parsing and logs when IPv6 parsing fails.
char error_msg[256];

namespace {

constexpr int kTypeNone = 0;
constexpr int kTypeIPv4 = 1;
constexpr int kTypeIPv6 = 2;

}  // namespace

int cna_mksprintf(char* buff, int buff_len, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = cfi_vmksprintf(buff, buff_len, format, ap);
    va_end(ap);
    return n;
}

int ipv6addr_IsIPv6Address(const char* str, int* err, uint8_t* IPAddress) {
    CfiIpErrorTextScope scope(error_msg, sizeof error_msg);
    return cfi_ipv6addr_IsIPv6Address(str, err, IPAddress);
}

int tokenize_ipv6_addr(uint8_t* IPAddress, const char* ip_str, int* err) {
    CfiIpErrorTextScope scope(error_msg, sizeof error_msg);
    return cfi_tokenize_ipv6_addr(IPAddress, ip_str, err);
}

long get_tokens_cnt(const char* str, const char* sep, int* err) { return cfi_get_tokens_cnt(str, sep, err); }

int is_dot_loc_ok(const char* sep_char) { return cfi_is_dot_loc_ok(sep_char); }

// Turns any framework failure into 1, leaving 0 for success.
int IPv4addStrToUint(const char* buffer, uint8_t* DestAddr) {
    return cfi_IPv4addStrToUintN(buffer, DestAddr, 256) == 0 ? 0 : 1;
}

int cnaIPaddStrToUintWithProtType(const char* buffer, uint8_t* DestAddr, int action, int* type) {
    int local_type = kTypeNone;
    // `type` may be null; the local stands in so that later writes need no test.
    int& t = type ? *type : local_type;
    t = kTypeNone;
    if (!DestAddr) return 1;
    // DestAddr must hold 16 bytes even when only IPv4 is asked for.
    std::memset(DestAddr, 0, 16);
    std::memset(error_msg, 0, sizeof error_msg);

    auto ipv6 = [&]() {
        int err = 0;
        // The IPv6 check returns non-zero for a valid address, the reverse of this function's
        // result.
        if (ipv6addr_IsIPv6Address(buffer, &err, DestAddr)) {
            t = kTypeIPv6;
            return 0;
        }
        if (err && error_msg[0]) CNA_LOG_ERROR("%s", error_msg);
        return 1;
    };
    auto ipv4 = [&]() {
        if (IPv4addStrToUint(buffer, DestAddr) != 0) return 1;
        t = kTypeIPv4;
        return 0;
    };

    int rc;
    // 4 and 6 force one family; any other value tries IPv4 first and IPv6 only if that fails.
    if (action == 4) rc = ipv4();
    else if (action == 6) rc = ipv6();
    else rc = ipv4() == 0 ? 0 : ipv6();
    if (rc != 0) t = kTypeNone;
    return rc;
}
