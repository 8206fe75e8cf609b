// Status codes of the adapter-management API, their texts, the tables that
// carry foreign results into them, and the address and value conversions
// that the API and the CLI share.
#pragma once

#include "cna/cna_types.h"

enum : CNA_STATUS {
    CNA_STATUS_SUCCESS = 0,
    CNA_STATUS_INVALID_PARAM = 1,
    CNA_STATUS_BUFFER_TOO_SMALL = 2,
    CNA_STATUS_NOT_SUPPORTED_BY_OS = 3,
    CNA_STATUS_NOT_VELNOR_PORT = 4,
    CNA_STATUS_NOT_FOUND = 5,
    CNA_STATUS_NOT_APPLICABLE_PORT_TYPE = 8,
    CNA_STATUS_OUT_OF_RANGE = 9,
    CNA_STATUS_INVALID_HANDLE = 10,
    CNA_STATUS_LIBRARY_NOT_LOADED = 11,
    CNA_STATUS_FILE_ACCESS = 12,
    CNA_STATUS_MALLOC_ERROR = 13,
    CNA_STATUS_SYSTEM_ERROR = 14,
    CNA_STATUS_RESOURCES = 18,
    CNA_STATUS_CONFLICT = 20,
    CNA_STATUS_MUTEX_ERROR = 21,
    CNA_STATUS_DEMO_NOT_FOUND = 25,
    CNA_STATUS_FLASH_READ_ERROR = 26,
    CNA_STATUS_FLASH_WRITE_ERROR = 27,
    CNA_STATUS_FLASH_INVALID_DATA = 28,
    CNA_STATUS_NOT_SUPPORTED = 29,
    CNA_STATUS_IMAGE_MISMATCH = 32,
    CNA_STATUS_IMAGE_CORRUPT = 33,
    CNA_STATUS_VNTOOLS_ERROR = 41,
    CNA_STATUS_SFP_ERROR = 43,
    CNA_STATUS_CORRUPTED_VPD = 47,
    CNA_STATUS_ILT_SIGNATURE_MISMATCH = 52,
    CNA_STATUS_FLASH_INVALID_DATA_SIGNATURE = 53,
    CNA_STATUS_VALIDATE_FLASH_IMAGE = 54,
    CNA_STATUS_ERROR_UPDATE_PEGTUNE_REGION = 55,
    CNA_STATUS_UPDATED_NOT_ACTIVATED = 56,
    CNA_STATUS_BLANK_VPD = 57,
    CNA_STATUS_ERROR_RETRIEVE_VPD = 58,
    CNA_STATUS_BAD_CHECKSUM_VPD = 59,
    CNA_STATUS_ERROR_READ_FLT_IMAGE = 60,
    CNA_STATUS_ERROR_UPDATE_BOOT_CODE_REGION = 61,
    CNA_STATUS_ERROR_UPDATE_CRBINIT_REGION = 62,
    CNA_STATUS_ERROR_UPDATE_NIC_BOOT_CODE_REGION = 63,
    CNA_STATUS_ERROR_UPDATE_ISCSI_BOOT_CODE_REGION = 64,
    CNA_STATUS_ERROR_UPDATE_FCOE_BOOT_CODE_REGION = 65,
    CNA_STATUS_ERROR_UPDATE_FIRMWARE_REGION = 66,
    CNA_STATUS_CORRUPT_ILT = 67,
    CNA_STATUS_INCORRECT_CHIP_VERSION = 68,
    CNA_STATUS_VN_BUFFER_TOO_SMALL = 70,
    CNA_STATUS_LAST = 76,
};

// 29 and 3: the setting is not offered here, which is no failure of it.
inline bool cnaStatusMeansNotSupported(CNA_STATUS st) {
    return st == CNA_STATUS_NOT_SUPPORTED || st == CNA_STATUS_NOT_SUPPORTED_BY_OS;
}

// ---- status texts and foreign result tables ----
const char* cnaGetStatusDescription(CNA_STATUS ret);
CNA_STATUS cnaVNStatusToCNAStatus(CNA_UINT32 vnStatus);
CNA_STATUS cnaConvertSCFXToStatus(int errorCode);

// ---- address texts ----
// Each returns its own static 256-byte buffer that the next call of the same
// function overwrites.
char* cnaIPAddrToStr(CNA_IPADDR addr);
char* cnaMACAddrToStr(CNA_MACADDR addr);
char* cnaWWNToStr(CNA_WWN wwn);
char* cnaFCADDRToStr(CNA_FCADDR addr);
char* cnaByteToStr(CNA_UINT8* bytes, int len);
char* cnaWWNToPropertyStr(CNA_WWN wwn, void* vbuf, size_t bufsize);
char* cnaMACAddrToPropertyStr(CNA_MACADDR addr, char* buf, size_t bufsize);
char* cnaTeamModeToStr(CNA_UINT32 mode);

// ---- parsers and arithmetic ----
int cnaStrToMACADDR(char* str, CNA_MACADDR* addr);
int cnaStrToBool(char* str, CNA_BOOLEAN* boolValue);
CNA_IPADDR* cnaPrefixLenToIPv4SubNetMask(CNA_UINT8 prefixLen, CNA_IPADDR* response);
CNA_UINT8 cnaSubNetMaskToPrefixLen(CNA_IPADDR subnetMask);
int cnaIPAddrEqual(CNA_IPADDR* a, CNA_IPADDR* b);
int cnaIsVelnorOUI(CNA_MACADDR* macAddr);
