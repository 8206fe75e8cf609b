// The configuration file: name/value lines read into a list, and the update
// of one key in an existing file.
#include "framework/cfgn.h"
#include "framework/cfgn_parse.h"

#include "framework/tracen.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_path.h"
#include "platform/held_folder.h"
#include "platform/platform.h"

namespace {

constexpr size_t kMaxSettingsFile = 64u << 20;

// A settings file refused because another may have written it is named on
// standard error directly: the trace may not be set up yet, and where it
// shows is itself a setting. Start-up reads some files twice; each is named
// once a run.
void tell_not_used(const char* path, const char* why) {
    static std::set<std::string> told;
    if (why == nullptr || !told.insert(path).second) return;
    plat::console_printf(2, "lanvora: the settings file %s is not used: %s.\n", path, why);
}

// The settings file is read only when it is a plain file: opened without
// blocking and checked, so a FIFO or device put in its place cannot stall
// start-up; such a file counts as unreadable, like a missing one. So does
// one that the update would refuse: another user may have written it.
int read_settings_file(const char* path, std::string& data) {
    const char* why = nullptr;
    const int rc = plat::read_trusted_input_file(path, data, CFGN_FOREIGN_WRITERS, why, kMaxSettingsFile);
    tell_not_used(path, why);
    return rc;
}

// The settings file to update, read through one descriptor opened in its
// folder held open: never through a link, without waiting on a FIFO, only a
// plain file. Only a file of root's or this user's that neither its group
// nor others may write and that has no other name passes its content and
// mode on: another user may have written it, or linked some file of root's
// here to have it rewritten. Null, or why the file is not taken; `file`
// stays open for the update to replace that very file.
const char* read_settings_to_update(const std::string& path, plat::Fd& folder, std::string& name, plat::Fd& file,
                                    std::string& data, unsigned& mode) {
    folder.reset(plat::open_folder_of(path, name));
    if (!folder) return "its folder cannot be opened";
    file.reset(plat::open_in(folder.get(), name, O_RDONLY | O_CLOEXEC));
    if (file.error() == -ELOOP) return "it is a link";
    if (file.error() == -EINVAL) return "it is not a regular file";
    if (!file) return "it cannot be opened";
    if (const char* why = plat::distrust_of(file.get(), CFGN_FOREIGN_WRITERS, mode)) return why;
    if (plat::read_rest(file.get(), data, kMaxSettingsFile) != 0) return "it cannot be read";
    return nullptr;
}

bool is_trim_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Calls `each` with every chunk of the file's bytes, split the way a
// 256-byte line reader does: at most 255 characters per chunk, a chunk ends
// after its line feed. The chunks are views into `data`.
template <class Each>
void for_each_chunk(std::string_view data, Each each) {
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = pos;
        while (end < data.size() && end - pos < CFGN_LINE_MAX) {
            if (data[end++] == '\n') break;
        }
        each(data.substr(pos, end - pos));
        pos = end;
    }
}

