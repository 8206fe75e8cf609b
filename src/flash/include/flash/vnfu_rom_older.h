// The older library's boot-code version reader (update path through the
// storage library): the code revision of every image of a chain into the
// older 54-field version record, chosen by the protocol's device ID.
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ops.h"

#include <cstddef>

namespace flash::older {

struct MultibootVersions {
    VN_UINT8 ExistingPxeBootVersionMajor, ExistingPxeBootVersionMinor, NewPxeBootVersionMajor, NewPxeBootVersionMinor;
    VN_UINT8 ExistingNicFCodeVersionMajor, ExistingNicFCodeVersionMinor, NewNicFCodeVersionMajor,
        NewNicFCodeVersionMinor;
    VN_UINT8 ExistingNicEfiVersionMajor, ExistingNicEfiVersionMinor, NewNicEfiVersionMajor, NewNicEfiVersionMinor;
    VN_UINT8 ExistingBiosVersionMajor, ExistingBiosVersionMinor, NewBiosVersionMajor, NewBiosVersionMinor;
    VN_UINT8 ExistingFCodeVersionMajor, ExistingFCodeVersionMinor, NewFCodeVersionMajor, NewFCodeVersionMinor;
    VN_UINT8 ExistingEFIVersionMajor, ExistingEFIVersionMinor, NewEFIVersionMajor, NewEFIVersionMinor;
    VN_UINT8 ExistingRiscFwVersionMajor, ExistingRiscFwVersionMinor, ExistingRiscFwVersionSubMinor,
        NewRiscFwVersionMajor, NewRiscFwVersionMinor, NewRiscFwVersionSubMinor;
    VN_UINT8 ExistingMpiFwVersionMinor, ExistingMpiFwVersionMajor, ExistingMpiFwVersionSubMinor,
        NewMpiFwVersionMajor, NewMpiFwVersionMinor, NewMpiFwVersionSubMinor;
    VN_UINT8 ExistingEdcFwVersionMajor, ExistingEdcFwVersionMinor, ExistingEdcFwVersionSubMinor,
        NewEdcFwVersionMajor, NewEdcFwVersionMinor, NewEdcFwVersionSubMinor;
    VN_UINT8 ExistingMultibootVersionMajor, ExistingMultibootVersionMinor, ExistingMultibootVersionSubMinor,
        NewMultibootVersionMajor, NewMultibootVersionMinor, NewMultibootVersionSubMinor;
    VN_UINT8 ExistingMpiCfgVersionMinor, ExistingMpiCfgVersionMajor, ExistingMpiCfgVersionSubMinor,
        NewMpiCfgVersionMajor, NewMpiCfgVersionMinor, NewMpiCfgVersionSubMinor;
};
static_assert(sizeof(MultibootVersions) == 54 && offsetof(MultibootVersions, NewPxeBootVersionMajor) == 2 &&
              offsetof(MultibootVersions, NewBiosVersionMajor) == 14 &&
              offsetof(MultibootVersions, NewEFIVersionMajor) == 22);

// 0 every image read; 2 an image of another code type; 3 an image whose
// headers are not valid or that does not lie inside the chain; 4 a type not
// handled for that image. `type` 0x8000 (NIC) or 0x8001 (FC/FCoE).
int GetImageVersions(Bytes chain, MultibootVersions* versions, VN_UINT32 type);
// R4V chains: BIOS images under 0x8020 (PXE), 0x8021 (FCoE BIOS), 0x8022
// (iSCSI, into the BIOS fields); FCode and EFI images under 0x8000/0x8020
// (NIC) and 0x8001/0x8021 (FCoE).
int GetR4VImageVersions(Bytes chain, MultibootVersions* versions, VN_UINT32 type);

}  // namespace flash::older
