// Readers of the shared properties file ("key=value" lines).
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <strings.h>

// Looks up keys in a text file of key=value lines and converts the values to numbers, booleans or
// strings. An open handle holds just a path: opening tests that the file can be opened, and each
// lookup reads the file afresh, so no descriptor stays open between calls. The typed getters share
// one course: store the default, open, look up, replace the default on a hit, close. They return 1
// for bad arguments and 0 otherwise, even when the default was used.
struct CNA_PROP_FILE {
    std::string path;
};

namespace {

// The value buffer in cnaPrefGetProperty is sized from this limit, so a value found within one
// part fits with its terminator.
constexpr size_t kMaxLine = 1023;
constexpr size_t kMaxPropertiesFile = 4u << 20;

// An empty result marks an ID with no file; openPropertyFile turns it into null.
std::string property_file_path(int propertyFileID) {
    if (propertyFileID != CNA_PROPERTY_FILE_AGENT) return "";
    return std::string("/etc/") + kAgentPropertiesName;
}

// Reads the file's lines the way a 1,024-byte line reader sees them: a
// longer line comes as several parts.
template <typename F>
void for_each_line(const std::string& text, F&& f) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        // The newline counts as part of the line: 1,500 characters and a newline arrive as parts
        // of 1,023 and 478. Each part is parsed by itself, so a key and its value must lie in the
        // same part.
        size_t len = std::min(end - pos, kMaxLine);
        if (f(text.substr(pos, len))) return;
        pos += len;
    }
}

struct Found {
    bool found = false;
    std::string value;
};

// The first match in file order wins. An unreadable file gives the same result as an absent key.
// Spaces are not trimmed, so "key = 5" does not match "key".
Found lookup(const std::string& path, const char* key) {
    Found result;
    std::string text;
    if (plat::read_file(path, text, kMaxPropertiesFile) < 0) return result;
    for_each_line(text, [&](const std::string& line) {
        // Fields between "=" and newline characters; the field after the
        // first one equal to the key is its value.
        std::string field;
        bool take_next = false;
        // Runs one step past the last character, so that a final line without a newline still ends
        // its field.
        for (size_t i = 0; i <= line.size(); ++i) {
            bool delim = i == line.size() || line[i] == '=' || line[i] == '\n';
            if (!delim) {
                field += line[i];
                continue;
            }
            // Skipping empty fields makes "a==5" yield "5". For "a=" the line ends with no value,
            // and the search goes on with the next line.
            if (field.empty()) continue;
            if (take_next) {
                // With CRLF line ends the last field carries the '\r'. The line "a=\r\n" therefore
                // counts as found, with an empty value.
                if (!field.empty() && field.back() == '\r') field.pop_back();
                result.found = true;
                result.value = field;
                return true;
            }
            // Any field can match, not just the first: in "a=b=c", "a" gives "b" and "b" gives
            // "c".
            if (field == key) take_next = true;
            field.clear();
        }
        return false;
    });
    return result;
}

}  // namespace

CNA_PROP_FILE* cnaPropFileOpen(const char* path, bool writable) {
    if (!path || !*path) return nullptr;
    // Only a probe for existence and access rights; the descriptor is closed at once.
    int fd = plat::open(path, writable ? O_RDWR : O_RDONLY);
    if (fd < 0) return nullptr;
    plat::close(fd);
    auto file = std::make_unique<CNA_PROP_FILE>();
    file->path = path;
    // The caller owns the handle and gives it back through cnaPropFileClose, which also accepts
    // null.
    return file.release();
}

void cnaPropFileClose(CNA_PROP_FILE* file) { std::unique_ptr<CNA_PROP_FILE> owned(file); }

char* cnaPrefGetProperty(CNA_PROP_FILE* file, const char* key) {
    // The result points into this per-thread buffer: it must not be freed, and the thread's next
    // successful lookup overwrites it.
    thread_local char value[kMaxLine + 1];
    if (!key) return nullptr;
    // Without a handle the agent file is looked up by its bare name, with no "/etc/" in front.
    Found f = lookup(file ? file->path : std::string(kAgentPropertiesName), key);
    if (!f.found) return nullptr;
    std::snprintf(value, sizeof value, "%s", f.value.c_str());
    return value;
}

