// Shared helpers for the tests: temporary folders and running the built
// programs on a simulated host.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary directory, removed with its
// content when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct RunResult {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// The System V semaphore keys a simulated host's processes used (listed in
// <root>/sim/sem_keys).
std::vector<int> host_semaphore_keys(const std::string& root);
// Removes the semaphore set of `key`, if any. A set removed while some
// process still uses it fails that process's next semaphore call, so this
// runs only once the host's processes are done.
void remove_semaphore(int key);
// Removes the sets of every key the host lists.
void remove_host_semaphores(const std::string& root);

// Ends the test program, failed, when what every later test needs cannot be
// had: `why` in one line on standard error (the one before any capture).
[[noreturn]] void setup_failed(const std::string& why);

// Folder of the built programs (lanvora, lanvora-simhost).
std::string bin_dir();

// Runs a built program with `args`, LANVORA_SIM_ROOT set to `sim_root`
// (unset when empty), `input` on its standard input, in `cwd` when given.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& sim_root, const std::string& input = "",
                      const std::string& cwd = "");

// Standard output (error) written, by this process and the children it
// starts meanwhile, between capture_stdout() and captured_stdout(), which
// gives it back and restores the stream. The text is held in memory: no
// file is made for it anywhere.
void capture_stdout();
void capture_stderr();
std::string captured_stdout();
std::string captured_stderr();

// A file held in memory, opened for reading and writing (as std::tmpfile,
// which makes its file in /tmp whatever TMPDIR is); null when none is had.
std::FILE* memory_file();

// How `call`, run in a child process of this one, ended (a wait status); a
// call that returns ends the child with kReturnedCode.
constexpr int kReturnedCode = 250;
int ending_of(const std::function<void()>& call);
// The status of a run that ended by exit(code).
inline bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

std::string read_text(const std::string& path);
void write_text(const std::string& path, const std::string& text);
// `text` as the whole content at `path`; a new file gets exactly 0644.
void write_whole(const std::string& path, const std::string& text);
// `text` at the end of `path`, made as write_whole makes it when missing.
void append_text(const std::string& path, const std::string& text);
std::vector<std::string> split_lines(const std::string& text);
// How often `what` occurs in `text` (overlapping occurrences counted).
int count_of(const std::string& text, const std::string& what);
// Fails the test when `needles` do not all occur in `text` in that order.
void expect_in_order(const std::string& text, const std::vector<std::string>& needles);

// Calls `undo` once when the running test ends, however often it is asked
// during that test: a fake that a test puts into one of the process's tables
// is taken out again, so the tests after it meet the table as the product
// fills it.
void undo_at_test_end(void (*undo)());

// The process's umask set to `mask` for the object's lifetime: what a test
// expects of a new file's mode never depends on its caller's umask.
class UmaskAs {
public:
    explicit UmaskAs(mode_t mask) : was_(::umask(mask)) {}
    ~UmaskAs() { ::umask(was_); }
    UmaskAs(const UmaskAs&) = delete;
    UmaskAs& operator=(const UmaskAs&) = delete;

private:
    mode_t was_;
};

// A file system attribute (FS_IMMUTABLE_FL, FS_APPEND_FL) put on a file or
// folder for the object's lifetime, then taken off again so that the test's
// folder can go; set() false where the file system or the user cannot set it.
class FileAttribute {
public:
    FileAttribute(const std::string& path, unsigned flag) : path_(path), flag_(flag) {}
    ~FileAttribute();
    FileAttribute(const FileAttribute&) = delete;
    FileAttribute& operator=(const FileAttribute&) = delete;
    bool set();

private:
    std::string path_;
    unsigned flag_;
    bool set_ = false;
};

// Feeds exactly the given lines to standard input for its lifetime. By
// default the input never reaches its end, so every line is consumed; with
// `ends` it ends after them, as when a user's input runs out.
class StdinLines {
public:
    explicit StdinLines(const std::string& lines, bool ends = false) {
        saved_ = ::dup(0);
        int fds[2];
        if (::pipe(fds) != 0) return;
        if (::write(fds[1], lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) return;
        ::dup2(fds[0], 0);
        ::close(fds[0]);
        if (ends) ::close(fds[1]);
        else writer_ = fds[1];
    }
    ~StdinLines() {
        ::dup2(saved_, 0);
        ::close(saved_);
        if (writer_ >= 0) ::close(writer_);
    }
    StdinLines(const StdinLines&) = delete;
    StdinLines& operator=(const StdinLines&) = delete;

private:
    int saved_ = -1;
    int writer_ = -1;
};

}  // namespace testsupport
