// The program's gateway into the adapter-management API: one cnainterface_*
// wrapper per API call. A wrapper traces its entry, calls the API with its
// own arguments and turns the API status into a CLI return code (0, an API
// status the user is meant to see, or 102), writing a failure trace on the
// way. This is the one place where API statuses become CLI return codes.
//
// Most wrappers are rows of CNAINTERFACE_ROWS below; the declarations, the
// definitions of the plain shapes and the table of API function pointers
// (cnainterface_calls.h) are all generated from it, so a wrapper cannot
// drift from the call it wraps.
#pragma once

#include <cna/cna_drivers.h>
#include <cna/cna_events.h>
#include <cna/cna_features.h>
#include <cna/cna_flash.h>
#include <cna/cna_handles.h>
#include <cna/cna_host.h>
#include <cna/cna_host_types.h>
#include <cna/cna_library.h>
#include <cna/cna_log.h>
#include <cna/cna_port.h>
#include <cna/cna_porttest.h>
#include <cna/cna_sff.h>
#include <cna/cna_status.h>
#include <cna/cna_types.h>

#include <cstddef>
#include <cstdint>

// ---- records -------------------------------------------------------------------

// Whether the program counts the API library as loaded. One per process.
struct CNAINTERFACE_STATE {
    int32_t loaded;        // 1 from just before the API load until the free
    int32_t force_reload;  // kept for its two accessors only
};
extern CNAINTERFACE_STATE cna_interface;
extern CNAINTERFACE_STATE* pcna_interface;

// The outcome of one flash update, for a caller that wants to know whether
// a reboot is still needed. Owned by the caller, who may pass none.
struct CNAINTERFACE_FLASH_RESULT {
    int32_t failed;           // 1 when the update failed
    int32_t reboot_required;  // 1 when the image is in flash but only a reboot activates it
    CNA_BOOLEAN reset_attempted;
};
static_assert(offsetof(CNAINTERFACE_FLASH_RESULT, reboot_required) == 4);
static_assert(offsetof(CNAINTERFACE_FLASH_RESULT, reset_attempted) == 8);
static_assert(sizeof(CNAINTERFACE_FLASH_RESULT) == 12);

