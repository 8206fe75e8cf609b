// "beacon": the port LED. Kestra and Vintra take '1' or '0'; the R4V takes
// the two-byte command 0x0F and 2 (on) or 0 (off) and reports '2' when on.
#include "models.h"

#include <cerrno>

namespace plat::sim {

ssize_t beacon_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    std::string text = if_get(dev, "beacon", "0") + "\n";
    if (off >= text.size() || len == 0) return 0;
    size_t n = std::min(len, text.size() - static_cast<size_t>(off));
    text.copy(static_cast<char*>(buf), n, static_cast<size_t>(off));
    return static_cast<ssize_t>(n);
}

ssize_t beacon_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    const auto* b = static_cast<const unsigned char*>(buf);
    char c = 0;
    if (len >= 2 && b[0] == 0x0F) {
        if (b[1] != 0 && b[1] != 2) return -EINVAL;
        c = b[1] == 2 ? '2' : '0';
    } else if (len >= 1 && (b[0] == '0' || b[0] == '1')) {
        c = static_cast<char>(b[0]);
    } else {
        return -EINVAL;
    }
    const std::string state(1, c);
    if_set(dev, "beacon", state);
    log_request(dev, "beacon " + state);
    return static_cast<ssize_t>(len);
}

}  // namespace plat::sim
