// The chip reset that the API's reset call sends to an R4V adapter.
#include "driver/vn_flash.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <algorithm>
#include <fcntl.h>
#include <string>

namespace {
// The command text with its terminating zero.
constexpr char kResetCommand[] = "0xdeaddead";
static_assert(sizeof kResetCommand == 11);
}  // namespace

VN_STATUS chip_reset_interface_exists(const char* fname) {
    if (!plat::is_device_attr_path(fname)) return 1;
    return plat::Fd::open(fname, O_RDONLY).ok() ? 0 : 1;
}

VN_STATUS vn_nic_chip_reset(char* hDevice) {
    VN_UINT32 family = 0;
    VN_STATUS st = vn_internal_get_device(hDevice, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    if (family == VN_FAMILY_KESTRA || family == VN_FAMILY_VINTRA) return VN_STATUS_NOT_SUPPORTED;
    std::string path = plat::device_attr_path(hDevice, "fw_dump");
    if (chip_reset_interface_exists(path.c_str()) != 0) {
        char flag[sizeof kResetCommand];
        std::copy(kResetCommand, kResetCommand + sizeof kResetCommand, flag);
        return vn_upstream_set_dump_mode(hDevice, flag);
    }
    plat::Fd fd = plat::Fd::open(path, O_RDWR);
    if (!fd) return VN_STATUS_SYSCALL_FAILED;
    // A write refused or cut short sent no reset: never report one.
    const auto n = plat::write(fd.get(), kResetCommand, sizeof kResetCommand);
    return n == static_cast<ssize_t>(sizeof kResetCommand) ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}
