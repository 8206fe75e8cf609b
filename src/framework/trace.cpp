// The trace facility: level filter, console and trace-file output with
// prefixes, time stamps and source positions, and the trace-file archive.
#include "framework/tracen.h"

#include "framework/cfgn.h"
#include "framework/cfi_mode.h"
#include "framework/core.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/device_path.h"
#include "platform/platform.h"

const char* const g_strMessageTypeNone = "";
const char* const g_strMessageTypeNoneToFile = "Info:";
const char* const g_strMessageTypeError = "Error:";
const char* const g_strMessageTypeWarning = "Warning:";
const char* const g_strMessageTypeEvent = "Debug:";
const char* const g_strMessageTypeSpawn = "Debug:";
const char* const g_strMessageTypeTrace = "Debug:";
const char* const g_strMessageTypeCom = "Debug:";
const char* const g_strMessageTypeMem = "Debug:";
const char* const g_strMessageTypeConfig = "Debug:";
const char* const g_strMessageTypeLow = "Debug:";
const char* const g_strMessageTypeAll = "Debug:";
const char* const g_strMessageTypeAllPlus = "Debug+:";
const char* const g_strMessageTypeUnknown = "Unknown:";

TRACEN_GLOB_VARS trace_glob_vars = {-1, 0, {}, 0, 0};
TRACEN_GLOB_VARS* ptrace_glob_vars = &trace_glob_vars;

namespace {

struct PrefixRow {
    int level;
    const char* const* console;
    const char* const* file;
};
const PrefixRow kPrefixes[] = {
    {0, &g_strMessageTypeNone, &g_strMessageTypeNoneToFile},
    {2, &g_strMessageTypeUnknown, &g_strMessageTypeUnknown},
    {50, &g_strMessageTypeError, &g_strMessageTypeError},
    {100, &g_strMessageTypeWarning, &g_strMessageTypeWarning},
    {200, &g_strMessageTypeEvent, &g_strMessageTypeEvent},
    {300, &g_strMessageTypeSpawn, &g_strMessageTypeSpawn},
    {400, &g_strMessageTypeTrace, &g_strMessageTypeTrace},
    {500, &g_strMessageTypeCom, &g_strMessageTypeCom},
    {600, &g_strMessageTypeMem, &g_strMessageTypeMem},
    {700, &g_strMessageTypeConfig, &g_strMessageTypeConfig},
    {900, &g_strMessageTypeLow, &g_strMessageTypeLow},
    {1000, &g_strMessageTypeAll, &g_strMessageTypeAll},
    {1001, &g_strMessageTypeAllPlus, &g_strMessageTypeAllPlus},
};

// Port-test handlers trace from a worker thread; one lock keeps the archive
// step from closing the file under another writer. Recursive: the archive
// step traces its own failures.
std::recursive_mutex g_lock;
bool g_first_archive_check = true;
std::string g_open_path;      // path of the open trace file

bool is_silent() { return cfi_toolsSilent(); }

std::string time_stamp() {
    time_t now = static_cast<time_t>(plat::wall_time());
    struct tm local;
    if (!localtime_r(&now, &local)) return {};
    char buf[32];
    size_t n = std::strftime(buf, sizeof buf, "%m/%d/%Y-%H:%M:%S> ", &local);
    return std::string(buf, n);
}

// The text as it goes out: prefix, text, optional source position.
std::string decorate(const char* prefix, bool with_prefix, std::string_view text, bool text_only,
                     bool src, int64_t line, const char* file) {
    if (text_only) return std::string(text);
    if (src && !text.empty() && text.back() == '\n') text.remove_suffix(1);
    // One block a line: every traced line comes through here.
    std::string out;
    out.reserve((with_prefix ? std::strlen(prefix) + 1 : 0) + text.size() + (src ? 64 : 0));
    if (with_prefix) out.append(prefix).append(1, ' ');
    out.append(text);
    if (src) {
        char pos[320];
        std::snprintf(pos, sizeof pos, " (%ld %s)\n", static_cast<long>(line),
                      Coren_utils_get_file_strip_path(file));
        out += pos;
    }
    return out;
}

int entry_exit(int64_t line, const char* file, const char* function, const char* display,
               const char* detail, const char* plain, const char* with_detail) {
    const char* name = display;
    if (!name || std::strcmp(name, "__FUNCTION__") == 0) name = function ? function : "";
    if (detail) return tracen_LogMessage(line, file, TRACEN_LEVEL_TRACE, with_detail, name, detail);
    return tracen_LogMessage(line, file, TRACEN_LEVEL_TRACE, plain, name);
}

// Traces an error of the archive step without starting another archive step.
#define ARCHIVE_ERROR(...)                                  \
    do {                                                    \
        trace_glob_vars.archive_guard = 1;                  \
        TRACEN_LOG(TRACEN_LEVEL_ERROR, __VA_ARGS__);        \
        trace_glob_vars.archive_guard = 0;                  \
    } while (0)

}  // namespace

