// Configuration: the name/value file, the process-wide configuration record
// with its keys, the four feature masks and the feature switches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/cfi_list.h"

// ---- configuration file -----------------------------------------------------

enum { CFGN_LINE_MAX = 255 };  // a physical line is read in chunks of this size
enum { CFGN_OK = 0, CFGN_FAIL = 100 };

// One setting line as the reader keeps it; name and value are heap copies.
struct CFGN_NAME_VALUE {
    char* name;
    char* value;
    uint64_t line;      // number of the chunk read (1 for the first)
    uint64_t reserved;  // always 0
};
static_assert(sizeof(CFGN_NAME_VALUE) == 32, "CFGN_NAME_VALUE layout");

// Write bits of group and others that make a settings file untrusted: the
// update and every read of the program's settings files refuse such a file
// alike. Whoever may write one chooses where root's trace goes and what an
// update flashes, so a group's members count as much as anyone else.
enum : unsigned { CFGN_FOREIGN_WRITERS = 0022 };
// Appends one element per setting line; 0, or 100 when the file cannot be
// opened. Only a file of root's or the running user's that neither its group
// nor others may write and that has no other name is read; another is as one
// that cannot be opened, and is named on standard error with the reason,
// once a run.
int cfgn_read_config_file(const char* path, CFI_LISTM* list);
// A settings file opened for reading under the same rule (a descriptor of
// the platform seam), or a negative errno.
int cfgn_open_settings_file(const char* path);
// Name: text before the first '=', trimmed (whole line without '=').
// Value: text after the last '=', trimmed (buffer untouched without '=').
// At most out_size - 1 characters are written.
void cfgn_get_name(const char* line, char* out, size_t out_size = CFGN_LINE_MAX + 1);
void cfgn_get_value(const char* line, char* out, size_t out_size = CFGN_LINE_MAX + 1);
// Remove blanks, tabs, CR and LF in place.
void cfgn_trim_left(char* text);
void cfgn_trim_right(char* text);
// 0, or 1 when a copy could not be allocated (the element is then empty).
int cfgn_fill_name_value_structure(CFGN_NAME_VALUE* element, const char* name, const char* value);
void cfgn_free_name_value_structure(CFGN_NAME_VALUE* element);
void cfgn_free_name_value_from_list(CFI_LISTM* list);  // texts only
void cfgn_free_name_value_list(CFI_LISTM* list);       // texts and storage
void cfgn_view_name_value_list(CFI_LISTM* list);
int cfgn_check_names_uniqueness(CFI_LISTM* list);      // 1 unique, 0 repeated
// Sets `name` to `value` in the file (every line of that name, appended when
// absent). Only a plain file of root's or the running user's that nobody
// else may write and that has no other name is updated; a link at the name
// is not followed. The new file, with the old one's mode, is written beside
// it and renamed over it; on any failure the old file stays as it was.
// 0, or 100.
int cfgn_update_config_file(const char* path, const char* name, const char* value);

// ---- configuration record -----------------------------------------------------

enum { CFGN_TEXT_MAX = 260 };

struct CFGN_BOOL {
    int32_t value;   // 1 true, 0 false
    int32_t active;  // 1 when the file gave the key
};
struct CFGN_NUM {
    int32_t value;
    int32_t active;
};
struct CFGN_TEXT {
    char value[CFGN_TEXT_MAX + 1];
    int32_t active;
};

