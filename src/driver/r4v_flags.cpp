// R4V per-port settings kept in flash (wake-on-LAN, PXE, parity, DCBX) and
// the beacon state.
#include "dcbx_params.h"
#include "driver/vn_flash.h"
#include "driver/vn_flash_lock.h"
#include "driver/vn_regs.h"
#include "driver/vntools.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRegParity = 0x8202290;
constexpr VN_UINT32 kUserAreaSize = sizeof(tkr_user_info_t);

// Register reads such as tkr_crb_read take no device argument, so the device has to be selected
// here before them. A null device counts as a failed bind.
bool bind(char* hDevice) { return hDevice && set_tkr_interface(hDevice, 0) == 0; }

VN_UINT32 with_bit(VN_UINT32 mask, VN_UINT32 port, VN_UINT32 enable) {
    // The modulo keeps the shift below the word's width, so port 33 shares bit 1 with port 1. With
    // mask 0x5, enabling port 1 gives 0x7 and disabling port 0 gives 0x4; the other ports' bits
    // stay as they were.
    VN_UINT32 bit = 1u << (port % 32);
    return enable ? (mask | bit) : (mask & ~bit);
}

// Reads the whole user-area region (at least one user-area record long).
VN_STATUS read_user_region(char* hDevice, std::vector<VN_UINT32>& buf, VN_UINT32& size) {
    VN_STATUS st = vn_get_flash_region_size(hDevice, VN_REGION_USER_AREA, &size);
    if (st != VN_STATUS_SUCCESS) return st;
    // get_word and put_word do no bounds check. A region at least one record long is what makes
    // each field offset of tkr_user_info_t valid in the buffer.
    if (size < kUserAreaSize) return VN_STATUS_FLASH_INVALID_DATA;
    try {
        // Rounded up to whole words: a size of 4097 bytes gives 1025 words, so the last odd byte
        // still has room.
        buf.assign((size + 3) / 4, 0);
    } catch (const std::bad_alloc&) {
        return VN_STATUS_MALLOC_ERROR;
    }
    if (vn_internal_r4v_read_flash_region(hDevice, VN_REGION_USER_AREA, size, buf.data()) != VN_STATUS_SUCCESS)
        return VN_STATUS_FLASH_INVALID_DATA;
    return VN_STATUS_SUCCESS;
}

// Copies bytes so that byte_off need not be aligned. The caller guarantees that byte_off + 4 lies
// within the buffer.
void put_word(std::vector<VN_UINT32>& buf, size_t byte_off, VN_UINT32 v) {
    std::memcpy(reinterpret_cast<VN_UINT8*>(buf.data()) + byte_off, &v, 4);
}

VN_UINT32 get_word(const std::vector<VN_UINT32>& buf, size_t byte_off) {
    VN_UINT32 v;
    std::memcpy(&v, reinterpret_cast<const VN_UINT8*>(buf.data()) + byte_off, 4);
    return v;
}

// Sets or clears the port's bit in the user-area word at byte_off, then
// writes the user-area record back.
VN_STATUS write_port_bit(char* hDevice, std::vector<VN_UINT32>& buf, size_t byte_off, VN_UINT32 port,
                         VN_UINT32 enable) {
    // Only this port's bit changes, but the whole record goes back to flash, so buf must hold a
    // fresh copy of it. Just kUserAreaSize bytes are passed on, even when the caller read a longer
    // region.
    put_word(buf, byte_off, with_bit(get_word(buf, byte_off), port, enable));
    VN_STATUS st = vn_internal_r4v_write_flash_region(hDevice, VN_REGION_USER_AREA, kUserAreaSize, buf.data());
    // Content at risk and protection left off are news of their own.
    if (st == VN_STATUS_SUCCESS || st == VN_STATUS_FLASH_RESTORE_FAILED || st == VN_STATUS_FLASH_PROTECTION_OFF)
        return st;
    // Every other failure of the write is folded into this one code.
    return VN_STATUS_FLASH_WRITE_ERROR;
}

}  // namespace

