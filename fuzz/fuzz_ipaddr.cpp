// The command line's IP-address texts: dotted IPv4, IPv6 in every notation,
// and the helpers the IPv6 validator is built from.
#include "fuzz_support.h"

#include "framework/ipaddr.h"

#include <cstring>

// Gives one C string to the address parsers and holds their answers against each other: the status
// against the reported type, and an accepted IPv6 address against the text rebuilt from its bytes.
// The helpers after that get the same text directly, whether or not the validator accepted it, so
// they cannot count on well-formed input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string text = lanvora_fuzz::c_text(data, size);
    const char* s = text.c_str();

    static const int kActions[] = {4, 6, 0};
    for (int action : kActions) {
        uint8_t addr[16];
        int type = 0;
        int rc = cfi_IPaddStrToUintWithProtType(s, addr, action, &type);
        // type starts at 0, which neither outcome allows, so a return that leaves it unwritten
        // fails the check.
        lanvora_fuzz::check(rc == 0 ? (type == 4 || type == 6) : type == -1, "type matches the result");
    }

    uint8_t v6[16];
    int err = 0;
    if (cfi_ipv6addr_IsIPv6Address(s, &err, v6)) {
        // The compact text of an accepted address names the same address.
        for (int leading_zeros = 0; leading_zeros < 2; ++leading_zeros) {
            // Eight groups of four digits and seven colons make 39 characters, plus the
            // terminator.
            char compact[40];
            cfi_ipv6addr_build_ipv6_str_compact(v6, leading_zeros, compact);
            lanvora_fuzz::check(std::strlen(compact) < sizeof compact, "compact text fits");
            uint8_t again[16];
            int err2 = 0;
            lanvora_fuzz::check(cfi_ipv6addr_IsIPv6Address(compact, &err2, again) == 1,
                                "compact text is accepted");
            lanvora_fuzz::check(std::memcmp(v6, again, 16) == 0, "compact text names the same address");
        }
    }
    uint8_t tokens[16];
    cfi_tokenize_ipv6_addr(tokens, s, &err);
    cfi_get_tokens_cnt(s, ":./", &err);
    cfi_contains_pat_in_str_cnt(s, "::");
    cfi_hex_to_bin(s, &err);
    cfi_dec_to_bin(s, &err);
    cfi_is_dot_loc_ok(s);

    char small[5];
    // small has room for four characters and the terminator, so longer pieces run into the size
    // limit.
    cfi_get_str_before_or_after(s, small, sizeof small, 0, "/");
    cfi_get_str_before_or_after(s, small, sizeof small, 1, "/");
    cfi_get_str_after_chars(s, small, sizeof small, ":");
    lanvora_fuzz::check(std::strlen(small) < sizeof small, "helper output fits");
    lanvora_fuzz::check(std::strlen(cfi_ipv6addr_get_error_msg()) < 256, "error text fits");
    return 0;
}
