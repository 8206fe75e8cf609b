// R4V register, hardware-status and flash tests, and small helpers of the
// same module.
#include "driver/vn_flash.h"
#include "driver/vn_regs.h"
#include "flash_test.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <string>

namespace {

// The adapter tests first bind the named interface with set_tkr_interface, because the register
// reads that follow carry no device and go to whatever is bound. They keep two answers apart: the
// return value tells whether the test could run, and *status holds what it found. The hardware
// test is driven by the tables below, so their row order decides which failure is reported. The
// DCB and port-number helpers take the device name directly and leave the binding alone.
constexpr uint32_t kRegVendor = 0x6100000;
// Must agree with the text "0x1077" that mksys_is_marlix_interface expects in the vendor
// attribute.
constexpr uint32_t kVelnorVendorId = 0x1077;
constexpr unsigned kMinInfoSize = 128;

// BothLowBits needs both bits: a word ending in 0x1 or 0x2 alone passes, 0x3 fails.
enum class Fail { BothLowBits, Bit0Clear, Bit29Set };

struct StatusCheck {
    uint32_t reg;
    Fail when;
    int32_t code;
};

// One row per status word, in the order the hardware test reads them.
constexpr StatusCheck kStatusChecks[] = {
    {0x6120008, Fail::BothLowBits, -1}, {0x6130008, Fail::BothLowBits, -2}, {0x6140008, Fail::BothLowBits, -3},
    {0x6150008, Fail::BothLowBits, -4}, {0x6501014, Fail::Bit0Clear, -5},   {0x6503000, Fail::Bit29Set, -6},
    {0x6505000, Fail::Bit29Set, -7},
};

struct FlagBit {
    unsigned bit;
    int32_t code;
};

constexpr uint32_t kRegFlags = 0x6500034;
// First read of the flag word, in this order.
constexpr FlagBit kFirstFlags[] = {{0, -10}, {1, -11}, {2, -12}, {3, -13}, {4, -14},
                                   {5, -15}, {6, -16}, {7, -17}, {14, -18}, {15, -19}};
// Second read, when the first found nothing.
constexpr FlagBit kSecondFlags[] = {{8, -21}, {9, -22}, {10, -23}, {11, -24}, {12, -25}, {13, -26}};

// A register that could not be read arrives as 0xFFFFFFFF, which has both low bits set, so a dead
// interface is reported by the first row as -1.
bool fails(Fail how, uint32_t v) {
    switch (how) {
    case Fail::BothLowBits: return (v & 0x3) == 0x3;
    case Fail::Bit0Clear: return !(v & 0x1);
    case Fail::Bit29Set: return (v & 0x20000000u) != 0;
    }
    return false;
}

// Table order decides, not severity: with bits 5 and 14 both set, kFirstFlags gives -15 and -18 is
// never seen. 0 means no listed bit is set.
template <size_t N>
int32_t first_flag(uint32_t v, const FlagBit (&bits)[N]) {
    for (const FlagBit& f : bits)
        if (v & (1u << f.bit)) return f.code;
    return 0;
}

}  // namespace

VN_STATUS vn_r4v_cr_test(char* hDevice, VN_UINT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    // *status is written only once the binding has succeeded. A failed read yields 0xFFFF in the
    // low half and so counts as a mismatch, 1.
    if (!hDevice || set_tkr_interface(hDevice, 0) != 0) return VN_STATUS_NOT_VELNOR_PORT;
    *status = (tkr_crb_read_val(kRegVendor) & 0xFFFF) == kVelnorVendorId ? 0 : 1;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_hw_test(char* hDevice, VN_UINT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    *status = 1;
    // *status already holds 1 here, so a caller that looks only at it does not see a pass when the
    // binding fails.
    if (!hDevice || set_tkr_interface(hDevice, 0) != 0) return VN_STATUS_NOT_VELNOR_PORT;
    for (const StatusCheck& c : kStatusChecks) {
        if (fails(c.when, tkr_crb_read_val(c.reg))) {
            *status = static_cast<VN_UINT32>(c.code);
            // A found fault still returns success; the negative code travels in the unsigned
            // *status.
            return VN_STATUS_SUCCESS;
        }
    }
    int32_t code = first_flag(tkr_crb_read_val(kRegFlags), kFirstFlags);
    // The register is read afresh for the second table. If this finds nothing either, code stays
    // 0, the pass result.
    if (code == 0) code = first_flag(tkr_crb_read_val(kRegFlags), kSecondFlags);
    *status = static_cast<VN_UINT32>(code);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_eeprom_test(char* hDevice, VN_UINT32* status, char* info, unsigned int* size_str) {
    if (!status || !info || !size_str) return VN_STATUS_INVALID_PARAM;
    // size_str works both ways: a caller offering 64 gets 128 back and can retry, before any
    // device is touched.
    if (*size_str < kMinInfoSize) {
        *size_str = kMinInfoSize;
        return VN_STATUS_DATA_TOO_LARGE;
    }
    if (!hDevice || set_tkr_interface(hDevice, 0) != 0) return VN_STATUS_NOT_VELNOR_PORT;
    return vn::flash::run_flash_test(hDevice, 10, status, info, size_str);
}

VN_STATUS vn_get_dcbx_tlv(char* device, void* dcb_buffer, VN_UINT32, VN_UINT32) {
    if (!dcb_buffer) return VN_STATUS_INVALID_PARAM;
    if (!device) return VN_STATUS_SYSCALL_FAILED;
    plat::Fd fd = plat::open_device_attr(device, "dcb_config", O_RDONLY);
    if (!fd) return VN_STATUS_SYSCALL_FAILED;
    // The two size-like arguments are ignored, so dcb_buffer must have room for a whole
    // vntools_dcb_cfg.
    ssize_t n = plat::read(fd.get(), dcb_buffer, sizeof(vntools_dcb_cfg));
    return n > 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

int vn_get_local_port_number(char* devname) {
    if (!devname) return -1;
    ethtool_cmd cmd{};
    cmd.cmd = ETHTOOL_GSET;
    if (plat::ethtool(devname, &cmd) < 0) return -1;
    return cmd.phy_address;
}

// A null fp means standard output. The last byte is followed by a space, not a newline, as in
// "0A:1B:2C:3D:4E:5F ".
void print_mac(const VN_UINT8* macaddr, void* fp) {
    FILE* out = static_cast<FILE*>(fp);
    for (int i = 0; i < 6; ++i) {
        // The console goes through the one console route; another stream is
        // the caller's own.
        if (out == nullptr || out == stdout || out == stderr)
            plat::console_printf(out == stderr ? 2 : 1, "%2.2X%s", macaddr[i], i < 5 ? ":" : " ");
        else
            std::fprintf(out, "%2.2X%s", macaddr[i], i < 5 ? ":" : " ");
    }
}

int is_vnic_card(VN_UINT32 ssys_id) {
    return ssys_id == 0x1254040 || ssys_id == 0x1264040 || ssys_id == 0x1354040 ? 1 : 0;
}

VN_STATUS vn_get_bus_speed(char*, VN_UINT32*) { return VN_STATUS_NOT_SUPPORTED; }
