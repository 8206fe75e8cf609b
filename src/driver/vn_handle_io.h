// Helpers the tool library's NIC-side entry points share: single ethtool or
// interface requests.
#pragma once

#include "driver/vn_types.h"
#include "platform/device_path.h"

#include <cstddef>
#include <string>

struct ethtool_drvinfo;
struct ifreq;

namespace vn {

// One SIOCETHTOOL request; 0 or a negative errno.
int ethtool(const char* ifname, void* rec);
// ETHTOOL_GDRVINFO into `d`; 0 or a negative errno.
int drvinfo(const char* ifname, ethtool_drvinfo& d);
// One interface request for `ifname`; 0 or a negative errno.
int if_request(const char* ifname, unsigned long request, ifreq& ifr);

// Copies a fixed-size driver text (not always terminated) into a caller's
// buffer of `cap` bytes, terminated.
void copy_field(char* dst, size_t cap, const char* src, size_t src_len);

// The feature mask stored by vn_nic_set_api_features.
VN_UINT32 feature_mask();

// Formats into the caller's answer buffer (256 bytes).
constexpr size_t kAnswerSize = 256;
void answer(char* dst, const char* fmt, unsigned index);

}  // namespace vn
