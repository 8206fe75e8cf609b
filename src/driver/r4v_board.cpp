// R4V identity: chip registers, the board configuration and user area in
// flash, VPD fields and the MAC addresses of the board and the CAM RAM.
#include "driver/vn_board_words.h"
#include "driver/vn_flash.h"
#include "driver/vn_regs.h"
#include "driver/vntools.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

// Reads the identity of an R4V board from chip registers, from its flash and from VPD fields. The
// register and flash helpers take no device, so they work on the interface that bind selected
// last; that selection is shared state and must come before them. The usual path is bind, check
// the output pointer, read into a local, then cut out or convert the value. Whole board records
// are read word by word through vn_get_board_words, while the model name and MAC addresses fetch
// only their part of the flash region. The live MAC list falls back to the flash one.
constexpr uint32_t kRegChipModel = 0x6100000;
constexpr uint32_t kRegChipRev = 0x6100008;
constexpr uint32_t kRegLinkEarly = 0x61000E0;
constexpr uint32_t kRegLinkLate = 0x61000D0;
constexpr uint32_t kRegBoardType = 0x8202248;
constexpr uint32_t kRegSsysId = 0x9B0001C;
constexpr uint32_t kRegEfuseHi = 0x8202018;
constexpr uint32_t kRegEfuseLo = 0x820201C;
constexpr uint32_t kRegCoreClock = 0x8800220;
constexpr uint32_t kRegCamRam = 0x82021C0;
constexpr uint32_t kFlashBoardType = VN_R4V_BOARD_ADDR + 8;
// The offset follows the structure's layout, so this single word can be read without fetching the
// whole user area.
constexpr uint32_t kFlashSsysId = VN_R4V_USER_AREA_ADDR + offsetof(tkr_user_info_t, sub_sys_id);
constexpr unsigned kBoardMacs = 8;

// A null device fails without the interface being switched.
bool bind(char* hDevice) { return hDevice && set_tkr_interface(hDevice, 0) == 0; }

// Nonzero means the read failed. tkr_crb_read_val, used elsewhere here, returns just the value and
// leaves no way to see a failure.
int read_reg(uint32_t reg, VN_UINT32* v) { return tkr_crb_read(reg, v); }

// The board record's bytes [first, end) from its flash region, the rest of
// `board` zero: a caller reads only the fields it looks at.
VN_STATUS read_board_region(char* hDevice, tkr_board_info_t& board, size_t first, size_t end) {
    // first and end are byte offsets into tkr_board_info_t, and their distance must be a multiple
    // of 4, because the buffer is counted in words: a range of 8 bytes gives 2 words. If the read
    // fails, the record stays all zero.
    std::memset(&board, 0, sizeof board);
    std::vector<VN_UINT32> buf((end - first) / 4, 0);
    VN_STATUS st = vn_internal_r4v_read_flash_region_part(hDevice, VN_REGION_BOARD_DATA, static_cast<VN_UINT32>(first),
                                                          static_cast<VN_UINT32>(end - first), buf.data());
    if (st != VN_STATUS_SUCCESS) return st;
    std::memcpy(reinterpret_cast<VN_UINT8*>(&board) + first, buf.data(), end - first);
    return VN_STATUS_SUCCESS;
}

// Four bytes of a board-name word as text, cut at the first zero.
std::string name_part(VN_UINT32 w) {
    // The fifth byte stays zero, so a word with four characters is still terminated.
    char c[5] = {};
    std::memcpy(c, &w, 4);
    return std::string(c);
}

}  // namespace

// The address is the low 16 bits of hi followed by all of lo; the upper half of hi is ignored. hi
// 0x00000A1B with lo 0x2C3D4E5F gives 0A:1B:2C:3D:4E:5F. mac must have room for 6 bytes.
void fill_mac_address(VN_UINT32 lo, VN_UINT32 hi, VN_UINT8* mac) {
    mac[0] = static_cast<VN_UINT8>(hi >> 8);
    mac[1] = static_cast<VN_UINT8>(hi);
    mac[2] = static_cast<VN_UINT8>(lo >> 24);
    mac[3] = static_cast<VN_UINT8>(lo >> 16);
    mac[4] = static_cast<VN_UINT8>(lo >> 8);
    mac[5] = static_cast<VN_UINT8>(lo);
}

