// The chip reset that the API's reset call sends to an R4V adapter.
#include "driver/vn_flash.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"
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
    int fd = plat::open(fname, O_RDONLY);
    if (fd < 0) return 1;
    plat::close(fd);
    return 0;
}

VN_STATUS vn_nic_chip_reset(char* hDevice) {
    VN_UINT32 family = 0;
    VN_STATUS st = vn_internal_get_device(hDevice, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    if (family == VN_FAMILY_KESTRA || family == VN_FAMILY_VINTRA) return VN_STATUS_NOT_SUPPORTED;
    std::string path = std::string("/sys/class/net/") + hDevice + "/device/fw_dump";
    if (chip_reset_interface_exists(path.c_str()) != 0) {
        char flag[sizeof kResetCommand];
        std::copy(kResetCommand, kResetCommand + sizeof kResetCommand, flag);
        return vn_upstream_set_dump_mode(hDevice, flag);
    }
    int fd = plat::open(path, O_RDWR);
    if (fd < 0) return VN_STATUS_SYSCALL_FAILED;
    plat::write(fd, kResetCommand, sizeof kResetCommand);
    plat::close(fd);
    return VN_STATUS_SUCCESS;
}
