// The flash write/read test on the scratch region, shared by the families.
#pragma once

#include "driver/vn_flash.h"

namespace vn::flash {

// Writes fill bytes 0 .. rounds-1 over region 0x84, reads each back and puts
// the original content back at the end. The outcome goes to *status.
VN_STATUS run_flash_test(char* hDevice, unsigned rounds, VN_UINT32* status, char* info, unsigned int* size_str);

}  // namespace vn::flash
