// Text forms of the typed property values: what the getters accept and what
// the setters write. Shared by the typed store calls and the shared-file
// readers with defaults.
#pragma once

#include "cna/cna_types.h"

#include <string>

namespace cna_pref {

// Base-0 conversions that stop at the first character that does not fit
// (no digits: 0).
CNA_UINT32 to_uint32(const char* text);
CNA_INT32 to_int32(const char* text);
CNA_UINT64 to_uint64(const char* text);
// "true"/"false" in any case, else whether the leading decimal number is
// not 0.
CNA_BOOLEAN to_boolean(const char* text);
// Exactly 2*n characters, each pair read as a base-16 number (a pair that is
// not hexadecimal gives the value of its leading hex digits, or 0).
bool to_hex_bytes(const char* text, CNA_UINT8* out, size_t n);
// Dotted IPv4 gives type 1, IPv6 text type 2; anything else leaves the
// record zero (type 0).
void to_ipaddr(const char* text, CNA_IPADDR& out);

std::string hex_text(const CNA_UINT8* bytes, size_t n);
// The text to_ipaddr reads back: dotted IPv4 for type 1, eight groups of
// four hex digits otherwise.
std::string ipaddr_text(const CNA_IPADDR& addr);

}  // namespace cna_pref
