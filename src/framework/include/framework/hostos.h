// Host identity, configuration path, sleeping, terminal, user and privilege
// tests and dotted version comparisons.
#pragma once

#include <cstddef>

struct passwd;

struct OSS_SYSTEM_INFO {
    char host_name[257];
    char os_description[128];
    char kernel_release[128];
    char config_dir[261];  // not filled by start-up; stays empty
};
extern OSS_SYSTEM_INFO OSS_SystemInfo;

struct OSS_HOST_INFO {
    char host_name[128];
    char os_description[128];
    char kernel_release[128];
};

extern int g_PathFound;             // -1 before the first search, then 0 or 1
extern char g_ConfigFilePath[256];  // directory prefix found, ends in '/'

int cfi_OSSInitialize();
void OSS_initSystemInfo();
void GetLinuxDistributionType(char* description, size_t size = 128);
int cfi_OSSGetHostInformation(OSS_HOST_INFO* info);
const char* OSSGetHostName();
const char* cfi_OSSGetConfigPath();
// Builds the configuration file's path into `path` (261 bytes); the first
// call decides the directory for the whole run.
int cfi_OSS_get_config_file_path(const char* start_dir, const char* file_name, char* path);
// Forget the remembered directory (a new run decides afresh).
void cfi_OSS_reset_config_file_path();
int OSS_Sleep(unsigned seconds);
int OSS_SleepMilliseconds(unsigned milliseconds);
void cfi_OSS_ClearScreen();
int cfi_OSS_FileExists(const char* path);  // 0 exists, -1 not
int cfi_OS_get_usr_name(char* buffer, int* size);
int cfi_OSD_is_privileged_usr();
int ValidateSystemUser(const char* user, const char* group);  // 0 member, -1 not
int ValidateSystemUserIsAdmin(const struct passwd* entry);
int OSD_iSNSSupported(const char* version);
int OSD_DriverSupportsRestoreDefaults(const char* version, int unused);
int OSD_FWSupports(const char* version, int a, int b, int c, int d);
