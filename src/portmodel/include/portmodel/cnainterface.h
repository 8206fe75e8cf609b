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

#include <cna/cna_adapter.h>
#include <cna/cna_defaults.h>
#include <cna/cna_drivers.h>
#include <cna/cna_events.h>
#include <cna/cna_features.h>
#include <cna/cna_flash.h>
#include <cna/cna_handles.h>
#include <cna/cna_host.h>
#include <cna/cna_host_types.h>
#include <cna/cna_library.h>
#include <cna/cna_log.h>
#include <cna/cna_npar.h>
#include <cna/cna_passthru.h>
#include <cna/cna_port.h>
#include <cna/cna_port_api.h>
#include <cna/cna_refresh.h>
#include <cna/cna_porttest.h>
#include <cna/cna_sff.h>
#include <cna/cna_snapshot.h>
#include <cna/cna_status.h>
#include <cna/cna_team.h>
#include <cna/cna_types.h>

#include <cstddef>
#include <cstdint>

// ---- records -------------------------------------------------------------------

// Whether the program counts the API library as loaded. One per process.
struct CNAINTERFACE_STATE {
    // Because it is set ahead of the load, 1 does not prove that the load has finished or
    // succeeded. Code that runs during the load already reads 1, so treat the field as the
    // program's own bookkeeping and take the outcome of a load from the return code of
    // cnainterface_loadLibrary.
    int32_t loaded;        // 1 from just before the API load until the free
    // Nothing should be made to depend on this value without checking the load path first: setting
    // it does not by itself start a reload. The field is signed while
    // cnainterface_set_force_reload and cnainterface_get_force_reload deal in CNA_UINT32, so a
    // value changes type on its way in and out; 0 and 1 come through unchanged.
    int32_t force_reload;  // kept for its two accessors only
};
// Only a declaration; exactly one source file may define the object, and each file that includes
// this header then shares that one record. The fields are plain integers, neither atomic nor
// guarded by a lock in this type, so threads that read and write them at the same time need
// ordering from elsewhere.
extern CNAINTERFACE_STATE cna_interface;
// The pointer itself is not const. Assigning it redirects code that goes through the pointer,
// while code that names cna_interface stays with that object, so the two ways of access agree only
// as long as the pointer holds the address of cna_interface.
extern CNAINTERFACE_STATE* pcna_interface;