VN_STATUS vn_r4v_check_wol_mask(char* hDevice, VN_UINT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 wol_mask = 0;
    // Fetches just the four bytes of the mask. The call binds the device itself, so no bind is
    // needed before it, and a failed bind also comes back as invalid flash data.
    if (vn_internal_r4v_read_flash_region_part(hDevice, VN_REGION_BOARD_DATA, offsetof(tkr_board_info_t, wol_mask), 4,
                                               &wol_mask) !=
        VN_STATUS_SUCCESS)
        return VN_STATUS_FLASH_INVALID_DATA;
    VN_UINT32 port = 0;
    VN_STATUS st = vn_get_port_number(hDevice, &port);
    if (st != VN_STATUS_SUCCESS) return st;
    *status = (wol_mask >> (port % 32)) & 1;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_check_wol_status(char* hDevice, VN_UINT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 mask = 0;
    VN_STATUS st = vn_r4v_check_wol_mask(hDevice, &mask);
    if (st != VN_STATUS_SUCCESS) return st;
    // The board data decides whether the port can wake at all. If its bit is clear the answer is
    // 0, whatever the user area says, and the user area is not read.
    if (!mask) {
        *status = 0;
        return VN_STATUS_SUCCESS;
    }
    tkr_user_info_t ua;
    VN_UINT32 port = 0;
    if (!bind(hDevice) || vn_get_user_area(hDevice, &ua) != VN_STATUS_SUCCESS ||
        vn_get_port_number(hDevice, &port) != VN_STATUS_SUCCESS)
        return VN_STATUS_FLASH_INVALID_DATA;
    *status = (ua.wol_enable >> (port % 32)) & 1;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_change_wol_status(char* hDevice, VN_UINT32 enable) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    // Held from the read to the end of the write, because one word carries the bits of several
    // ports. If two processes both read 0 and set ports 0 and 1, the later write would otherwise
    // drop the other's bit. The region write takes an RmwLock of its own while this one is held.
    vn::flash::RmwLock lock;
    if (lock.status() != VN_STATUS_SUCCESS) return lock.status();
    VN_UINT32 mask = 0;
    VN_STATUS st = vn_r4v_check_wol_mask(hDevice, &mask);
    if (st != VN_STATUS_SUCCESS) return st;
    // Disabling is refused as well as enabling when the board mask lacks this port.
    if (!mask) return VN_STATUS_NOT_SUPPORTED;
    std::vector<VN_UINT32> buf;
    VN_UINT32 size = 0;
    st = read_user_region(hDevice, buf, size);
    if (st != VN_STATUS_SUCCESS) return st;
    VN_UINT32 port = 0;
    if (vn_get_port_number(hDevice, &port) != VN_STATUS_SUCCESS) return VN_STATUS_FLASH_INVALID_DATA;
    return write_port_bit(hDevice, buf, offsetof(tkr_user_info_t, wol_enable), port, enable);
}

VN_STATUS vn_r4v_check_pxe_status(char* hDevice, VN_UINT32* status) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!status) return VN_STATUS_INVALID_PARAM;
    tkr_user_info_t ua;
    VN_UINT32 port = 0;
    if (vn_get_user_area(hDevice, &ua) != VN_STATUS_SUCCESS || vn_get_port_number(hDevice, &port) != VN_STATUS_SUCCESS)
        return VN_STATUS_FLASH_INVALID_DATA;
    *status = (ua.pxe_enable >> (port % 32)) & 1;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_change_pxe_status(char* hDevice, VN_UINT32 enable) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    vn::flash::RmwLock lock;
    if (lock.status() != VN_STATUS_SUCCESS) return lock.status();
    std::vector<VN_UINT32> buf(kUserAreaSize / 4, 0);
    VN_UINT32 port = 0;
    // Reads only the record, not the whole region, which is enough because write_port_bit writes
    // back no more than that.
    if (vn_internal_r4v_read_flash_region(hDevice, VN_REGION_USER_AREA, kUserAreaSize, buf.data()) !=
            VN_STATUS_SUCCESS ||
        vn_get_port_number(hDevice, &port) != VN_STATUS_SUCCESS)
        return VN_STATUS_FLASH_INVALID_DATA;
    return write_port_bit(hDevice, buf, offsetof(tkr_user_info_t, pxe_enable), port, enable);
}

