// The process-wide configuration record: keys, defaults, mapping of the
// name/value list, the API log hand-over and the record dump.
#include "framework/cfgn.h"
#include "framework/cfi_bind.h"

#include "framework/nutils.h"
#include "framework/tracen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <string_view>
#include <vector>

// Keeps one process-wide record of settings and fills it from a list of name/value pairs. A table
// gives each key a type and an offset into the record, so loading and dumping work through the
// table instead of naming every member. Defaults have to be set before the list is applied,
// because setting them clears the whole record; the library log settings are handed over last,
// from the loaded values. Loading marks each key it stores as active, which tells a value that was
// set from a default. Nothing here locks the record, so threads that share it must be kept apart
// by the callers.
CFGN_TRACE_CONFIG trace_config_values;

namespace {

// The type decides which member type the offset is read as. KEY_BOOL_NOFIELD is a key that is
// recognised and has its value checked, but is neither stored nor dumped; its offset of 0 is
// really the start of the record and must not be followed.
enum KeyType { KEY_BOOL, KEY_NUM, KEY_TEXT, KEY_BOOL_NOFIELD };

struct KeyRow {
    const char* key;
    KeyType type;
    size_t offset;  // into CFGN_TRACE_CONFIG; unused for KEY_BOOL_NOFIELD
};

// offsetof ties a row to an existing member at compile time, but nothing checks the member's type:
// KB needs a CFGN_BOOL, KN a CFGN_NUM and KT a CFGN_TEXT. A wrong letter builds and then reads or
// writes the member as something else.
#define KB(k, f) KeyRow{k, KEY_BOOL, offsetof(CFGN_TRACE_CONFIG, f)}
#define KN(k, f) KeyRow{k, KEY_NUM, offsetof(CFGN_TRACE_CONFIG, f)}
#define KT(k, f) KeyRow{k, KEY_TEXT, offsetof(CFGN_TRACE_CONFIG, f)}

// Groups 1 to 5 in record order; group 6 follows by rule (see all_keys).
const KeyRow kKeys[] = {
    KB("net.cli.clear.screen", net_cli_clear_screen),
    KN("net.cli.trace.level", net_cli_trace_level),
    KB("net.cli.trace.output.setlevelonly", net_cli_trace_output_setlevelonly),
    KB("net.cli.trace.output.buffered", net_cli_trace_output_buffered),
    KB("net.cli.trace.output.console", net_cli_trace_output_console),
    KB("net.cli.menu.output.console", net_cli_menu_output_console),
    KB("net.cli.result.output.console", net_cli_result_output_console),
    KB("net.cli.trace.output.console.datetimeprefix", net_cli_trace_output_console_datetimeprefix),
    KB("net.cli.trace.output.file", net_cli_trace_output_file),
    KB("net.cli.trace.output.file.datetimeprefix", net_cli_trace_output_file_datetimeprefix),
    KT("net.cli.trace.output.file.filename", net_cli_trace_output_file_filename),
    KT("net.cli.trace.output.file.archive.filename.extension",
       net_cli_trace_output_file_archive_filename_extension),
    KN("net.cli.trace.output.file.maxsize", net_cli_trace_output_file_maxsize),
    KT("net.cli.trace.output.file.dir", net_cli_trace_output_file_dir),

    KN("net.wqm.trace.level", net_wqm_trace_level),
    KB("net.wqm.trace.output.file", net_wqm_trace_output_file),
    KT("net.wqm.trace.output.file.filename", net_wqm_trace_output_file_filename),
    KT("net.wqm.trace.output.file.filename.extension", net_wqm_trace_output_file_filename_extension),
    KT("net.wqm.trace.output.file.archive.filename.extension",
       net_wqm_trace_output_file_archive_filename_extension),
    KN("net.wqm.trace.output.file.maxsize", net_wqm_trace_output_file_maxsize),
    KT("net.wqm.trace.output.file.dir", net_wqm_trace_output_file_dir),
    KB("net.wqm.trace.output.setlevelonly", net_wqm_trace_output_setlevelonly),
    KB("net.wqm.trace.output.buffered", net_wqm_trace_output_buffered),
    KB("net.wqm.trace.output.console", net_wqm_trace_output_console),

    KB("net.cli.trace.output.src.line.and.file", net_cli_trace_output_src_line_and_file),
    KB("net.cli.trace.output.dump.mem.fw", net_cli_trace_output_dump_mem_fw),
    KB("net.cli.trace.output.dump.mem.ddb", net_cli_trace_output_dump_mem_ddb),
    KN("net.cli.trace.output.dump.mem.fw.cmp.inst", net_cli_trace_output_dump_mem_fw_cmp_inst),
    KB("net.cli.trace.output.dump.mem.portal", net_cli_trace_output_dump_mem_portal),
    KB("net.cli.trace.output.dump.mem.node", net_cli_trace_output_dump_mem_node),
    KB("net.cli.trace.output.dump.mem.chip", net_cli_trace_output_dump_mem_chip),
    KB("net.cli.trace.output.dump.mem.params", net_cli_trace_output_dump_mem_params),
    KB("net.cli.trace.output.dump.mem.portentry", net_cli_trace_output_dump_mem_portentry),
    KeyRow{"net.cli.trace.output.dump.mem.bootcode", KEY_BOOL_NOFIELD, 0},

    KB("net.cli.trace.generic.params.00", net_cli_trace_generic_params_00),
    KB("net.cli.trace.generic.params.01", net_cli_trace_generic_params_01),
    KB("net.cli.trace.generic.params.02", net_cli_trace_generic_params_02),
    KB("net.cli.trace.generic.params.03", net_cli_trace_generic_params_03),
    KB("net.cli.trace.generic.params.04", net_cli_trace_generic_params_04),
    KB("net.cli.trace.generic.params.05", net_cli_trace_generic_params_05),
    KB("net.cli.trace.generic.params.06", net_cli_trace_generic_params_06),
    KB("net.cli.trace.generic.params.07", net_cli_trace_generic_params_07),
    KB("net.cli.trace.generic.params.08", net_cli_trace_generic_params_08),
    KB("net.cli.trace.generic.params.09", net_cli_trace_generic_params_09),
    KB("net.cli.trace.generic.params.10", net_cli_trace_generic_params_10),

    KT("net.cli.trace.generic.params.20", net_cli_trace_generic_params_20),
    KT("net.cli.trace.generic.params.21", net_cli_trace_generic_params_21),
    KT("net.cli.trace.generic.params.22", net_cli_trace_generic_params_22),
    KT("net.cli.trace.generic.params.23", net_cli_trace_generic_params_23),
    KT("net.cli.trace.generic.params.24", net_cli_trace_generic_params_24),
    KT("net.cli.trace.generic.params.25", net_cli_trace_generic_params_25),
    KT("net.cli.trace.generic.params.26", net_cli_trace_generic_params_26),
    KT("net.cli.trace.generic.params.27", net_cli_trace_generic_params_27),
    KT("net.cli.trace.generic.params.28", net_cli_trace_generic_params_28),
    KT("net.cli.trace.generic.params.29", net_cli_trace_generic_params_29),
    KT("net.cli.trace.generic.params.30", net_cli_trace_generic_params_30),
    KT("net.cli.trace.generic.params.31", net_cli_trace_generic_params_31),
    KT("net.cli.trace.generic.params.32", net_cli_trace_generic_params_32),
    KT("net.cli.trace.generic.params.33", net_cli_trace_generic_params_33),
    KT("net.cli.trace.generic.params.34", net_cli_trace_generic_params_34),
    KT("net.cli.trace.generic.params.35", net_cli_trace_generic_params_35),
    KT("net.cli.trace.generic.params.36", net_cli_trace_generic_params_36),
    KT("net.cli.trace.generic.params.37", net_cli_trace_generic_params_37),
    KT("net.cli.trace.generic.params.38", net_cli_trace_generic_params_38),
    KT("net.cli.trace.generic.params.39", net_cli_trace_generic_params_39),
    KT("net.cli.trace.generic.params.40", net_cli_trace_generic_params_40),
    KT("net.cli.trace.generic.params.41", net_cli_trace_generic_params_41),
    KT("net.cli.trace.generic.params.42", net_cli_trace_generic_params_42),
    KT("net.cli.api.adapters.description.key", net_cli_api_adapters_description_key),
};

#undef KB
#undef KN
#undef KT

// Group 6: four libraries of 32 text keys each, contiguous in the record.
struct MaskLib {
    // Stands in the key between "net.cli.trace.param." and ".mask.1.bit.".
    const char* word;
    size_t offset;  // of bit 0
};
const MaskLib kMaskLibs[] = {
    {"vntools", offsetof(CFGN_TRACE_CONFIG, net_cli_trace_param_vntools_mask_1_bit_0)},
    {"npar", offsetof(CFGN_TRACE_CONFIG, net_cli_trace_param_npar_mask_1_bit_0)},
    {"netwqmapi", offsetof(CFGN_TRACE_CONFIG, net_cli_trace_param_netwqmapi_mask_1_bit_0)},
    {"lanvora", offsetof(CFGN_TRACE_CONFIG, net_cli_trace_param_lanvora_mask_1_bit_0)},
};
// The keys of a library are reached by stepping from bit 0 in units of CFGN_TEXT. A member put in
// between would shift the later keys onto the wrong text, so the build stops instead.
static_assert(offsetof(CFGN_TRACE_CONFIG, net_cli_trace_param_vntools_mask_1_bit_31) ==
                  offsetof(CFGN_TRACE_CONFIG, net_cli_trace_param_vntools_mask_1_bit_0) +
                      31 * sizeof(CFGN_TEXT),
              "mask bit keys are contiguous");
// Four libraries of 32 texts make 128, so the last one lies 127 steps after the first. This also
// covers gaps between the libraries.
static_assert(offsetof(CFGN_TRACE_CONFIG, net_cli_trace_param_lanvora_mask_1_bit_31) ==
                  offsetof(CFGN_TRACE_CONFIG, net_cli_trace_param_vntools_mask_1_bit_0) +
                      127 * sizeof(CFGN_TEXT),
              "mask bit keys are contiguous");

struct FullKey {
    std::string key;
    KeyType type;
    size_t offset;
    std::string label;  // the key with '_' for '.', as the record dump names it
};

// Every recognised key, in record order (197).
const std::vector<FullKey>& all_keys() {
    // Built on first use and kept for the rest of the run. find_key stores pointers to the
    // elements, so the vector must not change afterwards.
    static const std::vector<FullKey> keys = [] {
        std::vector<FullKey> v;
        for (const KeyRow& r : kKeys) v.push_back({r.key, r.type, r.offset, {}});
        for (const MaskLib& lib : kMaskLibs) {
            for (int bit = 0; bit < 32; ++bit) {
                // Bit 5 of npar becomes net.cli.trace.param.npar.mask.1.bit.5, five CFGN_TEXT
                // sizes after that library's bit 0.
                v.push_back({std::string("net.cli.trace.param.") + lib.word + ".mask.1.bit." +
                                 std::to_string(bit),
                             KEY_TEXT, lib.offset + static_cast<size_t>(bit) * sizeof(CFGN_TEXT), {}});
            }
        }
        for (FullKey& k : v) {
            k.label = k.key;
            for (char& c : k.label)
                if (c == '.') c = '_';
        }
        return v;
    }();
    return keys;
}

// The cast is unchecked: the offset must come from the key table and T must be the type its
// KeyType stands for.
template <typename T>
T* field(size_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(&trace_config_values) + offset);
}