// The outcome of one flash update, for a caller that wants to know whether
// a reboot is still needed. Owned by the caller, who may pass none.
struct CNAINTERFACE_FLASH_RESULT {
    // An int32_t rather than a CNA_BOOLEAN, which fixes its width at four bytes whatever the API's
    // boolean type is. The checks below the record rely on this for the offset of the next field.
    int32_t failed;           // 1 when the update failed
    // Kept apart from failed because it answers another question: not whether the update went
    // wrong, but whether the new image is already running. A caller that reports the outcome
    // should look at both fields, since an image that sits in flash is not active until the
    // reboot.
    int32_t reboot_required;  // 1 when the image is in flash but only a reboot activates it
    // The only field whose width comes from the API's headers. It stands last, so its width can't
    // move the two fields before it; it decides just how much padding follows. If CNA_BOOLEAN has
    // one byte, three bytes of padding fill the record up to 12; if it has four bytes, there is no
    // padding.
    CNA_BOOLEAN reset_attempted;
};
// The first field takes bytes 0 to 3, so this one starts at 4. The three checks run while
// compiling and cost nothing at run time; a field inserted, widened or moved stops the build
// instead of silently shifting what other code reads at these offsets.
static_assert(offsetof(CNAINTERFACE_FLASH_RESULT, reboot_required) == 4);
// Two four-byte fields come before it, 4 + 4 = 8. The check would fail if a field were put in
// front of it or if one of the two became an int64_t.
static_assert(offsetof(CNAINTERFACE_FLASH_RESULT, reset_attempted) == 8);
// The int32_t fields normally give the record an alignment of 4, so the size is rounded up to a
// multiple of 4: a one-byte boolean ends at 9 and becomes 12, a four-byte one ends at 12 exactly.
// Another int32_t at the end would make it 16 and fail here. With a one-byte boolean, a further
// one-byte field would vanish into the padding and pass, so this check does not catch each
// possible addition.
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
    /* adapters */                                                                                                  \
    X(CNA_UINT32, getNumberOfAdapters, cnaGetNumberOfAdapters, OWN, (), ())                                          \
    X(int, getAdapterHandler, cnaOpenAdapter, OWN, (CNA_UINT32 adapterIndex, PCNA_HANDLE adapterHandle), ())         \
    X(int, releaseAdapterHandler, cnaCloseAdapter, OWN, (CNA_HANDLE adapterHandle), ())                              \
    X(int, getAdapterAlias, cnaGetAdapterAlias, COMMON, (CNA_HANDLE adapterHandle, char* aliasBuf, CNA_SIZE bufSize), \
      (adapterHandle, aliasBuf, bufSize))                                                                          \
    X(int, setAdapterAlias, cnaSetAdapterAlias, COMMON, (CNA_HANDLE adapterHandle, char* alias), (adapterHandle, alias)) \
    /* the last argument, the adapter's 0-based index, only numbers the note on unread ports */                    \
    X(int, getAdapterPorts, cnaGetAdapterPorts, OWN,                                                               \
      (CNA_HANDLE adapterHandle, CNA_UINT32* portCount, CNA_PORT_PROPERTIES** ports, CNA_UINT32 adapterIndex), ())  \
    X(int, getAdapterProperties, cnaGetAdapterProperties, COMMON,                                                  \
      (CNA_HANDLE adapterHandle, CNA_ADAPTER_PROPERTIES* properties), (adapterHandle, properties))                 \
    X(int, getAliasByMACAddr, cnaGetAliasByMACAddr, COMMON,                                                        \
      (CNA_HANDLE adapterHandle, CNA_UINT32 addrType, CNA_MACADDR addr, char* aliasBuf, CNA_SIZE bufSize),         \
      (adapterHandle, addrType, addr, aliasBuf, bufSize))                                                          \
    X(int, setAliasByMACAddr, cnaSetAliasByMACAddr, COMMON,                                                        \
      (CNA_HANDLE adapterHandle, CNA_UINT32 addrType, CNA_MACADDR addr, char* alias), (adapterHandle, addrType, addr, alias)) \
    X(int, getAdapterVPDInfo, cnaGetAdapterVPDInfo, COMMON, (CNA_HANDLE adapterHandle, CNA_VPD_INFO* pVPDInfo),    \
      (adapterHandle, pVPDInfo))                                                                                   \
    X(CNA_BOOLEAN, isTazmirAdapter, cnaIsTazmirAdapter, BOOL, (CNA_HANDLE adapterHandle), (adapterHandle))         \
    X(CNA_BOOLEAN, isR4VAdapter, cnaIsR4VAdapter, BOOL, (CNA_HANDLE adapterHandle), (adapterHandle))               \
    X(CNA_BOOLEAN, isR4VGenerationAdapter, cnaIsR4VGenerationAdapter, BOOL, (CNA_HANDLE adapterHandle), (adapterHandle)) \
    X(CNA_BOOLEAN, isKestraAdapter, cnaIsKestraAdapter, BOOL, (CNA_HANDLE adapterHandle), (adapterHandle))         \
    X(int, getVTDriverInfo, cnaGetVTDriverInfo, COMMON, (CNA_VTDRIVER_PROPERTIES * pDriverInfo, CNA_BOOLEAN forceNonCache), \
      (pDriverInfo, forceNonCache))                                                                                \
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
    X(int, loadFlashImageBufferV3, cnaLoadFlashImageBufferV3, OWN,                                                 \
      (CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize, CNA_BOOLEAN resetChip,        \
       CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate, CNA_LOADFLASH_UPDATE_HANDLER callback,                \
       CNAINTERFACE_FLASH_RESULT* result),                                                                         \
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
      (CNA_HANDLE portHandle, CNA_SIZE * bufSize, void* buffer), (portHandle, bufSize, buffer))                  \
    /* per-port settings, NIC partitioning, DCBX, teams and VLANs, interface properties, pass-through calls */   \
    X(int, getNICStatistics, cnaGetNICStatistics, OWN, (CNA_HANDLE portHandle, CNA_VN_NIC_STATISTICS* stats), ())    \
    X(int, getXGMACStatistics, cnaGetXGMACStatistics, OWN, (CNA_HANDLE portHandle, CNA_XGMAC_STATISTICS* stats), ()) \
    X(int, getHeaderDataSplitEnabled, cnaGetHeaderDataSplitEnabled, OWN,                                             \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled), ())                                                             \
    /* forceNonCache 1 reads the port itself, not the API's cache */                                                \
    X(int, getPortPropertiesV2, cnaGetPortPropertiesV2, COMMON,                                                      \
      (CNA_HANDLE portHandle, CNA_PORT_PROPERTIES* properties, CNA_BOOLEAN forceNonCache),                           \
      (portHandle, properties, forceNonCache))                                                                       \
    X(int, getPortAlias, cnaGetPortAlias, COMMON,                                                                    \
      (CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize), (portHandle, aliasBuf, bufSize))                    \
    X(int, setPortAlias, cnaSetPortAlias, COMMON, (CNA_HANDLE portHandle, char* alias), (portHandle, alias))         \
    X(int, getWOLConfig, cnaGetWOLConfig, COMMON,                                                                    \
      (CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG* config), (portHandle, config))                                      \
    X(int, getCNAParamSupportInfo, cnaGetCNAParamSupportInfo, COMMON,                                                \
      (CNA_HANDLE portHandle, CNA_PARAM_SUPPORT* support), (portHandle, support))                                    \
    X(int, setChecksumOffloadConfig, cnaSetChecksumOffloadConfig, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_TOE_CFG config), (portHandle, config))                                             \
    X(int, setChecksumOffloadConfig_V2, cnaSetChecksumOffloadConfig_V2, COMMON,                                      \
      (CNA_HANDLE portHandle, CNA_TOE_CFG config, CNA_BOOLEAN needReset), (portHandle, config, needReset))           \
    X(int, setLargeSendOffloadEnabled, cnaSetLargeSendOffloadEnabled, COMMON,                                        \
      (CNA_HANDLE portHandle, CNA_UINT32 mask), (portHandle, mask))                                                  \
    X(int, setLargeSendOffloadEnabled_V2, cnaSetLargeSendOffloadEnabled_V2, COMMON,                                  \
      (CNA_HANDLE portHandle, CNA_UINT32 mask, CNA_BOOLEAN needReset), (portHandle, mask, needReset))                \
    X(int, setHeaderDataSplitEnabled, cnaSetHeaderDataSplitEnabled, COMMON,                                          \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, setJumboFramesConfig, cnaSetJumboFramesConfig, COMMON,                                                    \
      (CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG config), (portHandle, config))                                     \
    X(int, setMTUConfig, cnaSetMTU, CLOSING,                                                                         \
      (CNA_HANDLE portHandle, CNA_UINT32 mtu, CNA_BOOLEAN needReset), (portHandle, mtu, needReset))                  \
    X(int, setJumboFramesConfig_V2, cnaSetJumboFramesConfig_V2, COMMON,                                              \
      (CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG config, CNA_BOOLEAN needReset), (portHandle, config, needReset))   \
    X(int, setLocalAdminAddress, cnaSetConfigLocalAdminAddress, COMMON,                                              \
      (CNA_HANDLE portHandle, CNA_MACADDR addr), (portHandle, addr))                                                 \
    X(int, setLocalAdminAddress_V2, cnaSetConfigLocalAdminAddress_V2, COMMON,                                        \
      (CNA_HANDLE portHandle, CNA_MACADDR addr, CNA_BOOLEAN needReset), (portHandle, addr, needReset))               \
    X(int, setWOLConfig, cnaSetWOLConfig, COMMON,                                                                    \
      (CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG config), (portHandle, config))                                       \
    X(int, setRSSModeEnabled, cnaSetRSSModeEnabled, COMMON,                                                          \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, setRSSModeEnabled_V2, cnaSetRSSModeEnabled_V2, COMMON,                                                    \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset), (portHandle, enabled, needReset))         \
    X(int, getPortVLANID, cnaGetPortVLANID, COMMON,                                                                  \
      (CNA_HANDLE portHandle, CNA_UINT32* vlanID), (portHandle, vlanID))                                             \
    X(int, getPortVLANID_V2, cnaGetPortVLANIDV2, COMMON,                                                             \
      (CNA_HANDLE portHandle, CNA_UINT32* vlanID, CNA_BOOLEAN forceNonCache), (portHandle, vlanID, forceNonCache))   \
    X(int, setPortVLANID, cnaSetPortVLANID, COMMON,                                                                  \
      (CNA_HANDLE portHandle, CNA_UINT32 vlanID), (portHandle, vlanID))                                              \
    X(int, setPortVLANID_V2, cnaSetPortVLANID_V2, COMMON,                                                            \
      (CNA_HANDLE portHandle, CNA_UINT32 vlanID, CNA_BOOLEAN needReset), (portHandle, vlanID, needReset))            \
    X(int, getLargeReceiveOffloadEnabled, cnaGetLargeReceiveOffloadEnabled, COMMON,                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache),                                      \
      (portHandle, enabled, forceNonCache))                                                                          \
    X(int, setLargeReceiveOffloadEnabled, cnaSetLargeReceiveOffloadEnabled, COMMON,                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, setLargeReceiveOffloadEnabled_V2, cnaSetLargeReceiveOffloadEnabled_V2, COMMON,                            \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset), (portHandle, enabled, needReset))         \
    X(int, getTCPConnectionOffloadIPv4Enabled, cnaGetTCPConnectionOffloadIPv4Enabled, COMMON,                        \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache),                                      \
      (portHandle, enabled, forceNonCache))                                                                          \
    X(int, setTCPConnectionOffloadIPv4Enabled, cnaSetTCPConnectionOffloadIPv4Enabled, COMMON,                        \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, getVLANTaggingEnabled, cnaGetVLANTaggingEnabled, COMMON,                                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache),                                      \
      (portHandle, enabled, forceNonCache))                                                                          \
    X(int, setVLANTaggingEnabled, cnaSetVLANTaggingEnabled, COMMON,                                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, setVLANTaggingEnabled_V2, cnaSetVLANTaggingEnabled_V2, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset), (portHandle, enabled, needReset))         \
    X(int, getRSSRingCount, cnaGetRSSRingCount, COMMON,                                                              \
      (CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache), (portHandle, count, forceNonCache))     \
    X(int, setRSSRingCount, cnaSetRSSRingCount, COMMON,                                                              \
      (CNA_HANDLE portHandle, CNA_UINT32 count), (portHandle, count))                                                \
    X(int, setRSSRingCount_V2, cnaSetRSSRingCount_V2, COMMON,                                                        \
      (CNA_HANDLE portHandle, CNA_UINT32 count, CNA_BOOLEAN needReset), (portHandle, count, needReset))              \
    X(int, getChimneyMode, cnaGetChimneyMode, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_UINT32* mode, CNA_BOOLEAN forceNonCache), (portHandle, mode, forceNonCache))       \
    X(int, setChimneyMode, cnaSetChimneyMode, COMMON, (CNA_HANDLE portHandle, CNA_UINT32 mode), (portHandle, mode))  \
    X(int, setChimneyMode_V2, cnaSetChimneyMode_V2, COMMON,                                                          \
      (CNA_HANDLE portHandle, CNA_UINT32 mode, CNA_BOOLEAN needReset), (portHandle, mode, needReset))                \
    X(int, getMaxJumboBuffers, cnaGetMaxJumboBuffers, COMMON,                                                        \
      (CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache), (portHandle, count, forceNonCache))     \
    X(int, setMaxJumboBuffers, cnaSetMaxJumboBuffers, COMMON,                                                        \
      (CNA_HANDLE portHandle, CNA_UINT32 count), (portHandle, count))                                                \
    X(int, setMaxJumboBuffers_V2, cnaSetMaxJumboBuffers_V2, COMMON,                                                  \
      (CNA_HANDLE portHandle, CNA_UINT32 count, CNA_BOOLEAN needReset), (portHandle, count, needReset))              \
    X(int, getMaxOffloadConnections, cnaGetMaxOffloadConnections, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache), (portHandle, count, forceNonCache))     \
    X(int, setMaxOffloadConnections, cnaSetMaxOffloadConnections, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_UINT32 count), (portHandle, count))                                                \
    X(int, getReceiveBufferCount, cnaGetReceiveBufferCount, COMMON,                                                  \
      (CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache), (portHandle, count, forceNonCache))     \
    X(int, setReceiveBufferCount, cnaSetReceiveBufferCount, COMMON,                                                  \
      (CNA_HANDLE portHandle, CNA_UINT32 count), (portHandle, count))                                                \
    X(int, setReceiveBufferCount_V2, cnaSetReceiveBufferCount_V2, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_UINT32 count, CNA_BOOLEAN needReset), (portHandle, count, needReset))              \
    X(int, getTransmitBufferCount, cnaGetTransmitBufferCount, COMMON,                                                \
      (CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache), (portHandle, count, forceNonCache))     \
    X(int, setTransmitBufferCount, cnaSetTransmitBufferCount, COMMON,                                                \
      (CNA_HANDLE portHandle, CNA_UINT32 count), (portHandle, count))                                                \
    X(int, setTransmitBufferCount_V2, cnaSetTransmitBufferCount_V2, COMMON,                                          \
      (CNA_HANDLE portHandle, CNA_UINT32 count, CNA_BOOLEAN needReset), (portHandle, count, needReset))              \
    X(int, getPortOptimizationMode, cnaGetPortOptimizationMode, COMMON,                                              \
      (CNA_HANDLE portHandle, CNA_UINT32* mode, CNA_BOOLEAN forceNonCache), (portHandle, mode, forceNonCache))       \
    X(int, setPortOptimizationMode, cnaSetPortOptimizationMode, COMMON,                                              \
      (CNA_HANDLE portHandle, CNA_UINT32 mode), (portHandle, mode))                                                  \
    X(int, setPortOptimizationMode_V2, cnaSetPortOptimizationMode_V2, COMMON,                                        \
      (CNA_HANDLE portHandle, CNA_UINT32 mode, CNA_BOOLEAN needReset), (portHandle, mode, needReset))                \
    X(int, getHealthMonitoringEnabled, cnaGetHealthMonitoringEnabled, COMMON,                                        \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache),                                      \
      (portHandle, enabled, forceNonCache))                                                                          \
    X(int, setHealthMonitoringEnabled, cnaSetHealthMonitoringEnabled, COMMON,                                        \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, setHealthMonitoringEnabled_V2, cnaSetHealthMonitoringEnabled_V2, COMMON,                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset), (portHandle, enabled, needReset))         \
    X(int, getRxCompletionQueueSize, cnaGetRxCompletionQueueSize, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_UINT32* size), (portHandle, size))                                                 \
    X(int, setRxCompletionQueueSize, cnaSetRxCompletionQueueSize, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_UINT32 size), (portHandle, size))                                                  \
    X(int, setRxCompletionQueueSize_V2, cnaSetRxCompletionQueueSize_V2, COMMON,                                      \
      (CNA_HANDLE portHandle, CNA_UINT32 size, CNA_BOOLEAN needReset), (portHandle, size, needReset))                \
    X(int, getInterruptModerationEnabled, cnaGetInterruptModerationEnabled, COMMON,                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled), (portHandle, enabled))                                          \
    X(int, setInterruptModerationEnabled, cnaSetInterruptModerationEnabled, COMMON,                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, setInterruptModerationEnabled_V2, cnaSetInterruptModerationEnabled_V2, COMMON,                            \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset), (portHandle, enabled, needReset))         \
    X(int, getPriorityFlowControl, cnaGetPriorityFlowControl, COMMON,                                                \
      (CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue), (portHandle, setting, operValue))         \
    X(int, setPriorityFlowControl, cnaSetPriorityFlowControl, COMMON,                                                \
      (CNA_HANDLE portHandle, CNA_UINT32 setting), (portHandle, setting))                                            \
    X(int, setPriorityFlowControl_V2, cnaSetPriorityFlowControl_V2, COMMON,                                          \
      (CNA_HANDLE portHandle, CNA_UINT32 setting, CNA_BOOLEAN needReset), (portHandle, setting, needReset))          \
    X(int, NparGetPCIFunctionConfig, cnaNparGetPCIFunctionConfig, COMMON,                                            \
      (char* device, CNA_NPAR_PCI_CFG_T* data), (device, data))                                                      \
    X(int, NparGetNparConfig, cnaNparGetNparConfig, COMMON, (char* device, CNA_NPAR_CFG_T* data), (device, data))    \
    X(int, NparSetNparConfig, cnaNparSetNparConfig, COMMON, (char* device, CNA_NPAR_CFG_T* data), (device, data))    \
    X(int, NparGetESwitchConfig, cnaNparGetESwitchConfig, COMMON,                                                    \
      (char* device, CNA_NPAR_ESW_CFG_T* data), (device, data))                                                      \
    X(int, NparSetESwitchConfig, cnaNparSetESwitchConfig, COMMON,                                                    \
      (char* device, CNA_NPAR_ESW_CFG_T* data), (device, data))                                                      \
    X(int, NparGetPortMirrorConfig, cnaNparGetPortMirrorConfig, COMMON,                                              \
      (char* device, CNA_NPAR_PM_T* data), (device, data))                                                           \
    X(int, NparSetPortMirrorConfig, cnaNparSetPortMirrorConfig, COMMON,                                              \
      (char* device, CNA_NPAR_PM_T* data), (device, data))                                                           \
    X(int, NparGetInterfaceVersion, cnaNparGetInterfaceVersion, COMMON,                                              \
      (char* device, CNA_NPAR_IFVERS_T* data), (device, data))                                                       \
    X(int, NparR4VReadActiveNparRegion, cnaNparR4VReadActiveNparRegion, COMMON,                                      \
      (char* device, CNA_SIZE size, CNA_UINT32* ptr32), (device, size, ptr32))                                       \
    X(int, NparR4VReadActiveNparRegion_ORIG, cnaNparR4VReadActiveNparRegion, COMMON,                                 \
      (char* device, CNA_SIZE size, CNA_UINT32* ptr32), (device, size, ptr32))                                       \
    X(int, NparR4VWriteActiveNparRegion, cnaNparR4VWriteActiveNparRegion, COMMON,                                    \
      (char* device, CNA_SIZE size, CNA_UINT32* ptr32), (device, size, ptr32))                                       \
    X(int, NparGetPCIBusID, cnaNparGetPCIBusID, COMMON, (char* device, char* pci_busid), (device, pci_busid))        \
    X(int, NparGetMgmtFunc, cnaNparGetMgmtFunc, COMMON,                                                              \
      (char* management_buf, CNA_UINT32* port, CNA_UINT32* count_mgmt_port),                                         \
      (management_buf, port, count_mgmt_port))                                                                       \
    X(int, NparGetSerialID, cnaNparGetSerialID, COMMON,                                                              \
      (char* device, char* serial_number), (device, serial_number))                                                  \
    X(int, GetNPARCount, cnaGetNPARCount, COMMON,                                                                    \
      (CNA_NPAR_PCI_CFG_T* pci_data, CNA_UINT32* npar_count), (pci_data, npar_count))                                \
    X(int, NparGetPCIFunctionConfigBySerialID, cnaNparGetPCIFunctionConfigBySerialID, COMMON,                        \
      (char* serialID, CNA_NPAR_PCI_CFG_T* data), (serialID, data))                                                  \
    X(int, NparGetFeatureExclusivityMask, cnaNparGetFeatureExclusivityMask, COMMON,                                  \
      (char* device, CNA_UINT32* feature_excl_mask), (device, feature_excl_mask))                                    \
    X(int, NparGetFeatureMask, cnaNparGetFeatureMask, COMMON,                                                        \
      (char* device, CNA_UINT32* feature_mask), (device, feature_mask))                                              \
    X(int, NparGetCamRamMacAddr, cnaNparGetCamRamMacAddr, COMMON,                                                    \
      (char* device, CNA_UINT8* mac_list), (device, mac_list))                                                       \
    X(int, NparGetAdapterCapabilities, cnaNparGetAdapterCapabilities, COMMON,                                        \
      (char* device, CNA_NPAR_ADAPTERCAPABILITIES* Capabilities), (device, Capabilities))                            \
    X(int, NparGetESwitchVPortStats, cnaNparGetESwitchVPortStats, COMMON,                                            \
      (char* device, CNA_NPAR_ESW_PSTATS_T* data), (device, data))                                                   \
    X(int, NparGetESwitchGLBStats, cnaNparGetESwitchGLBStats, COMMON,                                                \
      (char* device, CNA_NPAR_ESW_GLB_STATS_T* data), (device, data))                                                \
    X(int, NparGetBoardInfo, cnaNparGetBoardInfo, COMMON,                                                            \
      (char* device, CNA_SIZE size, CNA_UINT32* ptr32), (device, size, ptr32))                                       \
    X(int, NparGetPCIFunctionCapabilityMasks, cnaNparGetPCIFunctionCapabilityMasks, COMMON,                          \
      (char* device, CNA_UINT32* pData, CNA_UINT32* pSize), (device, pData, pSize))                                  \
    X(int, GetSRIOVStatus, cnaGetSRIOVStatus, COMMON,                                                                \
      (char* device, CNA_UINT32* info, CNA_UINT32* reserved), (device, info, reserved))                              \
    X(int, getConfigLocalAdminAddress, cnaGetConfigLocalAdminAddress, COMMON,                                        \
      (CNA_HANDLE portHandle, CNA_MACADDR* addr, CNA_BOOLEAN forceNonCache), (portHandle, addr, forceNonCache))      \
    X(int, setConfigLocalAdminAddress, cnaSetConfigLocalAdminAddress, COMMON,                                        \
      (CNA_HANDLE portHandle, CNA_MACADDR addr), (portHandle, addr))                                                 \
    X(int, activateConfigParameters, cnaActivateConfigParameters, COMMON, (CNA_HANDLE portHandle), (portHandle))     \
    X(int, setPXEEnabled, cnaSetPXEEnabled, COMMON,                                                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, getPXEEnabled, cnaGetPXEEnabled, COMMON,                                                                  \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache),                                      \
      (portHandle, enabled, forceNonCache))                                                                          \
    X(int, setFlowControl_V2, cnaSetFlowControl_V2, OWN,                                                             \
      (CNA_HANDLE portHandle, CNA_UINT32 setting, CNA_BOOLEAN needReset), ())                                        \
    X(int, getChecksumOffloadCapabilities, cnaGetChecksumOffloadCapabilities, COMMON,                                \
      (CNA_HANDLE portHandle, CNA_TOE_CAPABILITIES* capabilities), (portHandle, capabilities))                       \
    X(int, getFlowControlCapabilities, cnaGetFlowControlCapabilities, COMMON,                                        \
      (CNA_HANDLE portHandle, CNA_FLOWCONTROL_CAPABILITIES* caps), (portHandle, caps))                               \
    X(int, getMaxJumboBufferCaps, cnaGetMaxJumboBufferCaps, COMMON,                                                  \
      (CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps), (portHandle, caps))                                          \
    X(int, getReceiveBufferCountCaps, cnaGetReceiveBufferCountCaps, COMMON,                                          \
      (CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps), (portHandle, caps))                                          \
    X(int, cnaGetTransmitBufferCountCaps, cnaGetTransmitBufferCountCaps, COMMON,                                     \
      (CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps), (portHandle, caps))                                          \
    X(int, getJumboFramesConfigV2, cnaGetJumboFramesConfigV2, COMMON,                                                \
      (CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG* config, CNA_BOOLEAN forceNonCache),                               \
      (portHandle, config, forceNonCache))                                                                           \
    X(int, NparSetAPIFeatures, cnaNparSetAPIFeatures, CLOSING, (CNA_NPAR_API_FEATURES mask), (mask))                 \
    X(int, NparGetAPIFeatures, cnaNparGetAPIFeatures, CLOSING, (CNA_NPAR_API_FEATURES* mask), (mask))                \
    X(int, getRSSRingCountCaps, cnaGetRSSRingCountCaps, COMMON,                                                      \
      (CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps), (portHandle, caps))                                          \
    X(int, getLinkProperties, cnaGetLinkProperties, NOTE29,                                                          \
      (CNA_HANDLE portHandle, CNA_LINK_PROPERTIES* link), (portHandle, link))                                        \
    X(int, getLargeSendOffloadEnabledV2, cnaGetLargeSendOffloadEnabledV2, NOTE29,                                    \
      (CNA_HANDLE portHandle, CNA_UINT32* mask, CNA_BOOLEAN forceNonCache), (portHandle, mask, forceNonCache))       \
    X(int, getRSSModeEnabledV2, cnaGetRSSModeEnabledV2, NOTE29,                                                      \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache),                                      \
      (portHandle, enabled, forceNonCache))                                                                          \
    X(int, NparGetPCIFunctionConfig_V2, cnaNparGetPCIFunctionConfig_V2, COMMON,                                      \
      (char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff, CNA_NPAR_PCI_CFG_V2* data),                    \
      (device, max_pci_func, size_buff, data))                                                                       \
    X(int, NparGetNparConfig_V2, cnaNparGetNparConfig_V2, COMMON,                                                    \
      (char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff, CNA_NPAR_CFG_V2* data),                        \
      (device, max_pci_func, size_buff, data))                                                                       \
    X(int, NparSetNparConfig_V2, cnaNparSetNparConfig_V2, COMMON,                                                    \
      (char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff, CNA_NPAR_CFG_V2* data),                        \
      (device, max_pci_func, size_buff, data))                                                                       \
    X(int, NparR4VReadActiveNparRegion_V2, cnaNparR4VReadActiveNparRegion_V2, COMMON,                                \
      (char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff, CNA_UINT32* buffer),                           \
      (device, max_pci_func, size_buff, buffer))                                                                     \
    X(int, NparR4VWriteActiveNparRegion_V2, cnaNparR4VWriteActiveNparRegion_V2, COMMON,                              \
      (char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff, CNA_UINT32* buffer),                           \
      (device, max_pci_func, size_buff, buffer))                                                                     \
    X(int, NparGetESwitchVPortStats_V2, cnaNparGetESwitchVPortStats_V2, COMMON,                                      \
      (char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff, CNA_NPAR_STATS_V2* data),                      \
      (device, max_pci_func, size_buff, data))                                                                       \
    X(int, NparGetESwitchGLBStats_V2, cnaNparGetESwitchGLBStats_V2, COMMON,                                          \
      (char* device, CNA_UINT32* max_eswitch, CNA_UINT32* size_buff, CNA_NPAR_STATS_V2* data),                       \
      (device, max_eswitch, size_buff, data))                                                                        \
    X(int, NparGetESwitchConfig_V2, cnaNparGetESwitchConfig_V2, COMMON,                                              \
      (char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff, CNA_NPAR_ESW_CFG_T_V2* data),                  \
      (device, max_pci_func, size_buff, data))                                                                       \
    X(int, NparSetESwitchConfig_V2, cnaNparSetESwitchConfig_V2, COMMON,                                              \
      (char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff, CNA_NPAR_ESW_CFG_T_V2* data),                  \
      (device, max_pci_func, size_buff, data))                                                                       \
    X(int, setDCBXEnabled, cnaSetDCBXEnabled, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_BOOLEAN enabled), (portHandle, enabled))                                           \
    X(int, getOperBandwidthConfig, cnaGetOperBandwidthConfig, OWN,                                                   \
      (CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig), ())                                            \
    X(int, getFCoELinkage, cnaGetFCoELinkage, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_FCOE_LINKAGE** linkageRecords, CNA_UINT32* recordCount),                           \
      (portHandle, linkageRecords, recordCount))                                                                     \
    X(int, getTeamConfig, cnaGetTeamConfig, COMMON, (char* name, CNA_TEAM_CFG* config), (name, config))              \
    X(int, getDefaultTeamConfig, cnaGetDefaultTeamConfig, COMMON,                                                    \
      (CNA_UINT32 mode, CNA_TEAM_CFG* config), (mode, config))                                                       \
    X(int, createTeam, cnaCreateTeam, COMMON,                                                                        \
      (CNA_TEAM_CFG* config, char* ifName, CNA_UINT32 ifNameSize), (config, ifName, ifNameSize))                     \
    X(int, deleteTeam, cnaDeleteTeam, COMMON, (char* name), (name))                                                  \
    X(int, getTeamProperties, cnaGetTeamProperties, COMMON,                                                          \
      (char* name, CNA_TEAM_PROPERTIES* properties), (name, properties))                                             \
    X(int, getVLANIDList, cnaGetVLANIDList, COMMON,                                                                  \
      (char* ifName, CNA_VLAN_SETTINGS** list, CNA_UINT32* count), (ifName, list, count))                            \
    X(int, getVLANIDListExistingIFs, cnaGetVLANIDListExistingIFs, COMMON,                                            \
      (char* ifName, CNA_VLAN_SETTINGS** list, CNA_UINT32* count, CNA_INTERFACE_ATTR* interfaces, CNA_UINT32 interfaceCount),\
      (ifName, list, count, interfaces, interfaceCount))                                                             \
    X(int, setVLANIDList, cnaSetVLANIDList, COMMON,                                                                  \
      (char* ifName, CNA_VLAN_SETTINGS* list, CNA_UINT32 count, CNA_UINT32* errorIndex),                             \
      (ifName, list, count, errorIndex))                                                                             \
    X(int, getOperDCBXEnabled, cnaGetOperDCBXEnabled, COMMON,                                                        \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled), (portHandle, enabled))                                          \
    X(int, getDCBXEnabled, cnaGetDCBXEnabled, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_BOOLEAN* enabled), (portHandle, enabled))                                          \
    X(int, getDefaultIfPropertyList, cnaGetDefaultIfPropertyList, COMMON,                                            \
      (CNA_UINT32 interfaceType, CNA_IF_PROPERTY_LIST* propertyList), (interfaceType, propertyList))                 \
    X(const char*, getIfPropertyDescription, cnaGetIfPropertyDescription, TEXT,                                      \
      (CNA_UINT32 interfaceType, CNA_UINT32 propertyID), (interfaceType, propertyID))                                \
    X(const char*, getIfPropertyOptionDescription, cnaGetIfPropertyOptionDescription, TEXT,                          \
      (CNA_UINT32 interfaceType, CNA_UINT32 propertyID, CNA_UINT32 option),                                          \
      (interfaceType, propertyID, static_cast<CNA_UINT8>(option & 0xFFu)))                                           \
    X(int, getIfPropertyList, cnaGetIfPropertyList, COMMON,                                                          \
      (char* ifName, CNA_IF_PROPERTY_LIST* propertyList), (ifName, propertyList))                                    \
    X(int, setIfPropertyList, cnaSetIfPropertyList, COMMON,                                                          \
      (char* ifName, CNA_IF_PROPERTY_LIST* propertyList), (ifName, propertyList))                                    \
    X(int, setTeamConfig, cnaSetTeamConfig, COMMON, (char* name, CNA_TEAM_CFG* config), (name, config))              \
    X(int, addTeamMember, cnaAddTeamMember, COMMON, (char* name, char* member), (name, member))                      \
    X(int, removeTeamMember, cnaRemoveTeamMember, COMMON, (char* name, char* member), (name, member))                \
    X(int, changeTeamConfigMode, cnaChangeTeamConfigMode, COMMON,                                                    \
      (CNA_TEAM_CFG* config, CNA_UINT32 newMode), (config, newMode))                                                 \
    X(int, getMTUCaps, cnaGetMTUCaps, CLOSING, (CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps), (portHandle, caps)) \
    X(int, setTeamingSettings, cnaSetTeamingSettings, CLOSING, (CNA_TEAMING_SETTINGS settings), (settings))          \
    X(int, getTeamingSettings, cnaGetTeamingSettings, CLOSING, (CNA_TEAMING_SETTINGS* settings), (settings))         \
    X(int, getParityInfo, cnaGetParityInfo, CLOSING,                                                                 \
      (CNA_HANDLE portHandle, CNA_PORT_PARITY* info), (portHandle, info))                                            \
    X(int, setParityControl, cnaSetParityControl, CLOSING,                                                           \
      (CNA_HANDLE portHandle, CNA_UINT32 setting), (portHandle, setting))                                            \
    X(int, RestoreDefaultsForPort, cnaSetPortDefaultConfigParameters, OWN, (CNA_HANDLE portHandle), ())              \
    X(int, setDCBxConfig, cnaSetDCBXConfig, COMMON,                                                                  \
      (CNA_HANDLE portHandle, CNA_DCBX_PORT_CONFIG* dcbxConfig), (portHandle, dcbxConfig))                           \
    X(int, getDCBxConfig, cnaGetDCBXConfig, COMMON,                                                                  \
      (CNA_HANDLE portHandle, CNA_DCBX_PORT_CONFIG* dcbxConfig), (portHandle, dcbxConfig))                           \
    X(int, getDCBxTLVDetailParams, cnaGetDCBXTLVParams, COMMON,                                                      \
      (CNA_HANDLE portHandle, CNA_DCBX_TLV* pDCBXTLVParams), (portHandle, pDCBXTLVParams))                           \
    X(int, getDCBxTLVRawParams, cnaGetRawDCBXTLVParams, COMMON,                                                      \
      (CNA_HANDLE portHandle, CNA_UINT8* dcbtlv_buffer, CNA_UINT32* size, CNA_UINT64* reserved),                     \
      (portHandle, dcbtlv_buffer, size, reserved))                                                                   \
    X(int, getDCBxCapabilities, cnaGetDCBXCapabilities, COMMON,                                                      \
      (CNA_HANDLE portHandle, CNA_DCBX_CAPABILITIES* caps), (portHandle, caps))                                      \
    X(int, getDMIDiagTestCaps, cnaGetDMIDiagTestCaps, COMMON,                                                        \
      (CNA_HANDLE portHandle, CNA_DIAG_TEST_CAPS* caps), (portHandle, caps))                                         \
    X(int, getBoardTemperature, cnaGetBoardTemperature, COMMON,                                                      \
      (CNA_HANDLE portHandle, CNA_UINT32* Temperature, CNA_UINT32* reserved), (portHandle, Temperature, reserved))   \
    X(int, getSRIOVStatus_v2, cnaGetSRIOVStatus_v2, COMMON,                                                          \
      (CNA_HANDLE portHandle, CNA_UINT32* cna_sriov_status, CNA_UINT32* cna_vf1, CNA_UINT32* cna_vf2, CNA_UINT32* cna_reserved),\
      (portHandle, cna_sriov_status, cna_vf1, cna_vf2, cna_reserved))                                                \
    X(int, setSRIOVStatus, cnaSetSRIOVStatus, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_UINT32* cna_sriov_status, CNA_UINT32* cna_vf1, CNA_UINT32* cna_vf2, CNA_UINT32* cna_reserved),\
      (portHandle, cna_sriov_status, cna_vf1, cna_vf2, cna_reserved))                                                \
    X(int, getSRIOVCapabilities, cnaGetSRIOVCapabilities, COMMON,                                                    \
      (CNA_HANDLE portHandle, CNA_SRIOV_CAPS* caps1, CNA_SRIOV_CAPS* caps2), (portHandle, caps1, caps2))             \
    X(int, SRIOVGetPfInfo, cnaSRIOVGetPfInfo, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_SRIOV_PF_INFO* cna_pfinfo, CNA_UINT64* cna_reserved),                              \
      (portHandle, cna_pfinfo, cna_reserved))                                                                        \
    X(int, SRIOVGetVfInfo, cnaSRIOVGetVfInfo, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_SRIOV_VF_INFO* cna_vfinfo, CNA_UINT64* cna_reserved),           \
      (portHandle, vf_num, cna_vfinfo, cna_reserved))                                                                \
    X(int, SRIOVCreateVfs, cnaSRIOVCreateVfs, COMMON,                                                                \
      (CNA_HANDLE portHandle, CNA_UINT32 vf_count, CNA_UINT64* cna_reserved), (portHandle, vf_count, cna_reserved))  \
    X(int, SRIOVSetVfMacAddress, cnaSRIOVSetVfMacAddress, COMMON,                                                    \
      (CNA_HANDLE portHandle, CNA_UINT32 vf_num, cna_mac_t mac_address, CNA_UINT64* cna_reserved),                   \
      (portHandle, vf_num, mac_address, cna_reserved))                                                               \
    X(int, SRIOVSetVfPortVlanId, cnaSRIOVSetVfPortVlanId, COMMON,                                                    \
      (CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 vlanId, CNA_UINT64* cna_reserved),                       \
      (portHandle, vf_num, vlanId, cna_reserved))                                                                    \
    X(int, SRIOVSetVfAntiMacSpoofChk, cnaSRIOVSetVfAntiMacSpoofChk, COMMON,                                          \
      (CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 mac_spoof_status, CNA_UINT64* cna_reserved),             \
      (portHandle, vf_num, mac_spoof_status, cna_reserved))                                                          \
    X(int, SRIOVSetVfBandwidth, cnaSRIOVSetVfBandwidth, COMMON,                                                      \
      (CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 min_bw, CNA_UINT32 max_bw, CNA_UINT64* cna_reserved),    \
      (portHandle, vf_num, min_bw, max_bw, cna_reserved))                                                            \
    X(int, SRIOVGetVPortInfo, cnaSRIOVGetVPortInfo, COMMON,                                                          \
      (CNA_HANDLE portHandle, CNA_SRIOV_GET_VPORT_INFO* cna_vport, CNA_UINT64* cna_reserved),                        \
      (portHandle, cna_vport, cna_reserved))                                                                         \
    X(int, GetSriovPhase2Caps, cnaGetSriovPhase2Caps, COMMON,                                                        \
      (CNA_HANDLE portHandle, CNA_SRIOV_PHASE2_CAPS* caps), (portHandle, caps))                                      \
    X(int, GetVMQStatus, cnaGetVMQStatus, COMMON,                                                                    \
      (CNA_HANDLE portHandle, PCNA_VMQ_STATUS vmqStatus, CNA_UINT64* reserved), (portHandle, vmqStatus, reserved))   \
    X(int, GetVMQInfo, cnaGetVMQInfo, COMMON,                                                                        \
      (CNA_HANDLE portHandle, CNA_GET_VMQ_INFO* vmqInfo, CNA_UINT64* reserved), (portHandle, vmqInfo, reserved))     \
    X(int, SetFwMiniDumpState, cnaSetFwMiniDumpState, COMMON,                                                        \
      (CNA_HANDLE portHandle, CNA_UINT32 cna_state), (portHandle, cna_state))                                        \
    X(int, SetFwMiniDumpCaptureMask, cnaSetFwMiniDumpCaptureMask, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_INT32 cna_mask), (portHandle, cna_mask))                                           \
    X(int, GetFwMiniDumpCaptureMask, cnaGetFwMiniDumpCaptureMask, COMMON,                                            \
      (CNA_HANDLE portHandle, CNA_INT32* cna_mask), (portHandle, cna_mask))                                          \
    X(int, GetFwMiniDumpState, cnaGetFwMiniDumpState, COMMON,                                                        \
      (CNA_HANDLE portHandle, CNA_UINT32* cna_state), (portHandle, cna_state))