int trace_is_non_trace_level(int level) { return level == 0 ? 1 : 0; }
int trace_is_trace_level(int level) { return trace_is_non_trace_level(level) ? 0 : 1; }

const char* trace_TranslateMessageTypeToString(int level, int to_file) {
    for (const PrefixRow& r : kPrefixes)
        if (r.level == level) return to_file ? *r.file : *r.console;
    return g_strMessageTypeUnknown;
}

int tracen_output_to_console(const CFGN_TRACE_CONFIG* cfg, int level) {
    if (!cfg) return 1;
    if (cfg->menu_item == 1 && cfg->net_cli_menu_output_console.value) return 1;
    if (cfg->net_cli_result_output_console.value &&
        (cfg->net_cli_trace_output_console.value || level == 0 || level == 50 || level == 100))
        return 1;
    return 0;
}

namespace {

// Where a message of a level goes: the level it is written at (after the
// redirect and the silent modes), and whether it reaches the console or the
// trace file at all. Decided before the message is formatted, so that the
// many messages the filter drops cost no formatting.
struct Route {
    int level;
    bool to_console;
    bool anywhere;
};

// `run_marker`: the line also reaches an open trace file when the level
// filter drops it. Called with g_lock held.
Route route_of(const CFGN_TRACE_CONFIG* cfg, int level, bool run_marker) {
    if (trace_glob_vars.redirect_info_to_trace == 1 && level == 0) level = TRACEN_LEVEL_TRACE;
    if (is_silent()) {
        if (level == 0 || level == 50 || level == 100) level = TRACEN_LEVEL_TRACE;
        else if (level == 2) level = 0;
    }
    bool to_console = tracen_output_to_console(cfg, level) != 0;
    if (!to_console && !cfg->net_cli_trace_output_file.value) return {level, false, false};
    const bool passes = cfg->net_cli_trace_output_setlevelonly.value
                            ? (level == 0 || level == cfg->net_cli_trace_level.value)
                            : level <= cfg->net_cli_trace_level.value;
    if (!passes) {
        if (!run_marker) return {level, false, false};
        to_console = false;
    }
    return {level, to_console, true};
}

// Whether a message of `level` is written anywhere.
bool written(int level) { return route_of(cfgn_get_trace_cfg_values(), level, false).anywhere; }

}  // namespace

int tracen_is_written(int level) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return written(level) ? 1 : 0;
}

static int log_text(int64_t line, const char* file, int level, const char* text,
                    bool run_marker = false) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    const Route route = route_of(cfg, level, run_marker);
    if (!route.anywhere) return 0;
    level = route.level;
    const bool to_console = route.to_console;
    const bool text_only = trace_glob_vars.display_str_only != 0;
    const bool src = cfg->net_cli_trace_output_src_line_and_file.value != 0;
    const bool buffered = cfg->net_cli_trace_output_buffered.value != 0;

    if (to_console) {
        const int fd = (!buffered && level == 50) ? 2 : 1;
        // The platform's console route: held while output is buffered, and
        // in order with what the other layers print.
        plat::console_write(fd,
                            decorate(trace_TranslateMessageTypeToString(level, 0), level != 0, text,
                                     text_only, src, line, file),
                            buffered);
    }
    if (cfg->net_cli_trace_output_file.value && trace_glob_vars.fd >= 0) {
        // Only the file's lines carry the time (reading the clock is not free).
        std::string out =
            text_only || !cfg->net_cli_trace_output_file_datetimeprefix.value ? std::string() : time_stamp();
        out += decorate(trace_TranslateMessageTypeToString(level, 1), true, text, text_only, src,
                        line, file);
        (void)plat::write_all(trace_glob_vars.fd, out);  // a trace line that cannot be written has nowhere to go
        const int32_t max = cfg->net_cli_trace_output_file_maxsize.value;
        if (trace_glob_vars.archive_guard == 0 && max != 0 && max != 2147000000)
            tracen_archive_when_needed();
    }
    return 0;
}

// Formats and writes a message, unless nothing would show it: the many
// messages the filter drops cost no formatting. Called with g_lock held.
static int log_formatted(int64_t line, const char* file, int level, const char* format, va_list ap) {
    if (!written(level)) return 0;
    char buf[1024] = {};
    if (format) std::vsnprintf(buf, sizeof buf, format, ap);
    return log_text(line, file, level, buf);
}

int tracen_LogMessage(int64_t line, const char* file, int level, const char* format, ...) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    va_list ap;
    va_start(ap, format);
    const int rc = log_formatted(line, file, level, format, ap);
    va_end(ap);
    return rc;
}

int tracen_LogRunMarker(int64_t line, const char* file, const char* text) {
    log_text(line, file, TRACEN_LEVEL_TRACE, text ? text : "", true);
    return 0;
}

