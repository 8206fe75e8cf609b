// Diagnostic mode of a Kestra or Vintra port for the length of one chip access.
#pragma once

#include "driver/vn_flash.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <string>

namespace vn::kestra {

inline std::string diag_mode_path(const char* interface) {
    return std::string("/sys/class/net/") + interface + "/device/diag_mode";
}

// Switches diagnostic mode on and, when it was off before, off again on the
// way out, so that a read of the chip leaves the driver as it found it.
class DiagModeScope {
public:
    explicit DiagModeScope(char* interface) : interface_(interface) {
        int fd = plat::open(diag_mode_path(interface), O_RDONLY);
        if (fd >= 0) {
            char c = 0;
            was_on_ = plat::read(fd, &c, 1) == 1 && c == '1';
            plat::close(fd);
        }
        status_ = vn_kestra_enable_diag_mode(interface, nullptr);
    }
    ~DiagModeScope() {
        if (status_ != VN_STATUS_SUCCESS || was_on_) return;
        int fd = plat::open(diag_mode_path(interface_), O_RDWR);
        if (fd < 0) return;
        plat::write(fd, "0", 1);
        plat::close(fd);
    }
    DiagModeScope(const DiagModeScope&) = delete;
    DiagModeScope& operator=(const DiagModeScope&) = delete;
    VN_STATUS status() const { return status_; }

private:
    char* interface_;
    bool was_on_ = false;
    VN_STATUS status_;
};

}  // namespace vn::kestra