// Turns one row into one prototype and ignores api, kind and args. The row setMTUConfig, for
// example, becomes int cnainterface_setMTUConfig(CNA_HANDLE portHandle, CNA_UINT32 mtu,
// CNA_BOOLEAN needReset); with the semicolon supplied here, as the rows carry no separator. The
// parameter list keeps its own parentheses, which also hide its commas from the preprocessor, so a
// whole list counts as one macro argument. A row must always have six arguments, with () for an
// empty list.
#define CNAINTERFACE_DECLARE_(ret, name, api, kind, params, args) ret cnainterface_##name params;
// Declares the wrapper of each row, OWN rows included; those leave the argument list at () because
// their hand-written bodies make the call. Several wrappers may share an API function, as
// getFlashImageVersion and GetFlashImageVersion do, but a wrapper name must stay unique. Arguments
// may be converted in the row: setBeaconStatus passes 1 for on and 2 for off, and
// getIfPropertyOptionDescription keeps the low byte of option, so 300 arrives as 44. Notes inside
// the table must be block comments, since a line comment would swallow the rows joined on by the
// backslashes.
CNAINTERFACE_ROWS(CNAINTERFACE_DECLARE_)
#undef CNAINTERFACE_DECLARE_

// ---- wrappers without an API call of their own -------------------------------------

