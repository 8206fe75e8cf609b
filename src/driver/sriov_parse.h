// Text parsing of the SR-IOV code, kept apart so that it can be driven
// without a device.
#pragma once

#include "driver/vn_sriov.h"

#include <string>

namespace vnsriov {

// One line of `ip link show` that describes a virtual function ("vf <n> MAC
// <addr>, vlan <id>, ..."); fills `info` only when <n> is `vf_num`. Returns
// false when the line is malformed.
bool parse_vf_line(const std::string& line, VN_UINT32 vf_num, PVN_SRIOV_VF_INFO info);

}  // namespace vnsriov
