// The port identification LED: the driver's "beacon" attribute.
#include "driver/vn_flash.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"
#include "npar_sys.h"

namespace {

// 0 and the family, or the detection's failure.
VN_STATUS family_of(VN_ADAPTER_HANDLE hDevice, VN_UINT32& family) {
    // Overwrites the zero the callers start with, and they look at the family only after a success
    // status.
    family = 0xFFFFFFFFu;
    return vn_internal_get_device(hDevice, &family);
}

}  // namespace

// An R4V adapter is handed on before `state` is looked at here. For the other two families one
// character is read from the attribute, and *state is stored only for '1' or '0'.
VN_STATUS vn_get_beacon_state(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 state) {
    VN_UINT32 family = 0;
    VN_STATUS st = family_of(hDevice, family);
    if (st != VN_STATUS_SUCCESS) return st;
    if (family == VN_FAMILY_R4V) return vn_r4v_get_beacon_state(hDevice, state);
    if (family != VN_FAMILY_KESTRA && family != VN_FAMILY_VINTRA) return VN_STATUS_NOT_SUPPORTED;
    // Checked after the family, so an unsupported adapter gets VN_STATUS_NOT_SUPPORTED even with a
    // null `state`.
    if (!state) return VN_STATUS_INVALID_PARAM;
    plat::Fd f(plat::open_device_attr(hDevice, "beacon", O_RDWR));
    if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
    char c = 0;
    // An empty attribute reads 0 bytes and so counts as a failed call too.
    if (plat::pread(f.get(), &c, 1, 0) != 1) return VN_STATUS_SYSCALL_FAILED;
    if (c == '1') *state = 1;
    else if (c == '0') *state = 0;
    else return VN_STATUS_OUT_OF_RANGE;
    return VN_STATUS_SUCCESS;
}

// For Kestra and Vintra any non-zero `enable` means on: 5 writes '1'. On R4V the same 5 is refused
// with VN_STATUS_INVALID_PARAM.
VN_STATUS vn_beacon_test(VN_ADAPTER_HANDLE hDevice, VN_UINT32 enable) {
    VN_UINT32 family = 0;
    VN_STATUS st = family_of(hDevice, family);
    if (st != VN_STATUS_SUCCESS) return st;
    if (family == VN_FAMILY_R4V) return vn_r4v_beacon_test(hDevice, enable);
    if (family != VN_FAMILY_KESTRA && family != VN_FAMILY_VINTRA) return VN_STATUS_NOT_SUPPORTED;
    plat::Fd f(plat::open_device_attr(hDevice, "beacon", O_RDWR));
    if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
    const char c = enable ? '1' : '0';
    return plat::pwrite(f.get(), &c, 1, 0) == 1 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

VN_STATUS vn_r4v_beacon_test(char* hDevice, VN_UINT32 enable) {
    if (!hDevice) return VN_STATUS_INVALID_PARAM;
    // The R4V command knows only on and off.
    if (enable > 1) return VN_STATUS_INVALID_PARAM;
    plat::Fd f(plat::open_device_attr(hDevice, "beacon", O_RDWR));
    if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
    // An `enable` of 1 sends 0x0F 0x02 and 0 sends 0x0F 0x00. Both bytes go in one write, and a
    // short write is a failure.
    const VN_UINT8 cmd[2] = {0x0F, static_cast<VN_UINT8>(enable ? 2 : 0)};
    return plat::pwrite(f.get(), cmd, sizeof cmd, 0) == static_cast<ssize_t>(sizeof cmd) ? VN_STATUS_SUCCESS
                                                                                       : VN_STATUS_SYSCALL_FAILED;
}
