// Reads a text file of the VLAN/teaming layer line by line through the
// platform seam. Only a regular file is read (a FIFO or a device named in
// its place would stall or never end). A line is kept to a bound in one of
// two ways: `next` reports a longer line once as overlong and drops its
// remainder; `next_piece` hands it out in pieces, each read as a line.
#pragma once

#include <cstddef>
#include <string>

namespace vt {

class TextLines {
public:
    TextLines(const char* path, size_t max_line);
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // The next line with its line feed, if it had one. false at the end.
    // `overlong` is set for a line past the bound; `line` is then empty.
    bool next(std::string& line, bool& overlong);
    // The next piece of at most the bound's characters, its line feed
    // counted among them; the rest of a longer line is the next piece.
    // false at the end.
    bool next_piece(std::string& piece);

private:
    bool fill();

    int fd_ = -1;
    size_t max_line_;
    char buf_[4096];
    size_t pos_ = 0;
    size_t len_ = 0;
};

}  // namespace vt
