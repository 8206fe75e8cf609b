// BIOS, EFI and FCode patches and checks, both library generations.
#include "flash/vnfu_bios.h"

#include "flash/vnfu_rom.h"
#include "wqm_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using flash::ByteReader;
using flash::Bytes;
using flash::MutableBytes;

namespace {

// Writes adapter-specific fields into BIOS, EFI and FCode images and checks whether an image suits
// a given hardware type. Both library generations share the same bodies: the public functions at
// the end only choose a set of table columns or the `older` flag, which changes the devices known
// and the result codes. The patches look their device up in one table by its chip-type text. They
// do not renew the BIOS checksum, so vnfuComputeChecksum with update set has to follow them before
// a common BIOS image can pass validation.
constexpr int kMiss = -1;  // the look-up misses: result 9, bytes unchanged
constexpr int kKept = -2;  // known, byte 20 left as it is

// One device per row: the adapter-type code each BIOS patch writes to byte
// 20, whether it writes the device ID to bytes 42-43, and whether the EFI and
// FCode patches know it.
struct PatchRow {
    VN_UINT16 device;
    // Holds a byte value, kMiss or kKept. It is an int so that the two negative marks cannot
    // collide with a real code.
    int bios_code;
    bool bios_did;
    int iscsi_code;
    bool iscsi_did;
    int older_code;
    bool older_did;
    // Only the older EFI and FCode patches ask for this; the newer ones accept every device that
    // has a row.
    bool older_efi;
};

// Code and device ID are looked up separately. For 0x8001 the iSCSI patch has kMiss beside true,
// so it writes the device ID and still returns 9.
constexpr PatchRow kPatchRows[] = {
    {0x8001, 0x32, true, kMiss, true, 0x32, true, true},
    {0x8021, 0x33, true, 0x33, true, 0x33, true, false},
    {0x8022, kMiss, false, 0x35, true, kMiss, false, false},
    {0x2031, kKept, true, kMiss, false, kMiss, false, false},
    {0x8031, kKept, true, kMiss, false, kMiss, false, false},
    {0x8032, kKept, true, kKept, true, kMiss, false, false},
    {0x8041, 0x41, true, kMiss, false, kMiss, false, false},
    {0x8042, 0x42, true, 0x42, true, kMiss, false, false},
    {0x8044, 0x44, true, kMiss, false, kMiss, false, false},
};

// The columns of one BIOS patch.
struct BiosPatch {
    // Pointers to members pick the column, so update_bios can read row->*p.code without knowing
    // which patch it is working for.
    int PatchRow::*code;
    bool PatchRow::*did;
    const char* unknown;  // error line with the chip-type text
    bool newer;           // 17 characters and four blanks, else the whole text and one blank
};

constexpr BiosPatch kNewer{&PatchRow::bios_code, &PatchRow::bios_did, "vnfuUpdateImage: Unknown hardware type (%s)!",
                           true};
constexpr BiosPatch kISCSI{&PatchRow::iscsi_code, &PatchRow::iscsi_did,
                           "UpdateiSCSIImage: Unknown hardware type (%s)!", true};
constexpr BiosPatch kOlder{&PatchRow::older_code, &PatchRow::older_did, "UpdateImage: Unknown hardware type (%s)!",
                           false};

// The older library's lines end in the storage path's log.
void unknown_type(const BiosPatch& p, const char* chipType) {
    // A null text is replaced by an empty one, because %s needs a valid string.
    if (p.newer)
        vnfuLogMessage(VNFU_LOG_ERROR, p.unknown, chipType ? chipType : "");
    else
        wqmflash::log(WQM_LOG_INFO, p.unknown, chipType ? chipType : "");
}

// The whole text must match, prefix and capital hex digits included: "CHX8021" finds its row,
// while "8021" or null finds none.
const PatchRow* find_row(const char* chipType) {
    if (!chipType) return nullptr;
    for (const PatchRow& row : kPatchRows)
        if (flash::chip_type_text(row.device) == chipType) return &row;
    return nullptr;
}

// The hardware type text of a chip-type text: "CHX8021" -> "8021".
std::string hw_of(const char* chipType) {
    std::string t = chipType ? chipType : "";
    return t.find("CHX") != std::string::npos ? t.substr(std::min<std::size_t>(3, t.size())) : t;
}

// Fills in the model name, hardware type, adapter-type code, subsystem vendor ID and device ID of
// the BIOS image at off. Returns 0, or 9 if the code or the device ID is not known for this chip;
// the other fields have been written even then, so a 9 does not mean an unchanged buffer.
VN_UINT8 update_bios(const BiosPatch& p, VN_UINT32 ssvid, MutableBytes b, const char* model, const char* chipType,
                     std::size_t off) {
    // Clears the whole model area first, so that nothing of a longer earlier name stays behind a
    // shorter one.
    for (std::size_t i = BIOS_MODEL; i < BIOS_MODEL_END; ++i) flash::put_u8(b, off + i, 0);
    const std::size_t len = model ? std::strlen(model) : 0;
    const std::size_t n = std::min<std::size_t>(len, p.newer ? 17 : 18);
    for (std::size_t i = 0; i < n; ++i) flash::put_u8(b, off + BIOS_MODEL + i, static_cast<VN_UINT8>(model[i]));
    // Blanks and a terminator behind the text, within the model area only.
    const std::size_t blanks = p.newer ? 4 : 1;
    // For the seven characters of "CHX8021" the newer patch puts blanks at positions 7 to 10 and a
    // zero at 11. The older one puts a single blank at 7 and relies on the zeros written above.
    // Whatever would pass the end of the model area is left out.
    for (std::size_t i = BIOS_MODEL + n; i < BIOS_MODEL + n + blanks && i < BIOS_MODEL_END; ++i)
        flash::put_u8(b, off + i, ' ');
    if (p.newer && BIOS_MODEL + n + 4 < BIOS_MODEL_END) flash::put_u8(b, off + BIOS_MODEL + n + 4, 0);
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateImage: offset=0x%zx model=%s len=%zu", off, model ? model : "", n);

    const std::string hw = hw_of(chipType);
    // At most four characters are written; a shorter text leaves the remaining bytes as they were.
    for (std::size_t i = 0; i < std::min<std::size_t>(4, hw.size()); ++i)
        flash::put_u8(b, off + BIOS_HW_TYPE + i, static_cast<VN_UINT8>(hw[i]));
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateImage: chip type %s hardware type %s", chipType ? chipType : "",
                   hw.c_str());

