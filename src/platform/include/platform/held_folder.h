// A folder of one's own below a folder others may write to, used only
// through descriptors: whatever name is swapped in for it meanwhile (a link
// to another user's folder) is never followed.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The folder `name` in the folder held open, itself held open for names in
// it; a link at the name is not followed (-ELOOP), anything but a folder is
// refused (-ENOTDIR).
int open_folder_in(int folder, const std::string& name);
// The names in a folder held open (sorted, no . and ..).
int list_in(int folder, std::vector<std::string>& names);
// Removes the empty folder `name` from the folder held open; a link at the
// name is neither followed nor removed (-ENOTDIR).
int remove_folder_in(int folder, const std::string& name);
// The whole plain file `name` in the folder held open (as open_in opens it),
// at most `max_size` bytes (-EFBIG past it).
int read_in(int folder, const std::string& name, std::string& out, size_t max_size = 64u << 20);
// Everything still to be read from an open file, at most `max_size` bytes.
int read_rest(int fd, std::string& out, size_t max_size);

}  // namespace plat
