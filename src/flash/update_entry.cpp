// The library's entry points for the API: write an image to an adapter,
// validate it against an adapter, compare the adapter's flash with it.
#include "combine_links.h"
#include "flash/vnfu_sequence.h"
#include "flash/vnfu_update.h"

namespace {

// The row index of a registered device, -1 when there is none.
int row_index(uint32_t deviceID) {
    // The subtraction below holds only because find_device returns a pointer into
    // gDeviceUpdateFunctions. The update and post-validation calls take the resulting index, not
    // the pointer.
    const DEVICE_UPDATE_FUNCTIONS* row = flash::find_device(deviceID);
    return row ? static_cast<int>(row - gDeviceUpdateFunctions) : -1;
}

}  // namespace

// Checks run from the adapter to the image, and the first nonzero status is returned: table row,
// buffer, chip revision, firmware region, then the image's chip version. Only after all of them
// pass is the driver of the device's family called, so a refused request writes nothing.
VNFU_STATUS vnfuUpdateFirmwareImage2(void* portID, uint32_t deviceID, uint16_t chipVersion, uint32_t subsysDeviceID,
                                     uint32_t subsysVendorID, const char* acAdapterModel, uint32_t bufSize,
                                     const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback) {
    int row = row_index(deviceID);
    if (row < 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuUpdateFirmwareImage2: deviceID %4.4x not found in VNFU", deviceID);
        return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    }
    // The drivers take the size as an int, so 0x7FFFFFFF is the largest that survives the cast
    // further down; 0x80000000 would not fit.
    if (!imageBuf || bufSize == 0 || bufSize > 0x7FFFFFFF) return VNFU_STATUS_INVALID_PARAMETER;
    VNFU_STATUS st = flash_links::validate_chip_revision(deviceID, chipVersion);
    if (st != 0) return st;
    const int32_t id = static_cast<int32_t>(deviceID);
    // An R4V revision without a firmware region would get everything but
    // its firmware: refused before anything is written.
    if (vnfuIsR4VDevice(id) && vnfuR4VFirmwareRegion(chipVersion) == 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuUpdateFirmwareImage2: chip revision 0x%x has no firmware region",
                       chipVersion);
        return VNFU_STATUS_CHIP_REV_NOT_SUPPORTED;
    }
    st = flash_links::validate_ilt_chip_version(chipVersion, flash::Bytes(imageBuf, bufSize));
    if (st != 0) return st;
    const int size = static_cast<int>(bufSize);
    if (vnfuIsR4VDevice(id))
        return vnfuFlashUpdateR4V(portID, row, deviceID, subsysDeviceID, subsysVendorID, chipVersion, acAdapterModel,
                                  size, imageBuf, callback);
    if (vnfuIsKestraDevice(id))
        return vnfuFlashUpdateKestra(portID, row, deviceID, subsysDeviceID, subsysVendorID, chipVersion,
                                     acAdapterModel, size, imageBuf, callback);
    if (vnfuIsVintraDevice(id))
        return vnfuFlashUpdateVintra(portID, row, deviceID, subsysDeviceID, subsysVendorID, chipVersion,
                                     acAdapterModel, size, imageBuf, callback);
    // Having a table row does not imply one of the three families above, so a registered device
    // can still end here with no driver called.
    return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
}

// Takes no port, so the image is judged only against the IDs and chip revision the caller passes
// in. Tazmir devices are accepted here although the update and post-validation entry points have
// no branch for them.
VNFU_STATUS vnfuValidateFirmwareImage(uint32_t deviceID, uint32_t ssDeviceID, uint32_t ssVendorID,
                                      uint16_t chipVersion, uint32_t imageBufSize, const uint8_t* imageBuf) {
    if (!imageBuf) return VNFU_STATUS_INVALID_PARAMETER;
    // The returned row is not tested: the family check below alone decides whether the device is
    // supported.
    flash::find_device(deviceID);  // only selects the log operation
    const int32_t id = static_cast<int32_t>(deviceID);
    if (!(vnfuIsTazmirDevice(id) || vnfuIsR4VDevice(id) || vnfuIsKestraDevice(id) || vnfuIsVintraDevice(id)))
        return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    if (imageBufSize > 0x7FFFFFFF) return VNFU_STATUS_INVALID_PARAMETER;
    // vnfuValidateFlash fills these two, but they are dropped on return; the caller of this entry
    // point gets only the status.
    MultibootVersions versions{};
    int16_t cardType = -1;
    return vnfuValidateFlash(deviceID, ssDeviceID, ssVendorID, chipVersion, static_cast<int>(imageBufSize), imageBuf,
                             &versions, &cardType, nullptr);
}

// Unlike vnfuValidateFirmwareImage this needs a port and a table row, because the comparison
// involves the adapter's own flash.
VNFU_STATUS vnfuPostValidateFirmwareImage(void* portID, uint32_t deviceID, uint32_t ssDeviceID, uint32_t ssVendorID,
                                          uint16_t chipVersion, const char* acAdapterModel, uint32_t imageBufSize,
                                          const uint8_t* imageBuf) {
    if (!imageBuf) return VNFU_STATUS_INVALID_PARAMETER;
    int row = row_index(deviceID);
    const int32_t id = static_cast<int32_t>(deviceID);
    // Both conditions are needed: the row index is handed on to vnfuPostValidateFlash, and a row
    // alone does not show that the family is one of these three.
    if (row < 0 || !(vnfuIsR4VDevice(id) || vnfuIsKestraDevice(id) || vnfuIsVintraDevice(id)))
        return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    if (imageBufSize > 0x7FFFFFFF) return VNFU_STATUS_INVALID_PARAMETER;
    return vnfuPostValidateFlash(portID, row, deviceID, ssDeviceID, ssVendorID, chipVersion, acAdapterModel,
                                 static_cast<int>(imageBufSize), imageBuf);
}
