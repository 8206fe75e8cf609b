// Folders held open and the names in them.
#include "platform/held_folder.h"

#include "backend.h"
#include "platform/device_path.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace plat {

namespace detail {
Backend& current_backend();
}  // namespace detail

int open_folder_in(int folder, const std::string& name) {
    return detail::current_backend().open_at(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
}

int list_in(int folder, std::vector<std::string>& names) {
    names.clear();
    const int rc = detail::current_backend().list_at(folder, names);
    std::sort(names.begin(), names.end());
    return rc;
}

int remove_folder_in(int folder, const std::string& name) {
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : -errno;
}

int read_rest(int fd, std::string& out, size_t max_size) {
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = plat::read(fd, buf, sizeof buf);
        if (n < 0) return static_cast<int>(n);
        if (n == 0) return 0;
        if (out.size() + static_cast<size_t>(n) > max_size) return -EFBIG;
        out.append(buf, static_cast<size_t>(n));
    }
}

int read_in(int folder, const std::string& name, std::string& out, size_t max_size) {
    out.clear();
    const Fd f(open_in(folder, name, O_RDONLY | O_CLOEXEC));
    return f ? read_rest(f.get(), out, max_size) : f.error();
}

}  // namespace plat
