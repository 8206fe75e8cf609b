// Kestra and Vintra hardware and flash tests.
#include "driver/vn_flash.h"
#include "flash_test.h"
#include "kestra_diag.h"
#include "platform/platform.h"

namespace {
constexpr VN_UINT64 kHeartbeat = 0x34B0;  // a BAR word the running firmware keeps changing
constexpr uint64_t kHeartbeatWaitMs = 200;
constexpr unsigned kMinInfoSize = 128;
}  // namespace

VN_STATUS vn_kestra_eeprom_test(char* interface, VN_UINT32* status, char* info, unsigned int* size_str) {
    if (!status || !info || !size_str) return VN_STATUS_INVALID_PARAM;
    // A buffer below 128 bytes gets the needed size written back and no test is run, so the caller
    // can retry with a larger one.
    if (*size_str < kMinInfoSize) {
        *size_str = kMinInfoSize;
        return VN_STATUS_DATA_TOO_LARGE;
    }
    return vn::flash::run_flash_test(interface, 3, status, info, size_str);
}

// Reads one word twice, 200 ms apart, and sets the status to 1 if it stayed the same, else 0. The
// return value only tells whether the test could run: a stalled device still returns success, so
// callers must look at both.
VN_STATUS vn_kestra_hw_test(char* interface, VN_UINT32* status) {
    if (!interface || !status) return VN_STATUS_INVALID_PARAM;
    // Lives until the function returns, so both reads fall inside the scope; if entering it
    // failed, nothing is read.
    vn::kestra::DiagModeScope diag(interface);
    if (diag.status() != VN_STATUS_SUCCESS) return diag.status();
    VN_UINT32 first = 0, second = 0;
    VN_STATUS st = vn_kestra_read_membar_offset(interface, kHeartbeat, &first);
    if (st != VN_STATUS_SUCCESS) return st;
    plat::sleep_ms(kHeartbeatWaitMs);
    st = vn_kestra_read_membar_offset(interface, kHeartbeat, &second);
    if (st != VN_STATUS_SUCCESS) return st;
    *status = first == second ? 1 : 0;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_dcbx_tlv_v2(char*, void*, VN_UINT32*) { return VN_STATUS_NOT_SUPPORTED_BY_OS; }
