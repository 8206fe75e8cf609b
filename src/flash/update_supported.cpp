// Which adapters an image serves, and how a port boots.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flash/vnfu_sequence.h"
#include "flash/vnfu_update.h"

namespace {

using Entry = VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY;

// Flattens the image's card type lists into distinct adapters, kept in the order they first
// appear. Header and signature are checked before any list is read, and either failure leaves the
// output list as it was.
VNFU_STATUS build_list(std::vector<Entry>& list, flash::Bytes image) {
    if (!vnfuILT_ValidateILTHeader(image)) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFirmwareImageSupportedAdapters: Invalid ILTHeader");
        return VNFU_STATUS_ILT_CORRUPT;
    }
    if (!vnfuILT_Header_CompareSignature(image)) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFirmwareImageSupportedAdapters: Invalid ILTHeader signature");
        return VNFU_STATUS_ILT_CORRUPT;
    }
    int lists = vnfuILT_CardType_Header_GetNumOfCardTypeList(image);
    for (int k = 0; k < lists; ++k) {
        std::optional<ILT_CardTypeList> l = vnfuILT_CardTypeList_GetCardTypeListByIndex(image, k);
        // A list marked with card type 0 counts only when it is the image's sole list; next to
        // others it is skipped, as is an index that yields no list.
        if (!l || (l->header.listForCardType == 0 && lists != 1)) continue;
        for (const ILT_CardTypeList_Entry_t& e : l->entries) {
            Entry n{e.deviceID, e.vendorID, e.subSystemDID, e.subSystemVID};
            // Two entries are duplicates only if all four IDs match, so adapters that differ just
            // in the subsystem device ID are both kept.
            bool dup = false;
            for (const Entry& x : list)
                dup = dup || (x.deviceID == n.deviceID && x.vendorID == n.vendorID &&
                              x.subsystemDeviceID == n.subsystemDeviceID && x.subsystemVendorID == n.subsystemVendorID);
            if (dup) continue;
            list.push_back(n);
            vnfuLogMessage(VNFU_LOG_DEBUG,
                           "vnfuGetFirmwareImageSupportedAdapters: added entry sid=%4.4x vid=%4.4x ssid=%4.4x svid=%4.4x",
                           n.deviceID, n.vendorID, n.subsystemDeviceID, n.subsystemVendorID);
        }
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetFirmwareImageSupportedAdapters: returns %u entries",
                   static_cast<unsigned>(list.size()));
    return 0;
}

// Hands a list out in one malloc'd array.
VNFU_STATUS hand_out(const std::vector<Entry>& list, Entry** cardList, uint32_t* cardCount) {
    // Success without touching the outputs; the callers here have already set them to null and 0,
    // or pass a list that is not empty.
    if (list.empty()) return 0;
    // Ownership passes to the caller, who releases the array with free. The bytes are copied raw,
    // so Entry must stay trivially copyable.
    auto* out = static_cast<Entry*>(std::malloc(list.size() * sizeof(Entry)));
    if (!out) return VNFU_STATUS_MEMORY_ALLOC;
    std::memcpy(out, list.data(), list.size() * sizeof(Entry));
    *cardList = out;
    *cardCount = static_cast<uint32_t>(list.size());
    return 0;
}

// Returns a zero-filled block of fixed size that the caller must free, or null when allocation
// fails. The longest chip text fits easily: eight names of at most 6 characters and seven
// separators of 2 make 62.
char* text_copy(const std::string& s) {
    constexpr size_t kChipTextSize = 192;
    auto* t = static_cast<char*>(std::calloc(kChipTextSize, 1));
    if (t) std::snprintf(t, kChipTextSize, "%s", s.c_str());
    return t;
}

// Keeps the revisions distinct and in order of arrival. Once eight are held, further ones are
// dropped silently.
void add_chip(std::vector<uint16_t>& set, uint16_t v) {
    if (set.size() >= 8) return;
    for (uint16_t x : set)
        if (x == v) return;
    set.push_back(v);
}

