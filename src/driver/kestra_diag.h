// Diagnostic mode of a Kestra or Vintra port for the length of one chip access.
#pragma once

#include "driver/vn_flash.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <string>

namespace vn::kestra {

// Switches diagnostic mode on and, when it was off before, off again on the
// way out, so that a read of the chip leaves the driver as it found it.
class DiagModeScope {
public:
    explicit DiagModeScope(char* interface) : interface_(interface) {
        if (plat::Fd fd = plat::open_device_attr(interface, "diag_mode", O_RDONLY)) {
            char c = 0;
            was_on_ = plat::read(fd.get(), &c, 1) == 1 && c == '1';
        }
        status_ = vn_kestra_enable_diag_mode(interface, nullptr);
    }
    ~DiagModeScope() {
        if (status_ != VN_STATUS_SUCCESS || was_on_) return;
        if (plat::Fd fd = plat::open_device_attr(interface_, "diag_mode", O_RDWR)) plat::write(fd.get(), "0", 1);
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
