// The aggregate board record, filled field by field from the entry points
// that answer; a field whose entry point fails keeps what it held.
#include "driver/vn_flash.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"

#include <cstdio>
#include <cstring>

// Fills the caller's record by asking one entry point after another about the same device and
// storing each answer as it arrives. A failed call does not stop the sequence, and the result is
// success however many fail, even for a null record, where nothing is read. The caller therefore
// has to initialise the record first, since skipped fields keep their old content. The scratch
// variables are reused between calls, so a value may be stored only right after its own call
// succeeded.
VN_STATUS vn_get_board_info(char* hDevice, VNR4VBORDINFO* record) {
    if (!record) return VN_STATUS_SUCCESS;
    VN_UINT32 v = 0;
    VN_UINT64 v64 = 0;
    VN_INT32 link = 0;
    char vpd[VN_VPD_FIELD_SIZE] = {};
    if (vn_get_serial_id(hDevice, vpd) == VN_STATUS_SUCCESS) {
        // The record's field is shorter than a VPD field: keep what fits.
        const size_t n = strnlen(vpd, sizeof record->serial_num - 1);
        std::memcpy(record->serial_num, vpd, n);
        record->serial_num[n] = '\0';
    }
    if (vn_get_brdtype(hDevice, &v) == VN_STATUS_SUCCESS) record->board_model = v;
    if (vn_get_efuse_id(hDevice, &v64) == VN_STATUS_SUCCESS) record->efuse_id = v64;
    if (vn_get_ssys_id(hDevice, &v) == VN_STATUS_SUCCESS) record->ssys_id = v;
    if (vn_get_mem_clock(hDevice, &v) == VN_STATUS_SUCCESS) record->mem_clock = v;
    // v still holds an earlier reading here. crystal_freq is stored without a look at the status,
    // so without this reset a failed call could store another field's number; unlike the other
    // fields, this one is always overwritten.
    v = 0;
    vn_get_crystal_freq(hDevice, &v);
    record->crystal_freq = v;
    if (vn_get_core_clock(hDevice, &v) == VN_STATUS_SUCCESS) record->core_clock = v;
    char text[VN_VERSION_TEXT_SIZE] = {};
    if (vn_get_bios_version(hDevice, text) == VN_STATUS_SUCCESS)
        std::snprintf(record->bios_version, sizeof record->bios_version, "%s", text);
    if (vn_get_fw_flash_version(hDevice, text) == VN_STATUS_SUCCESS)
        std::snprintf(record->flashed_fw_version, sizeof record->flashed_fw_version, "%s", text);
    if (vn_check_temperature(hDevice, &v) == VN_STATUS_SUCCESS) record->j_temp = v;
    char buf32[32] = {};
    // The precision of 31 stops the copy inside buf32 even if the text came back without a
    // terminator.
    if (vn_get_active_fw_version(hDevice, buf32) == VN_STATUS_SUCCESS)
        std::snprintf(record->active_fw_version, sizeof record->active_fw_version, "%.31s", buf32);
    if (vn_get_driver_version(hDevice, buf32) == VN_STATUS_SUCCESS)
        std::snprintf(record->driver_version, sizeof record->driver_version, "%.31s", buf32);
    char mac[32] = {};
    // The copy takes the field's full size, not a string length, so curr_mac_port must not be
    // larger than the 32 bytes of mac.
    if (vn_get_current_mac(hDevice, mac, sizeof mac - 1) == VN_STATUS_SUCCESS)
        std::memcpy(record->curr_mac_port, mac, sizeof record->curr_mac_port);
    if (vn_get_link_status(hDevice, &link) == VN_STATUS_SUCCESS) record->link_state = static_cast<VN_UINT32>(link);
    if (vn_get_duplex_settings(hDevice, &v) == VN_STATUS_SUCCESS) record->duplex = v;
    if (vn_get_link_speed(hDevice, &v) == VN_STATUS_SUCCESS) record->link_speed = v;
    if (vn_get_chip_model(hDevice, &v) == VN_STATUS_SUCCESS) record->chip_revision = v;
    return VN_STATUS_SUCCESS;
}