    VN_UINT8 result = 0;
    const PatchRow* row = find_row(chipType);
    const int code = row ? row->*p.code : kMiss;
    if (code == kMiss) {
        unknown_type(p, chipType);
        result = 9;
    } else if (code != kKept) {
        flash::put_u8(b, off + BIOS_ADAPTER_TYPE_CODE, static_cast<VN_UINT8>(code));
    }
    // Only the low 16 bits of ssvid are stored.
    flash::put_u16le(b, off + BIOS_SSVID, static_cast<VN_UINT16>(ssvid));
    ByteReader r(b);
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateImage: device ID bytes before %02x %02x", r.u8(off + 43).value_or(0),
                   r.u8(off + 42).value_or(0));
    // Independent of the code above, so a chip without a row logs the unknown type twice and
    // returns 9.
    if (row && row->*p.did) {
        flash::put_u16le(b, off + BIOS_DEVICE_ID, row->device);
    } else {
        unknown_type(p, chipType);
        result = 9;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateImage: device ID bytes after %02x %02x", r.u8(off + 43).value_or(0),
                   r.u8(off + 42).value_or(0));
    return result;
}

// EFI and FCode patches: the device ID into the data structure's `did`.
VN_UINT8 update_did(bool older, MutableBytes b, const char* chipType, std::size_t off, const char* unknown) {
    const PatchRow* row = find_row(chipType);
    // The older patches know only devices marked older_efi, which is 0x8001 alone. An unknown
    // device leaves the image unchanged and gives 9 in the older generation and 1 in the newer.
    if (!row || (older && !row->older_efi)) {
        if (unknown) vnfuLogMessage(VNFU_LOG_ERROR, unknown, chipType ? chipType : "");
        return older ? 9 : 1;
    }
    ByteReader r(b);
    // Bytes 24 and 25 of a PCI option ROM hold the offset of its PCI data structure, counted from
    // the start of the image. With off = 0x200 and a stored 0x1C, the structure starts at 0x21C.
    const std::size_t did = off + r.u16le(off + 24).value_or(0) + PCI_DATA_DID;
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateImage: did before %04x", r.u16le(did).value_or(0));
    flash::put_u16le(b, did, row->device);
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateImage: did after %04x", r.u16le(did).value_or(0));
    return 0;
}

