// The one way an image file is read into memory: the port flash update, the
// flash-support mode and the update inventory all read images through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Images are far smaller than this; a larger file is refused, not read.
constexpr size_t IMAGE_FILE_MAX_BYTES = 64u << 20;

// Why a whole-file read failed, for the caller's trace line.
enum class IMAGE_FILE_ERROR { NONE, OPEN, SIZE, READ };

// Reads a regular file whole: 0 and the bytes, or 1 (a FIFO, a device or a
// folder, an empty or oversized file, a read that brings fewer bytes than
// the file holds). Opens without blocking, so a FIFO never stalls the run.
[[nodiscard]] int image_read_whole_file(const char* path, std::vector<uint8_t>& out,
                                        IMAGE_FILE_ERROR* why = nullptr);

// The same from a descriptor already open (and checked by the caller).
[[nodiscard]] int image_read_whole_fd(int fd, std::vector<uint8_t>& out, IMAGE_FILE_ERROR* why = nullptr);

// 1 when the path names a regular file that opens for reading, else 0.
int flash_file_exists(const char* path);

// An image read once through a descriptor its caller checked, held under
// the name it was opened by: for the rest of the run that name stands for
// these bytes (the readers above and the flash update take them and never
// open the name again), so what was checked is what is validated and
// flashed, whatever is renamed over the name meanwhile.
void image_hold(const char* name, std::vector<uint8_t> bytes);
// The bytes held for `path`, or null.
const std::vector<uint8_t>* image_held(const char* path);
