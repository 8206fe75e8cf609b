// "-s" of the flash-support mode: what an image file carries and serves, and
// whether each detected port's adapter is among the cards it serves.
#include "update/image_file.h"
#include "update/image_update.h"
#include "update/update.h"
#include "update/zrtool.h"
#include "zrtool_internal.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

using namespace zrtool;

namespace {

// Reads an image file into memory, prints its versions and the cards it lists, then compares that
// list with the adapter of each detected port. zrtool_GetFlashImageSupportedAdapters drives the
// sequence and hands the list and chip text to zrtool_match_devices_with_dev_in_flash_file, which
// wants both the four IDs and the chip revision to agree. The verdict is printed for the user;
// return codes tell of failures and not of a mismatch. List and chip text belong to the API and
// must outlive the matching.
constexpr CNA_UINT32 kAny = 0xFFFF;
// The image's chip-revision text is looked at this far.
constexpr size_t kChipTextMax = 63;

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The wildcard works on the image's side alone: an entry of 0xFFFF accepts any adapter value, but
// an adapter reporting 0xFFFF does not match a specific entry.
bool id_matches(CNA_UINT32 entry, CNA_UINT32 adapter) { return entry == kAny || entry == adapter; }

// Frees what the API handed out on every way out.
struct ApiBlock {
    // Null is allowed and means nothing to free. The holder owns its block, and a copy of it would
    // free the same block twice, so keep one holder per block.
    void* block = nullptr;
    ~ApiBlock() {
        if (block != nullptr) cnainterface_freeMem(block);
    }
};

// Turns a missing description into an empty text, so the result can go straight to a %s.
const char* api_text(int rc) {
    const char* text = cnainterface_getNETWQMAPIErrorDescription(rc);
    return text != nullptr ? text : "";
}

// All four IDs must agree within a single entry; agreement spread over several entries does not
// count. An adapter with device 0x8000 is compared as 0x8001, so the entry 8001, 10ab, ffff, ffff
// serves it if its vendor is 0x10ab, whatever its subsystem.
bool device_ids_match(const CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY* list, CNA_UINT32 count,
                      const CNA_ADAPTER_PROPERTIES& a) {
    // The first chip of the family is listed under its successor's ID.
    const CNA_UINT32 device = a.DeviceID == 0x8000 ? 0x8001 : a.DeviceID;
    bool any = false;
    for (CNA_UINT32 i = 0; i < count; ++i) {
        const CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY& e = list[i];
        // A zero in one of the IDs marks the entry as unusable; zero is no wildcard.
        if (e.deviceID == 0 || e.vendorID == 0 || e.subsystemDeviceID == 0 || e.subsystemVendorID == 0) continue;
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "Comparing idx=%d adapter,carc deviceID=(%02x,%02x) VendorID=(%02x,%02x) SubSystemID=(%02x,%02x) "
                   "SubVendorID=(%02x,%02x)\n",
                   static_cast<int>(i), device, e.deviceID, a.VendorID, e.vendorID, a.SubSystemID,
                   e.subsystemDeviceID, a.SubVendorID, e.subsystemVendorID);
        const bool match = id_matches(e.deviceID, device) && id_matches(e.vendorID, a.VendorID) &&
                           id_matches(e.subsystemDeviceID, a.SubSystemID) &&
                           id_matches(e.subsystemVendorID, a.SubVendorID);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, match ? " *** MATCH \n" : " *** NO MATCH \n");
        // The loop goes on after a match so that the trace shows the comparison for the remaining
        // entries too.
        any = any || match;
    }
    return any;
}

}  // namespace

const char* zrtool_get_match_description(bool match) { return match ? "yes" : "no"; }