// Text too long for the member is cut and still terminated; null gives an empty text. The source
// must not lie inside t.value, as snprintf does not allow source and target to overlap.
void set_text(CFGN_TEXT& t, const char* text) {
    std::snprintf(t.value, sizeof t.value, "%s", text ? text : "");
}

// The leading decimal integer as the standard conversion reads it.
int32_t leading_int(const char* text) {
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// "." and its spellings stand for the working directory.
std::string effective_dir(const char* dir) {
    if (!dir || !*dir || std::strcmp(dir, ".") == 0 || std::strcmp(dir, "\\.") == 0 ||
        std::strcmp(dir, "/.") == 0)
        return nutils_get_wip();
    return dir;
}

std::string slashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

void dump_key(const FullKey& k, int level) {
    const std::string& label = k.label;
    char tf[16];
    switch (k.type) {
    case KEY_BOOL: {
        const auto& b = *field<CFGN_BOOL>(k.offset);
        cfg_tr_to_bool(b.value, tf);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. For these switches the raw number is shown as well.
        if (label.rfind("net_cli_trace_generic_params_", 0) == 0) {
            TRACEN_LOG(level, "%s = %s (int-val=%d) (active=%d)\n", label.c_str(), tf, b.value,
                       b.active);
        } else {
            TRACEN_LOG(level, "%s = %s (active=%d)\n", label.c_str(), tf, b.active);
        }
        break;
    }
    case KEY_NUM: {
        const auto& n = *field<CFGN_NUM>(k.offset);
        TRACEN_LOG(level, "%s = %d (active=%d)\n", label.c_str(), n.value, n.active);
        break;
    }
    case KEY_TEXT: {
        const auto& t = *field<CFGN_TEXT>(k.offset);
        TRACEN_LOG(level, "%s = %s (active=%d)\n", label.c_str(), t.value, t.active);
        break;
    }
    case KEY_BOOL_NOFIELD:
        break;
    }
}

// Every line of a settings file is looked up: by name, in a sorted index
// (the first of equal names in record order, as a walk would find it).
const FullKey* find_key(const char* name) {
    // The index sorts pointers and leaves all_keys in record order, which the dump relies on. The
    // name looked up must not be null.
    static const std::vector<const FullKey*> index = [] {
        std::vector<const FullKey*> v;
        for (const FullKey& k : all_keys()) v.push_back(&k);
        std::stable_sort(v.begin(), v.end(), [](const FullKey* a, const FullKey* b) { return a->key < b->key; });
        return v;
    }();
    const std::string_view wanted(name);
    auto it = std::lower_bound(index.begin(), index.end(), wanted,
                               [](const FullKey* k, std::string_view n) { return std::string_view(k->key) < n; });
    // For an unknown name lower_bound stops at the next greater key or at the end, so the key
    // found has to be compared before it is returned.
    return it != index.end() && (*it)->key == wanted ? *it : nullptr;
}

}  // namespace