// The reader's view of one chunk: empty when the reader skips it, else the
// trimmed text cut at '#', which holds at least one '='.
std::string_view setting_text(std::string_view line) {
    // A NUL ends the line as it would for a C text.
    line = line.substr(0, line.find('\0'));
    if (line.empty()) return {};
    if (line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && is_trim_char(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_trim_char(line.back())) line.remove_suffix(1);
    line = line.substr(0, line.find('#'));
    if (line.find('=') == std::string_view::npos) return {};
    return line;
}

std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_trim_char(s[b])) ++b;
    while (e > b && is_trim_char(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string_view name_of(std::string_view line) { return trimmed(line.substr(0, line.find('='))); }

std::string_view value_of(std::string_view line) {
    size_t eq = line.rfind('=');
    if (eq == std::string_view::npos) return {};
    return trimmed(line.substr(eq + 1));
}

void copy_bounded(char* out, size_t out_size, std::string_view text) {
    if (!out || out_size == 0) return;
    size_t n = text.size() < out_size - 1 ? text.size() : out_size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

char* heap_copy(std::string_view text) {
    size_t len = text.size() + 1;
    char* copy = static_cast<char*>(std::malloc(len));
    if (!copy) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to allocate memeor for size %u\n",
                   static_cast<unsigned>(len));
        return nullptr;
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// One rewritten setting. The reader takes at most CFGN_LINE_MAX characters
// as one line: a setting that would grow past that with the spaces around
// '=' is written without them, so that it reads back whole.
void append_setting_line(std::string& out, std::string_view name, std::string_view value) {
    const bool spaced = name.size() + 3 + value.size() <= CFGN_LINE_MAX;
    out.append(name).append(spaced ? " = " : "=").append(value).append(1, '\n');
}

bool is_name_value_list(const CFI_LISTM* list) {
    return list && list->data && list->elementSize == sizeof(CFGN_NAME_VALUE);
}

}  // namespace

void cfgn_trim_left(char* text) {
    if (!text) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unexpected NULL pointer to buffer\n");
        return;
    }
    size_t skip = 0;
    while (text[skip] && is_trim_char(text[skip])) ++skip;
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void cfgn_trim_right(char* text) {
    if (!text) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unexpected NULL pointer to buffer\n");
        return;
    }
    size_t len = std::strlen(text);
    while (len > 0 && is_trim_char(text[len - 1])) text[--len] = '\0';
}

void cfgn_get_name(const char* line, char* out, size_t out_size) {
    if (!line || !out) return;
    copy_bounded(out, out_size, name_of(line));
}

void cfgn_get_value(const char* line, char* out, size_t out_size) {
    if (!line || !out) return;
    if (!std::strchr(line, '=')) return;
    copy_bounded(out, out_size, value_of(line));
}

int cfgn_fill_name_value_structure(CFGN_NAME_VALUE* element, const char* name, const char* value) {
    if (!element) return 1;
    std::memset(element, 0, sizeof *element);
    element->name = heap_copy(name ? std::string_view(name) : std::string_view());
    element->value = heap_copy(value ? std::string_view(value) : std::string_view());
    if (!element->name || !element->value) {
        cfgn_free_name_value_structure(element);
        return 1;
    }
    return 0;
}

void cfgn_free_name_value_structure(CFGN_NAME_VALUE* element) {
    if (!element) return;
    std::free(element->name);
    std::free(element->value);
    std::memset(element, 0, sizeof *element);
}

void cfgn_free_name_value_from_list(CFI_LISTM* list) {
    if (!is_name_value_list(list)) return;
    auto* elements = static_cast<CFGN_NAME_VALUE*>(list->data);
    for (uint64_t i = 0; i < list->count; ++i) cfgn_free_name_value_structure(&elements[i]);
}

void cfgn_free_name_value_list(CFI_LISTM* list) { cfi_listm_free(list); }

int cfgn_open_settings_file(const char* path) {
    const char* why = nullptr;
    const int fd = plat::open_trusted_input_file(path, CFGN_FOREIGN_WRITERS, why);
    tell_not_used(path, why);
    return fd;
}

int cfgn_read_config_file(const char* path, CFI_LISTM* list) {
    std::string data;
    if (!path || !list || read_settings_file(path, data) != 0) {
        TRACEN_LOG(700, "Unable to open %s\n", path ? path : "");
        return CFGN_FAIL;
    }
    cfgn_parse_config_text(data, list);
    return CFGN_OK;
}

void cfgn_parse_config_text(const std::string& data, CFI_LISTM* list) {
    if (!list) return;
    uint64_t chunk_no = 0;
    for_each_chunk(data, [&](std::string_view chunk) {
        ++chunk_no;
        const std::string_view line = setting_text(chunk);
        if (line.empty()) return;
        const std::string_view name = name_of(line);
        if (name.empty()) return;
        CFGN_NAME_VALUE element{};
        element.name = heap_copy(name);
        element.value = heap_copy(value_of(line));
        if (!element.name || !element.value) {
            cfgn_free_name_value_structure(&element);
            return;
        }
        element.line = chunk_no;
        nlistm_append(list, &element);
    });
}

void cfgn_view_name_value_list(CFI_LISTM* list) {
    if (!is_name_value_list(list)) return;
    const auto* elements = static_cast<const CFGN_NAME_VALUE*>(list->data);
    for (uint64_t i = 0; i < list->count; ++i) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "idx=%d NAME=\"%s\" VALUE=\"%s\"\n", static_cast<int>(i),
                   elements[i].name ? elements[i].name : "", elements[i].value ? elements[i].value : "");
    }
}

