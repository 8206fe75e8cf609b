// Decoding of an optical module's serial ID and diagnostics pages. The pages
// come from the module through the storage-management library, so every
// position is checked against the bytes actually read.
#include "cna/cna_log.h"
#include "cna/cna_sff.h"

#include <cstdlib>
#include <cstring>

// Turns the raw bytes read from an optical module into an identity record and a record of sensor
// readings. Both decoders zero their output first and return early on missing or short input, so a
// caller then sees zeros rather than old data. The environment decoder is driven by the kSensors
// table: for each row it picks a calibration, converts the reading and its four thresholds with
// it, and derives a status. Bits in the module's own data select the calibration method and the
// source of the status.
const SfpTable EthernetTypeTbl[] = {
    {0x10, "10G Base-SR"},
    {0x20, "10G Base-LR"},
    {0x40, "10G Base-LRM"},
    {-1, " "},
};

// Uses the same bit masks as EthernetTypeTbl, so a bit added to one table is needed in the other
// too. The text must be a plain decimal number, because sffDecodeMedia parses it.
const SfpTable EthernetSpeedTbl[] = {
    {0x10, "10000"},
    {0x20, "10000"},
    {0x40, "10000"},
    {-1, " "},
};

// Copies a fixed-width field that need not be terminated, cuts it to fit and strips the padding
// spaces. An eight-byte field holding ABC and five spaces becomes "ABC". Spaces inside the text
// stay, and an empty source gives an empty string.
void copySFPString(char* dest, const char* src, size_t destsize, size_t srcsize) {
    if (!dest || destsize == 0) return;
    if (!src || srcsize == 0) {
        dest[0] = '\0';
        return;
    }
    if (srcsize > destsize - 1) srcsize = destsize - 1;
    std::memcpy(dest, src, srcsize);
    dest[srcsize] = '\0';
    for (size_t i = srcsize; i > 0 && dest[i - 1] == ' '; --i) dest[i - 1] = '\0';
}

// Rows are bit masks and the first that overlaps the value wins: 0x30 picks the 0x10 row. A value
// of 0 matches nothing and leaves the destination cleared.
CNA_BOOLEAN findSFPTableDesc(char* dest, size_t destSize, CNA_INT16 value, const SfpTable* table) {
    if (dest && destSize) std::memset(dest, 0, destSize);
    if (!table) return CNA_FALSE;
    // The end row must be caught before the mask test, since -1 has all bits set and would match
    // any non-zero value.
    for (const SfpTable* row = table; row->Value != -1; ++row) {
        if (row->Value & value) {
            copySFPString(dest, row->Description, destSize, std::strlen(row->Description));
            return CNA_TRUE;
        }
    }
    return CNA_FALSE;
}

// Reads the same two bytes as two's complement: FF 80 gives -128.
short SFPBinToShort(const CNA_UINT8* buf) { return static_cast<short>(SFPBinToUShort(buf)); }

// The high byte comes first: 19 80 gives 6528.
unsigned short SFPBinToUShort(const CNA_UINT8* buf) { return static_cast<unsigned short>(buf[0] << 8 | buf[1]); }

