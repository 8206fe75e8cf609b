// The API's own diagnostic log, separate from the CLI's trace file.
#pragma once

#include "cna/cna_types.h"

typedef int32_t WQ_INT32;

// Message types of the flash image and option-ROM code's shims.
enum : WQ_INT32 {
    CNA_MSG_INFO = 1,
    CNA_MSG_WARNING = 2,
    CNA_MSG_ERROR = 3,
    CNA_MSG_DEBUG = 100,
};

// Threshold levels: a severity is written when the filter is at or below it.
enum : int32_t {
    CNA_LOG_LEVEL_DEBUG = 0,
    CNA_LOG_LEVEL_INFO = 1,
    CNA_LOG_LEVEL_WARNING = 2,
    CNA_LOG_LEVEL_ERROR = 3,
    CNA_LOG_LEVEL_OFF = 5,
};

// Settings (taken under the API's process lock; 21 while it does not exist).
CNA_STATUS cnaGetEventLogFilter(CNA_UINT32* logLevel);
CNA_STATUS cnaSetEventLogFilter(CNA_UINT32 logLevel);
CNA_STATUS cnaSetEventLogFile(const char* pathname);
CNA_STATUS cnaGetEventLogFileName(char* pathname, CNA_SIZE pathnameSize);

// One line per call: "time:file(line):message".
void LogError(const char* filename, int lineno, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void LogWarning(const char* filename, int lineno, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void LogInfo(const char* filename, int lineno, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void LogDebug(const char* filename, int lineno, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// True when a line of `level` would be written: arguments that cost work to
// format are formatted only then.
bool cnaLogKeeps(int32_t level);

// "hh:mm:ss.mmm" of now; NULL for a NULL or empty buffer.
char* cnaGetTimeStamp(char* dest, unsigned dest_size);

void VCLILogMessage(WQ_INT32 messageType, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int CoreLogMessage(WQ_INT32 messageType, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Shorthands for the API's own modules. The arguments are evaluated only
// for a line the log keeps: many are texts made for the line alone.
#define CNA_LOG_AT(level, fn, ...)                                   \
    do {                                                             \
        if (cnaLogKeeps(level)) fn(__FILE__, __LINE__, __VA_ARGS__); \
    } while (0)
#define CNA_LOG_ERROR(...) CNA_LOG_AT(CNA_LOG_LEVEL_ERROR, LogError, __VA_ARGS__)
#define CNA_LOG_WARNING(...) CNA_LOG_AT(CNA_LOG_LEVEL_WARNING, LogWarning, __VA_ARGS__)
#define CNA_LOG_INFO(...) CNA_LOG_AT(CNA_LOG_LEVEL_INFO, LogInfo, __VA_ARGS__)
#define CNA_LOG_DEBUG(...) CNA_LOG_AT(CNA_LOG_LEVEL_DEBUG, LogDebug, __VA_ARGS__)
