// Image components and their validators: the trailer of the chip
// initialisation blobs (CRBINIT, pegtune, boot loader), the firmware headers,
// the MPI, EDC and MPI-configuration headers, and the record that collects
// the versions every validator reads.
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ilt.h"

#include <cstddef>

// Existing* are the adapter's current versions (not filled here), New* the
// image's, written by the validators. Zeroed by its owner before use.
struct MultibootVersions {
    VN_UINT8 ExistingPxeBootVersionMajor, ExistingPxeBootVersionMinor, NewPxeBootVersionMajor, NewPxeBootVersionMinor;
    VN_UINT8 ExistingNicFCodeVersionMajor, ExistingNicFCodeVersionMinor, NewNicFCodeVersionMajor,
        NewNicFCodeVersionMinor;
    VN_UINT8 ExistingNicEfiVersionMajor, ExistingNicEfiVersionMinor, NewNicEfiVersionMajor, NewNicEfiVersionMinor;
    VN_UINT8 ExistingiSCSIEfiVersionMajor, ExistingiSCSIfiVersionMinor, NewiSCSIEfiVersionMajor,
        NewiSCSIEfiVersionMinor;
    VN_UINT8 ExistingiSCSIFCodeVersionMajor, ExistingiSCSIFcodeVersionMinor, NewiSCSIFCodeVersionMajor,
        NewiSCSIFCodeVersionMinor;
    VN_UINT8 ExistingiSCSIBiosVersionVersionMajor, ExistingiSCSIBiosVersionMinor, NewiSCSIBiosVersionMajor,
        NewiSCSIBiosVersionMinor;
    VN_UINT8 ExistingBiosVersionMajor, ExistingBiosVersionMinor, NewBiosVersionMajor, NewBiosVersionMinor;
    VN_UINT8 ExistingFCodeVersionMajor, ExistingFCodeVersionMinor, NewFCodeVersionMajor, NewFCodeVersionMinor;
    VN_UINT8 ExistingEFIVersionMajor, ExistingEFIVersionMinor, NewEFIVersionMajor, NewEFIVersionMinor;
    VN_UINT8 ExistingFCoEBiosVersionMajor, ExistingFCoEBiosVersionMinor, NewFCoEBiosVersionMajor,
        NewFCoEBiosVersionMinor;
    VN_UINT8 ExistingFCoEFCodeVersionMajor, ExistingFCoEFCodeVersionMinor, NewFCoEFCodeVersionMajor,
        NewFCoEFCodeVersionMinor;
    VN_UINT8 ExistingFCoEEFIVersionMajor, ExistingFCoEEFIVersionMinor, NewFCoEEFIVersionMajor,
        NewFCoEEFIVersionMinor;
    VN_UINT8 ExistingRiscFwVersionMajor, ExistingRiscFwVersionMinor, ExistingRiscFwVersionSubMinor,
        NewRiscFwVersionMajor, NewRiscFwVersionMinor, NewRiscFwVersionSubMinor;
    VN_UINT8 ExistingFCoERiscFwVersionMajor, ExistingFCoERiscFwVersionMinor, ExistingFCoERiscFwVersionSubMinor,
        NewFCoERiscFwVersionMajor, NewFCoERiscFwVersionMinor, NewFCoERiscFwVersionSubMinor;
    VN_UINT8 ExistingMpiFwVersionMinor, ExistingMpiFwVersionMajor, ExistingMpiFwVersionSubMinor,
        NewMpiFwVersionMajor, NewMpiFwVersionMinor, NewMpiFwVersionSubMinor;
    VN_UINT8 ExistingEdcFwVersionMajor, ExistingEdcFwVersionMinor, ExistingEdcFwVersionSubMinor,
        NewEdcFwVersionMajor, NewEdcFwVersionMinor, NewEdcFwVersionSubMinor;
    VN_UINT8 ExistingMultibootVersionMajor, ExistingMultibootVersionMinor, ExistingMultibootVersionSubMinor,
        NewMultibootVersionMajor, NewMultibootVersionMinor, NewMultibootVersionSubMinor;
    VN_UINT8 ExistingMpiCfgVersionMinor, ExistingMpiCfgVersionMajor, ExistingMpiCfgVersionSubMinor,
        NewMpiCfgVersionMajor, NewMpiCfgVersionMinor, NewMpiCfgVersionSubMinor;
    VN_UINT8 ExistingBootlaoderVersionMajor, ExistingBootlaoderVersionMinor, ExistingBootlaoderVersionSubMinor,
        NewBootlaoderVersionMajor, NewBootlaoderVersionMinor, NewBootlaoderVersionSubMinor;
    VN_UINT8 ExistingCRBinitVersionMajor, ExistingCRBinitVersionMinor, ExistingCRBinitVersionSubMinor,
        NewCRBinitVersionMajor, NewCRBinitVersionMinor, NewCRBinitVersionSubMinor;
    VN_UINT8 ExistingPegtuneVersionMajor, ExistingPegtuneVersionMinor, ExistingPegtuneVersionSubMinor,
        NewPegtuneVersionMajor, NewPegtuneVersionMinor, NewPegtuneVersionSubMinor;
    VN_UINT8 ExistingR4VFirmwareVersionMajor, ExistingR4VFirmwareVersionMinor, ExistingR4VFirmwareVersionSubMinor,
        NewR4VFirmwareVersionMajor, NewR4VFirmwareVersionMinor, NewR4VFirmwareVersionSubMinor;
};
static_assert(sizeof(MultibootVersions) == 108);
static_assert(offsetof(MultibootVersions, NewRiscFwVersionMajor) == 51 &&
              offsetof(MultibootVersions, NewMultibootVersionMajor) == 75 &&
              offsetof(MultibootVersions, NewR4VFirmwareVersionSubMinor) == 107);

