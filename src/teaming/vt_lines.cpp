#include "vt_lines.h"

#include "framework/cfi_signal.h"
#include "platform/platform.h"

#include <fcntl.h>

namespace vt {

TextLines::TextLines(const char* path, size_t max_line) : max_line_(max_line) {
    if (path == nullptr || *path == '\0') return;
    const int fd = plat::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (!plat::is_regular_file(fd)) {
        plat::close(fd);
        return;
    }
    fd_ = fd;
}

TextLines::~TextLines() {
    if (fd_ >= 0) plat::close(fd_);
}

bool TextLines::fill() {
    if (fd_ < 0) return false;
    // A file the user named may be of any size: told to end, the run ends
    // here rather than at the file's end.
    cfi_signalLook();
    const ssize_t n = plat::read(fd_, buf_, sizeof buf_);
    if (n <= 0) return false;
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    return true;
}

bool TextLines::next(std::string& line, bool& overlong) {
    line.clear();
    overlong = false;
    bool any = false;
    for (;;) {
        if (pos_ == len_ && !fill()) return any;
        any = true;
        const char c = buf_[pos_++];
        if (!overlong) {
            line += c;
            // The line feed does not count towards the bound.
            const size_t text = line.size() - (c == '\n' ? 1 : 0);
            if (text > max_line_) {
                overlong = true;
                line.clear();
            }
        }
        if (c == '\n') return true;
    }
}

bool TextLines::next_piece(std::string& piece) {
    piece.clear();
    while (piece.size() < max_line_) {
        if (pos_ == len_ && !fill()) break;
        const char c = buf_[pos_++];
        piece += c;
        if (c == '\n') break;
    }
    return !piece.empty();
}

}  // namespace vt