#define CFGN_BITKEYS_(lib)                                                                      \
    CFGN_TEXT net_cli_trace_param_##lib##_mask_1_bit_0, net_cli_trace_param_##lib##_mask_1_bit_1, \
        net_cli_trace_param_##lib##_mask_1_bit_2, net_cli_trace_param_##lib##_mask_1_bit_3,      \
        net_cli_trace_param_##lib##_mask_1_bit_4, net_cli_trace_param_##lib##_mask_1_bit_5,      \
        net_cli_trace_param_##lib##_mask_1_bit_6, net_cli_trace_param_##lib##_mask_1_bit_7,      \
        net_cli_trace_param_##lib##_mask_1_bit_8, net_cli_trace_param_##lib##_mask_1_bit_9,      \
        net_cli_trace_param_##lib##_mask_1_bit_10, net_cli_trace_param_##lib##_mask_1_bit_11,    \
        net_cli_trace_param_##lib##_mask_1_bit_12, net_cli_trace_param_##lib##_mask_1_bit_13,    \
        net_cli_trace_param_##lib##_mask_1_bit_14, net_cli_trace_param_##lib##_mask_1_bit_15,    \
        net_cli_trace_param_##lib##_mask_1_bit_16, net_cli_trace_param_##lib##_mask_1_bit_17,    \
        net_cli_trace_param_##lib##_mask_1_bit_18, net_cli_trace_param_##lib##_mask_1_bit_19,    \
        net_cli_trace_param_##lib##_mask_1_bit_20, net_cli_trace_param_##lib##_mask_1_bit_21,    \
        net_cli_trace_param_##lib##_mask_1_bit_22, net_cli_trace_param_##lib##_mask_1_bit_23,    \
        net_cli_trace_param_##lib##_mask_1_bit_24, net_cli_trace_param_##lib##_mask_1_bit_25,    \
        net_cli_trace_param_##lib##_mask_1_bit_26, net_cli_trace_param_##lib##_mask_1_bit_27,    \
        net_cli_trace_param_##lib##_mask_1_bit_28, net_cli_trace_param_##lib##_mask_1_bit_29,    \
        net_cli_trace_param_##lib##_mask_1_bit_30, net_cli_trace_param_##lib##_mask_1_bit_31

// The settings of a run. Field names are the key names with '_' for '.'.
struct CFGN_TRACE_CONFIG {
    int32_t net_cli_cfg_active;  // 1 once a configuration file was mapped

    // Group 1: console and trace output.
    CFGN_BOOL net_cli_clear_screen;
    CFGN_NUM net_cli_trace_level;
    CFGN_BOOL net_cli_trace_output_setlevelonly;
    CFGN_BOOL net_cli_trace_output_buffered;
    CFGN_BOOL net_cli_trace_output_console;
    CFGN_BOOL net_cli_menu_output_console;
    CFGN_BOOL net_cli_result_output_console;
    CFGN_BOOL net_cli_trace_output_console_datetimeprefix;
    CFGN_BOOL net_cli_trace_output_file;
    CFGN_BOOL net_cli_trace_output_file_datetimeprefix;
    CFGN_TEXT net_cli_trace_output_file_filename;  // full path after mapping
    CFGN_TEXT net_cli_trace_output_file_archive_filename_extension;
    CFGN_NUM net_cli_trace_output_file_maxsize;
    CFGN_TEXT net_cli_trace_output_file_dir;

    // Group 2: the adapter-management API's log.
    CFGN_NUM net_wqm_trace_level;
    CFGN_BOOL net_wqm_trace_output_file;
    CFGN_TEXT net_wqm_trace_output_file_filename;
    CFGN_TEXT net_wqm_trace_output_file_filename_extension;
    CFGN_TEXT net_wqm_trace_output_file_archive_filename_extension;
    CFGN_NUM net_wqm_trace_output_file_maxsize;
    CFGN_TEXT net_wqm_trace_output_file_dir;
    CFGN_BOOL net_wqm_trace_output_setlevelonly;
    CFGN_BOOL net_wqm_trace_output_buffered;
    CFGN_BOOL net_wqm_trace_output_console;