VN_STATUS vn_r4v_get_chip_model(char* hDevice, VN_UINT32* chip_model) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!chip_model) return VN_STATUS_INVALID_PARAM;
    // Read into a local, so the caller's value is unchanged on failure. The model is the upper
    // half: 0x12345678 gives 0x1234.
    VN_UINT32 v = 0;
    if (read_reg(kRegChipModel, &v) != 0) return VN_STATUS_SYSCALL_FAILED;
    *chip_model = v >> 16;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_chip_revision_bin(char* hDevice, VN_UINT32* chiprev) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!chiprev) return VN_STATUS_INVALID_PARAM;
    // The revision is the lowest byte of the register; the bits above it are dropped.
    VN_UINT32 v = 0;
    if (read_reg(kRegChipRev, &v) != 0) return VN_STATUS_SYSCALL_FAILED;
    *chiprev = v & 0xFF;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_bus_width(char* hDevice, VN_UINT32* mkBusWidth) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!mkBusWidth) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 rev = tkr_crb_read_val(kRegChipRev) & 0xFF;
    // Revisions up to 0x40 have the width in a different register from later ones. Bits 20 to 23
    // hold it in both: 0x00800000 gives 8.
    VN_UINT32 width = (tkr_crb_read_val(rev <= 0x40 ? kRegLinkEarly : kRegLinkLate) >> 20) & 0xF;
    if (width == 4 || width == 8) {
        *mkBusWidth = width;
        return VN_STATUS_SUCCESS;
    }
    *mkBusWidth = 0;
    // Any width except 4 or 8 ends here, with 0 stored for the caller along with the error.
    return VN_STATUS_NOT_SUPPORTED;
}

// Has no device parameter, so the caller must have bound the interface. On -1 the output is
// unchanged.
int get_brdtype_from_flash(VN_UINT32* brdtype) {
    VN_UINT32 w = 0;
    if (get_tkr_flash_block(kFlashBoardType, 1, &w) != 0) return -1;
    *brdtype = w;
    return 0;
}

VN_STATUS vn_r4v_get_brdtype(char* hDevice, VN_UINT32* brdtype) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!brdtype) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 v = tkr_crb_read_val(kRegBoardType);
    // These three register values are not accepted as a board type, and the word in flash is used
    // instead.
    if (v == 0 || v == 0xFFFFFFFFu || v == 0x55555555u)
        return get_brdtype_from_flash(brdtype) == 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_RESULT;
    *brdtype = v;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_brdtype_from_flash(char* hDevice, VN_UINT32* brdtype) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!brdtype) return VN_STATUS_INVALID_PARAM;
    return get_brdtype_from_flash(brdtype) == 0 ? VN_STATUS_SUCCESS : VN_STATUS_FLASH_READ_ERROR;
}

VN_STATUS vn_r4v_get_ssys_id(char* hDevice, VN_UINT32* ssys_id) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!ssys_id) return VN_STATUS_INVALID_PARAM;
    if (read_reg(kRegSsysId, ssys_id) != 0) return VN_STATUS_SYSCALL_FAILED;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_ssys_id_flash(char* hDevice, VN_UINT32* ssys_id) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!ssys_id) return VN_STATUS_INVALID_PARAM;
    return get_tkr_flash_block(kFlashSsysId, 1, ssys_id) == 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_RESULT;
}

VN_STATUS vn_r4v_get_efuse_id(char* hDevice, VN_UINT64* efuse_id) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!efuse_id) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 hi = 0, lo = 0;
    // Both halves must be read before anything is stored. hi is widened before the shift, so hi 1
    // and lo 2 give 0x100000002.
    if (read_reg(kRegEfuseHi, &hi) != 0 || read_reg(kRegEfuseLo, &lo) != 0) return VN_STATUS_SYSCALL_FAILED;
    *efuse_id = (VN_UINT64{hi} << 32) | lo;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_boardinfo(char* hDevice, tkr_board_info_t* boardinfo) {
    std::vector<VN_UINT32> w(sizeof(tkr_board_info_t) / 4, 0);
    // A null boardinfo is passed on as null words, so the callee checks the device first and then
    // refuses the pointer; the copy below is never reached with null.
    VN_STATUS st = vn_get_board_words(hDevice, 0, static_cast<VN_UINT32>(w.size()), boardinfo ? w.data() : nullptr);
    if (st != VN_STATUS_SUCCESS) return st;
    std::memcpy(boardinfo, w.data(), sizeof *boardinfo);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_board_words(char* hDevice, VN_UINT32 offset, VN_UINT32 count, VN_UINT32* words) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    // The sum is done in 64 bits because 4 * count can wrap in 32: a count of 0x40000000 would
    // become 0 and pass the limit.
    if (!words || offset % 4 != 0 || uint64_t{offset} + 4 * uint64_t{count} > sizeof(tkr_board_info_t))
        return VN_STATUS_INVALID_PARAM;
    // A count of 0 succeeds without touching the flash, though words must still not be null.
    if (count > 0 && get_tkr_flash_block(VN_R4V_BOARD_ADDR + offset, count, words) != 0) return VN_STATUS_SYSCALL_RESULT;
    return VN_STATUS_SUCCESS;
}