// Hands out the live record, not a copy: a write through this pointer changes the settings for
// every reader.
CFGN_TRACE_CONFIG* cfgn_get_trace_cfg_values() { return &trace_config_values; }

// Turns 1 once cfgn_set_trace_cfg_values has run, even with a null or empty list, and goes back to
// 0 when the defaults are set again.
int cfgn_is_cfg_present() { return trace_config_values.net_cli_cfg_active; }

// Clears everything first, so loaded values, active marks and menu_item are lost. The defaults
// below set values only and leave active at 0; switches not named here start as off and numbers as
// 0.
void cfgn_init_trace_cfg_values() {
    CFGN_TRACE_CONFIG& c = trace_config_values;
    std::memset(&c, 0, sizeof c);
    c.net_cli_clear_screen.value = 1;
    // Being inactive, this 100 is not what cfgn_get_cli_trace_level reports: it answers -1 until a
    // list sets the key.
    c.net_cli_trace_level.value = 100;
    c.net_cli_trace_output_console.value = 1;
    c.net_cli_menu_output_console.value = 1;
    c.net_cli_result_output_console.value = 1;
    c.net_cli_trace_output_file_datetimeprefix.value = 1;
    set_text(c.net_cli_trace_output_file_filename, CFGN_DEFAULT_TRACE_FILENAME);
    set_text(c.net_cli_trace_output_file_archive_filename_extension, CFGN_DEFAULT_ARCHIVE_EXTENSION);
    // Stored as "." and resolved by effective_dir only when a path is put together.
    set_text(c.net_cli_trace_output_file_dir, ".");
    set_text(c.net_wqm_trace_output_file_filename, CFGN_DEFAULT_WQM_FILENAME);
    set_text(c.net_wqm_trace_output_file_filename_extension, CFGN_DEFAULT_WQM_EXTENSION);
    set_text(c.net_wqm_trace_output_file_archive_filename_extension, CFGN_DEFAULT_ARCHIVE_EXTENSION);
    set_text(c.net_wqm_trace_output_file_dir, ".");
    c.net_cli_trace_output_dump_mem_fw.value = 1;
    c.net_cli_trace_output_dump_mem_ddb.value = 1;
    c.net_cli_trace_output_dump_mem_portal.value = 1;
    c.net_cli_trace_output_dump_mem_node.value = 1;
    c.net_cli_trace_output_dump_mem_chip.value = 1;
    c.net_cli_trace_output_dump_mem_params.value = 1;
    c.net_cli_trace_output_dump_mem_portentry.value = 1;
}

