// Kestra and Vintra identity, board data, MAC addresses and per-port flags.
#include "dcbx_params.h"
#include "driver/vn_flash.h"
#include "driver/vn_flash_lock.h"
#include "driver/vn_read_once.h"
#include "driver/vntools.h"
#include "kestra_diag.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <vector>

// Indexed by the top bits of a register address (addr >> 20). The entry replaces those bits in the
// file offset, while the low 20 bits stay. Address 0x507030 has index 5, entry 208 (0xD0), and so
// becomes offset 0x0D007030.
const VN_UINT32 crb_hub_agt[64] = {
    0,    1907, 0,    0,    0,    208,  178,  230,  224,  225,  226,  227, 1056, 1047, 1057, 843,
    1029, 832,  833,  834,  835,  837,  836,  178,  640,  210,  211,  0,    0,    1040, 0,    209,
    0,    1907, 1046, 0,    0,    0,    0,    177,  1047, 0,    137,  1802, 1803, 1804, 141,  142,
    1807, 1029, 1056, 1057, 0,    136,  145,  1810, 1030, 1031, 1816, 1049, 1065, 0,    838,  0,
};

namespace {

// First of the 24 words that hold the MAC addresses. The last one is at 0x50708C, so all of them
// use the same table entry.
constexpr VN_UINT32 kCamRam = 0x507030;
// Must stay even, as the addresses are read in pairs. It also sets the size of the caller's list:
// 6 * 16 = 96 bytes.
constexpr unsigned kCamMacs = 16;
// 64 windows of 1 MiB. This keeps addr >> 20 at 63 or less, inside crb_hub_agt, so the limit and
// the table can only grow together.
constexpr VN_UINT32 kCrbLimit = 0x4000000;
constexpr VN_UINT32 kPxeOffset = offsetof(kestra_board_info_t, pxe_enable);
constexpr VN_UINT32 kWolOffset = offsetof(kestra_board_info_t, wol_mask);

// Fetches one 32-bit word of the port's PCI configuration space. On failure `word` keeps its old
// value.
VN_STATUS read_config_word(char* interface, VN_UINT32 byte_off, VN_UINT32& word) {
    if (!interface) return VN_STATUS_INVALID_PARAM;
    // The standard header is 64 bytes long, and Linux lets unprivileged users read that much.
    // Offsets above 60 fail the length check below.
    VN_UINT8 cfg[64] = {};
    vn::read_once::AttrRead r = vn::read_once::attr(interface, "config", O_RDONLY, cfg, sizeof cfg, 0, false);
    if (!r.opened) return VN_STATUS_SYSCALL_FAILED;
    // The word must lie inside what the read delivered.
    if (r.n < 0 || static_cast<size_t>(r.n) < byte_off + 4) return VN_STATUS_SYSCALL_FAILED;
    std::memcpy(&word, cfg + byte_off, 4);
    return VN_STATUS_SUCCESS;
}

// Read straight into the record (a whole number of words, word-aligned): a
// listing reads the board data several times a port. On failure the record
// is not to be used.
VN_STATUS read_board(char* interface, kestra_board_info_t& board) {
    static_assert(sizeof(kestra_board_info_t) % 4 == 0 && alignof(kestra_board_info_t) >= alignof(VN_UINT32));
    return vn_r4v_read_flash_region(interface, VN_REGION_BOARD_DATA, sizeof board, reinterpret_cast<PVN_UINT32>(&board));
}

// Reads one port's bit from the mask word at byte_off, so PXE and wake-on-LAN share the code. With
// mask 0x2, port 1 gives (0x2 >> 1) & 1 = 1 and port 0 gives 0. On failure *status is left alone.
VN_STATUS check_flag(char* interface, VN_UINT32 byte_off, VN_UINT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    kestra_board_info_t board;
    VN_STATUS st = read_board(interface, board);
    if (st != VN_STATUS_SUCCESS) return st;
    VN_UINT32 port = 0;
    // A failed port lookup is reported as invalid flash data here, while change_flag passes the
    // lookup's own status on.
    if (vn_get_port_number(interface, &port) != VN_STATUS_SUCCESS) return VN_STATUS_FLASH_INVALID_DATA;
    VN_UINT32 mask;
    std::memcpy(&mask, reinterpret_cast<const VN_UINT8*>(&board) + byte_off, 4);
    *status = (mask >> (port % 32)) & 1;
    return VN_STATUS_SUCCESS;
}

// Rewrites one mask word of the board data and the checksum that keeps the
// first 20 KiB of the region summing to zero.
VN_STATUS change_flag(char* interface, VN_UINT32 byte_off, VN_UINT32 enable) {
    // Taken before the first read and held until return. The mask word holds the bits of several
    // ports, so a second writer between the read and the write would have its change overwritten.
    vn::flash::RmwLock lock;
    if (lock.status() != VN_STATUS_SUCCESS) return lock.status();
    kestra_board_info_t board;
    VN_STATUS st = read_board(interface, board);
    if (st != VN_STATUS_SUCCESS) return st;
    VN_UINT32 port = 0;
    st = vn_get_port_number(interface, &port);
    if (st != VN_STATUS_SUCCESS) return st;
    VN_UINT32 mask;
    std::memcpy(&mask, reinterpret_cast<const VN_UINT8*>(&board) + byte_off, 4);
    // The remainder keeps the shift below 32, beyond which it is undefined. Clearing port 1 in
    // mask 0x3 gives 0x3 & ~0x2 = 0x1, and the bits of other ports stay.
    VN_UINT32 bit = 1u << (port % 32);
    mask = enable ? (mask | bit) : (mask & ~bit);

    // The checksum covers more than the board record, so the whole span has to be in memory to
    // compute it.
    std::vector<VN_UINT32> span;
    try {
        span.assign(VN_KESTRA_BOARD_CHECKSUM_SPAN / 4, 0);
    } catch (const std::bad_alloc&) {
        return VN_STATUS_MALLOC_ERROR;
    }
    st = vn_r4v_read_flash_region(interface, VN_REGION_BOARD_DATA, VN_KESTRA_BOARD_CHECKSUM_SPAN, span.data());
    if (st != VN_STATUS_SUCCESS) return st;
    // The new mask has to be in place before the sum is taken, or the checksum would match the old
    // content.
    std::memcpy(reinterpret_cast<VN_UINT8*>(span.data()) + byte_off, &mask, 4);
    vntools_update32bitChecksum(span.data(), VN_KESTRA_BOARD_CHECKSUM_SPAN);
    // Writing only the record is enough: the mask and the checksum at byte 28 both lie inside it,
    // and the rest of the span is unchanged.
    return vn_r4v_write_flash_region(interface, VN_REGION_BOARD_DATA, sizeof(kestra_board_info_t), span.data());
}

}  // namespace

