// The API log: one filter level, one destination, one line per message.
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/vn_lock.h"

#include "platform/platform.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

// Filters log messages by one level, builds a line from time, source and text, and sends it to
// stderr or appends it to a file. A message passes when the current level is not above its
// threshold; with no destination set, it is dropped. The generated Log functions and the two
// message entry points all end in vlog and write_line. Filter and file calls need the process
// lock, but writing does not, so a failure to take that lock can itself be logged.
constexpr size_t kLineBuf = 1024;
constexpr size_t kPathBuf = 128;

std::atomic<int32_t> gTraceLevel{CNA_LOG_LEVEL_OFF};
// The destination is read by every writer; the mutex only keeps a reader
// from seeing half a path while a setter changes it.
std::mutex gTraceFileMutex;
char gTraceFile[kPathBuf] = "";

// Returns a copy, so the mutex is not held during the output.
std::string destination() {
    std::lock_guard<std::mutex> g(gTraceFileMutex);
    return gTraceFile;
}

void write_line(const std::string& line) {
    std::string dest = destination();
    if (dest.empty()) return;
    std::string out = line + "\n";
    if (dest == "stderr") {
        plat::console_write(2, out);
        return;
    }
    // Opened, appended and closed per line; an unwritable file loses the line.
    plat::append_log_file(dest, out);
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string time_part() {
    uint64_t ms = plat::wall_time_ms();
    time_t secs = static_cast<time_t>(ms / 1000);
    struct tm tmv;
    // On failure the time is empty, and the log line then starts with its colon.
    if (!localtime_r(&secs, &tmv)) return "";
    char hms[16];
    if (std::strftime(hms, sizeof hms, "%H:%M:%S", &tmv) == 0) return "";
    char out[20];
    // Always 12 characters, such as "13:05:09.007"; cnaGetTimeStamp relies on this length.
    std::snprintf(out, sizeof out, "%8.8s.%3.3lu", hms, static_cast<unsigned long>(ms % 1000));
    return out;
}

void vlog(int32_t threshold, const char* filename, int lineno, const char* fmt, va_list ap) {
    if (gTraceLevel.load() > threshold) return;
    char msg[kLineBuf];
    // A null format gives an empty message, and longer text is cut to 1,023 characters.
    std::vsnprintf(msg, sizeof msg, fmt ? fmt : "", ap);
    std::string line = time_part() + ":";
    if (filename) {
        char num[16];
        std::snprintf(num, sizeof num, "(%04d):", lineno);
        line += std::string(base_name(filename)) + num;
    }
    line += msg;
    // The message fits its own buffer, but time and source come on top, so the whole line is cut
    // again. The newline is added later and is not counted.
    if (line.size() >= kLineBuf) line.resize(kLineBuf - 1);
    write_line(line);
}

// The message is already expanded; it goes out as text.
void shim(const char* tag, WQ_INT32 type, const char* msg) {
    // The tag takes the place of the file name and the type that of the line number: type 99, if
    // unknown, is logged at debug level as "CoreLogMessage ?(0099):".
    std::string unknown = std::string(tag) + " ?";
    switch (type) {
    case CNA_MSG_INFO: LogInfo(tag, type, "%s", msg); break;
    case CNA_MSG_WARNING: LogWarning(tag, type, "%s", msg); break;
    case CNA_MSG_ERROR: LogError(tag, type, "%s", msg); break;
    case CNA_MSG_DEBUG: LogDebug(tag, type, "%s", msg); break;
    default: LogDebug(unknown.c_str(), type, "%s", msg); break;
    }
}

}  // namespace

// The level is tested before the arguments are touched, so a filtered message costs one atomic
// load and no formatting.
#define CNA_DEFINE_LOG(name, threshold)                                   \
    void name(const char* filename, int lineno, const char* fmt, ...) {   \
        if (gTraceLevel.load() > (threshold)) return;                     \
        va_list ap;                                                       \
        va_start(ap, fmt);                                                \
        vlog((threshold), filename, lineno, fmt, ap);                     \
        va_end(ap);                                                       \
    }

// The same test as the writers use, so a caller can skip preparing a message that would be
// dropped.
bool cnaLogKeeps(int32_t level) { return gTraceLevel.load() <= level; }

CNA_DEFINE_LOG(LogError, CNA_LOG_LEVEL_ERROR)
CNA_DEFINE_LOG(LogWarning, CNA_LOG_LEVEL_WARNING)
CNA_DEFINE_LOG(LogInfo, CNA_LOG_LEVEL_INFO)
CNA_DEFINE_LOG(LogDebug, CNA_LOG_LEVEL_DEBUG)

char* cnaGetTimeStamp(char* dest, unsigned dest_size) {
    if (!dest || dest_size == 0) return nullptr;
    dest[0] = '\0';
    // Twelve characters and a terminator need 13 bytes; a smaller buffer gets an empty string, not
    // a cut time.
    if (dest_size <= 12) return dest;
    std::snprintf(dest, dest_size, "%s", time_part().c_str());
    return dest;
}

void VCLILogMessage(WQ_INT32 messageType, const char* fmt, ...) {
    char msg[kLineBuf] = {};
    if (fmt) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(msg, sizeof msg, fmt, ap);
        va_end(ap);
    }
    shim("VCLILogMessage", messageType, msg);
}

int CoreLogMessage(WQ_INT32 messageType, const char* fmt, ...) {
    char msg[kLineBuf] = {};
    if (fmt) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(msg, sizeof msg, fmt, ap);
        va_end(ap);
    }
    shim("CoreLogMessage", messageType, msg);
    return 0;
}

CNA_STATUS cnaGetEventLogFilter(CNA_UINT32* logLevel) {
    ProcessLockGuard lock;
    // The lock is tested before the argument, so without it even a null pointer reports
    // CNA_STATUS_MUTEX_ERROR.
    if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
    if (!logLevel) return CNA_STATUS_INVALID_PARAM;
    *logLevel = static_cast<CNA_UINT32>(gTraceLevel.load());
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaSetEventLogFilter(CNA_UINT32 logLevel) {
    ProcessLockGuard lock;
    if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
    gTraceLevel.store(static_cast<int32_t>(logLevel));
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaSetEventLogFile(const char* pathname) {
    if (!pathname) return CNA_STATUS_INVALID_PARAM;
    ProcessLockGuard lock;
    if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
    // This exact name selects the console and skips the file test.
    if (std::strcmp(pathname, "stderr") != 0) {
        // The longest path accepted is 127 characters, as the 128-byte buffer also holds the
        // terminator.
        if (std::strlen(pathname) >= kPathBuf) return CNA_STATUS_BUFFER_TOO_SMALL;
        std::string test = "netWQMAPI log file set to " + std::string(pathname) + "\n";
        // Writing a first line proves that the file can be appended to; on failure the former
        // destination stays in use.
        if (plat::append_log_file(pathname, test) < 0) return CNA_STATUS_FILE_ACCESS;
    }
    // Taken only after the test write, so that other writers do not wait for it.
    std::lock_guard<std::mutex> g(gTraceFileMutex);
    std::snprintf(gTraceFile, sizeof gTraceFile, "%s", pathname);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetEventLogFileName(char* pathname, CNA_SIZE pathnameSize) {
    if (!pathname || pathnameSize <= 0) return CNA_STATUS_INVALID_PARAM;
    ProcessLockGuard lock;
    if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
    // destination() takes gTraceFileMutex itself, so it must not be held here. A path longer than
    // the buffer is cut, still with success.
    std::snprintf(pathname, static_cast<size_t>(pathnameSize), "%s", destination().c_str());
    return CNA_STATUS_SUCCESS;
}
