// Whole-file reads of flash images through the platform seam.
#include "update/image_file.h"

#include "platform/platform.h"

#include <fcntl.h>

namespace {

// Closes the descriptor on every way out.
struct ReadFd {
    int fd;
    explicit ReadFd(const char* path) : fd(plat::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~ReadFd() {
        if (fd >= 0) plat::close(fd);
    }
    ReadFd(const ReadFd&) = delete;
    ReadFd& operator=(const ReadFd&) = delete;
};

int fail(IMAGE_FILE_ERROR* why, IMAGE_FILE_ERROR what) {
    if (why != nullptr) *why = what;
    return 1;
}

}  // namespace

int image_read_whole_file(const char* path, std::vector<uint8_t>& out, IMAGE_FILE_ERROR* why) {
    out.clear();
    if (why != nullptr) *why = IMAGE_FILE_ERROR::NONE;
    if (path == nullptr || *path == '\0') return fail(why, IMAGE_FILE_ERROR::OPEN);
    ReadFd f(path);
    if (f.fd < 0 || !plat::is_regular_file(f.fd)) return fail(why, IMAGE_FILE_ERROR::OPEN);
    const off_t end = plat::lseek(f.fd, 0, SEEK_END);
    if (end <= 0 || static_cast<uint64_t>(end) > IMAGE_FILE_MAX_BYTES || plat::lseek(f.fd, 0, SEEK_SET) != 0)
        return fail(why, IMAGE_FILE_ERROR::SIZE);
    std::vector<uint8_t> data(static_cast<size_t>(end));
    // A regular file gives all it holds in one read; anything less would
    // hand the API a buffer with a tail that was never read.
    const ssize_t n = plat::read(f.fd, data.data(), data.size());
    if (n != static_cast<ssize_t>(data.size())) return fail(why, IMAGE_FILE_ERROR::READ);
    out = std::move(data);
    return 0;
}

int flash_file_exists(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    ReadFd f(path);
    return f.fd >= 0 && plat::is_regular_file(f.fd) ? 1 : 0;
}
