// The trace facility: every message of the command-line program, user output
// included, goes through tracen_LogMessage.
#pragma once

#include <cstdint>

struct CFGN_TRACE_CONFIG;

// Levels.
enum {
    TRACEN_LEVEL_USER = 0,      // user output
    TRACEN_LEVEL_USER_KEEP = 2, // user output that stays visible in the silent tool modes
    TRACEN_LEVEL_ERROR = 50,
    TRACEN_LEVEL_WARNING = 100,
    TRACEN_LEVEL_EVENT = 200,
    TRACEN_LEVEL_SPAWN = 300,
    TRACEN_LEVEL_TRACE = 400,   // debug; entry and exit lines
    TRACEN_LEVEL_COM = 500,
    TRACEN_LEVEL_MEM = 600,
    TRACEN_LEVEL_CONFIG = 700,
    TRACEN_LEVEL_LOW = 900,
    TRACEN_LEVEL_ALL = 1000,
    TRACEN_LEVEL_ALLPLUS = 1001,
};

// Level prefixes (console and trace file).
extern const char* const g_strMessageTypeNone;        // console, level 0: ""
extern const char* const g_strMessageTypeNoneToFile;  // file, level 0: "Info:"
extern const char* const g_strMessageTypeError;
extern const char* const g_strMessageTypeWarning;
extern const char* const g_strMessageTypeEvent;
extern const char* const g_strMessageTypeSpawn;
extern const char* const g_strMessageTypeTrace;
extern const char* const g_strMessageTypeCom;
extern const char* const g_strMessageTypeMem;
extern const char* const g_strMessageTypeConfig;
extern const char* const g_strMessageTypeLow;
extern const char* const g_strMessageTypeAll;
extern const char* const g_strMessageTypeAllPlus;
extern const char* const g_strMessageTypeUnknown;

// Process-wide trace state.
struct TRACEN_GLOB_VARS {
    int fd;                  // open trace file (plat:: descriptor), -1 when closed
    int32_t archive_guard;   // 1 while the archive step traces its own errors
    char archive_path[260];  // trace file path + "." + archive extension
    int32_t display_str_only;
    int32_t redirect_info_to_trace;
};
extern TRACEN_GLOB_VARS trace_glob_vars;
extern TRACEN_GLOB_VARS* ptrace_glob_vars;

int trace_is_non_trace_level(int level);
int trace_is_trace_level(int level);

// Writes one message; always returns 0.
int tracen_LogMessage(int64_t line, const char* file, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Formats, then writes the result as text-only data (never as a format).
int tracen_LogMessage0(int64_t line, const char* file, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A line that marks where a run starts or ends, at level 400: on the console
// as that level allows, and in an open trace file whatever the level filter,
// so that every run in the appended file is bracketed by its markers.
int tracen_LogRunMarker(int64_t line, const char* file, const char* text);
// "Entering: %s" / "  Exiting: %s" at level 400; a display name of
// "__FUNCTION__" is replaced by `function`.
int tracen_entering(int64_t line, const char* file, const char* function, const char* display,
                    const char* detail);
int tracen_exiting(int64_t line, const char* file, const char* function, const char* display,
                   const char* detail);

int tracen_open_file(const char* path);   // 0, 1 on failure, 100 for no path
// The same without tracing the failure (the caller reports it).
int tracen_try_open_file(const char* path);
int tracen_close_file();                  // also flushes buffered console output
// Opens again, for appending, the trace file the last close closed (the
// run's end): 0 when it is open again, else non-zero (none was closed).
int tracen_reopen_closed_file();
void tracen_init_glob_vars();
int64_t tracen_get_fsize(const char* path);  // bytes; -2 no status; -3 path too long
int tracen_frename(const char* from, const char* to);
int tracen_archive_when_needed();

void tracen_set_redirect_info_to_trace(int flag);
int tracen_get_redirect_info_to_trace();
void tracen_set_display_str_only(int value);
int tracen_get_display_str_only();

const char* trace_TranslateMessageTypeToString(int level, int to_file);
int tracen_output_to_console(const CFGN_TRACE_CONFIG* cfg, int level);
// 1 when a message of `level` would be written anywhere now, else 0.
int tracen_is_written(int level);

// Writes out console text held back while net.cli.trace.output.buffered is on.
// The facility's own lock, for a caller that changes trace settings for the
// span of one message: another thread's message never sees them half-set.
void tracen_lock();
void tracen_unlock();
void tracen_flush_console();

// Shorthands with the caller's source position.
#define TRACEN_LOG(level, ...) tracen_LogMessage(__LINE__, __FILE__, (level), __VA_ARGS__)
#define TRACEN_ENTER() tracen_entering(__LINE__, __FILE__, __func__, "__FUNCTION__", nullptr)
#define TRACEN_EXIT() tracen_exiting(__LINE__, __FILE__, __func__, "__FUNCTION__", nullptr)