// Stores at byte 28 the value that makes all 32-bit words add up to zero modulo 2^32, and returns
// it. If the other words add up to 3, it is 0xFFFFFFFD. A null buffer or one under 32 bytes is
// left alone and gives 0. Bytes after the last whole word are not counted.
VN_UINT32 vntools_update32bitChecksum(void* buffer, VN_UINT32 number_of_bytes) {
    VN_UINT8* p = static_cast<VN_UINT8*>(buffer);
    if (!p || number_of_bytes < 32) return 0;
    // The old checksum must not take part in the new sum.
    std::memset(p + 28, 0, 4);
    VN_UINT32 sum = 0;
    for (VN_UINT32 i = 0; i + 4 <= number_of_bytes; i += 4) {
        VN_UINT32 w;
        std::memcpy(&w, p + i, 4);
        sum += w;
    }
    VN_UINT32 checksum = 0u - sum;
    std::memcpy(p + 28, &checksum, 4);
    return checksum;
}

// The revision is the lowest byte of the configuration word at offset 8. The upper three bytes
// hold the class code and are masked off.
VN_STATUS vn_kestra_get_chip_revision_bin(char* interface, VN_UINT32* chip_rev) {
    if (!chip_rev) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 w = 0;
    VN_STATUS st = read_config_word(interface, 8, w);
    if (st != VN_STATUS_SUCCESS) return st;
    *chip_rev = w & 0xFF;
    return VN_STATUS_SUCCESS;
}

// The first configuration word has the vendor ID in its low half and the device ID in its high
// half, which is the part returned.
VN_STATUS vn_kestra_get_chip_model(char* interface, VN_UINT32* chip_model) {
    if (!chip_model) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 w = 0;
    VN_STATUS st = read_config_word(interface, 0, w);
    if (st != VN_STATUS_SUCCESS) return st;
    *chip_model = w >> 16;
    return VN_STATUS_SUCCESS;
}

// Whatever goes wrong in the lookup, the caller sees one status, VN_STATUS_VPD_FIELD_UNREADABLE.
VN_STATUS vn_kestra_get_serial_id(char* interface, char* text) {
    return KestraGetVPDField(interface, "SN", text) == VN_STATUS_SUCCESS ? VN_STATUS_SUCCESS
                                                                          : VN_STATUS_VPD_FIELD_UNREADABLE;
}

VN_STATUS vn_kestra_get_partnumber(char* interface, char* text) {
    return KestraGetVPDField(interface, "PN", text) == VN_STATUS_SUCCESS ? VN_STATUS_SUCCESS
                                                                          : VN_STATUS_VPD_FIELD_UNREADABLE;
}