// Maps a revision to its printed name. The number 1 depends on the family, A1 with Tazmir and A0
// otherwise, and 0 gives an empty string that the caller leaves out of the text.
std::string chip_name(uint16_t v, bool tazmir) {
    switch (v) {
    case 0: return "";
    case 1: return tazmir ? "A1" : "A0";
    case 2: return "B0";
    case 0x54: return "B0";
    case 0x55: return "B1";
    case 0x58: return "C0";
    case 0x5C: return "D0";
    default: {
        // Large enough for the widest 16-bit value: "0xFFFF" is 6 characters plus the terminator.
        char t[8];
        std::snprintf(t, sizeof t, "0x%2.2X", v);
        return t;
    }
    }
}

}  // namespace

VNFU_STATUS vnfuGetFirmwareImageSupportedAdapters(Entry** cardList, uint32_t* cardCount, const uint8_t* imageBuffer,
                                                  uint32_t imageBufferSize) {
    if (!cardList || !cardCount) return VNFU_STATUS_INVALID_PARAMETER;
    *cardCount = 0;
    *cardList = nullptr;
    // No device ID is passed in, so the log cannot be selected through find_device as the
    // device-based entry points do.
    flash::use_default_log();
    std::vector<Entry> list;
    // A null image is given length 0, whatever size the caller claims, and is then left to the
    // header check in build_list.
    VNFU_STATUS st = build_list(list, flash::Bytes(imageBuffer, imageBuffer ? imageBufferSize : 0));
    return st != 0 ? st : hand_out(list, cardList, cardCount);
}

// Adds to the adapter list a text naming the chip revisions the image covers. On success the
// caller owns two blocks, the array and the text; the array pointer stays null if the image lists
// no adapters.
VNFU_STATUS vnfuGetFirmwareImageSupportedAdaptersV2(Entry** cardList, uint32_t* cardCount, char** chipIDs,
                                                    const uint8_t* imageBuffer, uint32_t imageBufferSize) {
    if (!cardList || !cardCount || !chipIDs) return VNFU_STATUS_INVALID_PARAMETER;
    *cardCount = 0;
    *cardList = nullptr;
    *chipIDs = nullptr;
    flash::use_default_log();
    flash::Bytes image(imageBuffer, imageBuffer ? imageBufferSize : 0);
    std::vector<Entry> list;
    VNFU_STATUS st = build_list(list, image);
    if (st != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetFirmwareImageSupportedAdaptersV2: Failure retrieving cardList");
        return st;
    }
    bool r4v = false, tazmir = false;
    // The families must be known before the region walk, since which revisions a region type
    // implies depends on them.
    for (const Entry& e : list) {
        r4v = r4v || vnfuIsR4VDevice(static_cast<int32_t>(e.deviceID));
        tazmir = tazmir || vnfuIsTazmirDevice(static_cast<int32_t>(e.deviceID));
    }
    std::vector<uint16_t> chips;
    int records = vnfuILT_RegionCount(image);
    for (int i = 0; i < records; ++i) {
        std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (!r) continue;
        // A revision of 0 is stored like any other and disappears later, when chip_name returns an
        // empty string for it.
        add_chip(chips, r->chipRevision);
        // Some region types imply revisions beyond the one in their record. For Tazmir, type 0x01
        // adds 1 and 2, printed as "A1, B0".
        if (tazmir && r->regionType == 0x01) {
            add_chip(chips, 1);
            add_chip(chips, 2);
        }
        // For R4V the firmware region shows the chip: records of type 0x74 and then 0x97, both
        // with revision 0, collect 0, 0x54 and 0x58 and print as "B0, C0".
        if (r4v && r->regionType == 0x74) add_chip(chips, 0x54);
        if (r4v && r->regionType == 0x97) add_chip(chips, 0x58);
    }
    std::string text;
    for (uint16_t c : chips) {
        std::string name = chip_name(c, tazmir);
        if (name.empty()) continue;
        text += (text.empty() ? "" : ", ") + name;
    }
    // Covers an image with no region records as well as one whose revisions are all 0, so the
    // caller gets a readable text in either case.
    if (text.empty()) text = "UNKNOWN";
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetFirmwareImageSupportedAdaptersV2 reporting chipID's [%s]", text.c_str());
    // The text is allocated before the array so that a failure in hand_out leaves just this one
    // block to free, with the list outputs still null and 0.
    char* t = text_copy(text);
    if (!t) return VNFU_STATUS_MEMORY_ALLOC;
    st = hand_out(list, cardList, cardCount);
    if (st != 0) {
        std::free(t);
        return st;
    }
    *chipIDs = t;
    return 0;
}