int cfgn_check_names_uniqueness(CFI_LISTM* list) {
    if (!is_name_value_list(list)) return 1;
    const auto* elements = static_cast<const CFGN_NAME_VALUE*>(list->data);
    for (uint64_t i = 0; i < list->count; ++i) {
        for (uint64_t j = i + 1; j < list->count; ++j) {
            if (elements[i].name && elements[j].name &&
                std::strcmp(elements[i].name, elements[j].name) == 0) {
                TRACEN_LOG(TRACEN_LEVEL_ERROR, "Repeated name \"%s\"\n", elements[i].name);
                return 0;
            }
        }
    }
    return 1;
}

std::string cfgn_updated_config_text(const std::string& data, const char* name, const char* value) {
    const std::string key = name ? name : "";
    const std::string new_value = value ? value : "";
    std::string out;
    out.reserve(data.size() + key.size() + new_value.size() + 8);
    bool found = false;
    for_each_chunk(data, [&](std::string_view chunk) {
        const std::string_view line = setting_text(chunk);
        if (line.empty()) {
            out += chunk;  // blank, comment or no '=': kept as it was
            return;
        }
        const std::string_view line_name = name_of(line);
        if (line_name.empty()) return;
        const bool match = line_name == key;
        found = found || match;
        append_setting_line(out, line_name, match ? std::string_view(new_value) : value_of(line));
    });
    if (!found) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        append_setting_line(out, key, new_value);
    }
    return out;
}

int cfgn_update_config_file(const char* path, const char* name, const char* value) {
    if (!path || !*path) return CFGN_FAIL;
    plat::Fd folder, file;
    std::string file_name, data;
    unsigned mode = 0;
    if (const char* why = read_settings_to_update(path, folder, file_name, file, data, mode)) {
        TRACEN_LOG(700, "Unable to open %s\n", path);
        TRACEN_LOG(700, "The settings file %s is not updated: %s.\n", path, why);
        return CFGN_FAIL;
    }
    const std::string out = cfgn_updated_config_text(data, name, value);

    // The file keeps settings: its update is one change, not begun once the
    // run was told to end, else finished.
    const plat::WriteSequence update;
    if (!plat::change_write_may_begin()) return CFGN_FAIL;
    // The old file stays as it was until the new one is complete and synced.
    // An own file keeps its mode; root's, updated by another user, lends it
    // to the new file as a create would (less the umask). Both are the file
    // read: another file put at the name meanwhile is not replaced.
    plat::Replacement replacement;
    int rc = replacement.begin_rewrite(folder.get(), file_name, file.get(), mode & 0777);
    if (rc != 0 && rc != -ESTALE) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to create the new file for %s: %s\n", path, std::strerror(-rc));
        return CFGN_FAIL;
    }
    if (rc == 0) rc = replacement.write(out);
    if (rc == 0) rc = replacement.commit();
    if (rc == -ESTALE) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "The settings file %s is not updated: it was replaced while it was being updated.\n",
                   path);
        return CFGN_FAIL;
    }
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to write file: %s\n", path);
        return CFGN_FAIL;
    }
    return CFGN_OK;
}