// Builds the bit pattern from big-endian bytes, so it works on any host byte order: 3F 80 00 00
// gives 1.0. Widening before the shift keeps a first byte of 0x80 or more out of the sign bit of
// an int.
float SFPBinToFloat(const CNA_UINT8* buf) {
    CNA_UINT32 bits = static_cast<CNA_UINT32>(buf[0]) << 24 | static_cast<CNA_UINT32>(buf[1]) << 16 |
                      static_cast<CNA_UINT32>(buf[2]) << 8 | buf[3];
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void sffDecodeMedia(const CNA_UINT8* data, size_t size, CNA_DMI_MEDIA* media) {
    if (!media) return;
    std::memset(media, 0, sizeof *media);
    if (!data || size < SFPSerialNumberOffset + SFPSerialNumberSize) return;
    auto text = [&](char* dest, size_t destsize, int offset, int length) {
        copySFPString(dest, reinterpret_cast<const char*>(data + offset), destsize, static_cast<size_t>(length));
    };
    text(media->Vendor, sizeof media->Vendor, SFPVendorNameOffset, SFPVendorNameSize);
    text(media->PartNumber, sizeof media->PartNumber, SFPPartNumberOffset, SFPPartNumberSize);
    text(media->Revision, sizeof media->Revision, SFPRevisionOffset, SFPRevisionSize);
    text(media->SerialNumber, sizeof media->SerialNumber, SFPSerialNumberOffset, SFPSerialNumberSize);
    // The OUI is binary, so it is copied as it stands; the text helper would strip trailing bytes
    // equal to a space.
    std::memcpy(media->VendorOUI, data + SFPVendorOUIOffset, SFPVendorOUISize);

    const CNA_INT16 compliance = data[SFPEthernetSpeed];
    findSFPTableDesc(media->MediaType, sizeof media->MediaType, compliance, EthernetTypeTbl);
    char speed[16];
    // Speed stays 0 when no known compliance bit is set.
    if (findSFPTableDesc(speed, sizeof speed, compliance, EthernetSpeedTbl))
        media->Speed = static_cast<CNA_UINT32>(std::strtoul(speed, nullptr, 10));

    // The maker's mark sits in the vendor-specific bytes.
    static const char kMark[] = "Velnor";
    // Leaves out the terminator, so six bytes are compared.
    const size_t mark_len = sizeof kMark - 1;
    // These bytes have their own size test because the check at the top does not reach for them; a
    // page that ends earlier simply yields CNA_FALSE.
    media->IsVelnorSFP = size >= SFPVendorSpecificOffset + mark_len &&
                                 std::memcmp(data + SFPVendorSpecificOffset, kMark, mark_len) == 0
                             ? CNA_TRUE
                             : CNA_FALSE;

    CNA_LOG_DEBUG("TransceiverDMIData::Media::Vendor=%s", media->Vendor);
    CNA_LOG_DEBUG("TransceiverDMIData::Media::PartNumber=%s", media->PartNumber);
    CNA_LOG_DEBUG("TransceiverDMIData::Media::Revision=%s", media->Revision);
    CNA_LOG_DEBUG("TransceiverDMIData::Media::SerialNumber=%s", media->SerialNumber);
    CNA_LOG_DEBUG("TransceiverDMIData::Media::VendorOUI=%2.2X%2.2X%2.2X", media->VendorOUI[0], media->VendorOUI[1],
                  media->VendorOUI[2]);
    CNA_LOG_DEBUG("TransceiverDMIData::Media::MediaType=%s", media->MediaType);
    CNA_LOG_DEBUG("TransceiverDMIData::Media::Speed=%u", media->Speed);
    CNA_LOG_DEBUG("TransceiverDMIData::Media::IsVelnorSFP=%s", media->IsVelnorSFP ? "TRUE" : "FALSE");
}

namespace {

using Env = CNA_DMI_ENVIRONMENT;

// One measured quantity: where its value, thresholds, calibration and flags
// sit, how its raw number scales, and where it goes in the record.
struct SensorRow {
    const char* name;
    int value;
    int thresholds[4];  // high alarm, low alarm, high warning, low warning
    int slope;          // external calibration; -1: the receive-power polynomial
    int offset;
    // Raw counts per reported unit: a voltage count of 33000 divided by 10000 is 3.3.
    float divisor;
    // Applies to the thresholds as well as to the value.
    bool is_signed;
    int flag_byte;  // alarm flags; the warning flags sit four bytes later
    int high_bit;   // the low-side flag is the next lower bit
    // Member pointers let a single loop fill the fields of each quantity.
    CNA_BOOLEAN Env::*valid;
    CNA_UINT8 Env::*status;
    // This order must match the array v in sffDecodeEnvironment, which status_from_thresholds also
    // indexes.
    CNA_FP32 Env::*fields[5];  // value, high alarm, low alarm, high warning, low warning
};

// The first four quantities share one flag byte as bit pairs 7/6, 5/4, 3/2 and 1/0, and receive
// power starts again at bit 7 of the next flag field. The -1 in its slope column selects the
// polynomial, so its offset column is not read.
constexpr SensorRow kSensors[] = {
    {"Temp", SFPTemperatureOffset,
     {SFPTemperatureHighAlarmOffset, SFPTemperatureLowAlarmOffset, SFPTemperatureHighWarningOffset,
      SFPTemperatureLowWarningOffset},
     SFPTemperatureSlopeOffset, SFPTemperatureOffsetOffset, 256.0f, true, SFPAlarmFlags0Offset, 7, &Env::TempValid,
     &Env::TempStatus, {&Env::Temp, &Env::TempHighAlarm, &Env::TempLowAlarm, &Env::TempHighWarn, &Env::TempLowWarn}},
    {"Voltage", SFPVccOffset,
     {SFPVccHighAlarmOffset, SFPVccLowAlarmOffset, SFPVccHighWarningOffset, SFPVccLowWarningOffset},
     SFPVccSlopeOffset, SFPVccOffsetOffset, 10000.0f, false, SFPAlarmFlags0Offset, 5, &Env::VoltageValid,
     &Env::VoltageStatus,
     {&Env::Voltage, &Env::VoltageHighAlarm, &Env::VoltageLowAlarm, &Env::VoltageHighWarn, &Env::VoltageLowWarn}},
    {"TxBias", SFPTxBiasOffset,
     {SFPTxBiasHighAlarmOffset, SFPTxBiasLowAlarmOffset, SFPTxBiasHighWarningOffset, SFPTxBiasLowWarningOffset},
     SFPTxBiasSlopeOffset, SFPTxBiasOffsetOffset, 500.0f, false, SFPAlarmFlags0Offset, 3, &Env::TxBiasValid,
     &Env::TxBiasStatus,
     {&Env::TxBias, &Env::TxBiasHighAlarm, &Env::TxBiasLowAlarm, &Env::TxBiasHighWarn, &Env::TxBiasLowWarn}},
    {"TxPower", SFPTxPowerOffset,
     {SFPTxPowerHighAlarmOffset, SFPTxPowerLowAlarmOffset, SFPTxPowerHighWarningOffset, SFPTxPowerLowWarningOffset},
     SFPTxPowerSlopeOffset, SFPTxPowerOffsetOffset, 10000.0f, false, SFPAlarmFlags0Offset, 1, &Env::TxPowerValid,
     &Env::TxPowerStatus,
     {&Env::TxPower, &Env::TxPowerHighAlarm, &Env::TxPowerLowAlarm, &Env::TxPowerHighWarn, &Env::TxPowerLowWarn}},
    {"RxPower", SFPRxPowerOffset,
     {SFPRxPowerHighAlarmOffset, SFPRxPowerLowAlarmOffset, SFPRxPowerHighWarningOffset, SFPRxPowerLowWarningOffset},
     -1, -1, 10000.0f, false, SFPAlarmFlags1Offset, 7, &Env::RxPowerValid, &Env::RxPowerStatus,
     {&Env::RxPower, &Env::RxPowerHighAlarm, &Env::RxPowerLowAlarm, &Env::RxPowerHighWarn, &Env::RxPowerLowWarn}},
};

// Taken from the first pair of flag bytes and used for the second pair as well.
constexpr int kWarnFlagDistance = SFPWarnFlags0Offset - SFPAlarmFlags0Offset;
// Highest power first, the order that the Horner loop in convert depends on.
constexpr int kRxPowerCoefficients[5] = {SFPRx_PWR4Offset, SFPRx_PWR3Offset, SFPRx_PWR2Offset, SFPRx_PWR1Offset,
                                         SFPRx_PWR0Offset};

// How one quantity's raw numbers become units.
struct Calibration {
    bool internal = true;
    float slope = 1.0f;
    float offset = 0.0f;
    float coefficient[5] = {};  // receive power: a^4 .. a^0
};

// An internally calibrated module keeps the defaults, and its calibration bytes are not read.
Calibration calibration(const CNA_UINT8* data, const SensorRow& row, bool internal) {
    Calibration c;
    c.internal = internal;
    if (internal) return c;
    // Must come before the slope is used as a position, because here it is -1.
    if (row.slope < 0) {
        for (int i = 0; i < 5; ++i) {
            c.coefficient[i] = SFPBinToFloat(data + kRxPowerCoefficients[i]);
            CNA_LOG_DEBUG("TransceiverDMIData::Sensor::%s PWR%d=%.03f", row.name, 4 - i,
                          static_cast<double>(c.coefficient[i]));
        }
        return c;
    }
    // The slope is unsigned fixed point with eight fraction bits: 01 80 is 384 / 256 = 1.5. The
    // offset is signed and in raw counts, so convert adds it before dividing.
    c.slope = static_cast<float>(SFPBinToUShort(data + row.slope)) / 256.0f;
    c.offset = static_cast<float>(SFPBinToShort(data + row.offset));
    CNA_LOG_DEBUG("TransceiverDMIData::Sensor::%s slope=%.03f", row.name, static_cast<double>(c.slope));
    CNA_LOG_DEBUG("TransceiverDMIData::Sensor::%s offset=%.03f", row.name, static_cast<double>(c.offset));
    return c;
}

// Values and thresholds both pass through here, which keeps them in the same units for comparison.
// With external calibration, a raw temperature of 6400 with slope 1.0 and offset 128 gives 6528 /
// 256 = 25.5.
float convert(const CNA_UINT8* at, const SensorRow& row, const Calibration& c) {
    const float raw = row.is_signed ? static_cast<float>(SFPBinToShort(at)) : static_cast<float>(SFPBinToUShort(at));
    if (c.internal) return raw / row.divisor;
    if (row.slope < 0) {
        float sum = 0.0f;
        for (float k : c.coefficient) sum = sum * raw + k;  // Horner: k4 a^4 + ... + k0
        return sum / row.divisor;
    }
    return (raw * c.slope + c.offset) / row.divisor;
}

// Alarms are tested before warnings, so the more serious state wins when several flags are set.
// For a high bit of 7 the masks are 0x80 and 0x40; the high bit must be at least 1 for the low
// mask to exist.
CNA_UINT8 status_from_flags(const CNA_UINT8* data, const SensorRow& row) {
    const CNA_UINT8 alarms = data[row.flag_byte];
    const CNA_UINT8 warnings = data[row.flag_byte + kWarnFlagDistance];
    const CNA_UINT8 high = static_cast<CNA_UINT8>(1u << row.high_bit);
    const CNA_UINT8 low = static_cast<CNA_UINT8>(1u << (row.high_bit - 1));
    if (alarms & high) return CNA_DMI_STATUS_HIGH_ALARM;
    if (alarms & low) return CNA_DMI_STATUS_LOW_ALARM;
    if (warnings & high) return CNA_DMI_STATUS_HIGH_WARNING;
    if (warnings & low) return CNA_DMI_STATUS_LOW_WARNING;
    return CNA_DMI_STATUS_NORMAL;
}

// Reaching a limit counts as crossing it. Alarms come first because a value beyond the alarm limit
// is normally beyond the warning limit too: 75 with a high alarm at 80 and a high warning at 70 is
// a high warning, while 80 is a high alarm.
CNA_UINT8 status_from_thresholds(const float v[5]) {
    if (v[0] >= v[1]) return CNA_DMI_STATUS_HIGH_ALARM;
    if (v[0] <= v[2]) return CNA_DMI_STATUS_LOW_ALARM;
    if (v[0] >= v[3]) return CNA_DMI_STATUS_HIGH_WARNING;
    if (v[0] <= v[4]) return CNA_DMI_STATUS_LOW_WARNING;
    return CNA_DMI_STATUS_NORMAL;
}

}  // namespace

void sffDecodeEnvironment(const CNA_UINT8* data, size_t size, CNA_DMI_ENVIRONMENT* sensor) {
    if (!sensor) return;
    std::memset(sensor, 0, sizeof *sensor);
    if (!data || size < kSfpDataSize) return;
    const CNA_UINT8 monitoring = data[SFPDiagMonitoringTypeOffset];
    // The record stays all zero, so each valid field reads as false.
    if (!(monitoring & 0x40)) return;  // no digital diagnostics
    // This bit means that the module has already calibrated its readings, so only the divisor is
    // applied.
    const bool internal = (monitoring & 0x20) != 0;
    // The module's own flags are used only when it says it provides them; otherwise the status is
    // worked out from the converted thresholds.
    const bool flags_usable = (data[SFPEnhancedOptionsOffset] & 0x80) != 0;

    for (const SensorRow& row : kSensors) {
        const Calibration c = calibration(data, row, internal);
        float v[5];
        v[0] = convert(data + row.value, row, c);
        // Shifted by one because v[0] holds the reading itself.
        for (int i = 0; i < 4; ++i) v[i + 1] = convert(data + row.thresholds[i], row, c);
        for (int i = 0; i < 5; ++i) sensor->*row.fields[i] = v[i];
        sensor->*row.valid = CNA_TRUE;
        sensor->*row.status = flags_usable ? status_from_flags(data, row) : status_from_thresholds(v);
    }
}