// The value the checksum byte of the BIOS image at `off` must hold so that
// all byte 2 x 512 bytes of the image sum to 0, and where that byte lies.
// Nothing when that size is 0 or runs past the buffer: the size byte is
// checked before any byte is summed.
std::optional<VN_UINT8> bios_complement(Bytes b, std::size_t off, std::size_t* last) {
    ByteReader r(b);
    // The size byte counts blocks of 512 bytes: 4 means 2048 bytes, of which the first 2047 are
    // summed.
    const std::size_t size = std::size_t{r.u8(off + BIOS_SIZE_BLOCKS).value_or(0)} * 512;
    if (size == 0 || !r.fits(off, size)) return std::nullopt;
    VN_UINT8 sum = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) sum = static_cast<VN_UINT8>(sum + b[off + i]);
    *last = off + size - 1;
    // A sum of 0xF0 gives 0x10; a sum of 0 gives 0x100, which the cast turns into 0. The checksum
    // byte itself is not in the sum, so the answer is the same before and after it is written.
    return static_cast<VN_UINT8>(0x100 - sum);
}

// 55 AA opens every PCI option ROM. A byte outside the buffer compares unequal, so a buffer that
// is too short counts as having no signature.
bool has_rom_signature(const ByteReader& r, std::size_t off) { return r.u8(off) == 0x55 && r.u8(off + 1) == 0xAA; }

// The data structure's `did` of the image at `off` as "%02x%02x" (high, low);
// empty when it cannot be read.
std::string did_text(const ByteReader& r, std::size_t off) {
    auto dataoffset = r.u16le(off + 24);
    auto did = dataoffset ? r.u16le(off + *dataoffset + PCI_DATA_DID) : std::nullopt;
    if (!did) return {};
    char t[8];
    // Gives four lower-case hex digits: 0x8031 becomes "8031". The checks below rely on this form.
    std::snprintf(t, sizeof t, "%02x%02x", *did >> 8, *did & 0xFF);
    return t;
}

// Adapter-type codes that a common BIOS for 8001, 8021 or 8022 must not carry. The codes 0x32 and
// 0x33, which the patches write for 8001 and 8021, are not among them.
constexpr VN_UINT8 kOlderChipCodes[] = {0x1D, 0x1F, 0x20, 0x21, 0x22, 0x25, 0x28, 0x29, 0x2F, 0x31};

bool older_chip_code(VN_UINT8 code) {
    return std::find(std::begin(kOlderChipCodes), std::end(kOlderChipCodes), code) != std::end(kOlderChipCodes);
}

// A standard BIOS is judged only by the four hardware-type characters stored in it. A common BIOS
// must have an adapter-type code that suits the hardware and then a correct checksum. Returns 0
// when it passes, 10 for the wrong hardware and 12 for the checksum.
VN_UINT8 validate_bios(bool older, Bytes b, const char* hwType, std::size_t off) {
    ByteReader r(b);
    const std::string hw = hwType ? hwType : "";
    if (!vnfuIsCommonBIOSImage(b, off)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "Validate: Standard BIOS file detected.");
        // The length test comes first because four characters are read from hw.
        return hw.size() >= 4 && r.equals(off + BIOS_HW_TYPE, hw.data(), 4) ? 0 : 10;
    }
    const VN_UINT8 code = r.u8(off + BIOS_ADAPTER_TYPE_CODE).value_or(0);
    vnfuLogMessage(VNFU_LOG_DEBUG, "Validate: Common BIOS file detected (hw=%s hba_code=%X", hw.c_str(), code);
    // Searches for the number anywhere in the text, so "8021" and "CHX8021" are treated alike.
    auto has = [&hw](const char* s) { return hw.find(s) != std::string::npos; };
    bool ok;
    if (has("8001")) {
        ok = !older_chip_code(code);
    } else if (!older && (has("8021") || has("8022"))) {
        // 0x32 is the code written for 8001, so an image patched for that chip is refused here.
        ok = !older_chip_code(code) && code != 0x32;
        if (!ok)
            vnfuLogMessage(VNFU_LOG_DEBUG, "Validate: ERROR_INVALID_SSID %s ADAPTER_TYPE_CODE_OFFSET 0X%X", hw.c_str(),
                           code);
    } else {
        // For these types the code byte is not looked at. The older generation accepts none of
        // them, so there a common BIOS passes for 8001 only.
        ok = !older && (has("2031") || has("8031") || has("8032") || has("8041") || has("8042") || has("8044"));
    }
    if (!ok) return 10;
    std::size_t last = 0;
    auto complement = bios_complement(b, off, &last);
    // No complement means that the size byte is 0 or the image runs past the buffer; this is
    // reported as a checksum error too.
    return complement && b[last] == *complement ? 0 : 12;
}