int getFileSize(const char* inFile, unsigned* fileSize) {
    if (!inFile || !fileSize) return 1;
    int fd = plat::open(inFile, O_RDONLY);
    if (fd < 0) return 1;
    off_t end = plat::lseek(fd, 0, SEEK_END);
    plat::close(fd);
    if (end < 0) return 13;
    *fileSize = static_cast<unsigned>(end);
    CNA_LOG_DEBUG("getFileSize: File size=%d", static_cast<int>(end));
    return 0;
}

int getAgentPropertiesFileName(char* fname, size_t namesize) {
    if (!fname || namesize <= 16) return 1;
    safeStrCpy(fname, property_file_path(CNA_PROPERTY_FILE_AGENT).c_str(), namesize);
    return 0;
}

CNA_PROP_FILE* openPropertyFile(int propertyFileID) {
    std::string path = property_file_path(propertyFileID);
    if (path.empty()) return nullptr;
    // Opened for writing too, so a process that may only read the file gets null here, and the
    // typed getters then keep their defaults.
    CNA_PROP_FILE* file = cnaPropFileOpen(path.c_str(), true);
    if (file)
        CNA_LOG_DEBUG("openPropertyFile( %u ) - [%s], success", propertyFileID, path.c_str());
    else
        CNA_LOG_WARNING("openPropertyFile( %u ) - [%s], Failed", propertyFileID, path.c_str());
    return file;
}

int getPropertyUINT32(int propertyFileID, const char* key, unsigned* value, unsigned defaultVal) {
    if (!key || !value) return 1;
    *value = defaultVal;
    CNA_PROP_FILE* file = openPropertyFile(propertyFileID);
    if (!file) {
        CNA_LOG_WARNING("getPropertyUINT32(%s) - unable to open property file %d", key, propertyFileID);
        return 0;
    }
    // Base 0 lets the text choose its radix: "0x10" is 16, "010" is 8 and "10" is 10. A value
    // without leading digits gives 0, not the default.
    if (const char* text = cnaPrefGetProperty(file, key))
        *value = static_cast<unsigned>(std::strtoul(text, nullptr, 0));
    else
        CNA_LOG_DEBUG("getPropertyUINT32(%s) - Property key was not found", key);
    cnaPropFileClose(file);
    CNA_LOG_DEBUG("getPropertyUINT32(%s) - returns value [%u]", key, *value);
    return 0;
}

int getPropertyBOOLEAN(int propertyFileID, const char* key, CNA_BOOLEAN* value, unsigned defaultVal) {
    if (!key || !value) return 1;
    *value = defaultVal ? 1 : 0;
    CNA_PROP_FILE* file = openPropertyFile(propertyFileID);
    if (!file) {
        CNA_LOG_WARNING("getPropertyBOOLEAN(%s) - unable to open property file %d", key, propertyFileID);
        return 0;
    }
    // Text other than true or false is read as a decimal number: "2" gives 1, "yes" gives 0. The
    // default plays no part once the key is found.
    if (const char* text = cnaPrefGetProperty(file, key)) {
        if (strcasecmp(text, "true") == 0)
            *value = 1;
        else if (strcasecmp(text, "false") == 0)
            *value = 0;
        else
            *value = std::strtol(text, nullptr, 10) != 0 ? 1 : 0;
    } else {
        CNA_LOG_DEBUG("getPropertyBOOLEAN(%s) - Property key was not found", key);
    }
    cnaPropFileClose(file);
    CNA_LOG_DEBUG("getPropertyBOOLEAN(%s) - returns value [%s]", key, *value ? "true " : "false");
    return 0;
}

int getPropertyString(int propertyFileID, const char* key, char* value, size_t bufsize, const char* defaultVal) {
    if (!key || !value || !defaultVal || bufsize == 0) return 1;
    safeStrCpy(value, defaultVal, bufsize);
    CNA_PROP_FILE* file = openPropertyFile(propertyFileID);
    if (!file) {
        CNA_LOG_WARNING("getPropertyString(%s) - unable to open property file %d", key, propertyFileID);
        return 0;
    }
    if (const char* text = cnaPrefGetProperty(file, key))
        safeStrCpy(value, text, bufsize);
    else
        CNA_LOG_DEBUG("getPropertyString(%s) - Property was not found", key);
    cnaPropFileClose(file);
    CNA_LOG_DEBUG("getPropertyString(%s) - returns value [%s]", key, value);
    return 0;
}
