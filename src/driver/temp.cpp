// Board temperature: the driver's "brd_temp" record, else its
// "temp1_input", else the "temp1_input" of the port's hwmon node.
#include "driver/vn_sriov.h"
#include "npar_sys.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A port's temperature is sought in up to three places, and whole degrees come out.
// vn_get_temperature first has vn_check_temperature read the binary "brd_temp" record; if that
// fails it turns to the device's own "temp1_input" text, and last to that of the hwmon node which
// vn_get_hwmon_interface finds by the port's name. The buffer for the node name must hold
// kHwmonName bytes, because the finder takes no size and assumes this one.
constexpr size_t kHwmonName = 64;

// Millidegrees as decimal text, whole degrees out.
VN_STATUS read_millidegrees(const std::string& path, PVN_UINT32 JuncTemp) {
    plat::Fd f = plat::Fd::open(path, O_RDONLY);
    if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
    std::string text;
    if (vnsys::read_upto(f.get(), text, 16) < 0) return VN_STATUS_SYSCALL_FAILED;
    long long milli = 0;
    // The division below drops the fraction: a text of 45500 gives 45.
    if (!vnsys::parse_leading_int(text, milli)) return VN_STATUS_SYSCALL_FAILED;
    *JuncTemp = static_cast<VN_UINT32>(milli / 1000);
    return VN_STATUS_SUCCESS;
}

}  // namespace

VN_STATUS vn_check_temperature(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 JuncTemp) {
    if (!hDevice || !JuncTemp) return VN_STATUS_INVALID_PARAM;
    plat::Fd f(plat::open_device_attr(hDevice, "brd_temp", O_RDONLY));
    if (!f.ok()) return VN_STATUS_NOT_SUPPORTED;
    VN_UINT8 raw[sizeof(VNTOOLS_BOARD_TEMP)] = {};
    ssize_t n = plat::pread(f.get(), raw, sizeof raw, 0);
    // The driver may return less than the whole structure; the first two bytes are enough, as
    // nothing else is used.
    if (n < static_cast<ssize_t>(sizeof(VN_UINT16))) return VN_STATUS_SYSCALL_FAILED;
    *JuncTemp = vnsys::le16(raw);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_temperature(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 JuncTemp, PVN_UINT32 /*reserved*/) {
    if (!JuncTemp) return VN_STATUS_INVALID_PARAM;
    if (!hDevice) return VN_STATUS_INVALID_PARAM;
    if (vn_check_temperature(hDevice, JuncTemp) == VN_STATUS_SUCCESS) return VN_STATUS_SUCCESS;

    std::string direct = plat::device_attr_path(hDevice, "temp1_input");
    // Once this attribute is readable it decides: a failure to read or parse it is returned, and
    // the hwmon node is not tried.
    if (vnsys::can_read(direct)) return read_millidegrees(direct, JuncTemp);

    char hwmon[kHwmonName] = {};
    VN_STATUS st = vn_get_hwmon_interface(hDevice, hwmon);
    if (st != VN_STATUS_SUCCESS) return st;
    // The lookup reports success even when no node matches, so the empty name left in the zeroed
    // buffer is the sign of that case.
    if (hwmon[0] == '\0') return VN_STATUS_SYSCALL_FAILED;
    return read_millidegrees(plat::device_attr_path(hDevice, std::string("hwmon/") + hwmon + "/temp1_input"), JuncTemp);
}

VN_STATUS vn_get_hwmon_interface(char* device, char* hwmonX) {
    if (!device || !hwmonX) return VN_STATUS_INVALID_PARAM;
    static const std::string kHwmon = "/sys/class/hwmon";
    std::vector<std::string> entries;
    if (plat::list_dir(kHwmon, entries) < 0) return VN_STATUS_NOT_AVAILABLE;
    for (const auto& e : entries) {
        std::vector<std::string> nets;
        if (plat::list_dir(kHwmon + "/" + e + "/device/net", nets) < 0) continue;
        if (std::find(nets.begin(), nets.end(), device) != nets.end()) vnsys::copy_text(hwmonX, kHwmonName, e);
    }
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_r4v_check_temperature() { return VN_STATUS_NOT_SUPPORTED; }
