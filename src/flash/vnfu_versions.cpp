// Image and flash versions.
#include "flash/vnfu_versions.h"

#include "flash/vnfu_cardtype.h"
#include "flash/vnfu_components.h"
#include "flash/vnfu_ilt.h"
#include "flash/vnfu_sequence.h"
#include "flash/vnfu_vpd.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

using flash::ByteReader;
using flash::Bytes;

namespace {

using V = VNFU_FW_IMAGE_VERSIONS;
using MV = MultibootVersions;
using Text = char (V::*)[VNFU_VERSION_TEXT_SIZE];
using Field = VN_UINT8 MV::*;

// ThreePart pads the second and third number to two digits and Plain does not, so 8, 1, 5 gives
// "8.01.05" or "8.1.5". TwoPart leaves out the third number. The two hex forms split the first
// byte into its hex digits: 0x21 and 0x0a give "2.0.1.a" as NicHex and "2.1.a" as IscsiEfiHex.
enum class Form { ThreePart, TwoPart, Plain, NicHex, IscsiEfiHex };

// A text is written only when one of its bytes is not 0.
void put_version(V* v, Text text, Form form, VN_UINT8 a, VN_UINT8 b, VN_UINT8 c = 0) {
    // With nothing to write, the field keeps what it held: the empty text left by the caller's
    // memset, or the text of an earlier call for the same field.
    if (a == 0 && b == 0 && c == 0) return;
    char* out = v->*text;
    // "%.2x" gives a byte exactly two digits, so hex[0] and hex[1] are both digits in the hex
    // forms, even for a value below 0x10.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%.2x", a);
    switch (form) {
        case Form::ThreePart: std::snprintf(out, VNFU_VERSION_TEXT_SIZE, "%u.%.2u.%.2u", a, b, c); break;
        case Form::TwoPart: std::snprintf(out, VNFU_VERSION_TEXT_SIZE, "%u.%u", a, b); break;
        case Form::Plain: std::snprintf(out, VNFU_VERSION_TEXT_SIZE, "%u.%u.%u", a, b, c); break;
        case Form::NicHex: std::snprintf(out, VNFU_VERSION_TEXT_SIZE, "%c.0.%c.%x", hex[0], hex[1], b); break;
        case Form::IscsiEfiHex: std::snprintf(out, VNFU_VERSION_TEXT_SIZE, "%c.%c.%x", hex[0], hex[1], b); break;
    }
}

// Boot-code texts of one protocol: BIOS, FCode, EFI, each with its form.
struct BootTexts {
    VN_UINT32 type;
    // The four arrays below run in parallel: index k picks the text, its major and minor byte and
    // its form, so a change to the order in one must be made in all of them.
    Text text[3];
    Field major[3];
    Field minor[3];
    Form form[3];
};

// One row per protocol, found by its type and not by its position. The forms differ within the
// iSCSI row: BIOS and FCode are decimal, while EFI takes its major number apart into hex digits.
constexpr BootTexts kBootTexts[] = {
    {VNFU_BOOT_NIC,
     {&V::NicBiosBoot, &V::NicFCodeBoot, &V::NicEFIBoot},
     {&MV::NewPxeBootVersionMajor, &MV::NewNicFCodeVersionMajor, &MV::NewNicEfiVersionMajor},
     {&MV::NewPxeBootVersionMinor, &MV::NewNicFCodeVersionMinor, &MV::NewNicEfiVersionMinor},
     {Form::NicHex, Form::NicHex, Form::NicHex}},
    {VNFU_BOOT_FCOE,
     {&V::FCoEBiosBoot, &V::FCoEFCodeBoot, &V::FCoEEFIBoot},
     {&MV::NewFCoEBiosVersionMajor, &MV::NewFCoEFCodeVersionMajor, &MV::NewFCoEEFIVersionMajor},
     {&MV::NewFCoEBiosVersionMinor, &MV::NewFCoEFCodeVersionMinor, &MV::NewFCoEEFIVersionMinor},
     {Form::TwoPart, Form::TwoPart, Form::TwoPart}},
    {VNFU_BOOT_FC,
     {&V::FCBiosBoot, &V::FCFCodeBoot, &V::FCEFIBoot},
     {&MV::NewBiosVersionMajor, &MV::NewFCodeVersionMajor, &MV::NewEFIVersionMajor},
     {&MV::NewBiosVersionMinor, &MV::NewFCodeVersionMinor, &MV::NewEFIVersionMinor},
     {Form::TwoPart, Form::TwoPart, Form::TwoPart}},
    {VNFU_BOOT_ISCSI,
     {&V::iSCSIBiosBoot, &V::iSCSIFCodeBoot, &V::iSCSIEFIBoot},
     {&MV::NewiSCSIBiosVersionMajor, &MV::NewiSCSIFCodeVersionMajor, &MV::NewiSCSIEfiVersionMajor},
     {&MV::NewiSCSIBiosVersionMinor, &MV::NewiSCSIFCodeVersionMinor, &MV::NewiSCSIEfiVersionMinor},
     {Form::TwoPart, Form::TwoPart, Form::IscsiEfiHex}},
};

// Copies the boot versions of one protocol from mv into its three texts. A type without a row
// writes nothing, and a version whose two bytes are 0 leaves its text as it was.
void put_boot(V* v, const MV& mv, VN_UINT32 type) {
    for (const BootTexts& t : kBootTexts) {
        if (t.type != type) continue;
        for (int k = 0; k < 3; ++k) put_version(v, t.text[k], t.form[k], mv.*t.major[k], mv.*t.minor[k]);
    }
}

// Writes the same three numbers in two spellings: 2, 1, 5 becomes "2.01.05" in the first field and
// "2.1.5" in the second. Unlike put_version it also writes when all three are 0.
void put_multiboot(V* v, VN_UINT8 a, VN_UINT8 b, VN_UINT8 c) {
    std::snprintf(v->MultiBootVersion, VNFU_VERSION_TEXT_SIZE, "%d.%.2d.%.2d", a, b, c);
    std::snprintf(v->MultiBootVersionF2, VNFU_VERSION_TEXT_SIZE, "%u.%u.%u", a, b, c);
}

}  // namespace