// Letter case is ignored, so "TRUE" passes, but "yes", "01" and " true" do not. A 0 does not mean
// the text says false: ask cfg_is_false, which gives 0 for null and unknown words as well.
int cfg_is_true(const char* text) {
    return text && (strcasecmp(text, "true") == 0 || std::strcmp(text, "1") == 0) ? 1 : 0;
}

int cfg_is_false(const char* text) {
    return text && (strcasecmp(text, "false") == 0 || std::strcmp(text, "0") == 0) ? 1 : 0;
}

// Digits only: "-5" and "1.5" are refused, although leading_int would read them as -5 and 1. The
// length is not limited, so a 1 does not promise that the number fits 32 bits.
int cfg_is_number(const char* text) {
    if (!text || !*text) return 0;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}

int cfg_is_string(const char* text) { return text && *text ? 1 : 0; }

// No size is passed: out needs at least 13 bytes, for "out of range" and its terminator.
void cfg_tr_to_bool(int value, char* out) {
    if (!out) return;
    std::strcpy(out, value == 1 ? "true" : value == 0 ? "false" : "out of range");
}

// Applies the list in order, so a later entry of the same name wins. Unknown names are traced and
// passed over; a doubtful value is traced but still stored in converted form. Keys absent from the
// list keep what the record held. The result is 0 in all cases.
int cfgn_set_trace_cfg_values(CFI_LISTM* list) {
    CFGN_TRACE_CONFIG& c = trace_config_values;
    c.net_cli_cfg_active = 1;
    CFGN_NAME_VALUE element;
    for (uint64_t i = 0; list && i < cfi_nlistm_get_size(list); ++i) {
        // An entry that cannot be fetched or has no name is skipped; below, a null value is taken
        // as empty text.
        if (!cfi_listm_get_node_at_idx(list, &element, i) || !element.name) continue;
        const char* value = element.value ? element.value : "";
        const FullKey* k = find_key(element.name);
        if (!k) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected value for tag: \"%s\"\n", element.name);
            continue;
        }
        const char* key = k->key.c_str();
        switch (k->type) {
        case KEY_BOOL:
        case KEY_BOOL_NOFIELD: {
            // Text that is neither true nor false ends up as 0 and active: "yes" switches a
            // setting off even where its default is 1.
            int b = 0;
            if (cfg_is_true(value)) b = 1;
            else if (!cfg_is_false(value))
                TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected value for tag: \"%s\"\n", key);
            if (k->type == KEY_BOOL) {
                auto& f = *field<CFGN_BOOL>(k->offset);
                f.value = b;
                f.active = 1;
            }
            break;
        }
        case KEY_NUM: {
            // The check only traces: "12k" is stored as 12 and "abc" as 0.
            if (!cfg_is_number(value))
                TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected value for tag: \"%s\"\n", key);
            auto& f = *field<CFGN_NUM>(k->offset);
            f.value = leading_int(value);
            f.active = 1;
            // For this key 0 is replaced by 2147000000, a little under the 32-bit maximum of
            // 2147483647. Text without a leading number converts to 0 and so gets the same value.
            // The net.cli size key keeps its 0.
            if (k->offset == offsetof(CFGN_TRACE_CONFIG, net_wqm_trace_output_file_maxsize) &&
                f.value == 0)
                f.value = 2147000000;
            break;
        }
        case KEY_TEXT: {
            if (!*value) TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected value for tag: \"%s\"\n", key);
            auto& f = *field<CFGN_TEXT>(k->offset);
            set_text(f, value);
            f.active = 1;
            break;
        }
        }
    }
    // Dumped before the path is put together, so the log shows the file name as it was set.
    cfgn_show_trace_struct(TRACEN_LEVEL_CONFIG);

    // The trace file's full path: directory, one separator, file name. A
    // record read without a name (the first read fills an empty record) takes
    // the default name rather than naming the directory itself.
    std::string path = effective_dir(c.net_cli_trace_output_file_dir.value) + "/" +
                       cfgn_text_or(c.net_cli_trace_output_file_filename, CFGN_DEFAULT_TRACE_FILENAME);
    // With directory /var/log and name a.log the member now holds /var/log/a.log, and other
    // readers get the full path from it. As the name is overwritten in place, it has to be set
    // anew before this function runs on the record again, or the directory would be put in front a
    // second time.
    set_text(c.net_cli_trace_output_file_filename, slashes(path).c_str());
    return 0;
}