// The failure trace: the calling wrapper, its source position and the API
// status with its text, at level 400. A null file or name reads as empty.
void cnainterface_LOG_WITH_FN(CNA_UINT32 sourceLine, const char* sourceFile, CNA_UINT32 level,
                              const char* functionName, CNA_STATUS status);

// Clears the library-state record; once, before the configuration is read.
void cnainterface_init();
// Writes the force_reload field of the library-state record. Calling it neither loads nor frees
// the library; those steps belong to cnainterface_loadLibrary and cnainterface_freeLibrary. As
// cnainterface_init clears the whole record, a value set before that call is lost.
void cnainterface_set_force_reload(CNA_UINT32 forceReload);
// The counterpart of the setter, giving back the field as CNA_UINT32. After cnainterface_init it
// reads 0 until the setter is called again. It reports a stored value only and says nothing about
// whether the library is loaded, which is what the loaded field is for.
CNA_UINT32 cnainterface_get_force_reload();

// The three mask steps of the load (tool library, API); each reads the
// library's mask, overlays the built-in default and the configuration, and
// writes it back.
int cnainterface_setVNToolsSetAPIFeatures();
// Not to be confused with cnainterface_NparSetAPIFeatures from the table, which passes on a mask
// its caller has made. This step takes no argument: it works out the mask itself, starting from
// what the library reports. The order read, overlay, write matters, because writing a mask built
// from nothing would drop the bits the library had set on its own.
int cnainterface__setNparAPIFeatures();
// The same kind of step for the mask of type CNA_API_FEATURES, next to the wrappers getAPIFeatures
// and setAPIFeatures, which deal with a mask supplied by the caller. It has to come after the
// library can answer, since it begins by reading the current mask, and a mask set by hand before
// it is subject to the overlay. The int result should be checked like that of the other load
// steps.
int cnainterface__setCNAFeatures();