// The second way to recognise an image, used when the table header does not validate. The smallest
// size accepted is 0xC0002 bytes, and the size is tested before the signature is looked at.
bool vnfuValidateMBV(Bytes image) {
    if (image.size() <= 0xC0001) {
        vnfuLogMessage(VNFU_LOG_WARNING, "vnfuValidateMBV: Image too small");
        return false;
    }
    if (!ByteReader(image).equals(VNFU_MBV_OFFSET, "VMBV", 4)) {
        vnfuLogMessage(VNFU_LOG_WARNING, "vnfuValidateMBV: Invalid signature");
        return false;
    }
    return true;
}

// Fills the version texts from an image file. An image with a valid table yields the multiboot and
// component versions; one with just the "VMBV" block yields the multiboot version alone. After a
// failure the record may be partly filled, so callers should go by the status.
VNFU_STATUS vnfuGetFirmwareImageVersion(VNFU_FW_IMAGE_VERSIONS* pVersions, Bytes image) {
    if (!pVersions || !image.data()) return VNFU_STATUS_INVALID_PARAMETER;
    // The clearing must come first, because put_version skips versions that are all 0 and relies
    // on the field being an empty string already.
    std::memset(pVersions, 0, sizeof *pVersions);
    if (vnfuILT_ValidateILTHeader(image)) {
        // Once the header has validated, a wrong signature ends the call. The "VMBV" block is
        // tried only when the header check itself fails.
        if (!vnfuILT_Header_CompareSignature(image)) {
            vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFirmwareImageVersion: Invalid ILTHeader signature");
            return VNFU_STATUS_ILT_CORRUPT;
        }
        // The result is dereferenced without a test, so this line has to stay behind the header
        // check above.
        const ILT_Header_t h = *vnfuILT_GetHeader(image);
        put_multiboot(pVersions, h.imageVersion[0], h.imageVersion[1], h.imageVersion[2]);
        MultibootVersions mv{};
        // The multiboot texts are already written here and stay in the record if reading the
        // component versions fails.
        const VNFU_STATUS st = vnfuGetImageFWVersions(image, &mv);
        if (st != VNFU_STATUS_SUCCESS) return st;
        V* v = pVersions;
        // These firmware texts are padded ("8.01.05"), whereas vnfuGetFlashVersions writes the NIC
        // firmware unpadded ("8.1.5"). Equal versions can therefore differ as strings.
        put_version(v, &V::FCFirmwareVersion, Form::ThreePart, mv.NewRiscFwVersionMajor, mv.NewRiscFwVersionMinor,
                    mv.NewRiscFwVersionSubMinor);
        put_version(v, &V::FCoEFirmwareVersion, Form::ThreePart, mv.NewFCoERiscFwVersionMajor,
                    mv.NewFCoERiscFwVersionMinor, mv.NewFCoERiscFwVersionSubMinor);
        put_version(v, &V::NICFirmwareVersion, Form::ThreePart, mv.NewMpiFwVersionMajor, mv.NewMpiFwVersionMinor,
                    mv.NewMpiFwVersionSubMinor);
        // This goes to the same field as the call before it. A nonzero R4V version replaces the
        // MPI one, and an R4V version of 0.0.0 leaves the MPI text standing, so the order of the
        // two calls matters.
        put_version(v, &V::NICFirmwareVersion, Form::ThreePart, mv.NewR4VFirmwareVersionMajor,
                    mv.NewR4VFirmwareVersionMinor, mv.NewR4VFirmwareVersionSubMinor);
        for (VN_UINT32 type : {VNFU_BOOT_NIC, VNFU_BOOT_FCOE, VNFU_BOOT_FC, VNFU_BOOT_ISCSI}) put_boot(v, mv, type);
        // The last three texts use the unpadded form, the same "%u.%u.%u" that
        // vnfuGetFlashVersions uses for them.
        put_version(v, &V::CRBInit, Form::Plain, mv.NewCRBinitVersionMajor, mv.NewCRBinitVersionMinor,
                    mv.NewCRBinitVersionSubMinor);
        put_version(v, &V::BootLoader, Form::Plain, mv.NewBootlaoderVersionMajor, mv.NewBootlaoderVersionMinor,
                    mv.NewBootlaoderVersionSubMinor);
        put_version(v, &V::PegTune, Form::Plain, mv.NewPegtuneVersionMajor, mv.NewPegtuneVersionMinor,
                    mv.NewPegtuneVersionSubMinor);
        return VNFU_STATUS_SUCCESS;
    }
    if (vnfuValidateMBV(image)) {
        ByteReader r(image);
        // The three version bytes follow directly behind the four signature characters. The reads
        // are dereferenced untested and lean on vnfuValidateMBV having passed.
        put_multiboot(pVersions, *r.u8(VNFU_MBV_OFFSET + 4), *r.u8(VNFU_MBV_OFFSET + 5), *r.u8(VNFU_MBV_OFFSET + 6));
        return VNFU_STATUS_SUCCESS;
    }
    vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFirmwareImageVersion: Invalid ILTHeader");
    return VNFU_STATUS_ILT_CORRUPT;
}

