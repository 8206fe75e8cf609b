// Small text services of the command-line program: character classes,
// keyword comparers, integer token lists, version texts, paths, prompts,
// a stopwatch and the OEM adapter test.
#pragma once

#include <cstddef>
#include <cstdint>

struct VT_VERSION {
    int32_t major;
    int32_t minor;
    int32_t sub;
    int32_t build;
    int32_t count;  // numbers found
};

// A caller-owned token list; zero-fill with nutils_gen_initialize first.
struct NUTILS_GEN_TOKENS {
    int32_t* tokens;
    int32_t tokens_count;
    char work[256];
};

struct VANTIR_ADAPTER_ROW {
    uint16_t subsystem_id;
    uint16_t subsystem_vendor_id;
    uint16_t device_id;
    uint16_t vendor_id;
};
extern const VANTIR_ADAPTER_ROW VantirAdapters[9];

// Character classes (a missing text counts as empty).
int nutils_only_digits(const char* text);
int nutils_only_digits_or_comma(const char* text);
int nutils_only_white(const char* text);
int nutils_str_contains_char(const char* text, char ch);
int nutils_str_contains_path_chars(const char* text);
int nutils_gen_contains_allowed_chars(const char* text, const char* allowed);

// Keyword comparers: 1 when the text is exactly the keyword, case ignored.
int nutils_str_eq_on(const char* text);
int nutils_str_eq_off(const char* text);
int nutils_str_eq_RxTx(const char* text);
int nutils_str_eq_Rx(const char* text);
int nutils_str_eq_Tx(const char* text);
int nutils_str_eq_status(const char* text);
int nutils_str_eq_vfinfo(const char* text);
int nutils_str_eq_vfstatus(const char* text);
int nutils_str_eq_vmqstatus(const char* text);
int nutils_str_eq_vmqinfo(const char* text);
int nutils_str_eq_vmqlist(const char* text);
int nutils_str_eq_ports(const char* text);
int nutils_str_eq_port(const char* text);
int nutils_str_eq_info(const char* text);
int nutils_str_eq_ranges(const char* text);
int nutils_str_eq_all(const char* text);
int nutils_str_eq_allall(const char* text);
int nutils_str_eq_pfstatus(const char* text);
int nutils_str_eq_pfinfo(const char* text);
int nutils_str_eq_vflist(const char* text);
int nutils_str_eq_vfset_mac(const char* text);
int nutils_str_eq_vfset_spoof(const char* text);
int nutils_str_eq_vfset_vlanid(const char* text);
int nutils_str_eq_vfset_bandwidth(const char* text);
int nutils_str_eq_vplist(const char* text);
int nutils_str_eq_vpstatus(const char* text);
int nutils_str_eq_vpinfo(const char* text);

// Other text functions.
int nutils_tolower(char* buffer, int length);
int nutils_cmp_ignore_case(const char* a, const char* b);
int nutils_replace_backslash_with_slash(char* text);
int nutils_mksprintf(char* buffer, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int nutils_validate_SN_format_simplified(const char* text);  // 0 a serial number, 1 not
int core_2digits_comma_separated(const char* text, int* first, int* second);
int nutils_getVersionFromVerString(VT_VERSION* version, const char* text);
// 1, 0 or -1 as a is newer, equal or older; the part count is not compared.
int vtdriver_compare_versions(const VT_VERSION* a, const VT_VERSION* b);
// "%02lld.%02lld.%02lld.%02lld\n" in a static buffer; empty for none.
const char* vtdriver_get_ver_str(const VT_VERSION* v);
const char* nutils_format_str_x_yy_xxx(const char* text);  // static buffer; nullptr for none
const char* nutils_get_trimmed_fw_version(const char* text);

// Process-wide token list (one user at a time).
int32_t* nutils_get_tokens(const char* text, const char* delimiters);
int nutils_get_tokens_count();
int nutils_validate_tokens(int min, int max);
void nutils_free_tokens();

// Caller-owned token lists.
int nutils_gen_initialize(NUTILS_GEN_TOKENS* list);
int32_t* nutils_gen_get_tokens(NUTILS_GEN_TOKENS* list, const char* text, const char* delimiters);
int32_t* nutils_gen_get_tokens_from_hexstr(NUTILS_GEN_TOKENS* list, const char* text,
                                           const char* delimiters);
int nutils_gen_get_tokens_count(const NUTILS_GEN_TOKENS* list);
int nutils_gen_validate_tokens(const NUTILS_GEN_TOKENS* list, int min, int max);
void nutils_gen_free_tokens(NUTILS_GEN_TOKENS* list);

// Paths, host and process (static result buffers).
const char* nutils_get_wip();
const char* nutils_get_install_dir();
const char* nutils_get_host_name();
int nutils_file_exists(const char* path);
int64_t nutils_get_time_diff(int mode);
int nutils_isWindows2012();
void nutils_dos_window_title_update();
int nutils_IsVantirAdapter(unsigned subsystem_id, unsigned subsystem_vendor_id);

// Prompts: the question at level 0, one line of input, the default on an empty line.
int nutils_ProceedQuestion(const char* text);                         // 1 yes, 0 else
int nutils_ProceedQuestion_with_Cancel(const char* text);             // -1 cancel, 1 yes, 0 no
int nutils_ProceedQuestion_NO_default(const char* text);              // 0 yes, 1 else
int nutils_ProceedQuestion_NO_default_with_Cancel(const char* text);  // -1 cancel, 0 yes, 1 else
