/*
 * Exercises one flash region by overwriting it with a pattern per round, reading it back and
 * timing both. The flash lock is taken first and held to the end, then the region is saved, and
 * only then do the rounds start. The return value tells whether the test could run, while *status
 * carries its verdict.
 */
#include "flash_test.h"
#include "driver/vn_flash_lock.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace vn::flash {

VN_STATUS run_flash_test(char* hDevice, unsigned rounds, VN_UINT32* status, char* info, unsigned int* size_str) {
    const VN_UINT32 region = VN_REGION_FLASH_TEST;
    // The backup stays the region's content until it is written back.
    RmwLock lock;
    if (lock.status() != VN_STATUS_SUCCESS) return lock.status();
    VN_UINT32 size = 0;
    VN_STATUS st = vn_get_flash_region_size(hDevice, region, &size);
    if (st != VN_STATUS_SUCCESS) return st;
    std::vector<VN_UINT32> backup, wbuf, rbuf;
    // Rounds up to whole words: a size of 10 bytes needs 3.
    const size_t words = (size_t{size} + 3) / 4;
    try {
        backup.assign(words, 0);
    } catch (const std::bad_alloc&) {
        return VN_STATUS_MALLOC_ERROR;
    }
    st = vn_r4v_read_flash_region(hDevice, region, size, backup.data());
    if (st != VN_STATUS_SUCCESS) return st;

    uint64_t total_us = 0;
    for (unsigned round = 0; round < rounds; ++round) {
        try {
            // Later rounds reuse the storage of the first, so an allocation can fail only before
            // anything has been written to the region.
            wbuf.assign(words, 0);
            rbuf.assign(words, 0);
        } catch (const std::bad_alloc&) {
            return VN_STATUS_MALLOC_ERROR;
        }
        // memset keeps the low byte of the round number, so round 256 would write zeros like round
        // 0.
        std::memset(wbuf.data(), static_cast<int>(round), size);
        uint64_t start = plat::monotonic_ms();
        VN_STATUS outcome = VN_STATUS_SUCCESS;
        if (vn_r4v_write_flash_region(hDevice, region, size, wbuf.data()) != VN_STATUS_SUCCESS)
            outcome = VN_STATUS_FLASH_WRITE_ERROR;
        else if (vn_r4v_read_flash_region(hDevice, region, size, rbuf.data()) != VN_STATUS_SUCCESS)
            outcome = VN_STATUS_FLASH_READ_ERROR;
        else if (std::memcmp(wbuf.data(), rbuf.data(), size) != 0)
            outcome = VN_STATUS_IMAGE_MISMATCH;
        // The clock counts milliseconds; 3 ms add 3000 here.
        total_us += (plat::monotonic_ms() - start) * 1000;
        if (outcome != VN_STATUS_SUCCESS) {
            // A region that could not be put back is the worse news.
            bool restored = vn_r4v_write_flash_region(hDevice, region, size, backup.data()) == VN_STATUS_SUCCESS;
            *status = restored ? outcome : VN_STATUS_IMAGE_CORRUPT;
            // The test ran, so the call succeeds although *status holds a failure. `info` is left
            // unwritten on this path.
            return VN_STATUS_SUCCESS;
        }
    }
    if (vn_r4v_write_flash_region(hDevice, region, size, backup.data()) != VN_STATUS_SUCCESS) {
        *status = VN_STATUS_IMAGE_CORRUPT;
    } else {
        *status = VN_STATUS_SUCCESS;
    }
    // *size_str is the capacity of `info` and limits the text. Two rounds totalling 6000 us print
    // 0.003000. The text is written even when the final restore failed.
    std::snprintf(info, *size_str, "Flash test: Region: 0x%0x :Average Time (Per %dk write/read Operation): %f Sec",
                  region, static_cast<int>(size / 1024),
                  static_cast<double>(total_us) / rounds / 1000000.0);
    return VN_STATUS_SUCCESS;
}

}  // namespace vn::flash