// The reboot note of the flash updates, printed also in the silent modes.
int cnainterface_printMsg1();

// The properties file the API keeps aliases in (the demo file in demo mode,
// else the shared one) when it cannot be opened for reading and writing;
// null when it can. The API never creates it.
const char* cnainterface_unusablePropertiesStore();

// Answers without the API.
int cnainterface_resetDCBX(CNA_HANDLE portHandle);  // 29
// No loopback runs and the answer is the same for each port, so 29 here tells nothing about what a
// given port can do. Don't expect results in buffer. Port tests that reach the API go through
// cnainterface_startPortTest, cnainterface_getPortTestStatus, cnainterface_stopPortTest and
// cnainterface_destroyPortTest, which work on a test handle.
int cnainterface_runDiagLoopback(CNA_HANDLE portHandle, CNA_UINT32 testValues, void* buffer);  // 29
// The answer 3 is fixed and does not depend on ifName, so an existing interface gets it as well.
// The untyped pointer leaves the compiler unable to check what a caller passes. Attributes of an
// interface by name come from cnainterface_getInterface or, with control over the cache,
// cnainterface_getInterfaceV2.
int cnainterface_getPortInterface(const char* ifName, void* portInterface);  // 3
// Because the answer is always 3, a caller must not go on as if a file had been written. It pairs
// with cnainterface_restoreConfigFromFile, which answers the same way, so a save followed by a
// restore fails at both steps rather than at the second alone.
int cnainterface_saveConfigToFile(const char* fileName);  // 3
// Leaves the port's settings as they are, whatever the file holds. Putting a port back to its
// default values is a different operation, done by cnainterface_RestoreDefaultsForPort, which
// calls the API and then reads the model again.
int cnainterface_restoreConfigFromFile(const char* fileName, CNA_HANDLE portHandle);  // 3
// Unlike its neighbours it answers 0, so a caller carries on, but no reset has taken place and 0
// must not be read as proof of one. Settings that need a reset to take effect are not activated by
// this call. cnainterface_chipReset is the one that reaches the API; it takes an adapter handle,
// not a port handle, and can itself be suppressed by the configuration.
int cnainterface_resetPort(CNA_HANDLE portHandle);  // 0

