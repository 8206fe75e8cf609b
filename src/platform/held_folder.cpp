// Folders held open and the names in them.
#include "platform/held_folder.h"

#include "backend.h"
#include "platform/device_path.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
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
    // The listing reads and closes a descriptor of its own; the caller's
    // stays open, at the same place.
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return -errno;
    DIR* d = ::fdopendir(own);
    if (!d) {
        const int rc = -errno;
        ::close(own);
        return rc;
    }
    ::rewinddir(d);
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return 0;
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