// Reads the loaded record, so it belongs after cfgn_set_trace_cfg_values. Level 0 leaves the
// filter at 5 and names no log file. Any other level gives filter 0, whatever its number, and then
// a log target.
void cfgn_set_trace_values_for_wqm() {
    const CFGN_TRACE_CONFIG& c = trace_config_values;
    cfi_program().setLibraryLogFilter(5);
    if (c.net_wqm_trace_level.value == 0) {
        cfi_program().setLibraryLogFilter(5);
        return;
    }
    cfi_program().setLibraryLogFilter(0);
    std::string path;
    if (c.net_wqm_trace_output_console.value == 1) {
        // The word takes the place of a path; directory, name and extension are then not looked
        // at.
        path = "stderr";
    } else {
        path = slashes(effective_dir(c.net_wqm_trace_output_file_dir.value) + "/" +
                       cfgn_text_or(c.net_wqm_trace_output_file_filename, CFGN_DEFAULT_WQM_FILENAME) + "." +
                       cfgn_text_or(c.net_wqm_trace_output_file_filename_extension, CFGN_DEFAULT_WQM_EXTENSION));
        // The cut takes the end of the path, so an overlong directory costs the extension and file
        // name first.
        if (path.size() > 520) path.resize(520);
    }
    cfi_program().setLibraryLogFile(path.c_str());
}

