// The simulated host's files as the simulator itself reaches them.
//
// Normally every call here is the system call of the same name on the
// state directory. A test or fuzz harness may instead load the state
// directory into memory once (use_memory_host in simhost.h): then every path
// inside it is answered from a map of path -> file, descriptors of such
// files are numbers of this layer, and reset_memory_host puts every file back
// as it was loaded without touching the disk. Paths outside the state
// directory always go to the system.
//
// Results follow the system calls: 0 or a count on success, a negative errno
// on failure (never -1 with errno set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace plat::sim::hostfs {

// True while the host is held in memory.
bool memory();

int open(const std::string& path, int flags, unsigned mode = 0644);
ssize_t read(int fd, void* buf, size_t len);
ssize_t write(int fd, const void* buf, size_t len);
ssize_t pread(int fd, void* buf, size_t len, uint64_t offset);
ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t offset);
off_t lseek(int fd, off_t offset, int whence);
int ftruncate(int fd, uint64_t size);
int fstat(int fd, struct stat& st);
// A file of the memory host keeps the mode it was loaded with (0, nothing
// changed).
int fchmod(int fd, unsigned mode);
// The same of its group.
int fchgrp(int fd, unsigned gid);
int flock(int fd, int op);
int fsync(int fd);
int close(int fd);

int stat(const std::string& path, struct stat& st);
int lstat(const std::string& path, struct stat& st);
bool exists(const std::string& path);
int unlink(const std::string& path);
int rename(const std::string& from, const std::string& to);
int mkdir(const std::string& path, unsigned mode = 0755);
int readlink(const std::string& path, std::string& target);
// Entries of a folder, without . and .., in no particular order.
int list(const std::string& dir, std::vector<std::string>& names);

// Whole-file helpers on top of the calls above.
bool read_file(const std::string& path, std::string& out);
bool append_file(const std::string& path, const std::string& data);

// For the file cache, only while in memory: a number that changes with every
// change of the file at `path` (0 when there is none), and one that grows
// whenever a name in the folder `dir` appears, goes or is replaced, and with
// every reset.
uint64_t version(const std::string& path);
// The content of a plain file of the memory host and its version in one
// look-up; 0 (and `out` as it was) when there is none.
uint64_t read_versioned(const std::string& path, std::string& out);
uint64_t epoch(const std::string& dir);
// A number that grows with every change of any file or name of the memory
// host and with every reset (0 when none is loaded): what was derived from
// its files holds while it stays. Asked without a lock.
uint64_t changes();
// True when `path` lies in the memory host, or `fd` is one of its numbers.
bool holds(const std::string& path);
bool holds(int fd);

// Whether a file is as it was at the last look, for what is derived from it
// at every call: true only while the file lies in the memory host and
// nothing there changed since (a file on disk is never taken as unchanged).
class Unchanged {
public:
    bool since_last_look(const std::string& path) {
        if (!in_memory_) in_memory_ = holds(path);
        const uint64_t now = in_memory_ ? changes() : 0;
        const bool same = now != 0 && now == seen_;
        seen_ = now;
        return same;
    }

private:
    uint64_t seen_ = 0;
    bool in_memory_ = false;  // once held in memory, always
};

}  // namespace plat::sim::hostfs
