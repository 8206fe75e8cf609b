// Transceiver data of a converged-adapter port: the two raw memory pages of
// its optical module (serial ID page A0h and diagnostics page A2h, as the
// storage-management library hands them over in a WQ_SFP_DATA), and their
// decoding into an identity record and a sensor record.
#pragma once

#include "cna/cna_types.h"

typedef float CNA_FP32;

// Byte positions inside the 512-byte raw record (A2h byte n is at 256 + n).
// Multi-byte numbers in the pages are big-endian.
enum : int {
    SFPEthernetSpeed = 3,
    SFPEthernetSpeedSize = 1,
    SFPVendorNameOffset = 20,
    SFPVendorNameSize = 16,
    SFPVendorOUIOffset = 37,
    SFPVendorOUISize = 3,
    SFPPartNumberOffset = 40,
    SFPPartNumberSize = 16,
    SFPRevisionOffset = 56,
    SFPRevisionSize = 4,
    SFPSerialNumberOffset = 68,
    SFPSerialNumberSize = 16,
    SFPDiagMonitoringTypeOffset = 92,
    SFPEnhancedOptionsOffset = 93,
    SFPVendorSpecificOffset = 96,
    SFPVendorSpecificSize = 32,
    SFPTemperatureHighAlarmOffset = 256,
    SFPTemperatureLowAlarmOffset = 258,
    SFPTemperatureHighWarningOffset = 260,
    SFPTemperatureLowWarningOffset = 262,
    SFPVccHighAlarmOffset = 264,
    SFPVccLowAlarmOffset = 266,
    SFPVccHighWarningOffset = 268,
    SFPVccLowWarningOffset = 270,
    SFPTxBiasHighAlarmOffset = 272,
    SFPTxBiasLowAlarmOffset = 274,
    SFPTxBiasHighWarningOffset = 276,
    SFPTxBiasLowWarningOffset = 278,
    SFPTxPowerHighAlarmOffset = 280,
    SFPTxPowerLowAlarmOffset = 282,
    SFPTxPowerHighWarningOffset = 284,
    SFPTxPowerLowWarningOffset = 286,
    SFPRxPowerHighAlarmOffset = 288,
    SFPRxPowerLowAlarmOffset = 290,
    SFPRxPowerHighWarningOffset = 292,
    SFPRxPowerLowWarningOffset = 294,
    SFPRx_PWR4Offset = 312,
    SFPRx_PWR3Offset = 316,
    SFPRx_PWR2Offset = 320,
    SFPRx_PWR1Offset = 324,
    SFPRx_PWR0Offset = 328,
    SFPTxBiasSlopeOffset = 332,
    SFPTxBiasOffsetOffset = 334,
    SFPTxPowerSlopeOffset = 336,
    SFPTxPowerOffsetOffset = 338,
    SFPTemperatureSlopeOffset = 340,
    SFPTemperatureOffsetOffset = 342,
    SFPVccSlopeOffset = 344,
    SFPVccOffsetOffset = 346,
    SFPTemperatureOffset = 352,
    SFPVccOffset = 354,
    SFPTxBiasOffset = 356,
    SFPTxPowerOffset = 358,
    SFPRxPowerOffset = 360,
    SFPAlarmFlags0Offset = 368,
    SFPAlarmFlags1Offset = 369,
    SFPWarnFlags0Offset = 372,
    SFPWarnFlags1Offset = 373,
};

// Size of the raw record (WQ_SFP_DATA).
inline constexpr CNA_UINT32 kSfpDataSize = 512;

typedef struct CNA_DMI_MEDIA {
    char Vendor[64];
    CNA_UINT8 VendorOUI[3];
    CNA_BOOLEAN IsVelnorSFP;
    CNA_UINT32 Speed;  // Mb/s
    char MediaType[64];
    char PartNumber[32];
    char Revision[8];
    char SerialNumber[32];
} CNA_DMI_MEDIA, *PCNA_DMI_MEDIA;

// Sensor status codes.
enum : CNA_UINT8 {
    CNA_DMI_STATUS_HIGH_ALARM = 1,
    CNA_DMI_STATUS_HIGH_WARNING = 2,
    CNA_DMI_STATUS_NORMAL = 3,
    CNA_DMI_STATUS_LOW_WARNING = 4,
    CNA_DMI_STATUS_LOW_ALARM = 5,
};