namespace {

// One adapter region read into a buffer of its size.
struct Reader {
    void* port;
    VN_UINT32 deviceID;
    // Must not be null, since read() dereferences it; vnfuGetFlashVersions tests the row before it
    // builds a Reader. The read function inside the row may be null.
    const DEVICE_UPDATE_FUNCTIONS* row;

    // Sizes buf for the region, then fills it from the adapter. The first nonzero status is logged
    // and handed back unchanged, which lets the caller recognise VNFU_STATUS_REGION_NOT_IN_FLT.
    // The step text serves the log lines only.
    VNFU_STATUS read(VN_UINT32 region, std::vector<VN_UINT8>& buf, const char* step) const {
        VN_UINT32 len = 0;
        VNFU_STATUS st = vnfuMakeFlashRegionBuffer(port, deviceID, region, &len, &buf);
        if (st != 0) {
            vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFlashVersions: vnfuMakeFlashRegionBuffer(%s %x) failed with error %u",
                           step, region, static_cast<unsigned>(st));
            return st;
        }
        // A device row without a read function counts as a failed read with status 1.
        st = row->vnfuReadFlashRegion ? row->vnfuReadFlashRegion(port, region, len, buf.data()) : 1;
        if (st != 0)
            vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFlashVersions: vnfuReadFlashRegion(%s %x) failed with error %u", step,
                           region, static_cast<unsigned>(st));
        return st;
    }
};