// Scans the image for an FC firmware marker. With type "24" it looks for "CHX24xx", one byte of
// any value, then "Firmware".
bool vnfuValidateFCFirmwareImage(const uint8_t* imageBuffer, uint32_t imageBufferSize, const char* chxHWType,
                                 uint32_t chxHWTypeLen) {
    // A different length is logged but not refused; only the first two characters are ever used.
    if (chxHWTypeLen != 2)
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateFCFirmwareImage chxHWTypeLen=%u but s/b 2", chxHWTypeLen);
    // The order matters: the second character is read only once the first is known not to be the
    // terminator.
    if (!imageBuffer || !chxHWType || !chxHWType[0] || !chxHWType[1]) return false;
    const char marker[7] = {'C', 'H', 'X', chxHWType[0], chxHWType[1], 'x', 'x'};
    constexpr uint32_t kMarkerBytes = 16;  // marker, one byte, "Firmware"
    // The bound keeps both compares inside the buffer, as the second one ends at p + 15. An image
    // shorter than 16 bytes never enters the loop.
    for (uint32_t p = 0; p + kMarkerBytes <= imageBufferSize; ++p)
        if (std::memcmp(imageBuffer + p, marker, 7) == 0 && std::memcmp(imageBuffer + p + 8, "Firmware", 8) == 0)
            return true;
    return false;
}

// Tries the two FC firmware markers first, because such images get a fixed adapter list and need
// no ILT header. Anything else is passed to V2 and gets its result unchanged.
VNFU_STATUS vnfuGetFirmwareImageSupportedAdaptersV3(Entry** cardList, uint32_t* cardCount, char** chipIDs,
                                                    const uint8_t* imageBuffer, uint32_t imageBufferSize) {
    if (!cardList || !cardCount || !chipIDs) return VNFU_STATUS_INVALID_PARAMETER;
    *cardCount = 0;
    *cardList = nullptr;
    std::vector<Entry> fixed;
    // Type "24" is tested before "25", so an image carrying both markers is reported with the two
    // "24" adapters.
    if (vnfuValidateFCFirmwareImage(imageBuffer, imageBufferSize, "24", 2))
        fixed = {{0x2432, 0x1077, 0xFFFF, 0xFFFF}, {0x2422, 0x1077, 0xFFFF, 0xFFFF}};
    else if (vnfuValidateFCFirmwareImage(imageBuffer, imageBufferSize, "25", 2))
        fixed = {{0x2532, 0x1077, 0xFFFF, 0xFFFF}};
    else
        return vnfuGetFirmwareImageSupportedAdaptersV2(cardList, cardCount, chipIDs, imageBuffer, imageBufferSize);
    VNFU_STATUS st = hand_out(fixed, cardList, cardCount);
    if (st != 0) return st;
    *chipIDs = text_copy("NA");
    if (!*chipIDs) {
        // Undoes the finished hand-out so that the caller is not left owning an array after an
        // error status.
        std::free(*cardList);
        *cardList = nullptr;
        *cardCount = 0;
        return VNFU_STATUS_MEMORY_ALLOC;
    }
    return 0;
}

