/*
 * Sends single ethtool and interface requests through read_once, so that answers already had
 * within a pass can be reused, and prepares text for callers' buffers. A name that fails
 * valid_ifname is turned away with -ENODEV before a request is made. drvinfo builds on ethtool but
 * keeps its answer itself, because read_once::ethtool does not keep ETHTOOL_GDRVINFO.
 */
#include "vn_handle_io.h"

#include "driver/vn_read_once.h"

#include "platform/platform.h"

#include <cerrno>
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
    // A failure is not kept, so the next call asks again.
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
    // Leaves room for the terminator: with cap 4, "abcdef" becomes "abc".
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void answer(char* dst, const char* fmt, unsigned index) {
    std::snprintf(dst, kAnswerSize, fmt, index);
}

}  // namespace vn
