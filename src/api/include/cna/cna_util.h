// Small helpers shared by the API modules and the flash image code: bounded
// strings, allocation with logging, the shared properties file, byte order,
// platform and chip predicates.
#pragma once

#include "cna/cna_types.h"
#include "cna/wqm_binding.h"

#include <cstddef>

// ---- strings ----
size_t safeStrCpy(char* dest, const char* src, size_t destsize);
int striscmp(const char* string1, const char* string2);
void LTrim(char* str);
void RTrim(char* str);
void Trim(char* str);
char* RightTrim(const char* chString, unsigned len);  // caller frees with CoreFree
// Both write at most outSize - 1 characters and a terminator; -1 for an
// empty (or NULL) input or no room.
int StripEndWhiteSpace(const char* RevIn, char* RevOut, size_t outSize);
int CleanStr(const char* RevIn, char* RevOut, size_t outSize);
int getVersion(char* cVersion);
int isFcodeVersion(const char* FlashVersionString);

// ---- memory ----
void* CoreMalloc(size_t sizeToAllocate);
void* CoreZMalloc(size_t sizeToAllocate);
void CoreFree(const void* memBlockToFree);
int DeleteHostInformation(void* hostInformation);

// ---- the shared properties file ----
// An open properties file; read and rewritten in place, never created.
struct CNA_PROP_FILE;
enum { CNA_PROPERTY_FILE_AGENT = 1 };
inline constexpr const char* kAgentPropertiesName = "agent.properties";

CNA_PROP_FILE* cnaPropFileOpen(const char* path, bool writable);
void cnaPropFileClose(CNA_PROP_FILE* file);
// Value text of `key` (valid until the next call), or NULL. With no file
// given, "agent.properties" of the working directory is read for the call.
char* cnaPrefGetProperty(CNA_PROP_FILE* file, const char* key);

int getFileSize(const char* inFile, unsigned* fileSize);
int getAgentPropertiesFileName(char* fname, size_t namesize);
CNA_PROP_FILE* openPropertyFile(int propertyFileID);
int getPropertyUINT32(int propertyFileID, const char* key, unsigned* value, unsigned defaultVal);
int getPropertyBOOLEAN(int propertyFileID, const char* key, CNA_BOOLEAN* value, unsigned defaultVal);
int getPropertyString(int propertyFileID, const char* key, char* value, size_t bufsize, const char* defaultVal);

// ---- byte order ----
void readLittleEndianUINT16(CNA_UINT16* dest, const void* buf);
void readLittleEndianUINT32(CNA_UINT32* dest, const void* buf);
void readLittleEndianUINT64(CNA_UINT64* dest, const void* buf);

// ---- platform predicates ----
int isLinux(void);
int isWin2k8(void);
int isWin2012(void);
int isWindowsServer2k8InboxDriver(const char* driverVersion);

// ---- chip generations by PCI device ID ----
int isTazmirDevice(CNA_UINT16 deviceID);
int isR4VDevice(CNA_UINT16 deviceID);
int isKestraDevice(CNA_UINT16 deviceID);
int isVintraDevice(CNA_UINT16 deviceID);
int isR4VGenerationDevice(CNA_UINT16 deviceID);

// ---- storage-library devices ----
int CoreGetCHXType(const WQMDevice* pDevice);
int CoreGetCHX4GbType(const WQMDevice* pDevice);
int CoreGetCHX8GbType(const WQMDevice* pDevice);
int Get4GbAnd8GbCHXType(WQMDevice* pDevice);
int isFCOeHBA(const WQMDevice* pDevice);
WQ_UINT32 UpdateHBADeviceNodeProperty(WQMDevice* pdevicetoupdate);
