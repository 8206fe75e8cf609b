// Whole-file reads of flash images through the platform seam.
#include "update/image_file.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <string>
#include <utility>

namespace {

// Loads whole flash images into memory, from a single held slot or from disk. image_hold fills the
// slot, and lookups by path try it before the file system, so a held image wins over a file of the
// same name. Failures pass through fail, whose 1 the readers return directly.
int fail(IMAGE_FILE_ERROR* why, IMAGE_FILE_ERROR what) {
    if (why != nullptr) *why = what;
    return 1;
}

// An empty name marks a slot that no path can match.
struct HeldImage {
    std::string name;
    std::vector<uint8_t> bytes;
};

HeldImage& held() {
    static HeldImage image;
    return image;
}

}  // namespace

void image_hold(const char* name, std::vector<uint8_t> bytes) {
    held().name = name != nullptr ? name : "";
    held().bytes = std::move(bytes);
}

// Compares names byte for byte, so another spelling of the same path misses. The pointer leads
// into the slot itself: a later image_hold changes what it shows.
const std::vector<uint8_t>* image_held(const char* path) {
    const HeldImage& h = held();
    return path != nullptr && !h.name.empty() && h.name == path ? &h.bytes : nullptr;
}

int image_read_whole_file(const char* path, std::vector<uint8_t>& out, IMAGE_FILE_ERROR* why) {
    out.clear();
    if (why != nullptr) *why = IMAGE_FILE_ERROR::NONE;
    if (path == nullptr || *path == '\0') return fail(why, IMAGE_FILE_ERROR::OPEN);
    if (const std::vector<uint8_t>* bytes = image_held(path)) {
        out = *bytes;
        return 0;
    }
    const plat::Fd f(plat::open_input_file(path));
    if (!f) return fail(why, IMAGE_FILE_ERROR::OPEN);
    return image_read_whole_fd(f.get(), out, why);
}

// Seeks to the end for the size and back to 0, so the descriptor's starting offset does not
// matter. The descriptor stays open for the caller.
int image_read_whole_fd(int fd, std::vector<uint8_t>& out, IMAGE_FILE_ERROR* why) {
    out.clear();
    if (why != nullptr) *why = IMAGE_FILE_ERROR::NONE;
    const off_t end = plat::lseek(fd, 0, SEEK_END);
    // A failed seek (-1) and an empty file (0) both end as SIZE; a file of exactly the maximum
    // passes.
    if (end <= 0 || static_cast<uint64_t>(end) > IMAGE_FILE_MAX_BYTES || plat::lseek(fd, 0, SEEK_SET) != 0)
        return fail(why, IMAGE_FILE_ERROR::SIZE);
    std::vector<uint8_t> data(static_cast<size_t>(end));
    // A regular file gives all it holds in one read; anything less would
    // hand the API a buffer with a tail that was never read.
    const ssize_t n = plat::read(fd, data.data(), data.size());
    if (n != static_cast<ssize_t>(data.size())) return fail(why, IMAGE_FILE_ERROR::READ);
    // Handed over only after a full read, so `out` stays empty on failure.
    out = std::move(data);
    return 0;
}

int flash_file_exists(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    if (image_held(path) != nullptr) return 1;
    return plat::Fd(plat::open_input_file(path)).ok() ? 1 : 0;
}