    // Group 3: source position and memory dumps (bootcode has no field).
    CFGN_BOOL net_cli_trace_output_src_line_and_file;
    CFGN_BOOL net_cli_trace_output_dump_mem_fw;
    CFGN_BOOL net_cli_trace_output_dump_mem_ddb;
    CFGN_NUM net_cli_trace_output_dump_mem_fw_cmp_inst;
    CFGN_BOOL net_cli_trace_output_dump_mem_portal;
    CFGN_BOOL net_cli_trace_output_dump_mem_node;
    CFGN_BOOL net_cli_trace_output_dump_mem_chip;
    CFGN_BOOL net_cli_trace_output_dump_mem_params;
    CFGN_BOOL net_cli_trace_output_dump_mem_portentry;

    // Group 4: generic switches.
    CFGN_BOOL net_cli_trace_generic_params_00, net_cli_trace_generic_params_01,
        net_cli_trace_generic_params_02, net_cli_trace_generic_params_03,
        net_cli_trace_generic_params_04, net_cli_trace_generic_params_05,
        net_cli_trace_generic_params_06, net_cli_trace_generic_params_07,
        net_cli_trace_generic_params_08, net_cli_trace_generic_params_09,
        net_cli_trace_generic_params_10;

    // Group 5: feature switches and codes (texts).
    CFGN_TEXT net_cli_trace_generic_params_20, net_cli_trace_generic_params_21,
        net_cli_trace_generic_params_22, net_cli_trace_generic_params_23,
        net_cli_trace_generic_params_24, net_cli_trace_generic_params_25,
        net_cli_trace_generic_params_26, net_cli_trace_generic_params_27,
        net_cli_trace_generic_params_28, net_cli_trace_generic_params_29,
        net_cli_trace_generic_params_30, net_cli_trace_generic_params_31,
        net_cli_trace_generic_params_32, net_cli_trace_generic_params_33,
        net_cli_trace_generic_params_34, net_cli_trace_generic_params_35,
        net_cli_trace_generic_params_36, net_cli_trace_generic_params_37,
        net_cli_trace_generic_params_38, net_cli_trace_generic_params_39,
        net_cli_trace_generic_params_40, net_cli_trace_generic_params_41,
        net_cli_trace_generic_params_42;

    // The key that deciphers the adapter description file; unset keeps the
    // library's own default.
    CFGN_TEXT net_cli_api_adapters_description_key;

    // Group 6: feature-mask bits, "net.cli.trace.param.<lib>.mask.1.bit.<n>".
    CFGN_BITKEYS_(vntools);
    CFGN_BITKEYS_(npar);
    CFGN_BITKEYS_(netwqmapi);
    CFGN_BITKEYS_(lanvora);

    int32_t menu_item;  // 1 while the menu engine prints a menu line
};
#undef CFGN_BITKEYS_
static_assert(sizeof(CFGN_TEXT) == 268, "CFGN_TEXT layout");
static_assert(sizeof(CFGN_TRACE_CONFIG) == 42916, "CFGN_TRACE_CONFIG layout: 197 keys");
static_assert(offsetof(CFGN_TRACE_CONFIG, net_cli_clear_screen) == 4, "CFGN_TRACE_CONFIG layout");

extern CFGN_TRACE_CONFIG trace_config_values;

// Built-in values of the file-name keys. An empty value stands for its
// default: the first mapping runs over a record without defaults, and an
// empty name would name a folder or a file ending in a dot.
inline constexpr char CFGN_DEFAULT_TRACE_FILENAME[] = "lanvora.trace.txt";
inline constexpr char CFGN_DEFAULT_ARCHIVE_EXTENSION[] = "archive";
inline constexpr char CFGN_DEFAULT_WQM_FILENAME[] = "wqm";
inline constexpr char CFGN_DEFAULT_WQM_EXTENSION[] = "trace";
// `text`'s value, or `fallback` when it is empty.
inline const char* cfgn_text_or(const CFGN_TEXT& text, const char* fallback) {
    return text.value[0] != '\0' ? text.value : fallback;
}