// "1.2.3" of a firmware text behind "ersion" in the first bytes of a region.
std::string firmware_text(const std::vector<VN_UINT8>& buf) {
    // At least 256 bytes are needed; a shorter region gives an empty text, not an error.
    if (buf.size() <= 255) return {};
    const std::string text(reinterpret_cast<const char*>(buf.data()), 255);  // byte 255 ends the text
    // Leaving out the first letter matches "Version" as well as "version". The string was built
    // with an explicit length, so 0 bytes in front of the word do not stop the search.
    const std::size_t at = text.find("ersion");
    if (at == std::string::npos || at > 223) return {};
    std::size_t i = at + 6;
    while (i < text.size() && text[i] == ' ') ++i;
    // Copies up to a space, a '$', a 0 byte or 23 characters, whichever comes first: "Version
    // 8.01.02 $" gives "8.01.02".
    std::string v;
    while (i < text.size() && text[i] != ' ' && text[i] != '$' && text[i] != '\0' && v.size() < 23) v += text[i++];
    return v;
}

}  // namespace

// Reads the versions from the adapter itself, in the order VPD, firmware, boot code, trailer
// blobs. The first step that fails ends the call with its status, and the texts written before it
// remain in the record.
VNFU_STATUS vnfuGetFlashVersions(void* portID, VN_UINT32 deviceID, VN_UINT32, VNFU_FW_IMAGE_VERSIONS* pVersions) {
    if (!pVersions) return VNFU_STATUS_MISSING_OUTPUT;
    std::memset(pVersions, 0, sizeof *pVersions);
    const DEVICE_UPDATE_FUNCTIONS* row = flash::find_device(deviceID);
    const auto id = static_cast<int32_t>(deviceID);
    const bool r4v = vnfuIsR4VDevice(id), kestra = vnfuIsKestraDevice(id), vintra = vnfuIsVintraDevice(id);
    // Both are required: a row in the device table for the read functions and one of the three
    // families, which decides the regions read below.
    if (!row || !(r4v || kestra || vintra)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetFlashVersions: DeviceID HW not supported");
        return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    }
    const Reader rd{portID, deviceID, row};
    V* v = pVersions;
    // This one buffer is reused by all the reads, so each step must take out its versions before
    // the next read replaces the contents.
    std::vector<VN_UINT8> buf;

    // VPD: the multiboot version from "RM" or "V9".
    VNFU_STATUS st = rd.read(ILT_REGION_VPD, buf, "VPD");
    if (st != 0) return st;
    VNFU_VPD_INFO info;
    st = vnfuGetVPDInfoFromBuf(buf, &info);
    if (st != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFlashVersions: vnfuGetVPDInfoFromBuf() failed with error %u",
                       static_cast<unsigned>(st));
        return st;
    }
    // The first entry that matches decides, and finding none is no error: the multiboot texts then
    // stay empty. An "RM" entry that vpd_fill_info derived from a "V" keyword is found here too.
    for (VN_UINT32 k = 0; k < info.NumEntries; ++k) {
        const VNFU_VPD_ENTRY& e = info.Entries[k];
        if (std::strcmp(e.Tag, "RM") != 0 && std::strcmp(e.Tag, "V9") != 0) continue;
        const std::string value = e.FieldData;
        // Takes the digits in pairs: "020105" gives 2, 1 and 5. A position behind the end of the
        // value gives 0, as does text that does not start with a number. The third number takes
        // all the rest and is cut to a byte, so 300 would become 44.
        auto number = [&value](std::size_t from, std::size_t len) {
            return from < value.size() ? static_cast<VN_UINT8>(std::atoi(value.substr(from, len).c_str())) : 0;
        };
        put_multiboot(v, number(0, 2), number(2, 2), number(4, std::string::npos));
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetFlashVersions: MultiBootVersion=%s", v->MultiBootVersion);
        break;
    }

    // Firmware: R4V keeps it in 0x74 unless its table has none.
    VN_UINT32 fw = r4v ? ILT_REGION_R4V_FW_54 : ILT_REGION_FW;
    st = rd.read(fw, buf, "FW");
    // Only a region missing from the table leads to the second try; other read errors end the call
    // at once.
    if (st == VNFU_STATUS_REGION_NOT_IN_FLT && r4v) st = rd.read(fw = ILT_REGION_FW, buf, "FW");
    if (st != 0) return st;
    {
        ByteReader r(buf);
        // Major and minor are single bytes at offsets 4 and 5, and the third part is a
        // little-endian 16-bit number at offset 6: 08 01 05 00 gives "8.1.5". Bytes beyond a short
        // region count as 0.
        std::snprintf(v->NICFirmwareVersion, VNFU_VERSION_TEXT_SIZE, "%u.%u.%u", r.u8(4).value_or(0),
                      r.u8(5).value_or(0), r.u16le(6).value_or(0));
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetFlashVersions: NICFirmwareVersion=%s", v->NICFirmwareVersion);
    }
    // Only this family has its FCoE and FC firmware read; for the others both texts stay empty.
    if (kestra) {
        struct {
            VN_UINT32 region;
            Text text;
            const char *step, *line;
        } const fc_steps[] = {
            {ILT_REGION_FCOE_FW, &V::FCoEFirmwareVersion, "FW", "vnfuGetFlashVersions: FCoEFirmwareVersion=%s"},
            {ILT_REGION_FC_FW, &V::FCFirmwareVersion, "FC FW", "vnfuGetFlashVersions: FCFirmwareVersion=%s"},
        };
        for (const auto& s : fc_steps) {
            if ((st = rd.read(s.region, buf, s.step)) != 0) return st;
            // A region without a recognisable version leaves an empty text and the call goes on.
            // The text comes from flash, so it is passed as an argument to "%s" and not as the
            // format.
            std::snprintf(v->*s.text, VNFU_VERSION_TEXT_SIZE, "%s", firmware_text(buf).c_str());
            vnfuLogMessage(VNFU_LOG_DEBUG, s.line, v->*s.text);
        }
    }

    // Boot code of each protocol the family carries.
    struct BootStep {
        VN_UINT32 region;
        VN_UINT32 type;
        const char* step;
        bool present;
    } const boot_steps[] = {
        {ILT_REGION_NIC_BOOT, VNFU_BOOT_NIC, "NIC BOOT", true},
        {r4v ? VN_UINT32{ILT_REGION_FC_BOOT} : VN_UINT32{ILT_REGION_FCOE_BOOT}, VNFU_BOOT_FCOE, "FCoE BOOT", true},
        {ILT_REGION_FC_BOOT, VNFU_BOOT_FC, "FC BOOT", kestra},
        {ILT_REGION_ISCSI_BOOT, VNFU_BOOT_ISCSI, "iSCSI BOOT", true},
    };
    // An R4V device has its FCoE boot code read from the FC boot region, yet it is parsed and
    // stored as FCoE. The separate FC step is left to the Kestra family.
    for (const BootStep& s : boot_steps) {
        if (!s.present) continue;
        if ((st = rd.read(s.region, buf, s.step)) != 0) return st;
        // A fresh record for each pass keeps the versions of one protocol out of the next.
        MultibootVersions mv{};
        st = vnfuGetImageBootVersions(buf, &mv, s.type);
        if (st != 0) {
            vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFlashVersions: vnfuGetImageBootVersions(%s) failed with error %u",
                           s.step, static_cast<unsigned>(st));
            return st;
        }
        put_boot(v, mv, s.type);
    }

    // Trailer-carrying blobs.
    struct TrailerStep {
        VN_UINT32 region;
        Text text;
        const char *step, *line;
    } const trailer_steps[] = {
        {ILT_REGION_PEGTUNE, &V::PegTune, "PegTune", "vnfuGetFlashVersions: PegTune=%s"},
        {ILT_REGION_CRBINIT, &V::CRBInit, "CRBINIT", "vnfuGetFlashVersions: CRBInit=%s"},
        {ILT_REGION_BOOTLOADER, &V::BootLoader, "BOOTLOADER", "vnfuGetFlashVersions: BootLoader=%s"},
    };
    for (const TrailerStep& s : trailer_steps) {
        if ((st = rd.read(s.region, buf, s.step)) != 0) return st;
        // The result of the trailer call is not looked at. If it leaves the three bytes alone, the
        // text reads "0.0.0", whereas the image path leaves the text empty for zeros.
        VN_UINT8 ver[3] = {0, 0, 0};
        vnfu_trailer_version(buf, ver);
        std::snprintf(v->*s.text, VNFU_VERSION_TEXT_SIZE, "%u.%u.%u", ver[0], ver[1], ver[2]);
        vnfuLogMessage(VNFU_LOG_DEBUG, s.line, v->*s.text);
    }
    return VNFU_STATUS_SUCCESS;
}