// Units: degrees Celsius, volts, milliamperes, milliwatts.
typedef struct CNA_DMI_ENVIRONMENT {
    CNA_BOOLEAN TempValid;
    CNA_UINT8 TempStatus;
    CNA_UINT8 reserved1[2];
    CNA_FP32 Temp, TempHighAlarm, TempLowAlarm, TempHighWarn, TempLowWarn;
    CNA_BOOLEAN VoltageValid;
    CNA_UINT8 VoltageStatus;
    CNA_UINT8 reserved2[2];
    CNA_FP32 Voltage, VoltageHighAlarm, VoltageLowAlarm, VoltageHighWarn, VoltageLowWarn;
    CNA_BOOLEAN TxBiasValid;
    CNA_UINT8 TxBiasStatus;
    CNA_UINT8 reserved3[2];
    CNA_FP32 TxBias, TxBiasHighAlarm, TxBiasLowAlarm, TxBiasHighWarn, TxBiasLowWarn;
    CNA_BOOLEAN TxPowerValid;
    CNA_UINT8 TxPowerStatus;
    CNA_UINT8 reserved4[2];
    CNA_FP32 TxPower, TxPowerHighAlarm, TxPowerLowAlarm, TxPowerHighWarn, TxPowerLowWarn;
    CNA_BOOLEAN RxPowerValid;
    CNA_UINT8 RxPowerStatus;
    CNA_UINT8 reserved5[2];
    CNA_FP32 RxPower, RxPowerHighAlarm, RxPowerLowAlarm, RxPowerHighWarn, RxPowerLowWarn;
} CNA_DMI_ENVIRONMENT, *PCNA_DMI_ENVIRONMENT;

static_assert(sizeof(CNA_DMI_MEDIA) == 208);
static_assert(offsetof(CNA_DMI_MEDIA, IsVelnorSFP) == 67);
static_assert(offsetof(CNA_DMI_MEDIA, Speed) == 68);
static_assert(offsetof(CNA_DMI_MEDIA, MediaType) == 72);
static_assert(offsetof(CNA_DMI_MEDIA, SerialNumber) == 176);
static_assert(sizeof(CNA_DMI_ENVIRONMENT) == 120);
static_assert(offsetof(CNA_DMI_ENVIRONMENT, Temp) == 4);
static_assert(offsetof(CNA_DMI_ENVIRONMENT, VoltageValid) == 24);
static_assert(offsetof(CNA_DMI_ENVIRONMENT, RxPowerValid) == 96);
static_assert(offsetof(CNA_DMI_ENVIRONMENT, RxPowerLowWarn) == 116);

// Description tables, each ended by a row with Value -1.
typedef struct SfpTable {
    CNA_INT16 Value;
    const char* Description;
} SfpTable;

extern const SfpTable EthernetTypeTbl[];
extern const SfpTable EthernetSpeedTbl[];

// A blank-padded field as a trimmed text of at most destsize - 1 bytes.
void copySFPString(char* dest, const char* src, size_t destsize, size_t srcsize);
// TRUE with the description of the first row sharing a bit with value.
CNA_BOOLEAN findSFPTableDesc(char* dest, size_t destSize, CNA_INT16 value, const SfpTable* table);
short SFPBinToShort(const CNA_UINT8* buf);
unsigned short SFPBinToUShort(const CNA_UINT8* buf);
float SFPBinToFloat(const CNA_UINT8* buf);

// Decoding of raw pages of which `size` bytes are valid. The media record
// needs the serial ID fields (84 bytes); the sensor record is filled only
// for a whole record from a module with digital diagnostics, and stays zero
// (every group invalid) otherwise. Each record is zeroed first.
void sffDecodeMedia(const CNA_UINT8* data, size_t size, CNA_DMI_MEDIA* media);
void sffDecodeEnvironment(const CNA_UINT8* data, size_t size, CNA_DMI_ENVIRONMENT* sensor);

// ---- the port calls ----
// The raw 512-byte record of a converged-adapter port: 1 NULL argument, 11
// library not loaded, 10 unknown handle, 29 any other port, 43 no readable
// transceiver, 2 (first *bufSize bytes filled, *bufSize = 512) for a small
// buffer.
CNA_STATUS cnaGetTransceiverDMIData(CNA_HANDLE portHandle, CNA_SIZE* bufSize, void* buffer);
CNA_STATUS wqGetTransceiverDMIData(CNA_HANDLE portHandle, CNA_SIZE* bufSize, void* buffer);
// The decoded records (either may be NULL); 29 for a demo port.
CNA_STATUS cnaGetParsedTransceiverDMIData(CNA_HANDLE portHandle, PCNA_DMI_MEDIA media, PCNA_DMI_ENVIRONMENT sensor);
