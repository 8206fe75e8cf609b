// IP-address text of the command-line program: IPv6 validation and
// conversion with numbered reasons, dotted IPv4, compact IPv6 text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Result codes of the validator and the conversion (err out-parameter).
enum {
    CFI_IPV6_ERR_TOO_MANY_GROUPS = 15,  // groups would not fit the 16 bytes
};

int cfi_ipv6addr_IsIPv6Address(const char* str, int* err, uint8_t* IPAddress);
int cfi_tokenize_ipv6_addr(uint8_t* IPAddress, const char* ip_str, int* err);
// Writes into out (at least 40 bytes).
void cfi_ipv6addr_build_ipv6_str_compact(const uint8_t* address, int leading_zeros, char* out);
// action 4 IPv4, 6 IPv6, else either; 0 or a CLI return code; type 4, 6 or -1.
int cfi_IPaddStrToUintWithProtType(const char* buffer, uint8_t* DestAddr, int action, int* type);
int cfi_IPv4addStrToUint(const char* buffer, uint8_t* DestAddr);  // 0, 100 or 136
// The same on the first `max_chars` characters of the text.
int cfi_IPv4addStrToUintN(const char* buffer, uint8_t* DestAddr, size_t max_chars);
const char* cfi_ipv6addr_get_error_msg();
void cfi_ipv6addr_init_error_msg();
// Zero-fills the buffer, then formats at most buff_len - 2 characters into it.
int cfi_mksprintf(char* buff, int buff_len, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int cfi_vmksprintf(char* buff, int buff_len, const char* format, va_list ap);

// Helpers of the validator.
long cfi_get_tokens_cnt(const char* str, const char* sep, int* err);
long cfi_contains_pat_in_str_cnt(const char* str, const char* pat);
void cfi_get_str_before_or_after(const char* in, char* out, size_t out_size, int after,
                                 const char* pat);
void cfi_get_str_after_chars(const char* in, char* out, size_t out_size, const char* pat);
int cfi_hex_to_bin(const char* str, int* err);
int cfi_dec_to_bin(const char* str, int* err);
int cfi_is_dot_loc_ok(const char* sep_char);

// The same rules for a caller with conventions of its own (the
// adapter-management API keeps its own error text): while the object lives,
// the reasons of this thread's failed validations and conversions go to
// `text` (`size` bytes) instead of the program's error text.
class CfiIpErrorTextScope {
public:
    CfiIpErrorTextScope(char* text, int size);
    ~CfiIpErrorTextScope();
    CfiIpErrorTextScope(const CfiIpErrorTextScope&) = delete;
    CfiIpErrorTextScope& operator=(const CfiIpErrorTextScope&) = delete;

private:
    char* saved_text_;
    int saved_size_;
};
