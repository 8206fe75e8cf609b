#include "vn_handle_io.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/ethtool.h>
#include <net/if.h>

namespace vn {

int ethtool(const char* ifname, void* rec) {
    if (!plat::valid_ifname(ifname)) return -ENODEV;
    return plat::ethtool(ifname, rec);
}

int drvinfo(const char* ifname, ethtool_drvinfo& d) {
    std::memset(&d, 0, sizeof d);
    d.cmd = ETHTOOL_GDRVINFO;
    return ethtool(ifname, &d);
}

int if_request(const char* ifname, unsigned long request, ifreq& ifr) {
    if (!plat::valid_ifname(ifname)) return -ENODEV;
    std::memcpy(ifr.ifr_name, ifname, std::strlen(ifname) + 1);
    return plat::if_ioctl(request, &ifr);
}

void copy_field(char* dst, size_t cap, const char* src, size_t src_len) {
    if (!dst || cap == 0) return;
    size_t n = ::strnlen(src, src_len);
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void answer(char* dst, const char* fmt, unsigned index) {
    std::snprintf(dst, kAnswerSize, fmt, index);
}

}  // namespace vn
