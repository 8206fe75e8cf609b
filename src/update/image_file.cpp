// Whole-file reads of flash images through the platform seam.
#include "update/image_file.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <fcntl.h>

namespace {

int fail(IMAGE_FILE_ERROR* why, IMAGE_FILE_ERROR what) {
    if (why != nullptr) *why = what;
    return 1;
}

}  // namespace

int image_read_whole_file(const char* path, std::vector<uint8_t>& out, IMAGE_FILE_ERROR* why) {
    out.clear();
    if (why != nullptr) *why = IMAGE_FILE_ERROR::NONE;
    if (path == nullptr || *path == '\0') return fail(why, IMAGE_FILE_ERROR::OPEN);
    const plat::Fd f(plat::open_input_file(path));
    if (!f) return fail(why, IMAGE_FILE_ERROR::OPEN);
    const off_t end = plat::lseek(f.get(), 0, SEEK_END);
    if (end <= 0 || static_cast<uint64_t>(end) > IMAGE_FILE_MAX_BYTES || plat::lseek(f.get(), 0, SEEK_SET) != 0)
        return fail(why, IMAGE_FILE_ERROR::SIZE);
    std::vector<uint8_t> data(static_cast<size_t>(end));
    // A regular file gives all it holds in one read; anything less would
    // hand the API a buffer with a tail that was never read.
    const ssize_t n = plat::read(f.get(), data.data(), data.size());
    if (n != static_cast<ssize_t>(data.size())) return fail(why, IMAGE_FILE_ERROR::READ);
    out = std::move(data);
    return 0;
}

int flash_file_exists(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    return plat::Fd(plat::open_input_file(path)).ok() ? 1 : 0;
}