// Compares the first two characters of the adapter's revision with whole tokens of the image's
// text, ignoring case. Adapter "b1x" against "A2, B1;C0" becomes "B1", differs from "A2", equals
// the second token and gives 1; a token "B10" would not match. A null or empty text on either side
// gives 0.
int zrtool_chipMatches(const char* adapterChip, const char* imageChips) {
    if (adapterChip == nullptr || imageChips == nullptr || adapterChip[0] == '\0' || imageChips[0] == '\0') return 0;
    const std::string chip = upper(std::string(adapterChip, strnlen(adapterChip, 2)));
    const std::string tokens = upper(std::string(imageChips, strnlen(imageChips, kChipTextMax)));
    const char* const separators = " \n\t\r,:;";
    size_t pos = 0;
    // Skipping separators at the start of each round lets runs such as ", " pass without producing
    // empty tokens, and the loop ends when nothing but separators remains.
    while ((pos = tokens.find_first_not_of(separators, pos)) != std::string::npos) {
        size_t end = tokens.find_first_of(separators, pos);
        if (end == std::string::npos) end = tokens.size();
        if (tokens.compare(pos, end - pos, chip) == 0) return 1;
        pos = end;
    }
    return 0;
}

int zrtool_match_devices_with_dev_in_flash_file(const CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY* list, CNA_UINT32 count,
                                                const char* chipIDs) {
    // A null list is refused before the model is looked at. An empty list is accepted and leads to
    // a printed mismatch for the ports that have records.
    if (list == nullptr) return CLI_ERR_CLI_INV;
    const int state = model_state();
    if (state == CLI_ERR_CLI_NO_PORT) TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
    if (state != 0) return state;
    int result = 0;
    nicadapter_each_port([&](int instance) {
        PortRecords r;
        if (!port_records(instance, &r)) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", kNoCNAs);
            // Returning from the lambda ends the work for this port alone; the walk goes on, and
            // the code remains set for the final result even if later ports are fine.
            result = CLI_ERR_CLI_NO_PORT;
            return;
        }
        const CNA_ADAPTER_PROPERTIES& a = r.adapter->adapter;
        zrtool_display_header_info(instance);
        const std::string mpi = fixed_text(a.MPIFirmwareVersion, sizeof a.MPIFirmwareVersion);
        // The trimmed version may come back null, which is printed as an empty text.
        const char* trimmed = nutils_get_trimmed_fw_version(mpi.c_str());
        TRACEN_LOG(TRACEN_LEVEL_USER, "    NIC/CNA Firmware Version: %s\n", trimmed != nullptr ? trimmed : "");
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Flash Package Version   : %s\n",
                   fixed_text(a.FlashVersion, sizeof a.FlashVersion).c_str());
        TRACEN_LOG(TRACEN_LEVEL_USER, "    PXE Boot Version        : %s\n",
                   fixed_text(a.PXEVersion, sizeof a.PXEVersion).c_str());
        TRACEN_LOG(TRACEN_LEVEL_USER, "    FCoE Firmware Version   : %s\n",
                   fixed_text(a.FCoEFWVersion, sizeof a.FCoEFWVersion).c_str());
        const bool ids = device_ids_match(list, count, a);
        const std::string chip = fixed_text(a.ChipVersion, sizeof a.ChipVersion);
        // Without chip text from the image this is false, so a port cannot reach the full match on
        // its IDs alone. The mismatch line then names which of the two conditions failed.
        const bool chip_match = zrtool_chipMatches(chip.c_str(), chipIDs) == 1;
        if (ids && chip_match) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "    Interface IDs: ***** MATCH with image file.\n");
        } else {
            TRACEN_LOG(TRACEN_LEVEL_USER, "    Interface IDs: NO MATCH with image file");
            TRACEN_LOG(TRACEN_LEVEL_USER, " (Device IDs match: %s;", zrtool_get_match_description(ids));
            TRACEN_LOG(TRACEN_LEVEL_USER, " Chip version match: %s).\n", zrtool_get_match_description(chip_match));
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "   interface ids match=%d chip_match=%d\n", ids ? 1 : 0, chip_match ? 1 : 0);
    });
    return result;
}