VN_STATUS vn_kestra_get_ssys_id_flash(char* interface, VN_UINT32* ssys_id) {
    if (!ssys_id) return VN_STATUS_INVALID_PARAM;
    kestra_board_info_t board;
    VN_STATUS st = read_board(interface, board);
    if (st != VN_STATUS_SUCCESS) return st;
    *ssys_id = board.subvend_subdev_nic;
    return VN_STATUS_SUCCESS;
}

// Gives the value from the board data in flash too, not the one in PCI configuration space.
VN_STATUS vn_kestra_get_ssys_id(char* interface, VN_UINT32* ssys_id) {
    return vn_kestra_get_ssys_id_flash(interface, ssys_id);
}

VN_STATUS vn_kestra_get_mem_clock(char* interface, VN_UINT32* clock) {
    if (!clock) return VN_STATUS_INVALID_PARAM;
    kestra_board_info_t board;
    VN_STATUS st = read_board(interface, board);
    if (st != VN_STATUS_SUCCESS) return st;
    *clock = board.sn_speed;
    return VN_STATUS_SUCCESS;
}

// The caller's buffer needs 9 bytes: 8 copied as they are, since the field need not be terminated,
// and the terminator added here.
VN_STATUS vn_kestra_get_adapter_model(char* interface, VN_UINT8* text) {
    if (!text) return VN_STATUS_INVALID_PARAM;
    kestra_board_info_t board;
    VN_STATUS st = read_board(interface, board);
    if (st != VN_STATUS_SUCCESS) return st;
    std::memcpy(text, board.unused6, 8);
    text[8] = 0;
    return VN_STATUS_SUCCESS;
}

// Formats the board data's MAC record for this port's function. High 0x0002 and low 0x03040506
// give 00:02:03:04:05:06.
VN_STATUS vn_kestra_get_permanent_mac(char* interface, char* macbuffer, VN_SIZE size) {
    if (!macbuffer) return VN_STATUS_INVALID_PARAM;
    kestra_board_info_t board;
    VN_STATUS st = read_board(interface, board);
    if (st != VN_STATUS_SUCCESS) return st;
    VN_UINT32 f = 0;
    st = vn_get_functn_id(interface, &f);
    if (st != VN_STATUS_SUCCESS) return st;
    // The board data has MAC records for functions 0 to 15 only.
    if (f >= 16) return VN_STATUS_INVALID_PARAM;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04X%08X", board.mac_address[f].mac_high, board.mac_address[f].mac_low);
    std::string out;
    // A high word above 0xFFFF prints more than four digits. The text is then longer than 12 and
    // is handed out without colons.
    if (std::strlen(digits) == 12) {
        for (int i = 0; i < 12; i += 2) {
            if (i) out += ':';
            out.append(digits + i, 2);
        }
    } else {
        out = digits;
    }
    // A size of zero or less means that the caller's buffer has VN_MAC_TEXT_SIZE bytes. Text that
    // does not fit is refused whole, never cut.
    size_t room = size > 0 ? static_cast<size_t>(size) : VN_MAC_TEXT_SIZE;
    if (out.size() + 1 > room) return VN_STATUS_DATA_TOO_LARGE;
    std::memcpy(macbuffer, out.c_str(), out.size() + 1);
    return VN_STATUS_SUCCESS;
}