int tracen_LogMessage0(int64_t line, const char* file, int level, const char* format, ...) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const int saved = trace_glob_vars.display_str_only;
    trace_glob_vars.display_str_only = 1;
    va_list ap;
    va_start(ap, format);
    const int rc = log_formatted(line, file, level, format, ap);
    va_end(ap);
    trace_glob_vars.display_str_only = saved;
    return rc;
}

int tracen_entering(int64_t line, const char* file, const char* function, const char* display,
                    const char* detail) {
    return entry_exit(line, file, function, display, detail, "Entering: %s\n",
                      "Entering: %s (%s)\n");
}

int tracen_exiting(int64_t line, const char* file, const char* function, const char* display,
                   const char* detail) {
    return entry_exit(line, file, function, display, detail, "  Exiting: %s\n",
                      "  Exiting: %s (%s)\n");
}

int tracen_try_open_file(const char* path) {
    if (!path) return 100;
    // The trace file has a fixed name in a folder others may write to: a link,
    // FIFO, device or a file another user made or linked there must not take
    // the lines. The open never waits, and runs outside the lock, so that no
    // writer waits on it either.
    const int fd = plat::open_log_file(path);
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    tracen_close_file();
    if (fd < 0) return 1;
    trace_glob_vars.fd = fd;
    g_open_path = path;
    return 0;
}

int tracen_open_file(const char* path) {
    const int rc = tracen_try_open_file(path);
    if (rc == 1) TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to open file: %s\n", path);
    return rc;
}

int tracen_reopen_closed_file() {
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        if (trace_glob_vars.fd >= 0 || g_open_path.empty()) return 1;
        path = g_open_path;
    }
    return tracen_try_open_file(path.c_str());
}

int tracen_close_file() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    plat::console_flush();
    if (trace_glob_vars.fd >= 0) {
        plat::close(trace_glob_vars.fd);
        trace_glob_vars.fd = -1;
    }
    return 0;
}

void tracen_lock() { g_lock.lock(); }
void tracen_unlock() { g_lock.unlock(); }

void tracen_flush_console() { plat::console_flush(); }

void tracen_init_glob_vars() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    tracen_close_file();
    std::memset(&trace_glob_vars, 0, sizeof trace_glob_vars);
    trace_glob_vars.fd = -1;
    g_open_path.clear();
    g_first_archive_check = true;
}

int64_t tracen_get_fsize(const char* path) {
    if (!path) return -2;
    if (std::strlen(path) > 4096) return -3;
    uint64_t size = 0;
    if (plat::file_size(path, size) != 0) return -2;
    return static_cast<int64_t>(size);
}

int tracen_frename(const char* from, const char* to) {
    if (!from || !to) return -EINVAL;
    return plat::rename_file(from, to);
}

int tracen_archive_when_needed() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    const std::string path = g_open_path;
    const char* ext = cfgn_text_or(cfg->net_cli_trace_output_file_archive_filename_extension,
                                   CFGN_DEFAULT_ARCHIVE_EXTENSION);
    bool failed = false;
    if (g_first_archive_check) {
        g_first_archive_check = false;
        if (path.size() + 1 + std::strlen(ext) > 259) {
            ARCHIVE_ERROR("Suspected file name: %s.%s\n", path.c_str(), ext);
            failed = true;
        } else {
            const std::string archive = path + "." + ext;  // fits: checked above
            std::memcpy(trace_glob_vars.archive_path, archive.c_str(), archive.size() + 1);
        }
    }
    const int64_t size = tracen_get_fsize(path.c_str());
    if (failed || size < 0) {
        ARCHIVE_ERROR("Unable to get file size for file: %s\n", path.c_str());
        return 1;
    }
    if (size < cfg->net_cli_trace_output_file_maxsize.value) return 0;

    const std::string archive = trace_glob_vars.archive_path;
    if (trace_glob_vars.fd >= 0) {
        plat::close(trace_glob_vars.fd);
        trace_glob_vars.fd = -1;
    }
    int rm = archive.empty() ? -ENOENT : plat::remove_file(archive);
    if (rm != 0 && rm != -ENOENT) {
        ARCHIVE_ERROR("Unable to unlink file %s\n\n", archive.c_str());
    } else if (tracen_frename(path.c_str(), archive.c_str()) != 0) {
        ARCHIVE_ERROR("Unable to rename file: %s to %s\n", path.c_str(), archive.c_str());
    }
    return tracen_open_file(path.c_str());
}

void tracen_set_redirect_info_to_trace(int flag) {
    trace_glob_vars.redirect_info_to_trace = flag ? 1 : 0;
}
int tracen_get_redirect_info_to_trace() { return trace_glob_vars.redirect_info_to_trace ? 1 : 0; }
void tracen_set_display_str_only(int value) { trace_glob_vars.display_str_only = value; }
int tracen_get_display_str_only() { return trace_glob_vars.display_str_only; }