// Component signatures and constants.
constexpr VN_UINT32 VNFU_SIG_CRBINIT = 0x40400000;
constexpr VN_UINT32 VNFU_SIG_PEGTUNE = 0x40400001;
constexpr VN_UINT32 VNFU_SIG_BOOTLOADER = 0x40400002;
constexpr VN_UINT32 VNFU_SIG_FIRMWARE = 0x40400003;
constexpr VN_UINT32 VNFU_MPI_SUPPORTED = 0x10000008;
constexpr VN_UINT32 VNFU_EDC_SUPPORTED = 0x20000008;
constexpr VN_UINT32 VNFU_EDC_COOKIE = 0x5555BBBB;
constexpr VN_UINT32 VNFU_MPICFG_COOKIE = 0x5555AAAA;
constexpr VN_UINT32 VNFU_RISC_SUPPORTED_TAZMIR_FCOE = 8;
constexpr VN_UINT32 VNFU_RISC_SUPPORTED_KESTRA_FC = 32;
constexpr VN_UINT32 VNFU_RISC_SUPPORTED_KESTRA_FCOE = 16;

constexpr std::size_t VNFU_TRAILER_SIZE = 32;       // CRBINIT, pegtune, boot-loader trailer
constexpr std::size_t VNFU_FW_HEADER_SIZE = 32;     // R4V/Kestra/Vintra firmware header
constexpr std::size_t VNFU_RISC_HEADER_SIZE = 120;  // Fw_Header_t
constexpr std::size_t VNFU_MPI_HEADER_SIZE = 36;    // Mpi_Header_t, EDC_Header_t
constexpr std::size_t VNFU_MPICFG_HEADER_SIZE = 32;
constexpr std::size_t VNFU_MPICFG_SUM_BYTES = 1280;

// Each validator reads the component of `region` in `image` and returns true
// when it is valid, recording its version in `versions` (may be null). A
// component that is not wholly inside the image or shorter than the header or
// trailer it is read by is invalid.
bool vnfuValidateCRBinitImage(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidatePegtuneImage(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidateBootloaderImage(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidateR4VFirmwareImage(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
// `supported`: 8 Tazmir FCoE, 32 Kestra FC (0x01), 16 Kestra FCoE (0xA4).
bool vnfuValidateRiscFirmwareImage(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions,
                                   VN_UINT32 supported);
bool vnfuValidateMpiFirmwareImage(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidateEdcFirmwareImage(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidateMpiConfigParamImage(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);

// The version bytes (major, minor, sub-minor) of a component trailer at the
// end of `component`; false when it is shorter than a trailer.
bool vnfu_trailer_version(flash::Bytes component, VN_UINT8 out[3]);

// ---- boot-code components ----------------------------------------------------------

// Protocol types of the boot-version reader.
enum : VN_UINT32 { VNFU_BOOT_NIC = 0, VNFU_BOOT_FCOE = 1, VNFU_BOOT_ISCSI = 2, VNFU_BOOT_FC = 4 };

// Reads the code revision of every image of the chain into the New fields of
// the protocol `type`: 0; 2 an image of unknown kind; 3 an image that is not a
// PCI image wholly inside the chain (or a chain without a last image); 4 an
// unsupported type. Versions read before a failure stay.
VNFU_STATUS vnfuGetImageBootVersions(flash::Bytes chain, MultibootVersions* versions, VN_UINT32 type);

// Boot-code validators: the chain checked against the device ID, its versions
// read, and where the family carries one, the FLT locator behind the chain
// checked (a chain with nothing behind it passes).
bool vnfuValidateNICBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidateFCoEBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidateR4VNICBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidateR4VFCoEBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
bool vnfuValidateR4ViSCSIBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);
// Kestra and Vintra: the device ID of the family's function (0x8030/0x8040,
// 0x8031/0x8041, 0x8032/0x8042).
bool vnfuValidateKestraNICBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions,
                                   VN_UINT16 deviceID);
bool vnfuValidateKestraFCoEBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions,
                                    VN_UINT16 deviceID);
bool vnfuValidateKestraiSCSIBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions,
                                     VN_UINT16 deviceID);
bool vnfuValidateKestraFCBootCode(flash::Bytes image, const ILT_Region_t& region, MultibootVersions* versions);

// Carries the adapter's chip defaults from its current boot code into the new
// chain before FC or FCoE boot code is written: for every x86 image of the
// new chain, the "SVID" bytes 32-33 and the 512 bytes behind the "MECHX "
// marker, then the image's checksum. 0, or -1 when an image size is 0, above
// `maxSize` or past the buffer (changes already made stay). The copy never
// reaches outside either buffer or the image.
int vnfuPreserveCHXDefaults(flash::Bytes oldBootCode, flash::MutableBytes newBootCode, std::size_t maxSize);
