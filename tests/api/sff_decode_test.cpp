// Decoding of transceiver pages: identity texts, media type, calibrated
// sensor values and their status, each shown by small page fixtures.
#include "cna/cna_sff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Page = std::vector<CNA_UINT8>;

// Decodes hand-made transceiver pages and compares the records with worked values. A page starts
// as kSfpDataSize zero bytes; the setters write single fields and return the object, so a fixture
// reads as one chain. media_of and env_of then run the decoder over the page and hand back the
// record. Each table row brings its own page or builds a new one, so rows share no state and their
// order does not matter.
struct Pages {
    Page b = Page(kSfpDataSize, 0);
    // Pads the field with blanks and then writes the text over them. The text must not be longer
    // than len, since the copy itself is not cut.
    Pages& text(int at, int len, const std::string& s) {
        std::memset(&b[at], ' ', len);
        std::memcpy(&b[at], s.data(), s.size());
        return *this;
    }
    // Stores the low 16 bits with the high byte first, so 0x1980 becomes 0x19, 0x80.
    Pages& be16(int at, unsigned v) {
        b[at] = static_cast<CNA_UINT8>(v >> 8);
        b[at + 1] = static_cast<CNA_UINT8>(v);
        return *this;
    }
    // Copies the float's bits into an integer and writes them from the top byte down, so the
    // result does not depend on the host's byte order; 1.0 becomes 3F 80 00 00.
    Pages& be_float(int at, float f) {
        CNA_UINT32 bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<CNA_UINT8>(bits >> (24 - 8 * i));
        return *this;
    }
    Pages& byte(int at, CNA_UINT8 v) {
        b[at] = v;
        return *this;
    }
};

// Diagnostics implemented and internally calibrated, flags not implemented.
Pages internal_module() { return Pages().byte(SFPDiagMonitoringTypeOffset, 0x60); }

// The record is filled with 0xA5 before the call, so a field the decoder leaves alone shows up as
// garbage and cannot pass for an empty text or a zero.
CNA_DMI_MEDIA media_of(const Page& p) {
    CNA_DMI_MEDIA m;
    std::memset(&m, 0xA5, sizeof m);
    sffDecodeMedia(p.data(), p.size(), &m);
    return m;
}

CNA_DMI_ENVIRONMENT env_of(const Page& p) {
    CNA_DMI_ENVIRONMENT e;
    // Same filling as in media_of; the tests that expect an all-zero record depend on it.
    std::memset(&e, 0xA5, sizeof e);
    sffDecodeEnvironment(p.data(), p.size(), &e);
    return e;
}