// Prints the file name first, then the versions found. A failure to read them appears in the trace
// output only and is returned, so the caller decides whether it matters.
int zrtool_display_FlashVersionInBinFile(const char* flashImageFile) {
    if (flashImageFile == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suspected flash file name: %s\n", "NULL");
        return CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Using File              : %s\n", flashImageFile);
    CNA_IMAGEVERSIONS v;
    // The structure is not initialised, so its fields may be read only after this returns 0.
    const int rc = image_GetImageVersions_all(flashImageFile, &v);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Flash Image Version     : %s\n", "Unable to determine");
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "fn image_GetImageVersions_all returned %lld - \"%s\"\n",
                   static_cast<long long>(rc), api_text(rc));
        return rc;
    }
    const std::string image = fixed_text(v.ImageVersion, sizeof v.ImageVersion);
    const std::string nic = fixed_text(v.NICFirmwareVersion, sizeof v.NICFirmwareVersion);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "ImageVersion=%s\n", image.c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "FCFirmwareVersion=%s\n",
               fixed_text(v.FCFirmwareVersion, sizeof v.FCFirmwareVersion).c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "FCoEFirmwareVersions=%s\n",
               fixed_text(v.FCoEFirmwareVersions, sizeof v.FCoEFirmwareVersions).c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "NICFirmwareVersion=%s\n", nic.c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "Flash Image Version     : %s\n", image.c_str());
    const char* trimmed = nutils_get_trimmed_fw_version(nic.c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "NIC/CNA Firmware Version: %s\n", trimmed != nullptr ? trimmed : "");
    return 0;
}

// Result 1 means the file could not be read; a code from the API or from the matching is passed on
// as it is.
int zrtool_GetFlashImageSupportedAdapters(const char* flashImageFile) {
    if (flashImageFile == nullptr || flashImageFile[0] == '\0') {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "ERROR: parameter flashImageFile is NULL\n");
        return CLI_ERR_CLI_INV;
    }
    std::vector<uint8_t> image;
    IMAGE_FILE_ERROR why = IMAGE_FILE_ERROR::NONE;
    // The whole file is held in memory, since the API below takes a buffer and its length and not
    // a name.
    if (image_read_whole_file(flashImageFile, image, &why) != 0) {
        if (why == IMAGE_FILE_ERROR::OPEN) TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error opening flash image file");
        else if (why == IMAGE_FILE_ERROR::SIZE) TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error seeking end of flash image file");
        else TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error allocating image buffer");
        return 1;
    }
    // The result is ignored: an image whose versions cannot be determined still has its supported
    // cards listed.
    zrtool_display_FlashVersionInBinFile(flashImageFile);
    CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY* list = nullptr;
    CNA_UINT32 count = 0;
    char* chips = nullptr;
    const int rc = cnainterface_getFlashImageSupportedAdaptersV2(&list, &count, &chips, image.data(),
                                                                 static_cast<CNA_UINT32>(image.size()));
    // Taken over right after the call and before rc is looked at, so the blocks are freed on the
    // error path too. They stay alive through the final return, where the matching still reads
    // them.
    ApiBlock list_block{list}, chips_block{chips};
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to read file: \"%s\" with error %d-%s\n", flashImageFile, rc,
                   api_text(rc));
        return rc;
    }
    if (list != nullptr && count > 0) {
        if (chips != nullptr && chips[0] != '\0') TRACEN_LOG(TRACEN_LEVEL_USER, "Supported Chip Versions : %s\n", chips);
        else TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to determine supported ChipIDs\n");
        // IDs are padded to four digits, so 0xc1 prints as 00c1, and a wildcard shows as ffff.
        TRACEN_LOG(TRACEN_LEVEL_USER, "Found %u entries for supported card types in file : %s \n", count,
                   flashImageFile);
        for (CNA_UINT32 i = 0; i < count; ++i)
            TRACEN_LOG(TRACEN_LEVEL_USER, "* devid=%4.4x venid=%4.4x subdevid=%4.4x subvenid=%4.4x\n",
                       list[i].deviceID, list[i].vendorID, list[i].subsystemDeviceID, list[i].subsystemVendorID);
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Returned %u entries", count);
    }
    // A system without adapters is no error here, because the image's contents have already been
    // shown; only the comparison is left out.
    if (model_state() != 0 || !nicadapter_CNAS_detected()) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Searching for match between image file and detected devices ...\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    return zrtool_match_devices_with_dev_in_flash_file(list, count, chips);
}