// The device argument is ignored, so the interface must already be bound, as
// vn_r4v_get_bios_version does before calling.
VN_STATUS vn_get_user_area(char*, tkr_user_info_t* userarea) {
    if (!userarea) return VN_STATUS_INVALID_PARAM;
    std::vector<VN_UINT32> w(sizeof(tkr_user_info_t) / 4, 0);
    if (get_tkr_flash_block(VN_R4V_USER_AREA_ADDR, static_cast<VN_UINT32>(w.size()), w.data()) != 0)
        return VN_STATUS_SYSCALL_RESULT;
    std::memcpy(userarea, w.data(), sizeof *userarea);
    return VN_STATUS_SUCCESS;
}

namespace {

// One word of the board record into *out.
VN_STATUS board_word(char* hDevice, VN_UINT32* out, VN_UINT32 tkr_board_info_t::*field) {
    if (!out) return VN_STATUS_INVALID_PARAM;
    tkr_board_info_t board;
    VN_STATUS st = vn_get_boardinfo(hDevice, &board);
    // Only the wrong-device status is passed through; other failures become
    // VN_STATUS_SYSCALL_RESULT.
    if (st == VN_STATUS_NOT_VELNOR_PORT) return st;
    if (st != VN_STATUS_SUCCESS) return VN_STATUS_SYSCALL_RESULT;
    *out = board.*field;
    return VN_STATUS_SUCCESS;
}

}  // namespace

VN_STATUS vn_r4v_get_mem_clock(char* hDevice, VN_UINT32* clock) {
    return board_word(hDevice, clock, &tkr_board_info_t::sn_speed);
}

VN_STATUS vn_r4v_get_crystal_freq(char* hDevice, VN_UINT32* freq) {
    return board_word(hDevice, freq, &tkr_board_info_t::sn_crystal_freq);
}