// Calls the API does not offer. The statistics and WOL-filter readers
// answer 29 (not supported) and leave the caller's record alone; the VLAN
// mode reads 1.
CNA_STATUS cnaGetVLANMode_fake(CNA_HANDLE portHandle, CNA_UINT32* mode);
// Returns a CNA_STATUS like a real API function, so a wrapper can treat the answer as it would any
// API status. As the record is left alone, a caller that prints it without checking the status
// shows whatever was in it before the call.
CNA_STATUS cnaGetVirtualPortStatistics_fake(CNA_HANDLE portHandle, void* stats);
// Has the same shape as the virtual-port reader: a port handle and an untyped record. The void
// pointer means that no record type is tied to the call, so the compiler accepts any object
// pointer, and a caller can't rely on it to catch a mix-up between the two kinds of statistics.
CNA_STATUS cnaGetTCPIPCStatistics_fake(CNA_HANDLE portHandle, void* stats);
// Answers for the filters only. The wake-on-LAN configuration of a port is a separate matter with
// real API calls behind it, cnainterface_getWOLConfig and cnainterface_setWOLConfig, so 29 from
// here does not mean that the port lacks wake-on-LAN.
CNA_STATUS cnaGetPortWOLFilters_fake(CNA_HANDLE portHandle, void* filters);
// The value 1 arrives through mode and is the same for each port, so it must not be taken for
// something read from the hardware. The return code and the mode are two different numbers:
// success is the int result, the mode is what the pointer receives. Settings that are really read
// from the port, such as cnainterface_getPortVLANID and cnainterface_getVLANTaggingEnabled, come
// from the table.
int cnainterface_getVLANMode(CNA_HANDLE portHandle, CNA_UINT32* mode);
// The int form for the rest of the program, next to the CNA_STATUS form above. Callers should test
// for 29 and leave out the display, since the record has not been filled in. Statistics that the
// API does offer for a port come from cnainterface_getNICStatistics and
// cnainterface_getXGMACStatistics, which can also return 29, but then as the API's own answer for
// that port.
int cnainterface_getVirtualPortStatistics(CNA_HANDLE portHandle, void* stats);
// The answer does not depend on the port, so asking again for another port or at a later time
// changes nothing. A caller that loops over ports gets 29 for each and should treat it as an
// absent feature, not as a failure of one port.
int cnainterface_getTCPIPCStatistics(CNA_HANDLE portHandle, void* stats);
// To tell "no filters set" from "not supported", a caller must look at the return code: the record
// stays as the caller left it, so a zeroed record is still zero afterwards and looks like an empty
// filter list.
int cnainterface_getPortWOLFilters(CNA_HANDLE portHandle, void* filters);