// Compares only the second digit of the hardware type with that of the image's device ID: "8021"
// and an image for "8031" agree in 0. An image whose second digit is 5 is accepted for every type.
// A device ID that cannot be read gives 11.
VN_UINT8 validate_efi(bool older, Bytes b, const char* hwType, std::size_t off) {
    ByteReader r(b);
    if (!has_rom_signature(r, off)) return older ? 23 : 7;
    const std::string t = did_text(r, off);
    const std::string hw = hwType ? hwType : "";
    if (t.size() < 2 || hw.size() < 2) return 11;
    return (hw[1] == t[1] || t[1] == '5') ? 0 : 11;
}

// Same comparison as for EFI, but without the exception for the digit 5.
VN_UINT8 validate_fcode(bool older, Bytes b, const char* hwType, std::size_t off) {
    ByteReader r(b);
    if (!has_rom_signature(r, off)) return older ? 23 : 7;
    const std::string t = did_text(r, off);
    const std::string hw = hwType ? hwType : "";
    return (t.size() >= 2 && hw.size() >= 2 && hw[1] == t[1]) ? 0 : 11;
}

// Stricter than the checks above: the full device ID in the image's data structure must equal the
// adapter's. An image that cannot be parsed has its own code, 31, in the older generation; the
// newer returns 1 for both failures.
VN_UINT8 validate_nic_bios(bool older, Bytes image, VN_UINT16 deviceID) {
    auto im = flash::rom_image_at(image, 0);
    if (!im) return older ? 31 : 1;
    return im->data.did == deviceID ? 0 : (older ? 10 : 1);
}

VN_UINT8 validate_nic_fcode(bool older, Bytes image, VN_UINT16 deviceID) {
    ByteReader r(image);
    // Without a ROM signature there is no device ID to compare, and the image passes.
    if (!has_rom_signature(r, 0)) return 0;
    char want[8];
    // Lower case is needed to match did_text; with %04X an ID containing letters would never
    // compare equal.
    std::snprintf(want, sizeof want, "%04x", deviceID);
    const std::string t = did_text(r, 0);
    vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateNicFCode: device %s image %s", want, t.c_str());
    return t == want ? 0 : (older ? 11 : 1);
}

}  // namespace

namespace flash {

// 0x8021 gives "CHX8021". find_row builds its keys with this function, so a change of format here
// changes which texts the patches recognise.
std::string chip_type_text(VN_UINT16 deviceID) {
    char t[16];
    std::snprintf(t, sizeof t, "CHX%04X", deviceID);
    return t;
}

// The same digits without the prefix, as validate_bios compares them with the four characters in a
// standard BIOS.
std::string hw_type_text(VN_UINT16 deviceID) {
    char t[16];
    std::snprintf(t, sizeof t, "%04X", deviceID);
    return t;
}

}  // namespace flash

VN_UINT8 vnfuUpdateImage(VN_UINT32, VN_UINT32 ssvid, MutableBytes buffer, const char* model, const char* chipType,
                         std::size_t offset) {
    return update_bios(kNewer, ssvid, buffer, model, chipType, offset);
}

// Differs from vnfuUpdateImage only in its table columns: 0x8022 is known here, with code 0x35,
// but not there, while 0x2031 and 0x8031 are known only there.
VN_UINT8 vnfuUpdateiSCSIImage(VN_UINT32, VN_UINT32 ssvid, MutableBytes buffer, const char* model,
                              const char* chipType, std::size_t offset) {
    return update_bios(kISCSI, ssvid, buffer, model, chipType, offset);
}

