// SR-IOV settings kept in the adapter's active partitioning region: the
// virtual-function counts of physical functions 0 and 1 and the enable word.
#include "driver/vn_flash.h"
#include "driver/vn_flash_lock.h"
#include "driver/vn_npar.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// The SR-IOV counts are read from, and changed in, a copy of the flash region held in memory.
// Reading takes a fixed 2048 bytes and reports SR-IOV as on when either count is nonzero. Changing
// checks the family and the request, then takes the lock, reads the whole region, edits the bytes,
// refreshes the checksums of records 0 and 1 and writes the region back. The checksums come after
// the edits because they have to cover the new bytes.
constexpr VN_SIZE kStatusReadSize = 2048;
constexpr VN_UINT32 kRecordSize = 256;
// Records 0 and 1 must lie wholly inside the region.
constexpr VN_UINT32 kMinRegionSize = 2 * kRecordSize;
// Each count is one byte in flash.
constexpr VN_UINT32 kMaxVfCount = 0xFF;

// The family behind the interface; 0 when it is Kestra or Vintra, 29 for
// R4V, or the detection's failure.
VN_STATUS kestra_or_vintra(VN_ADAPTER_HANDLE hDevice) {
    VN_UINT32 family = 0xFFFFFFFFu;
    VN_STATUS st = vn_internal_get_device(hDevice, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    if (family == VN_FAMILY_KESTRA || family == VN_FAMILY_VINTRA) return VN_STATUS_SUCCESS;
    return VN_STATUS_NOT_SUPPORTED;
}

}  // namespace

VN_STATUS vn_get_sriov_status(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 sriov_status, PVN_UINT32 vf1, PVN_UINT32 vf2,
                              PVN_UINT32 /*reserved*/) {
    VN_STATUS st = kestra_or_vintra(hDevice);
    if (st != VN_STATUS_SUCCESS) return st;
    if (!sriov_status || !vf1 || !vf2) return VN_STATUS_INVALID_PARAM;
    std::vector<VN_UINT32> region(kStatusReadSize / 4, 0);
    st = vn_r4v_read_flash_region(hDevice, VN_SRIOV_REGION, kStatusReadSize, region.data());
    if (st != VN_STATUS_SUCCESS) return st;
    const auto* bytes = reinterpret_cast<const VN_UINT8*>(region.data());
    *vf1 = bytes[VN_SRIOV_VF1_OFFSET];
    *vf2 = bytes[VN_SRIOV_VF2_OFFSET];
    *sriov_status = (*vf1 != 0 || *vf2 != 0) ? 1 : 0;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_change_sriov_status(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 sriov_status, PVN_UINT32 vf1, PVN_UINT32 vf2,
                                 PVN_UINT32 /*reserved*/) {
    VN_STATUS st = kestra_or_vintra(hDevice);
    if (st != VN_STATUS_SUCCESS) return st;
    if (!sriov_status || !vf1 || !vf2) return VN_STATUS_INVALID_PARAM;
    // Every request is judged before the flash is touched.
    if (*sriov_status == 1) {
        // Status 1 with both counts at 0 contradicts itself: vn_get_sriov_status would read it
        // back as 0.
        if (*vf1 == 0 && *vf2 == 0) return VN_STATUS_INVALID_PARAM;
        // Without this bound the narrowing casts below would keep just the low eight bits, and 300
        // would be stored as 44.
        if (*vf1 > kMaxVfCount || *vf2 > kMaxVfCount) return VN_STATUS_INVALID_PARAM;
    } else if (*sriov_status != 0) {
        return VN_STATUS_INVALID_PARAM;
    }

    // Taken before the size and contents are read, and the object lives until the return, so that
    // two changes under this lock cannot write back over each other's bytes.
    vn::flash::RmwLock lock;
    if (lock.status() != VN_STATUS_SUCCESS) return lock.status();
    VN_UINT32 size = 0;
    st = vn_get_flash_region_size(hDevice, VN_SRIOV_REGION, &size);
    if (st != VN_STATUS_SUCCESS) return st;
    if (size < kMinRegionSize) return VN_STATUS_FLASH_INVALID_DATA;
    std::vector<VN_UINT32> region;
    try {
        // Rounds up to whole 32-bit words so that the buffer holds at least `size` bytes: 513
        // bytes take 129 words, which is 516 bytes.
        region.assign((size + 3) / 4, 0);
    } catch (const std::bad_alloc&) {
        return VN_STATUS_MALLOC_ERROR;
    }
    st = vn_r4v_read_flash_region(hDevice, VN_SRIOV_REGION, size, region.data());
    if (st != VN_STATUS_SUCCESS) return st;

    auto* bytes = reinterpret_cast<VN_UINT8*>(region.data());
    if (*sriov_status == 0) {
        bytes[VN_SRIOV_VF1_OFFSET] = 0;
        bytes[VN_SRIOV_VF2_OFFSET] = 0;
    } else {
        bytes[VN_SRIOV_VF1_OFFSET] = static_cast<VN_UINT8>(*vf1);
        bytes[VN_SRIOV_VF2_OFFSET] = static_cast<VN_UINT8>(*vf2);
        VN_UINT32 enabled = 0;
        // The enable word is set to 1 when it is 0, and a different nonzero value stays as it is.
        // Switching off clears the counts and leaves this word alone.
        std::memcpy(&enabled, bytes + VN_SRIOV_ENABLE_OFFSET, 4);
        if (enabled == 0) {
            enabled = 1;
            std::memcpy(bytes + VN_SRIOV_ENABLE_OFFSET, &enabled, 4);
        }
    }
    UpdateFunctionChecksum(bytes);
    UpdateFunctionChecksum(bytes + kRecordSize);
    return vn_r4v_write_flash_region(hDevice, VN_SRIOV_REGION, size, region.data());
}
