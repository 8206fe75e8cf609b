// Per-image patches and checks of boot code: an x86 BIOS image receives the
// adapter's model text, hardware type, adapter-type code, subsystem vendor ID
// and device ID, and then a renewed checksum; EFI and FCode images receive the
// device ID in their PCI data structure. The checks compare an image with an
// adapter without patching it.
//
// Every operation addresses byte n of the image as buffer[offset + n] and
// touches nothing outside `buffer`.
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ops.h"

#include <cstddef>
#include <string>

// Byte offsets of a BIOS image.
constexpr std::size_t BIOS_SIZE_BLOCKS = 2;
constexpr std::size_t BIOS_HW_TYPE = 9;
constexpr std::size_t BIOS_ADAPTER_TYPE_CODE = 20;
constexpr std::size_t BIOS_SSVID = 32;
constexpr std::size_t BIOS_DEVICE_ID = 42;
constexpr std::size_t BIOS_COMMON_MARK = 64;
constexpr std::size_t BIOS_MODEL = 68;
constexpr std::size_t BIOS_MODEL_END = 87;  // the model text area is 68-86

namespace flash {
// "CHX%04X" and "%04X" of a device ID.
std::string chip_type_text(VN_UINT16 deviceID);
std::string hw_type_text(VN_UINT16 deviceID);
}  // namespace flash

// Newer patches: 0, or 9 (BIOS) / 1 (EFI, FCode) for a chip type they do not know.
VN_UINT8 vnfuUpdateImage(VN_UINT32 ssdid, VN_UINT32 ssvid, flash::MutableBytes buffer, const char* model,
                         const char* chipType, std::size_t offset);
VN_UINT8 vnfuUpdateiSCSIImage(VN_UINT32 ssdid, VN_UINT32 ssvid, flash::MutableBytes buffer, const char* model,
                              const char* chipType, std::size_t offset);
VN_UINT8 vnfuUpdateImageEFI(VN_UINT32 ssdid, VN_UINT32 ssvid, flash::MutableBytes buffer, const char* chipType,
                            std::size_t offset);
VN_UINT8 vnfuUpdateImageFCode(VN_UINT32 ssdid, VN_UINT32 ssvid, flash::MutableBytes buffer, const char* chipType,
                              std::size_t offset);

// The BIOS image's 8-bit checksum over its byte 2 x 512 bytes: true when they
// sum to 0; with `update` the last byte is first set so that they do. False
// (nothing written) when that size is 0 or runs past the buffer.
bool vnfuComputeChecksum(bool update, flash::MutableBytes buffer, std::size_t offset);
bool vnfuIsCommonBIOSImage(flash::Bytes buffer, std::size_t offset);

// Checks: 0; BIOS 10 wrong adapter type, 12 bad checksum; EFI and FCode 11
// device mismatch, 7 no ROM signature.
VN_UINT8 vnfuValidate(flash::Bytes buffer, const char* hwType, std::size_t offset);
VN_UINT8 vnfuValidateEFI(flash::Bytes buffer, const char* hwType, std::size_t offset);
VN_UINT8 vnfuValidateFCode(flash::Bytes buffer, const char* hwType, int form, std::size_t offset);
// NIC device checks: 0 match; 1 otherwise (ValidateBIOS also 1 without the
// signatures; ValidateNicFCode 0 without the ROM signature).
VN_UINT8 ValidateBIOS(flash::Bytes image, VN_UINT16 deviceID);
VN_UINT8 ValidateNicFCode(flash::Bytes image, VN_UINT16 deviceID);

// The older library's forms (update path through the storage library): the
// same bytes, only device 0x8001 known, 9 for an unknown device, 23 for a
// missing ROM signature, 10/31 and 11 from the NIC checks.
namespace flash::older {
VN_UINT8 UpdateImage(VN_UINT32 ssdid, VN_UINT32 ssvid, MutableBytes buffer, const char* model, const char* chipType,
                     std::size_t offset);
VN_UINT8 UpdateImageEFI(VN_UINT32 ssdid, VN_UINT32 ssvid, MutableBytes buffer, const char* chipType,
                        std::size_t offset);
VN_UINT8 updateImageFCode(VN_UINT32 ssdid, VN_UINT32 ssvid, MutableBytes buffer, const char* chipType,
                          std::size_t offset);
bool ComputeChecksum(bool update, MutableBytes buffer, std::size_t offset);
VN_UINT8 Validate(Bytes buffer, const char* hwType, std::size_t offset);
VN_UINT8 ValidateEFI(Bytes buffer, const char* hwType, std::size_t offset);
VN_UINT8 validateFCode(Bytes buffer, const char* hwType, int form, std::size_t offset);
VN_UINT8 ValidateBIOS(Bytes image, VN_UINT16 deviceID);
VN_UINT8 ValidateNicFCode(Bytes image, VN_UINT16 deviceID);
}  // namespace flash::older