// An unknown chip returns 1 without a log line, because no message is passed on.
VN_UINT8 vnfuUpdateImageEFI(VN_UINT32, VN_UINT32, MutableBytes buffer, const char* chipType, std::size_t offset) {
    return update_did(false, buffer, chipType, offset, nullptr);
}

VN_UINT8 vnfuUpdateImageFCode(VN_UINT32, VN_UINT32, MutableBytes buffer, const char* chipType, std::size_t offset) {
    return update_did(false, buffer, chipType, offset, "vnfuUpdateImageFCode: Unknown hardware type (%s)!");
}

// With update set, writes the checksum byte and so returns true; without it, only tells whether
// the stored byte is right. Returns false with nothing written when the size byte is 0 or the
// image does not fit the buffer.
bool vnfuComputeChecksum(bool update, MutableBytes buffer, std::size_t offset) {
    std::size_t last = 0;
    auto complement = bios_complement(buffer, offset, &last);
    if (!complement) return false;
    if (update) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuComputeChecksum: Updating check sum 0x%x at offset 0x%zx", *complement,
                       last);
        buffer[last] = *complement;
    }
    return buffer[last] == *complement;
}

// This mark decides which set of rules validate_bios applies. A buffer too short to hold it counts
// as a standard BIOS.
bool vnfuIsCommonBIOSImage(Bytes buffer, std::size_t offset) {
    return ByteReader(buffer).equals(offset + BIOS_COMMON_MARK, "MODL", 4);
}

VN_UINT8 vnfuValidate(Bytes buffer, const char* hwType, std::size_t offset) {
    return validate_bios(false, buffer, hwType, offset);
}
VN_UINT8 vnfuValidateEFI(Bytes buffer, const char* hwType, std::size_t offset) {
    return validate_efi(false, buffer, hwType, offset);
}
VN_UINT8 vnfuValidateFCode(Bytes buffer, const char* hwType, int, std::size_t offset) {
    return validate_fcode(false, buffer, hwType, offset);
}
VN_UINT8 ValidateBIOS(Bytes image, VN_UINT16 deviceID) { return validate_nic_bios(false, image, deviceID); }
VN_UINT8 ValidateNicFCode(Bytes image, VN_UINT16 deviceID) { return validate_nic_fcode(false, image, deviceID); }

namespace flash::older {

// Copies up to 18 characters of the model name instead of 17 and knows only 0x8001 and 0x8021.
VN_UINT8 UpdateImage(VN_UINT32, VN_UINT32 ssvid, MutableBytes buffer, const char* model, const char* chipType,
                     std::size_t offset) {
    return update_bios(kOlder, ssvid, buffer, model, chipType, offset);
}
// Knows only 0x8001 and returns 9, not 1, for any other chip.
VN_UINT8 UpdateImageEFI(VN_UINT32, VN_UINT32, MutableBytes buffer, const char* chipType, std::size_t offset) {
    return update_did(true, buffer, chipType, offset, nullptr);
}
VN_UINT8 updateImageFCode(VN_UINT32, VN_UINT32, MutableBytes buffer, const char* chipType, std::size_t offset) {
    return update_did(true, buffer, chipType, offset, "updateImageFCode: Unknown hardware type (%s)!");
}
// The checksum rule is the same in both generations, so this one simply forwards.
bool ComputeChecksum(bool update, MutableBytes buffer, std::size_t offset) {
    return vnfuComputeChecksum(update, buffer, offset);
}
VN_UINT8 Validate(Bytes buffer, const char* hwType, std::size_t offset) {
    return validate_bios(true, buffer, hwType, offset);
}
// A missing ROM signature gives 23 here and 7 in the newer generation; the device comparison is
// the same.
VN_UINT8 ValidateEFI(Bytes buffer, const char* hwType, std::size_t offset) {
    return validate_efi(true, buffer, hwType, offset);
}
VN_UINT8 validateFCode(Bytes buffer, const char* hwType, int, std::size_t offset) {
    return validate_fcode(true, buffer, hwType, offset);
}
VN_UINT8 ValidateBIOS(Bytes image, VN_UINT16 deviceID) { return validate_nic_bios(true, image, deviceID); }
VN_UINT8 ValidateNicFCode(Bytes image, VN_UINT16 deviceID) { return validate_nic_fcode(true, image, deviceID); }

}  // namespace flash::older