// Collects boot settings from up to two flash regions: the iSCSI parameters for every supported
// family, then the FCoE NVRAM for R4V only. On R4V the returned status is that of the NVRAM read,
// and a failed iSCSI read is just logged.
VNFU_STATUS vnfuGetPortBootInfo(void* portID, uint32_t deviceID, uint32_t physicalPort, VNFU_BOOTINFO_T* pBootInfo) {
    // Past this check the structure is cleared at once, so an early error return leaves zeros and
    // not the caller's old contents.
    if (!pBootInfo) return VNFU_STATUS_MISSING_OUTPUT;
    *pBootInfo = VNFU_BOOTINFO_T{};
    const DEVICE_UPDATE_FUNCTIONS* row = flash::find_device(deviceID);
    if (!row) return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    const int32_t id = static_cast<int32_t>(deviceID);
    if (!(vnfuIsR4VDevice(id) || vnfuIsKestraDevice(id) || vnfuIsVintraDevice(id))) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetPortBootInfo: DeviceID HW not supported");
        return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    }
    std::vector<VN_UINT8> buf;
    VN_UINT32 len = 0;
    // Provides a buffer for region 0x65 and sets len, which is then used as the read size.
    VNFU_STATUS status = vnfuMakeFlashRegionBuffer(portID, deviceID, 0x65, &len, &buf);
    if (status != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetPortBootInfo: vnfuMakeFlashRegionBuffer(ISCSI_PARAMETERS) failed with error %u",
                       static_cast<unsigned>(status));
        return status;
    }
    status = row->vnfuReadFlashRegion ? row->vnfuReadFlashRegion(portID, 0x65, len, buf.data())
                                      : VNFU_STATUS_INVALID_PARAMETER;
    if (status != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetPortBootInfo() - vnfuReadFlashRegion(ISCSI_PARAMETERS) failed with error %u",
                       static_cast<unsigned>(status));
    } else {
        // Limited to the smaller of the two lengths, so decoding cannot run past the buffer.
        flash::ByteReader r(flash::Bytes(buf.data(), std::min<size_t>(len, buf.size())));
        if (physicalPort <= 3) {
            // Each port has a block of 0x400 bytes with its flags at 0x3B0, so port 2 is read at
            // 0xBB0. A region too short for that offset yields 0.
            uint16_t flags = r.u16le(0x3B0 + 0x400 * uint64_t{physicalPort}).value_or(0);
            pBootInfo->ISCSIFlags = flags;
            // The mode is the high byte of the flags: 0x0302 gives mode 3.
            pBootInfo->ISCSIMode = static_cast<uint8_t>(flags >> 8);
        } else {
            vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetPortBootInfo() -  physicalPort value out of range 0..3");
            // These values push the port through the clamp below: the mode ends as 4 while the
            // flags keep 0xFF00.
            pBootInfo->ISCSIFlags = 0xFF00;
            pBootInfo->ISCSIMode = 0xFF;
        }
        // Valid modes are 0 to 4. Only the mode is corrected; ISCSIFlags keeps the raw value for
        // the caller to inspect.
        if (pBootInfo->ISCSIMode > 4) {
            vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetPortBootInfo() - invalid mode - pBootInfo->ISCSIFlags = 0x%4.4x",
                           pBootInfo->ISCSIFlags);
            pBootInfo->ISCSIMode = 4;
        }
    }
    if (!vnfuIsR4VDevice(id)) return status;
    // Port 0 has its own NVRAM region; any other port number uses 0x17.
    const uint32_t nvram = physicalPort == 0 ? 0x15 : 0x17;
    // Reuses len and buf, so the iSCSI data has to be fully decoded before this call.
    VNFU_STATUS ns = vnfuMakeFlashRegionBuffer(portID, deviceID, nvram, &len, &buf);
    if (ns != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR,
                       "vnfuGetPortBootInfo: vnfuMakeFlashRegionBuffer(WQM_OPT_ROM_REGION_R4V_FCOE_NVRAM_%u) failed with error %u",
                       physicalPort, static_cast<unsigned>(ns));
        return ns;
    }
    ns = row->vnfuReadFlashRegion ? row->vnfuReadFlashRegion(portID, nvram, len, buf.data())
                                  : VNFU_STATUS_INVALID_PARAMETER;
    if (ns != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR,
                       "vnfuGetPortBootInfo() - vnfuReadFlashRegion(WQM_OPT_ROM_REGION_R4V_FCOE_NVRAM_%u) failed with error %u",
                       physicalPort, static_cast<unsigned>(ns));
    } else if (len > 257 && buf.size() > 257) {
        // The word is little-endian at offset 256, hence the test for at least 258 bytes. Bytes
        // 0x08, 0x00 give 0x0008 and set FCBFSEnabled; a shorter region leaves it 0.
        uint16_t host = static_cast<uint16_t>(buf[256] | buf[257] << 8);
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetPortBootInfo: Port%u, hostParamBlock=%4.4X", physicalPort, host);
        if (host & 0x0008) pBootInfo->FCBFSEnabled = 1;
    }
    return ns;
}