VN_STATUS vn_r4v_check_parity_control_field(char* hDevice, VN_UINT32* status, VN_UINT32* parity_err_count) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!status || !parity_err_count) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 v = 0;
    if (tkr_crb_read(kRegParity, &v) != 0) return VN_STATUS_SYSCALL_FAILED;
    VN_UINT32 upper = v >> 16;
    // The upper half must be 0x8000 to 0x8003 for the register to count as supported; the lower
    // half is the error count. A value of 0x80020005 gives status 2 and count 5. Outside the range
    // neither output is touched.
    if (upper < 0x8000 || upper > 0x8003) return VN_STATUS_NOT_SUPPORTED;
    *status = upper - 0x8000;
    *parity_err_count = v & 0xFFFF;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_change_parity_control_field(char* hDevice, VN_UINT32 status) {
    vn::flash::RmwLock lock;
    if (lock.status() != VN_STATUS_SUCCESS) return lock.status();
    VN_UINT32 cur = 0, count = 0;
    // Called for its checks: it binds the device and proves that parity control is supported. The
    // values in cur and count are not used. Since it runs before the range test, an unsupported
    // adapter reports that even for a bad status.
    VN_STATUS st = vn_r4v_check_parity_control_field(hDevice, &cur, &count);
    if (st != VN_STATUS_SUCCESS) return st;
    if (status > 3) return VN_STATUS_INVALID_PARAM;
    std::vector<VN_UINT32> buf;
    VN_UINT32 size = 0;
    st = read_user_region(hDevice, buf, size);
    if (st != VN_STATUS_SUCCESS) return st;
    // The flash word keeps the setting in its low bits under a set top bit, unlike the register,
    // where it sits in the upper half: status 2 is stored as 0x80000002.
    put_word(buf, offsetof(tkr_user_info_t, parity_control), 0x80000000u | status);
    // Writes back the full region as read and hands on the write's status unchanged, where
    // write_port_bit would fold most failures into one.
    return vn_internal_r4v_write_flash_region(hDevice, VN_REGION_USER_AREA, size, buf.data());
}

VN_STATUS vn_r4v_get_beacon_state(char* hDevice, VN_UINT32* state) {
    if (!hDevice || !state) return VN_STATUS_INVALID_PARAM;
    plat::Fd fd = plat::open_device_attr(hDevice, "beacon", O_RDONLY);
    if (!fd) return VN_STATUS_SYSCALL_FAILED;
    char c = 0;
    ssize_t n = plat::read(fd.get(), &c, 1);
    if (n != 1) return VN_STATUS_SYSCALL_FAILED;
    // The attribute's first character is '2' for on and '0' for off. Anything else is an error and
    // leaves *state alone.
    if (c == '2') *state = 1;
    else if (c == '0') *state = 0;
    else return VN_STATUS_OUT_OF_RANGE;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_local_dcbx_params(char* hDevice, PVN_UINT32 ptr32, PVN_UINT32 buff_len) {
    // The arguments go on unchecked, and the status is whatever vn::dcbx::get returns for this
    // family.
    return vn::dcbx::get(hDevice, VN_FAMILY_R4V, ptr32, buff_len);
}

VN_STATUS vn_r4v_set_local_dcbx_params(char* hDevice, PVN_UINT32 ptr32, PVN_UINT32 buff_len) {
    return vn::dcbx::set(hDevice, VN_FAMILY_R4V, ptr32, buff_len);
}
