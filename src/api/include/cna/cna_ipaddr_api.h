// IP-address text inside the adapter-management API: the command-line
// program's validation and conversion rules with the API's conventions:
// `type` 1 IPv4, 2 IPv6, 0 failed; results 0 or 1; reasons kept in the API's
// own error text and written to the API log.
#pragma once

#include <cstddef>
#include <cstdint>

// The reason of the last failed validation on this process (256 bytes).
extern char error_msg[256];

// action 4 IPv4, 6 IPv6, else either (IPv4 first). 0, or 1 on failure;
// `type` is 0 at the start and on failure, 1 for IPv4, 2 for IPv6.
int cnaIPaddStrToUintWithProtType(const char* buffer, uint8_t* DestAddr, int action, int* type);

// 1 when `str` is a valid IPv6 text (address in IPAddress, err 0), else 0
// with err set and the reason in error_msg.
int ipv6addr_IsIPv6Address(const char* str, int* err, uint8_t* IPAddress);
int tokenize_ipv6_addr(uint8_t* IPAddress, const char* ip_str, int* err);
long get_tokens_cnt(const char* str, const char* sep, int* err);
int is_dot_loc_ok(const char* sep_char);
// Dotted decimal text (its first 256 characters) to bytes: 0, else 1.
int IPv4addStrToUint(const char* buffer, uint8_t* DestAddr);
int cna_mksprintf(char* buff, int buff_len, const char* format, ...) __attribute__((format(printf, 3, 4)));