VN_STATUS vn_r4v_get_core_clock(char* hDevice, VN_UINT32* clock) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!clock) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 first = 0, second = 0;
    if (read_reg(kRegCoreClock, &first) != 0) return VN_STATUS_SYSCALL_RESULT;
    // The call blocks for two seconds between two readings of a running counter. The difference
    // divided by 2000000 microseconds is the clock in MHz: 800000000 counts give 400.
    plat::sleep_ms(2000);
    if (read_reg(kRegCoreClock, &second) != 0) return VN_STATUS_SYSCALL_RESULT;
    *clock = (second - first) / 2000000u;  // unsigned: one wrap between the reads is counted right
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_fw_flash_version(char* hDevice, char* str) {
    if (!str) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 rev = 0;
    VN_STATUS st = vn_get_chip_revision_bin(hDevice, &rev);
    if (st != VN_STATUS_SUCCESS) return st;
    VN_UINT32 head[8] = {};
    // The chip revision selects the flash region that holds the firmware: up to 0x57 one region,
    // above it the other.
    st = vn_internal_r4v_read_flash_region(hDevice, rev <= 0x57 ? VN_REGION_R4V_FW_IMAGE : VN_REGION_FW_PRIMARY,
                                           sizeof head, head);
    if (st != VN_STATUS_SUCCESS) return st;
    // The version is the second word of the image, lowest byte first: 0x00020104 is printed as
    // 4.1.2. str must hold VN_VERSION_TEXT_SIZE bytes.
    VN_UINT32 v = head[1];
    std::snprintf(str, VN_VERSION_TEXT_SIZE, "%u.%u.%u", v & 0xFF, (v >> 8) & 0xFF, v >> 16);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_bios_version(char* hDevice, char* str) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!str) return VN_STATUS_INVALID_PARAM;
    tkr_user_info_t ua;
    if (vn_get_user_area(hDevice, &ua) != VN_STATUS_SUCCESS) return VN_STATUS_SYSCALL_RESULT;
    VN_UINT32 v = ua.bios_version;
    std::snprintf(str, VN_VERSION_TEXT_SIZE, "%d.%d.%d", static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>(v >> 16));
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_adapter_model(char* hDevice, VN_UINT8* adapter_model) {
    if (!adapter_model) return VN_STATUS_MALLOC_ERROR;
    tkr_board_info_t board;
    VN_STATUS st = read_board_region(hDevice, board, offsetof(tkr_board_info_t, brdname0),
                                     offsetof(tkr_board_info_t, brdname1) + 4);
    if (st != VN_STATUS_SUCCESS) return st;
    std::string model = name_part(board.brdname0) + name_part(board.brdname1);
    // Each half is cut at its own first zero before they are joined. The result has at most 8
    // characters, so the caller needs 9 bytes.
    std::memcpy(adapter_model, model.c_str(), model.size() + 1);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_serial_id(char* hDevice, char* serial_id) {
    return GetVPDField(hDevice, "SN", serial_id) == VN_STATUS_SUCCESS ? VN_STATUS_SUCCESS : VN_STATUS_VPD_FIELD_UNREADABLE;
}

VN_STATUS vn_r4v_get_partnumber(char* hDevice, char* partnumber) {
    return GetVPDField(hDevice, "PN", partnumber) == VN_STATUS_SUCCESS ? VN_STATUS_SUCCESS : VN_STATUS_VPD_FIELD_UNREADABLE;
}

VN_STATUS vn_r4v_read_flashed_mac(char* hDevice, VN_UINT8* mac_list) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!mac_list) return VN_STATUS_INVALID_PARAM;
    tkr_board_info_t board;
    VN_STATUS st = read_board_region(hDevice, board, offsetof(tkr_board_info_t, mac_address),
                                     offsetof(tkr_board_info_t, mac_address) + sizeof board.mac_address);
    if (st != VN_STATUS_SUCCESS) return st;
    // Writes 8 addresses of 6 bytes each, so mac_list must hold 48 bytes.
    for (unsigned n = 0; n < kBoardMacs; ++n)
        fill_mac_address(board.mac_address[n].lo, board.mac_address[n].hi, mac_list + 6 * n);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_camram_macaddr(char* hDevice, VN_UINT8* mac_list) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    if (!mac_list) return VN_STATUS_INVALID_PARAM;
    // When the beacon attribute can't be opened for reading, the addresses come from flash instead
    // of the CAM RAM.
    if (!plat::open_device_attr(hDevice, "beacon", O_RDONLY)) return vn_r4v_read_flashed_mac(hDevice, mac_list);
    // The two MACs of a group come from one read of its three words. A word
    // that could not be read is no part of an address: nothing is handed out.
    VN_UINT8 macs[6 * kBoardMacs];
    // Lives outside the loop because an odd n uses the words read for the even n before it.
    VN_UINT8 group[12] = {};
    for (unsigned n = 0; n < kBoardMacs; ++n) {
        for (unsigned w = 0; n % 2 == 0 && w < 3; ++w) {
            VN_UINT32 v = 0;
            // Each pair of addresses takes 12 bytes: for n = 4 the words are at offsets 24, 28 and
            // 32, and n = 5 uses the second half of them.
            if (read_reg(kRegCamRam + 12 * (n / 2) + 4 * w, &v) != 0) return VN_STATUS_SYSCALL_FAILED;
            std::memcpy(group + 4 * w, &v, 4);
        }
        const VN_UINT8* mac = group + 6 * (n % 2);
        // The group holds each address last byte first, so the bytes are reversed here.
        for (unsigned b = 0; b < 6; ++b) macs[6 * n + b] = mac[5 - b];
    }
    std::memcpy(mac_list, macs, sizeof macs);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_get_permanent_mac(char* hDevice, char* macbuffer, VN_SIZE size) {
    if (!macbuffer) return VN_STATUS_INVALID_PARAM;
    VN_UINT8 macs[6 * kBoardMacs];
    VN_STATUS st = vn_r4v_read_flashed_mac(hDevice, macs);
    if (st != VN_STATUS_SUCCESS) return st;
    VN_UINT32 f = 0;
    st = vn_get_functn_id(hDevice, &f);
    if (st != VN_STATUS_SUCCESS) return st;
    // The board holds MACs of functions 0 to 7 only.
    if (f >= kBoardMacs) return VN_STATUS_INVALID_PARAM;
    const VN_UINT8* m = macs + 6 * f;
    char text[VN_MAC_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", m[0], m[1], m[2], m[3], m[4], m[5]);
    // The address is appended to the text already in macbuffer, which must therefore be a
    // terminated string, empty or not.
    size_t have = std::strlen(macbuffer);
    // A positive size is the size of the whole buffer: an empty text and 17 characters of address
    // need 18. Otherwise the test below can't fail, and the caller must provide the room.
    size_t room = size > 0 ? static_cast<size_t>(size) : have + sizeof text;
    if (have + std::strlen(text) + 1 > room) return VN_STATUS_DATA_TOO_LARGE;
    std::memcpy(macbuffer + have, text, std::strlen(text) + 1);
    return VN_STATUS_SUCCESS;
}