// ---- the wrapper table -----------------------------------------------------------
//
// X(result type, wrapper name without "cnainterface_", API function, kind,
//   (wrapper parameters), (arguments passed to the API))
//
// Kinds:
//   COMMON   trace, call, 0 or the failure trace and the mapped status
//   CLOSING  COMMON, then "<name>() function returns rc=%x (%d)" at 400
//   RAW      COMMON, but the API status itself is returned (callers map it)
//   BOOL     the API's boolean, low byte; no status, no failure trace
//   TEXT     the API's text pointer
//   NOTE29   COMMON, but status 29 prints the status text to the user
//            instead of the failure trace (still 29)
//   OWN      behaviour of its own, written by hand; the row gives the
//            declaration and the API pointer
#define CNAINTERFACE_ROWS(X)                                                                                       \
    /* library life cycle and feature masks */                                                                     \
    X(CNA_BOOLEAN, is_library_loaded, cnaGetVersion, OWN, (), ())                                                  \
    X(int, loadLibrary, cnaLoadLibrary, OWN, (), ())                                                               \
    X(int, freeLibrary, cnaFreeLibrary, OWN, (), ())                                                               \
    X(int, getAPIFeatures, cnaGetAPIFeatures, OWN, (CNA_API_FEATURES * api_features), ())                          \
    X(int, setAPIFeatures, cnaSetAPIFeatures, OWN, (CNA_API_FEATURES features), ())                                \
    X(int, VNToolsGetAPIFeatures, cnaVNToolsGetAPIFeatures, CLOSING, (CNA_VNTOOLS_API_FEATURES * mask), (mask))    \
    X(int, VNToolsSetAPIFeatures, cnaVNToolsSetAPIFeatures, CLOSING, (CNA_VNTOOLS_API_FEATURES mask), (mask))      \
    /* loaded on demand */                                                                                         \
    X(const char*, getnetWQMAPIVersion, cnaGetVersion, OWN, (), ())                                                \
    X(int, getIPPropertiesV2, cnaGetIPPropertiesV2, OWN,                                                           \
      (const char* rawIFName, CNA_IF_IP_PROPERTIES** properties, CNA_BOOLEAN forceNonCache), ())                   \
    X(int, setEventLogFilter, cnaSetEventLogFilter, OWN, (CNA_UINT32 logLevel), ())                                \
    X(int, setEventLogFile, cnaSetEventLogFile, OWN, (const char* pathname), ())                                   \
    /* memory and texts */                                                                                         \
    X(int, freeMem, cnaFreeMem, OWN, (void* buffer), ())                                                           \
    X(int, cnaFreeMem, cnaFreeMem, OWN, (void* buffer), ())                                                        \
    X(const char*, getNETWQMAPIErrorDescription, cnaGetStatusDescription, OWN, (int status), ())                  \
    /* ports and host interfaces */                                                                                \
    X(int, openPortByAdapter, cnaOpenPortByAdapter, COMMON,                                                        \
      (CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle), (adapterHandle, portIndex, portHandle)) \
    X(int, getInterfaces, cnaGetInterfacesV2, OWN,                                                                 \
      (CNA_INTERFACE_ATTR** interfaces, CNA_UINT32* interfaceCount, CNA_BOOLEAN forceNonCache), ())                \
    X(int, getIfDriver, cnaGetIfDriver, OWN, (const char* ifName, CNA_IF_DRIVER* driver), ())                      \
    X(int, getInterface, cnaGetInterface, COMMON, (const char* ifName, CNA_INTERFACE_ATTR* attributes),           \
      (ifName, attributes))                                                                                        \
    X(int, getInterfaceV2, cnaGetInterfaceV2, COMMON,                                                              \
      (const char* ifName, CNA_INTERFACE_ATTR* attributes, CNA_BOOLEAN forceNonCache),                             \
      (ifName, attributes, forceNonCache))                                                                         \
    X(int, getDriverUtilPath, cnaGetDriverUtilPath, COMMON,                                                        \
      (const char* utilName, char* utilPath, CNA_UINT32 utilPathSize), (utilName, utilPath, utilPathSize))         \
    X(int, setInterfaceIPSettings, cnaSetInterfaceIPSettings, COMMON, (const char* if_Name_GUID, void* ip_settings), \
      (if_Name_GUID, ip_settings))                                                                                 \
    X(int, getIfResources, cnaGetIfResources, COMMON, (const char* ifName, CNA_IF_RESOURCES* resources),          \
      (ifName, resources))                                                                                         \
    X(int, isNICWindows5xDriverInstalled, cnaGetVelnorDrivers, CLOSING,                                            \
      (CNA_VELNOR_DRIVERS * drivers, CNA_SIZE * size), (drivers, size))                                            \
    X(int, getVelnorDrivers, cnaGetVelnorDrivers, CLOSING, (CNA_VELNOR_DRIVERS * drivers, CNA_SIZE * size),        \
      (drivers, size))                                                                                             \
    /* chip families */                                                                                            \
    X(CNA_BOOLEAN, isTazmirPort, cnaIsTazmirPort, BOOL, (CNA_HANDLE portHandle), (portHandle))                     \
    X(CNA_BOOLEAN, isR4VPort, cnaIsR4VPort, BOOL, (CNA_HANDLE portHandle), (portHandle))                           \
    X(CNA_BOOLEAN, isR4VGenerationPort, cnaIsR4VGenerationPort, BOOL, (CNA_HANDLE portHandle), (portHandle))       \
    X(CNA_BOOLEAN, isKestraPort, cnaIsKestraPort, BOOL, (CNA_HANDLE portHandle), (portHandle))                     \
    /* flash update, images, boot information, board configuration, dumps */                                      \
    X(int, loadFlashImage, cnaLoadFlashImage, OWN, (CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_UINT32 region), \
      ())                                                                                                          \
    X(int, loadFlashImageV2, cnaLoadFlashImageV2, OWN,                                                             \
      (CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_BOOLEAN resetChip, CNA_LOADFLASH_UPDATE_HANDLER callback, \
       CNAINTERFACE_FLASH_RESULT* result),                                                                         \
      ())                                                                                                          \
    X(int, loadFlashImageV3, cnaLoadFlashImageV3, OWN,                                                             \
      (CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_BOOLEAN resetChip, CNA_BOOLEAN disableHealthM,          \
       CNA_BOOLEAN postValidate, CNA_LOADFLASH_UPDATE_HANDLER callback, CNAINTERFACE_FLASH_RESULT* result),        \
      ())                                                                                                          \
    X(int, disableAndLoadFlashImageBuffer, cnaLoadFlashImageBufferV2, RAW,                                         \
      (CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize, CNA_BOOLEAN resetChip,        \
       CNA_LOADFLASH_UPDATE_HANDLER callback),                                                                     \
      (adapterHandle, imageBuffer, imageBufferSize, resetChip, callback))                                          \
    X(int, disableAndLoadFlashImageBufferV2, cnaLoadFlashImageBufferV2, RAW,                                       \
      (CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize, CNA_BOOLEAN resetChip,        \
       CNA_LOADFLASH_UPDATE_HANDLER callback),                                                                     \
      (adapterHandle, imageBuffer, imageBufferSize, resetChip, callback))                                          \
    X(int, isolateVelnorNics, cnaIsolateVelnorNics, RAW, (), ())                                                   \
    X(int, restoreVelnorNics, cnaRestoreVelnorNics, RAW, (), ())                                                   \
    X(int, ValidateFlashImage, cnaValidateFlashImage, COMMON,                                                      \
      (CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize, CNA_BOOLEAN* downgrade),      \
      (adapterHandle, imageBuffer, imageBufferSize, downgrade))                                                    \
    X(int, PostValidateFirmwareImage, cnaPostValidateFlashImage, COMMON,                                           \
      (CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize),                              \
      (adapterHandle, imageBuffer, imageBufferSize))                                                               \
    X(int, getFlashImageVersion, cnaGetFlashImageVersion, COMMON,                                                  \
      (CNA_IMAGEVERSIONS * imageVersions, CNA_UINT8 * imageBuffer, CNA_UINT32 imageBufferSize),                    \
      (imageVersions, imageBuffer, imageBufferSize))                                                               \
    X(int, GetFlashImageVersion, cnaGetFlashImageVersion, COMMON,                                                  \
      (CNA_IMAGEVERSIONS * imageVersions, CNA_UINT8 * imageBuffer, CNA_UINT32 imageBufferSize),                    \
      (imageVersions, imageBuffer, imageBufferSize))                                                               \
    X(int, GetAdapterVersions, cnaGetAdapterVersions, COMMON,                                                      \
      (CNA_HANDLE adapterHandle, CNA_IMAGEVERSIONS* imageVersions), (adapterHandle, imageVersions))                \
    X(int, getFlashImageSupportedAdapters, cnaGetFlashImageSupportedAdapters, COMMON,                              \
      (CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY * *cardList, CNA_UINT32 * cardCount, CNA_UINT8 * imageBuffer,             \
       CNA_UINT32 imageBufferSize),                                                                                \
      (cardList, cardCount, imageBuffer, imageBufferSize))                                                         \
    X(int, getFlashImageSupportedAdaptersV2, cnaGetFlashImageSupportedAdaptersV2, COMMON,                          \
      (CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY * *cardList, CNA_UINT32 * cardCount, char** chipIDs,                      \
       CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize),                                                        \
      (cardList, cardCount, chipIDs, imageBuffer, imageBufferSize))                                                \
    X(int, getFlashImageSupportedAdaptersV3, cnaGetFlashImageSupportedAdaptersV3, CLOSING,                         \
      (CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY * *cardList, CNA_UINT32 * cardCount, char** chipIDs,                      \
       CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize),                                                        \
      (cardList, cardCount, chipIDs, imageBuffer, imageBufferSize))                                                \
    X(int, getAdapterBootInfo, cnaGetAdapterBootInfo, CLOSING,                                                     \
      (CNA_HANDLE adapterHandle, CNA_BOOTINFO_T* pBootInfo), (adapterHandle, pBootInfo))                           \
    X(int, updateBoardConfig, cnaUpdateBoardConfig, OWN, (CNA_HANDLE adapterHandle, CNA_UINT8* filePath), ())      \
    X(int, replaceBoardConfig, cnaReplaceBoardConfig, OWN, (CNA_HANDLE adapterHandle, CNA_UINT8* filePath), ())    \
    X(int, getetFirmwareDump, cnaGetFirmwareDump, OWN,                                                             \
      (CNA_HANDLE portHandle, CNA_INT8 * minidump_file, CNA_UINT64 * dumpSize, CNA_UINT64 * dumpType,              \
       CNA_UINT64 * reserved1),                                                                                    \
      ())                                                                                                          \
    X(int, chipReset, cnaChipReset, OWN, (CNA_HANDLE adapterHandle), ())                                           \
    X(int, isChipResetSupported, cnaIsChipResetSupported, OWN, (CNA_HANDLE adapterHandle, CNA_BOOLEAN * isSupported), \
      ())                                                                                                          \
    /* port tests, beacon and events */                                                                           \
    X(int, registerForEvent, cnaRegisterForEvent, COMMON, (CNA_UINT32 eventID, CNA_EVENT_HANDLER * eventHandler),  \
      (eventID, eventHandler))                                                                                     \
    X(int, unRegisterForEvent, cnaUnRegisterForEvent, COMMON,                                                      \
      (CNA_UINT32 eventID, CNA_EVENT_HANDLER * eventHandler), (eventID, eventHandler))                             \
    X(int, startPortTest, cnaStartPortTest, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_PORT_TEST_CFG testCfg, CNA_HANDLE * testHandle), (portHandle, testCfg, testHandle)) \
    X(int, stopPortTest, cnaStopPortTest, COMMON, (CNA_HANDLE testHandle), (testHandle))                           \
    X(int, getPortTestStatus, cnaGetPortTestStatus, COMMON, (CNA_HANDLE testHandle, CNA_PORT_TEST_STATUS * status), \
      (testHandle, status))                                                                                        \
    X(int, destroyPortTest, cnaDestroyPortTest, COMMON, (CNA_HANDLE testHandle), (testHandle))                     \
    X(int, getPortTestCapabilities, cnaGetPortTestCapabilities, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_PORT_TEST_CAPABILITIES * capabilities), (portHandle, capabilities))              \
    X(int, getBeaconStatus, cnaGetPortBeaconStatus, COMMON, (CNA_HANDLE portHandle, CNA_UINT32 * beaconStatus),    \
      (portHandle, beaconStatus))                                                                                  \
    /* the API takes 1 for on and 2 for off */                                                                     \
    X(int, setBeaconStatus, cnaSetPortBeaconStatus, COMMON, (CNA_HANDLE portHandle, CNA_BOOLEAN on),               \
      (portHandle, on ? 1u : 2u))                                                                                  \
    /* transceiver */                                                                                              \
    X(int, getParsedTransceiverDMIData, cnaGetParsedTransceiverDMIData, COMMON,                                    \
      (CNA_HANDLE portHandle, PCNA_DMI_MEDIA media, PCNA_DMI_ENVIRONMENT sensor), (portHandle, media, sensor))     \
    X(int, getTransceiverDMIData, cnaGetTransceiverDMIData, COMMON,                                                \
      (CNA_HANDLE portHandle, CNA_SIZE * bufSize, void* buffer), (portHandle, bufSize, buffer))

