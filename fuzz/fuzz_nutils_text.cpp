// The token and version helpers that read what a user types or a driver
// reports: integer token lists (decimal and hexadecimal), version texts, the
// "x.yy.xxx" form, trimmed firmware versions, two-number lists and serial
// numbers. All work on memory.
//
// The input: a first line of delimiters (at most 8 bytes are used), then the
// text.
#include "fuzz_support.h"

#include "framework/nutils.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    std::string in(reinterpret_cast<const char*>(data), size);
    size_t eol = in.find('\n');
    std::string delims = eol == std::string::npos ? std::string(",") : in.substr(0, std::min<size_t>(eol, 8));
    std::string text = eol == std::string::npos ? in : in.substr(eol + 1);
    // Texts reach these helpers as C strings.
    delims = delims.c_str();
    text = text.c_str();
    if (delims.empty()) delims = ",";

    int32_t* t = nutils_get_tokens(text.c_str(), delims.c_str());
    int n = nutils_get_tokens_count();
    lanvora_fuzz::check(n >= 0, "token count is never negative");
    lanvora_fuzz::check(n == 0 || t != nullptr, "tokens counted are handed out");
    nutils_validate_tokens(0, 100);
    nutils_free_tokens();

    for (int hex = 0; hex < 2; ++hex) {
        NUTILS_GEN_TOKENS list;
        std::memset(&list, 0, sizeof list);
        nutils_gen_initialize(&list);
        int32_t* g = hex ? nutils_gen_get_tokens_from_hexstr(&list, text.c_str(), delims.c_str())
                         : nutils_gen_get_tokens(&list, text.c_str(), delims.c_str());
        int gn = nutils_gen_get_tokens_count(&list);
        lanvora_fuzz::check(gn >= 0 && (gn == 0 || g != nullptr), "a list's tokens are handed out");
        nutils_gen_validate_tokens(&list, -1, 1 << 20);
        nutils_gen_free_tokens(&list);
    }

    VT_VERSION v;
    if (nutils_getVersionFromVerString(&v, text.c_str()) == 0)
        lanvora_fuzz::check(v.count >= 0 && v.count <= 4, "at most four version numbers");
    if (const char* f = nutils_format_str_x_yy_xxx(text.c_str()))
        lanvora_fuzz::check(std::strlen(f) < 64, "the x.yy.xxx form fits its buffer");
    nutils_get_trimmed_fw_version(text.c_str());
    int a = 0, b = 0;
    core_2digits_comma_separated(text.c_str(), &a, &b);
    nutils_validate_SN_format_simplified(text.c_str());
    nutils_only_digits_or_comma(text.c_str());
    return 0;
}
