// Single-key readers of the shared properties file with defaults.
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna_pref_text.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

// Only the agent's file ID has a path. Any other ID gives an empty string, which openPropertyFile
// turns into nullptr, and the readers below then answer with their defaults.
std::string property_file_path(int propertyFileID) {
    if (propertyFileID != CNA_PROPERTY_FILE_AGENT) return "";
    return std::string("/etc/") + kAgentPropertiesName;
}

}  // namespace

// Finds the size by seeking to the end. Returns 1 for a null argument or a file that does not
// open, and 13 when the seek fails; *fileSize is written only on success.
int getFileSize(const char* inFile, unsigned* fileSize) {
    if (!inFile || !fileSize) return 1;
    plat::Fd fd(plat::open_input_file(inFile));
    if (!fd) return 1;
    off_t end = plat::lseek(fd.get(), 0, SEEK_END);
    fd.close();
    if (end < 0) return 13;
    *fileSize = static_cast<unsigned>(end);
    CNA_LOG_DEBUG("getFileSize: File size=%d", static_cast<int>(end));
    return 0;
}

int getAgentPropertiesFileName(char* fname, size_t namesize) {
    // A buffer of 16 bytes or fewer is refused before anything is written to it.
    if (!fname || namesize <= 16) return 1;
    safeStrCpy(fname, property_file_path(CNA_PROPERTY_FILE_AGENT).c_str(), namesize);
    return 0;
}

// The caller owns the returned file and has to close it with cnaPropFileClose, as the three
// readers below do on the path where the open succeeded.
CNA_PROP_FILE* openPropertyFile(int propertyFileID) {
    std::string path = property_file_path(propertyFileID);
    if (path.empty()) return nullptr;
    CNA_PROP_FILE* file = cnaPropFileOpen(path.c_str(), true);
    if (file)
        CNA_LOG_DEBUG("openPropertyFile( %u ) - [%s], success", propertyFileID, path.c_str());
    else
        CNA_LOG_WARNING("openPropertyFile( %u ) - [%s], Failed", propertyFileID, path.c_str());
    return file;
}

// Returns 1 only for a null key or value. The default is stored before the file is opened, so a
// missing file or key still returns 0 with a usable value.
int getPropertyUINT32(int propertyFileID, const char* key, unsigned* value, unsigned defaultVal) {
    if (!key || !value) return 1;
    *value = defaultVal;
    CNA_PROP_FILE* file = openPropertyFile(propertyFileID);
    if (!file) {
        CNA_LOG_WARNING("getPropertyUINT32(%s) - unable to open property file %d", key, propertyFileID);
        return 0;
    }
    if (const char* text = cnaPrefGetProperty(file, key))
        *value = cna_pref::to_uint32(text);
    else
        CNA_LOG_DEBUG("getPropertyUINT32(%s) - Property key was not found", key);
    cnaPropFileClose(file);
    CNA_LOG_DEBUG("getPropertyUINT32(%s) - returns value [%u]", key, *value);
    return 0;
}

// Follows getPropertyUINT32, but reduces the default to 0 or 1 first: a defaultVal of 7 is stored
// as 1.
int getPropertyBOOLEAN(int propertyFileID, const char* key, CNA_BOOLEAN* value, unsigned defaultVal) {
    if (!key || !value) return 1;
    *value = defaultVal ? 1 : 0;
    CNA_PROP_FILE* file = openPropertyFile(propertyFileID);
    if (!file) {
        CNA_LOG_WARNING("getPropertyBOOLEAN(%s) - unable to open property file %d", key, propertyFileID);
        return 0;
    }
    if (const char* text = cnaPrefGetProperty(file, key))
        *value = cna_pref::to_boolean(text);
    else
        CNA_LOG_DEBUG("getPropertyBOOLEAN(%s) - Property key was not found", key);
    cnaPropFileClose(file);
    CNA_LOG_DEBUG("getPropertyBOOLEAN(%s) - returns value [%s]", key, *value ? "true " : "false");
    return 0;
}

// The default goes into the buffer first and is overwritten when the key is found. Both copies are
// bounded by bufsize, so a size of 0 is refused together with the null arguments.
int getPropertyString(int propertyFileID, const char* key, char* value, size_t bufsize, const char* defaultVal) {
    if (!key || !value || !defaultVal || bufsize == 0) return 1;
    safeStrCpy(value, defaultVal, bufsize);
    CNA_PROP_FILE* file = openPropertyFile(propertyFileID);
    if (!file) {
        CNA_LOG_WARNING("getPropertyString(%s) - unable to open property file %d", key, propertyFileID);
        return 0;
    }
    // The text is copied out while the file is still open; keep the copy ahead of the close.
    if (const char* text = cnaPrefGetProperty(file, key))
        safeStrCpy(value, text, bufsize);
    else
        CNA_LOG_DEBUG("getPropertyString(%s) - Property was not found", key);
    cnaPropFileClose(file);
    CNA_LOG_DEBUG("getPropertyString(%s) - returns value [%s]", key, value);
    return 0;
}
