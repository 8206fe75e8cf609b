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

// The folder `path` names, held open, and in `resolved` a path of it that
// no other user can lead elsewhere, for a program started later: no link on
// it, and every folder from / down to it belongs to root or the running
// user and lets nobody else rename names in it (only its owner writes it,
// or it has the sticky bit). Only links of root's or the running user's
// are followed on the way. -EPERM where a folder or link fails that.
int open_trusted_folder(const std::string& path, std::string& resolved);
// A new folder of the running user's alone (0700) in the folder held open,
// named `prefix` and random characters: held open, its name in `name`.
int make_private_folder_in(int folder, const std::string& prefix, std::string& name);
// 0 when a new file in the folder held open may be renamed over whatever
// stands at `name` (or nothing stands there); -EPERM where the system would
// refuse that rename: another user's name in a folder with the sticky bit
// that is not ours either (unless we are root), an immutable or append-only
// file, or an append-only or immutable folder.
int replaceable_in(int folder, const std::string& name);

}  // namespace plat