#define CNAINTERFACE_DECLARE_(ret, name, api, kind, params, args) ret cnainterface_##name params;
CNAINTERFACE_ROWS(CNAINTERFACE_DECLARE_)
#undef CNAINTERFACE_DECLARE_

// ---- wrappers without an API call of their own -------------------------------------

// The failure trace: the calling wrapper, its source position and the API
// status with its text, at level 400. A null file or name reads as empty.
void cnainterface_LOG_WITH_FN(CNA_UINT32 sourceLine, const char* sourceFile, CNA_UINT32 level,
                              const char* functionName, CNA_STATUS status);

// Clears the library-state record; once, before the configuration is read.
void cnainterface_init();
void cnainterface_set_force_reload(CNA_UINT32 forceReload);
CNA_UINT32 cnainterface_get_force_reload();

// The three mask steps of the load (tool library, API); each reads the
// library's mask, overlays the built-in default and the configuration, and
// writes it back.
int cnainterface_setVNToolsSetAPIFeatures();
int cnainterface__setCNAFeatures();

// The reboot note of the flash updates, printed also in the silent modes.
int cnainterface_printMsg1();

// Answers without the API.
int cnainterface_resetDCBX(CNA_HANDLE portHandle);  // 29
int cnainterface_runDiagLoopback(CNA_HANDLE portHandle, CNA_UINT32 testValues, void* buffer);  // 29
int cnainterface_getPortInterface(const char* ifName, void* portInterface);  // 3
int cnainterface_saveConfigToFile(const char* fileName);  // 3
int cnainterface_restoreConfigFromFile(const char* fileName, CNA_HANDLE portHandle);  // 3
int cnainterface_resetPort(CNA_HANDLE portHandle);  // 0

// Calls the API does not offer. The statistics and WOL-filter readers
// answer 29 (not supported) and leave the caller's record alone; the VLAN
// mode reads 1.
CNA_STATUS cnaGetVLANMode_fake(CNA_HANDLE portHandle, CNA_UINT32* mode);
CNA_STATUS cnaGetVirtualPortStatistics_fake(CNA_HANDLE portHandle, void* stats);
CNA_STATUS cnaGetTCPIPCStatistics_fake(CNA_HANDLE portHandle, void* stats);
CNA_STATUS cnaGetPortWOLFilters_fake(CNA_HANDLE portHandle, void* filters);
int cnainterface_getVLANMode(CNA_HANDLE portHandle, CNA_UINT32* mode);
int cnainterface_getVirtualPortStatistics(CNA_HANDLE portHandle, void* stats);
int cnainterface_getTCPIPCStatistics(CNA_HANDLE portHandle, void* stats);
int cnainterface_getPortWOLFilters(CNA_HANDLE portHandle, void* filters);