// The mode stays on after the attribute is closed. No descriptor is handed out: *fd is set to -1,
// and fd may be null.
VN_STATUS vn_kestra_enable_diag_mode(char* interface, VN_INT32* fd) {
    if (!interface) return VN_STATUS_INVALID_PARAM;
    plat::Fd f = plat::open_device_attr(interface, "diag_mode", O_RDWR);
    if (fd) *fd = -1;
    if (!f) return VN_STATUS_SYSCALL_FAILED;
    ssize_t n = plat::write(f.get(), "1", 1);
    return n == 1 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

// On success the descriptor belongs to the caller, who has to close it.
VN_STATUS vn_kestra_open_crb_fd(char* interface, VN_INT32* fd) {
    if (!interface || !fd) return VN_STATUS_INVALID_PARAM;
    plat::Fd f = plat::open_device_attr(interface, "crb", O_RDWR);
    if (!f) return VN_STATUS_SYSCALL_FAILED;
    *fd = f.release();
    return VN_STATUS_SUCCESS;
}

namespace {
// Does no range check of its own, so callers must first refuse addresses from kCrbLimit up.
VN_UINT64 crb_offset(VN_UINT32 addr) {
    return ((addr & 0xFFFFFu) | (crb_hub_agt[addr >> 20] << 20)) & 0xFFFFFFFFu;
}
}  // namespace

VN_STATUS kestra_crb_read(int crb_fd, VN_UINT32 addr, VN_INT32* value) {
    if (addr >= kCrbLimit || !value) return VN_STATUS_INVALID_PARAM;
    VN_INT32 v = 0;
    ssize_t n = plat::pread(crb_fd, &v, 4, crb_offset(addr));
    // A negative result is passed on as the status itself.
    if (n < 0) return static_cast<VN_STATUS>(n);
    // Bytes a short read did not fill are no part of the register.
    if (n != 4) return VN_STATUS_SYSCALL_FAILED;
    *value = v;
    return VN_STATUS_SUCCESS;
}

VN_STATUS kestra_crb_write(int crb_fd, VN_UINT32 addr, VN_INT32 value) {
    if (addr >= kCrbLimit) return VN_STATUS_INVALID_PARAM;
    ssize_t n = plat::pwrite(crb_fd, &value, 4, crb_offset(addr));
    return n < 0 ? static_cast<VN_STATUS>(n) : VN_STATUS_SUCCESS;
}

// The offset is used as given, without the crb_hub_agt translation that register addresses go
// through.
VN_STATUS vn_kestra_read_membar_offset(char* interface, VN_UINT64 offset, VN_UINT32* data) {
    if (!interface || !data) return VN_STATUS_INVALID_PARAM;
    plat::Fd fd = plat::open_device_attr(interface, "membar", O_RDONLY);
    if (!fd) return VN_STATUS_SYSCALL_FAILED;
    VN_UINT32 v = 0;
    ssize_t n = plat::pread(fd.get(), &v, 4, offset);
    if (n != 4) return VN_STATUS_SYSCALL_RESULT;
    *data = v;
    return VN_STATUS_SUCCESS;
}


// mac_list must have room for 96 bytes, 16 addresses of 6 bytes.
VN_STATUS vn_kestra_get_camram_macaddr(char* interface, VN_UINT8* mac_list) {
    if (!interface || !mac_list) return VN_STATUS_INVALID_PARAM;
    // Declared before the descriptor and so destroyed after it: the register file is closed before
    // the mode is switched back.
    vn::kestra::DiagModeScope diag(interface);
    if (diag.status() != VN_STATUS_SUCCESS) return diag.status();
    VN_INT32 raw = -1;
    VN_STATUS st = vn_kestra_open_crb_fd(interface, &raw);
    if (st != VN_STATUS_SUCCESS) return st;
    plat::Fd fd(raw);
    // The two MACs of a group come from one read of its three words. A word
    // that could not be read is no part of an address: nothing is handed out.
    VN_UINT8 macs[6 * kCamMacs];
    // Lives outside the loop because an odd address uses the words read for the even one before
    // it.
    VN_UINT8 group[12] = {};
    for (unsigned n = 0; n < kCamMacs; ++n) {
        // Reads only for even n. For n = 2 the words are at 0x50703C, 0x507040 and 0x507044, and n
        // = 3 then takes bytes 6 to 11 of the same group.
        for (unsigned w = 0; n % 2 == 0 && w < 3; ++w) {
            VN_INT32 v = 0;
            st = kestra_crb_read(fd.get(), kCamRam + 12 * (n / 2) + 4 * w, &v);
            if (st != VN_STATUS_SUCCESS) return st;
            std::memcpy(group + 4 * w, &v, 4);
        }
        const VN_UINT8* mac = group + 6 * (n % 2);
        // The chip's words hold each address with its last byte first, so the bytes are reversed.
        for (unsigned b = 0; b < 6; ++b) macs[6 * n + b] = mac[5 - b];
    }
    std::memcpy(mac_list, macs, sizeof macs);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_kestra_check_pxe_status(char* interface, VN_UINT32* status) {
    return check_flag(interface, kPxeOffset, status);
}

VN_STATUS vn_kestra_check_wol_status(char* interface, VN_UINT32* status) {
    return check_flag(interface, kWolOffset, status);
}

// Any nonzero `enable` sets the port's bit, and zero clears it.
VN_STATUS vn_kestra_change_pxe_status(char* interface, VN_UINT32 enable) {
    return change_flag(interface, kPxeOffset, enable);
}

VN_STATUS vn_kestra_change_wol_status(char* interface, VN_UINT32 enable) {
    return change_flag(interface, kWolOffset, enable);
}

VN_STATUS vn_kestra_get_local_dcbx_params(char* interface, PVN_UINT32 buffer, PVN_UINT32 buff_len) {
    return vn::dcbx::get(interface, VN_FAMILY_KESTRA, buffer, buff_len);
}

VN_STATUS vn_kestra_set_local_dcbx_params(char* interface, PVN_UINT32 buffer, PVN_UINT32 buff_len) {
    return vn::dcbx::set(interface, VN_FAMILY_KESTRA, buffer, buff_len);
}
