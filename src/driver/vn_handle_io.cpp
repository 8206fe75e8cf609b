#include "vn_handle_io.h"

#include "driver/vn_read_once.h"

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <linux/ethtool.h>
#include <net/if.h>
#include <string>

namespace vn {

int ethtool(const char* ifname, void* rec) {
    if (!plat::valid_ifname(ifname)) return -ENODEV;
    return read_once::ethtool(ifname, rec);
}

int drvinfo(const char* ifname, ethtool_drvinfo& d) {
    // Every handle opened asks which driver serves the interface; within a
    // pass over the adapters the driver is asked once.
    const std::string key = std::string("drvinfo/") + (ifname ? ifname : "");
    if (ifname && read_once::kept(key, &d, sizeof d)) return 0;
    std::memset(&d, 0, sizeof d);
    d.cmd = ETHTOOL_GDRVINFO;
    int rc = ethtool(ifname, &d);
    if (rc == 0 && ifname) read_once::keep(key, &d, sizeof d);
    return rc;
}

int if_request(const char* ifname, unsigned long request, ifreq& ifr) {
    if (!plat::valid_ifname(ifname)) return -ENODEV;
    std::memcpy(ifr.ifr_name, ifname, std::strlen(ifname) + 1);
    return read_once::if_ioctl(request, &ifr);
}

void copy_field(char* dst, size_t cap, const char* src, size_t src_len) {
    if (!dst || cap == 0) return;
    size_t n = ::strnlen(src, src_len);
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void answer(char* dst, const char* fmt, unsigned index) {
    // The answers have one "%u" and no other conversion: it is filled in
    // without the printf machinery (a listing asks hundreds of them).
    const char* mark = std::strchr(fmt, '%');
    if (!mark || mark[1] != 'u' || std::strchr(mark + 2, '%')) {
        std::snprintf(dst, kAnswerSize, fmt, index);
        return;
    }
    size_t used = 0;
    auto append = [&](const char* text, size_t n) {
        n = std::min(n, kAnswerSize - 1 - used);
        std::memcpy(dst + used, text, n);
        used += n;
    };
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    append(fmt, static_cast<size_t>(mark - fmt));
    append(digits, static_cast<size_t>(end - digits));
    append(mark + 2, std::strlen(mark + 2));
    dst[used] = '\0';
}

}  // namespace vn