TEST(SffMedia, IdentityTextsAndMediaType) {
    struct Case {
        const char* what;
        Pages pages;
        std::function<void(const CNA_DMI_MEDIA&)> check;
    };
    const Case cases[] = {
        {"vendor of four letters padded with blanks", Pages().text(SFPVendorNameOffset, 16, "ACME"),
         [](const CNA_DMI_MEDIA& m) { EXPECT_STREQ(m.Vendor, "ACME"); }},
        {"vendor of only blanks", Pages().text(SFPVendorNameOffset, 16, ""),
         [](const CNA_DMI_MEDIA& m) { EXPECT_STREQ(m.Vendor, ""); }},
        {"full-width fields", Pages()
                                  .text(SFPPartNumberOffset, 16, "PN-0123456789ABC")
                                  .text(SFPRevisionOffset, 4, "A1  ")
                                  .text(SFPSerialNumberOffset, 16, "SN 42"),
         [](const CNA_DMI_MEDIA& m) {
             // All 16 characters are used, with no blank to mark the end, so the decoder has to
             // add the terminating zero itself.
             EXPECT_STREQ(m.PartNumber, "PN-0123456789ABC");
             EXPECT_STREQ(m.Revision, "A1");
             // Only the blanks at the end are cut; the one inside the text stays.
             EXPECT_STREQ(m.SerialNumber, "SN 42");
         }},
        {"SR and LR bits take the first row", Pages().byte(SFPEthernetSpeed, 0x30),
         [](const CNA_DMI_MEDIA& m) {
             // 0x30 sets the bits 0x10 and 0x20 together, and the search ends at the first row
             // that matches.
             EXPECT_STREQ(m.MediaType, "10G Base-SR");
             EXPECT_EQ(m.Speed, 10000u);
         }},
        {"LRM alone", Pages().byte(SFPEthernetSpeed, 0x40),
         [](const CNA_DMI_MEDIA& m) { EXPECT_STREQ(m.MediaType, "10G Base-LRM"); }},
        {"ER is not in the table", Pages().byte(SFPEthernetSpeed, 0x80),
         [](const CNA_DMI_MEDIA& m) {
             // A bit without a row gives an empty type and speed 0 instead of a default.
             EXPECT_STREQ(m.MediaType, "");
             EXPECT_EQ(m.Speed, 0u);
         }},
        {"vendor OUI and the maker's mark",
         Pages().byte(37, 0x00).byte(38, 0x1B).byte(39, 0x21).text(SFPVendorSpecificOffset, 32, "Velnor inside"),
         [](const CNA_DMI_MEDIA& m) {
             EXPECT_EQ(m.VendorOUI[1], 0x1B);
             EXPECT_EQ(m.VendorOUI[2], 0x21);
             EXPECT_EQ(m.IsVelnorSFP, CNA_TRUE);
         }},
        {"mark in another case is not the maker's", Pages().text(SFPVendorSpecificOffset, 32, "VELNOR"),
         [](const CNA_DMI_MEDIA& m) { EXPECT_EQ(m.IsVelnorSFP, CNA_FALSE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(media_of(c.pages.b));
    }
}

// The vendor name is written before the page is cut to 83 bytes, so the empty text shows that
// short data is refused as a whole and not decoded as far as it goes.
TEST(SffMedia, ShortDataLeavesTheRecordZero) {
    Pages p = Pages().text(SFPVendorNameOffset, 16, "ACME");
    p.b.resize(83);
    CNA_DMI_MEDIA m = media_of(p.b);
    EXPECT_STREQ(m.Vendor, "");
    EXPECT_EQ(m.Speed, 0u);
}

// Temperature is a signed number in 1/256 degree: 0x1980 is 6528 / 256 = 25.5, and 0xFF00 is -256
// / 256 = -1. Voltage counts 0.1 mV, bias 2 uA and power 0.1 uW, so 33000 gives 3.3 V, 3000 gives
// 6 mA and 5000 gives 0.5 mW. Thresholds use the scale of their sensor.
TEST(SffSensors, InternalCalibration) {
    struct Case {
        const char* what;
        int offset;
        unsigned raw;
        // A pointer to member lets each row name the record field it checks.
        CNA_FP32 CNA_DMI_ENVIRONMENT::*field;
        float expect;
    };
    using E = CNA_DMI_ENVIRONMENT;
    const Case cases[] = {
        {"temperature 0x1980", SFPTemperatureOffset, 0x1980, &E::Temp, 25.5f},
        {"temperature 0xFF00 is negative", SFPTemperatureOffset, 0xFF00, &E::Temp, -1.0f},
        {"Vcc 33000", SFPVccOffset, 33000, &E::Voltage, 3.3f},
        {"bias 3000", SFPTxBiasOffset, 3000, &E::TxBias, 6.0f},
        {"transmit power 5000", SFPTxPowerOffset, 5000, &E::TxPower, 0.5f},
        {"receive power 5000", SFPRxPowerOffset, 5000, &E::RxPower, 0.5f},
        {"high temperature alarm threshold", SFPTemperatureHighAlarmOffset, 0x5000, &E::TempHighAlarm, 80.0f},
        {"low voltage warning threshold", SFPVccLowWarningOffset, 30000, &E::VoltageLowWarn, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNA_DMI_ENVIRONMENT e = env_of(internal_module().be16(c.offset, c.raw).b);
        EXPECT_FLOAT_EQ(e.*c.field, c.expect);
        // Both flags are expected in each row although only one raw value is set, so a reading of
        // 0 still counts as valid.
        EXPECT_EQ(e.TempValid, CNA_TRUE);
        EXPECT_EQ(e.RxPowerValid, CNA_TRUE);
    }
}

TEST(SffSensors, ExternalCalibration) {
    // Slope 1.0 and offset 0 with the polynomial (0, 0, 0, 1, 0) give what
    // the internal rule gives.
    auto external = [](Pages p) {
        // Sets the diagnostics bit without the internal calibration bit 0x20. The page was passed
        // by value, so the caller's raw page keeps its own type byte.
        p.byte(SFPDiagMonitoringTypeOffset, 0x40);
        for (int at : {SFPTxBiasSlopeOffset, SFPTxPowerSlopeOffset, SFPTemperatureSlopeOffset, SFPVccSlopeOffset})
            p.be16(at, 0x0100);
        // Only the linear coefficient is set; the others stay 0 from the empty page, so the power
        // equals the raw value before scaling.
        p.be_float(SFPRx_PWR1Offset, 1.0f);
        return p;
    };
    Pages raw = Pages()
                    .be16(SFPTemperatureOffset, 0x1980)
                    .be16(SFPVccOffset, 33000)
                    .be16(SFPTxBiasOffset, 3000)
                    .be16(SFPTxPowerOffset, 4000)
                    .be16(SFPRxPowerOffset, 5000)
                    .be16(SFPRxPowerHighAlarmOffset, 20000);
    // Both pages hold the same raw values and differ only in calibration data, so any difference
    // in the results comes from the calibration.
    Pages internal = raw;
    internal.byte(SFPDiagMonitoringTypeOffset, 0x60);
    CNA_DMI_ENVIRONMENT a = env_of(external(raw).b), b = env_of(internal.b);
    EXPECT_FLOAT_EQ(a.Temp, b.Temp);
    EXPECT_FLOAT_EQ(a.Voltage, b.Voltage);
    EXPECT_FLOAT_EQ(a.TxBias, b.TxBias);
    EXPECT_FLOAT_EQ(a.TxPower, b.TxPower);
    EXPECT_FLOAT_EQ(a.RxPower, 0.5f);
    EXPECT_FLOAT_EQ(a.RxPowerHighAlarm, 2.0f);

    // A real slope and a negative offset: (3000 * 2 - 1000) / 500 = 10 mA.
    Pages scaled = external(Pages().be16(SFPTxBiasOffset, 3000));
    // Slopes are in 1/256, so 0x0200 is 2.0. The offset -1000 is stored as 0xFC18 and has to be
    // read back as signed; read as 64536 it would give about 141 mA.
    scaled.be16(SFPTxBiasSlopeOffset, 0x0200).be16(SFPTxBiasOffsetOffset, static_cast<unsigned>(-1000) & 0xFFFF);
    EXPECT_FLOAT_EQ(env_of(scaled.b).TxBias, 10.0f);
    // The receive-power polynomial: 2 + 0.5 a with a = 2000 gives 1002 / 10000.
    Pages poly = external(Pages().be16(SFPRxPowerOffset, 2000));
    // These two calls overwrite the linear coefficient that external() set to 1.0 and add a
    // constant term.
    poly.be_float(SFPRx_PWR1Offset, 0.5f).be_float(SFPRx_PWR0Offset, 2.0f);
    EXPECT_FLOAT_EQ(env_of(poly.b).RxPower, 0.1002f);
}

TEST(SffSensors, StatusFromFlagsAndThresholds) {
    struct Case {
        const char* what;
        Pages pages;
        CNA_UINT8 CNA_DMI_ENVIRONMENT::*status;
        // As the rows show, 1 is a high alarm, 2 a high warning, 3 normal, 4 a low warning and 5 a
        // low alarm.
        CNA_UINT8 expect;
    };
    using E = CNA_DMI_ENVIRONMENT;
    // The 0x80 in the enhanced options makes the flags count. Values and thresholds all stay 0,
    // which by thresholds would read as equal to the high alarm, so the normal status in the row
    // without flags shows that the flags decide alone.
    auto flags = [](CNA_UINT8 alarm0, CNA_UINT8 alarm1, CNA_UINT8 warn0, CNA_UINT8 warn1) {
        return internal_module()
            .byte(SFPEnhancedOptionsOffset, 0x80)
            .byte(SFPAlarmFlags0Offset, alarm0)
            .byte(SFPAlarmFlags1Offset, alarm1)
            .byte(SFPWarnFlags0Offset, warn0)
            .byte(SFPWarnFlags1Offset, warn1);
    };
    // Thresholds of the temperature: alarms at 80 / -10, warnings at 70 / 0.
    auto temp = [](unsigned value) {
        // Leaves the enhanced options at 0, so the thresholds decide. One degree is 256 steps, and
        // -10 degrees is stored as 0xF600.
        return internal_module()
            .be16(SFPTemperatureHighAlarmOffset, 80 * 256)
            .be16(SFPTemperatureLowAlarmOffset, static_cast<unsigned>(-10 * 256) & 0xFFFF)
            .be16(SFPTemperatureHighWarningOffset, 70 * 256)
            .be16(SFPTemperatureLowWarningOffset, 0)
            .be16(SFPTemperatureOffset, value);
    };
    // Both alarms are tested before either warning, so a low alarm wins over a high warning. A
    // value equal to a threshold already counts as having reached it.
    const Case cases[] = {
        {"temperature high alarm and warning: alarm first", flags(0x80, 0, 0x80, 0), &E::TempStatus, 1},
        {"temperature low alarm before high warning", flags(0x40, 0, 0x80, 0), &E::TempStatus, 5},
        {"voltage high warning", flags(0, 0, 0x20, 0), &E::VoltageStatus, 2},
        {"bias low warning", flags(0, 0, 0x04, 0), &E::TxBiasStatus, 4},
        {"transmit power low alarm", flags(0x01, 0, 0, 0), &E::TxPowerStatus, 5},
        {"receive power flags in the second bytes", flags(0, 0x80, 0, 0), &E::RxPowerStatus, 1},
        {"receive power not moved by the first bytes", flags(0xFF, 0, 0xFF, 0), &E::RxPowerStatus, 3},
        {"no flags set", flags(0, 0, 0, 0), &E::TempStatus, 3},
        {"value equal to high warning", temp(70 * 256), &E::TempStatus, 2},
        {"value equal to high alarm", temp(80 * 256), &E::TempStatus, 1},
        {"value between the warnings", temp(25 * 256), &E::TempStatus, 3},
        {"value equal to low warning", temp(0), &E::TempStatus, 4},
        {"value below low alarm", temp(static_cast<unsigned>(-20 * 256) & 0xFFFF), &E::TempStatus, 5},
        {"flags unusable: thresholds decide even with flags set",
         temp(25 * 256).byte(SFPAlarmFlags0Offset, 0x80), &E::TempStatus, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(env_of(c.pages.b).*c.status, c.expect);
    }
}

TEST(SffSensors, WithoutDiagnosticsOrWholePagesTheRecordStaysZero) {
    const CNA_DMI_ENVIRONMENT zero{};
    // 0x20 alone claims internal calibration but lacks the 0x40 that announces diagnostics, so the
    // temperature in the page must not be decoded.
    Pages no_ddm = Pages().byte(SFPDiagMonitoringTypeOffset, 0x20).be16(SFPTemperatureOffset, 0x1980);
    CNA_DMI_ENVIRONMENT e = env_of(no_ddm.b);
    // Compares the whole record byte by byte, so one field left with the 0xA5 filling is enough to
    // fail.
    EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0);

    Pages cut = internal_module().be16(SFPTemperatureOffset, 0x1980);
    // One byte less than a whole page is already too short.
    cut.b.resize(kSfpDataSize - 1);
    e = env_of(cut.b);
    EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0);
}

TEST(SffHelpers, CopyAndTableLookUp) {
    char dest[8];
    // Eight bytes hold seven characters and the terminating zero, so the text ends at G although
    // ten were offered.
    copySFPString(dest, "ABCDEFGHIJ", sizeof dest, 10);
    EXPECT_STREQ(dest, "ABCDEFG");  // cut to the destination
    copySFPString(dest, "AB  ", sizeof dest, 4);
    EXPECT_STREQ(dest, "AB");
    // The buffer still holds "AB", so a null source has to empty it and not just return.
    copySFPString(dest, nullptr, sizeof dest, 4);
    EXPECT_STREQ(dest, "");

    char desc[4];
    EXPECT_EQ(findSFPTableDesc(desc, sizeof desc, 0x20, EthernetTypeTbl), CNA_TRUE);
    EXPECT_STREQ(desc, "10G");  // bounded by the destination
    // None of the bits in 0x0F has a row. The description is emptied as well, so the "10G" of the
    // call before does not remain.
    EXPECT_EQ(findSFPTableDesc(desc, sizeof desc, 0x0F, EthernetTypeTbl), CNA_FALSE);
    EXPECT_STREQ(desc, "");

    const CNA_UINT8 f[4] = {0x3F, 0x80, 0x00, 0x00};
    EXPECT_FLOAT_EQ(SFPBinToFloat(f), 1.0f);
    // The same two bytes, high byte first, are read once as signed and once as unsigned.
    const CNA_UINT8 s[2] = {0xFF, 0xFE};
    EXPECT_EQ(SFPBinToShort(s), -2);
    EXPECT_EQ(SFPBinToUShort(s), 0xFFFE);
}

}  // namespace