void cfgn_show_trace_struct(int level) {
    // Some 200 lines, each named anew: not even that when none is written.
    if (!tracen_is_written(level)) return;
    const CFGN_TRACE_CONFIG& c = trace_config_values;
    TRACEN_LOG(level, "%s = %d\n", "net_cli_cfg_active", c.net_cli_cfg_active);
    // Groups 1 to 3 in the dump's own order, then menu_item, then groups 4 to 6.
    static const char* const kHeadOrder[] = {
        "net.cli.clear.screen", "net.cli.trace.level", "net.cli.trace.output.setlevelonly",
        "net.cli.trace.output.buffered", "net.cli.trace.output.console",
        "net.cli.menu.output.console", "net.cli.result.output.console",
        "net.cli.trace.output.console.datetimeprefix", "net.cli.trace.output.file",
        "net.cli.trace.output.file.datetimeprefix", "net.cli.trace.output.file.filename",
        "net.cli.trace.output.file.dir", "net.cli.trace.output.file.archive.filename.extension",
        "net.cli.trace.output.file.maxsize", "net.wqm.trace.level", "net.wqm.trace.output.file",
        "net.wqm.trace.output.setlevelonly", "net.wqm.trace.output.buffered",
        "net.wqm.trace.output.console", "net.cli.trace.output.src.line.and.file",
        "net.wqm.trace.output.file.dir", "net.wqm.trace.output.file.maxsize",
        "net.wqm.trace.output.file.filename.extension", "net.wqm.trace.output.file.filename",
        "net.wqm.trace.output.file.archive.filename.extension", "net.cli.trace.output.dump.mem.fw",
        "net.cli.trace.output.dump.mem.ddb", "net.cli.trace.output.dump.mem.portal",
        "net.cli.trace.output.dump.mem.node", "net.cli.trace.output.dump.mem.chip",
        "net.cli.trace.output.dump.mem.params", "net.cli.trace.output.dump.mem.portentry",
        "net.cli.trace.output.dump.mem.fw.cmp.inst",
    };
    // The names are looked up in the table, and one that is not found is passed over without a
    // word. A key added to the table ahead of the generic parameters has to be listed in
    // kHeadOrder too, or the dump leaves it out.
    for (const char* name : kHeadOrder) {
        if (const FullKey* k = find_key(name)) dump_key(*k, level);
    }
    TRACEN_LOG(level, "%s = %d\n", "menu_item", c.menu_item);
    bool tail = false;
    for (const FullKey& k : all_keys()) {
        // From this key on all remaining rows are printed in record order, the 128 mask keys at
        // the end, so its place in kKeys decides where the tail begins.
        if (k.key == "net.cli.trace.generic.params.00") tail = true;
        if (tail) dump_key(k, level);
    }
}

// Tells two cases apart: -1 when no list has set the level, 0 when it was set to a number that is
// not one of the steps below. So 300 gives 300, while 250 gives 0.
int cfgn_get_cli_trace_level() {
    const CFGN_NUM& l = trace_config_values.net_cli_trace_level;
    if (!l.active) return -1;
    switch (l.value) {
    case 50: case 100: case 200: case 300: case 400: case 500: case 600: case 700: case 900:
    case 1000:
        return l.value;
    default:
        return 0;
    }
}

// Traces a text with its bytes in hexadecimal, which makes blanks and control characters visible:
// AB is followed by hex= 41 42. Null is shown as an empty text.
void cfgn_str_to_hex(const char* text) {
    const char* s = text ? text : "";
    std::string line = std::string("str=\"") + s + "\" hex=";
    char hex[8];
    for (const char* p = s; *p; ++p) {
        // Without the cast a byte such as 0xe9 would be negative where char is signed, and would
        // print as ffffffe9 instead of e9.
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(*p));
        line += hex;
    }
    line += "\n";
    // The line has 12 fixed characters and four for each input byte. 252 bytes give 1020 and stay
    // whole; 253 give 1024 and lose the closing line feed.
    if (line.size() > 1023) line.resize(1023);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", line.c_str());
}