CFGN_TRACE_CONFIG* cfgn_get_trace_cfg_values();  // never nullptr
int cfgn_is_cfg_present();
void cfgn_init_trace_cfg_values();
int cfgn_set_trace_cfg_values(CFI_LISTM* list);  // always 0
void cfgn_set_trace_values_for_wqm();
void cfgn_show_trace_struct(int level);
int cfgn_get_cli_trace_level();
int cfg_is_true(const char* text);
int cfg_is_false(const char* text);
int cfg_is_number(const char* text);
int cfg_is_string(const char* text);
// "true", "false" or "out of range" into out (at least 13 bytes).
void cfg_tr_to_bool(int value, char* out);
void cfgn_str_to_hex(const char* text);

// ---- feature masks -------------------------------------------------------------

enum {
    CFGN_MASK_TYPE_VNTOOLS = 1,
    CFGN_MASK_TYPE_NPAR = 2,
    CFGN_MASK_TYPE_NETWQMAPI = 3,
    CFGN_MASK_TYPE_LANVORA = 4,
};
enum { CFGN_OS_NONE = -1, CFGN_OS_LINUX_X64 = 6 };

int cfgn_get_bit_cfgvalue(int type, int mask_num, int bit, char* buffer, int size, int* active);
int cfgn_get_BIT_SuppressionCode(const char* text, int* code, int type, int mask_num, int bit);
int cfgn_get_BIT_SuppressionCode_impl(const char* token, int evaluate, int type, int mask_num,
                                      int bit);
int cfgn_update_mask(uint32_t* mask, int type, int mask_num, int announce);
int cfgn_superimpose_mask_defaults(uint32_t* mask, const char* pattern, int type, int mask_num,
                                   int announce);
int cfgn_superimpose_mask_defaults_4_vntools(uint32_t* mask, int mask_num, int announce);
int cfgn_superimpose_mask_defaults_4_npar(uint32_t* mask, int mask_num, int announce);
int cfgn_superimpose_mask_defaults_4_netwqmapi(uint32_t* mask, int mask_num, int announce);
int cfgn_superimpose_mask_defaults_4_lanvora(uint32_t* mask, int mask_num, int announce);
int cfgn_set_mask_impl(uint32_t* mask, const char* pattern, int type, int mask_num, int announce);
void cfgn_set_superimpose_cli_default_bitmask(int value);
int cfgn_get_superimpose_cli_default_bitmask();
int cfgn_getOS();
int cfgn_set_simulated_OS(int os);
int cfgn_get_simulated_OS();
const char* cfgn_getOSDescription(int os);
const char* cfgn_getBitDescription(int type, int mask_num, int bit);
int cfgn_get_tag_name(int type, int mask_num, int bit, char* buffer, int size);
int cfgn_get_subtokens_count(const char* text, int size, int* count, const char* delimiters);
int cfgn_get_token_of_idx(int index, const char* text, char* token, int size,
                          const char* delimiters);
int cfgn_is_token_valid(const char* token);
const char* cfgn_get_bin_str(uint32_t value);
int cfgn_display_extra_messages_for_mask_setting();
void cfgn_force_display_extra_messages_for_mask_setting();
int cfgn_validate_bitmasks();
int cfgn_validate_bitmasks_generic(int announce, int type, int mask_num);
int cfgn_validate_repeated_tokens(int announce, int type, int mask_num, int bit);
int cfgn_validate_repeated_tokens_impl(int announce, const char* text, const char* family,
                                       const char* tag);
const char* cfgn_starstr_ignore_case(const char* text, const char* part);
int cfgn_validate_exception_check_1(int announce, int type, int mask_num);
int cfgn_validate_exception_check_1_for_each_OS(int announce);
void cfgn_feature_init();
uint32_t cfgn_feature_get();
int cfgn_feature_update(const uint32_t* mask);
int cfgn_lanvora_feature_set();
int cfgn_get_lanvora_bitmask1_bit_value(int bit, int* value);
int cfgn_get_lanvora_bitmask1_bit_value_v2(int bit);

// Feature switch by letters: in force on this system when the key was given
// and its text holds "l" or "L".
int cfgn_feature_switch_in_force(const CFGN_TEXT* key);
