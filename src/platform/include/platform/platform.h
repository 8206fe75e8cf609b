// The one seam between lanvora and the operating system.
//
// Every file, device request, external program, library load, clock read and
// sleep of the project goes through these functions. The implementation is
// chosen once, at the first call: the real Linux one, or the simulated host
// when LANVORA_SIM_ROOT names a state directory (only in a build with
// LANVORA_SIMULATOR on; without it the switch does not exist).
//
// Results follow the system calls they stand for: a non-negative value on
// success, a negative errno on failure (never -1 with errno set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct ifreq;
struct utsname;

namespace plat {

// ---- files ----------------------------------------------------------------
// System paths (below /sys, /proc, /etc, /opt, /var, /dev) are resolved
// under the platform root; every other path (the program's own files, files
// named on the command line) is used as given.
int open(const std::string& path, int flags, unsigned mode = 0644);
ssize_t read(int fd, void* buf, size_t len);
ssize_t write(int fd, const void* buf, size_t len);
ssize_t pread(int fd, void* buf, size_t len, uint64_t offset);
ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t offset);
off_t lseek(int fd, off_t offset, int whence);
int close(int fd);

// Whole-file helpers. read_file fails with -EFBIG past max_size; it opens
// as open_input_file does (without waiting, only a plain file).
int read_file(const std::string& path, std::string& out, size_t max_size = 64u << 20);
int write_file(const std::string& path, const std::string& data);  // create/truncate
int append_file(const std::string& path, const std::string& data);
// Opens a log whose name others may have had a hand in, to append to: no
// link is followed, a FIFO neither stalls the open nor takes the text, and
// only a new file or a plain file of root or the running user with no other
// name (no hard link another user made) is taken (-EPERM).
int open_log_file(const std::string& path);
int append_log_file(const std::string& path, const std::string& data);
// The one way to read a file a user or a file named: opened without waiting
// (a FIFO or device put there cannot stall the run), only a plain file
// (-EINVAL otherwise), at most `max_size` bytes (-EFBIG past it).
int open_input_file(const std::string& path);
int read_input_file(const std::string& path, std::string& out, size_t max_size = 64u << 20);
int list_dir(const std::string& path, std::vector<std::string>& names);  // sorted, no . and ..
bool exists(const std::string& path);
bool is_dir(const std::string& path);
int file_size(const std::string& path, uint64_t& size);
int file_mtime(const std::string& path, int64_t& mtime_ns);  // last modification
int make_dir(const std::string& path, unsigned mode = 0755);
int rename_file(const std::string& from, const std::string& to);
int remove_file(const std::string& path);
int read_link(const std::string& path, std::string& target);
int current_dir(std::string& dir);
// The host path a system path maps to (for the rare caller that needs it).
std::string resolve(const std::string& path);

// ---- advisory file locks ---------------------------------------------------
// Whole-file advisory lock on a descriptor of the seam (flock semantics);
// waits until it is granted. Closing the descriptor releases it too.
int lock_file(int fd, bool exclusive);
// As lock_file, waiting at most `timeout_ms`: -ETIMEDOUT when another
// process held it all that time (a lock of a file another user can read
// may be held for good), -EINTR once a termination is recorded (interrupted).
int lock_file_within(int fd, bool exclusive, uint64_t timeout_ms);
int unlock_file(int fd);
// True when `path` names the very file that `fd` has open (same device and
// inode): a writer that replaces a file by renaming checks this once it
// holds the lock, since it may have waited on the file now replaced.
bool same_file(int fd, const std::string& path);
bool same_file(int fd, int other_fd);
// Permission bits of the open file (for a replacement made in its place).
int file_mode(int fd, unsigned& mode);
// True when the open file is a plain file (not a FIFO, device or directory):
// only such a file is read as settings, so a FIFO cannot stall the reader.
bool is_regular_file(int fd);
// The user who owns the open file.
int file_owner(int fd, unsigned& uid);
// The names the open file has (hard links): a file nobody named is taken
// with one only, since another name may be another user's choice of it.
int file_links(int fd, uint64_t& links);
// True when the open file belongs to root or to the running user: only such
// a file is taken where nobody named it (a default image, the trace).
bool owned_by_root_or_me(int fd);
// Why what the open file holds may pass nothing on: not a plain file,
// another user's (neither root's nor this user's), writable by those whose
// write bits `foreign_writers` names (0002: others; 0022: group and others),
// or with a second name; null when none of these. `mode` gets its mode.
const char* distrust_of(int fd, unsigned foreign_writers, unsigned& mode);
// As open_input_file and read_input_file, for settings nobody named (the
// program's own settings files): only a file that distrust_of passes, asked
// of the very descriptor then read, is taken; -EPERM otherwise, and `why`
// tells the reason (null for any other failure: a missing file, or one that
// is no plain file, reads as before).
int open_trusted_input_file(const std::string& path, unsigned foreign_writers, const char*& why);
int read_trusted_input_file(const std::string& path, std::string& out, unsigned foreign_writers, const char*& why,
                            size_t max_size = 64u << 20);
int sync_file(int fd);

// ---- files in folders other users may write to ------------------------------
// The folder of `path` held open (its descriptor) and the name in it: names
// are then opened, created, replaced and removed in that very folder, even
// when a folder on the path is swapped meanwhile. open_in never follows a
// link at the name (-ELOOP), never waits on a FIFO, and refuses anything but
// a plain file (-EINVAL).
int open_folder_of(const std::string& path, std::string& name);
int open_in(int folder, const std::string& name, int flags, unsigned mode = 0600);
// A new file beside `name` with a name nobody can guess, made exclusively
// with `mode` (less the umask); its name in `temp`.
int create_temp_in(int folder, const std::string& name, std::string& temp, unsigned mode = 0600);
int rename_in(int folder, const std::string& from, const std::string& to);
int remove_in(int folder, const std::string& name);
int set_file_mode(int fd, unsigned mode);

// New content for a file, written to a temporary file beside it and put in
// place by a rename in the folder held open: the file keeps what it held
// until commit() succeeds, and a replacement not committed leaves nothing
// behind. The temporary file has no name until the commit where the file
// system allows it, and its name is short and of one length, so any name the
// file system takes can be replaced. A run killed between naming it and the
// rename leaves it beside the file: the next commit of the same name removes
// what such runs of the running user left there (a run still writing holds
// its file locked, so it keeps its own). A name that stands for a link,
// FIFO, device or folder is refused at begin(), so nothing is written
// through it; so is a name the rename could not replace (replaceable_in),
// so that a run finds out before it does what the file is to record. Every
// write, the flush and the close are checked; the new file belongs to the
// running user. What stood at the name takes bits away from the new file,
// never adds them. Only a plain file of the running user with no other name
// passes anything on, and never set-id bits: another user's file would let
// that user into the new one, and a second name may be anyone's choice of a
// file. In a folder that root or the running user owns and that neither
// group nor others may write, such a file is the one the user left there:
// its permission bits and its group stay (where the user may not give the
// new file that group, the group's bits go). In any other folder another
// user may have moved any file of ours to the name: the new file gets only
// those of its bits that `mode` less the umask gives (a user's own 0600 file
// stays 0600), and the group a new file gets (the folder's set-group-ID one
// or the user's); where that is not the file's group, the new file's group
// gets no more of those bits than others do. Anything else passes on
// nothing: the new file gets `mode` as an open that creates it would (less
// the umask). `at_most` bounds what a kept mode gives: a copy of a file
// never more than that file gives.
class Replacement {
public:
    Replacement() = default;
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    int begin(const std::string& path, unsigned mode = 0666, unsigned at_most = 0777);
    // Folder and name of a file opened with open_in. Whatever else stands at
    // the name (a link, a FIFO) is replaced, where the rename can replace it.
    int begin_in(int folder, const std::string& name, unsigned mode);
    // New content for the file open at `read_fd` (opened with open_in as
    // `name` in `folder`), made from what was read through it. What passes
    // on is what that descriptor shows, by the rules above; and the name
    // must still stand for that very file (device and inode) here and at the
    // commit, just before the rename, else nothing is replaced (-ESTALE).
    // Another user who may rename names in the folder would otherwise get
    // this content under the mode of a file he swapped in.
    int begin_rewrite(int folder, const std::string& name, int read_fd, unsigned mode);
    int fd() const { return fd_; }
    // Every byte of `data` at the end of what is written so far.
    int write(const std::string& data);
    int commit();
    // Gives up what was written; nothing is left behind.
    void cancel() { drop(); }

private:
    void drop();
    void drop_file();
    void drop_new();
    void inherit(const struct stat* at, unsigned mode, unsigned at_most);
    int start();
    int create(unsigned mode);
    int set_kept_mode();
    int create_named(unsigned mode);
    int name_unnamed();
    void remove_leftovers(unsigned owner);
    int still_the_file_read() const;
    int folder_ = -1;
    bool own_folder_ = false;
    bool unnamed_ = false;
    bool keep_mode_ = false;
    bool bound_group_ = false;  // group_'s bits only for group_, without keep_mode_
    int fd_ = -1;
    unsigned mode_ = 0, group_ = 0;  // the permission bits kept, and the group of the file at the name
    unsigned create_mode_ = 0;       // what the new file is made with (less the umask)
    bool rewrite_ = false;  // of the file read_dev_, read_ino_ (begin_rewrite)
    uint64_t read_dev_ = 0, read_ino_ = 0;
    std::string name_, temp_;
};

// ---- network requests -------------------------------------------------------
// SIOCETHTOOL for one interface; `cmd` points at the standard ethtool record
// whose first u32 is the command.
int ethtool(const std::string& ifname, void* cmd);
// Interface ioctls on an AF_INET datagram socket (SIOCGIFFLAGS, SIOCGIFHWADDR,
// SIOCSIFMTU, the driver's private requests, ...).
int if_ioctl(unsigned long request, struct ifreq* ifr);

// ---- external programs -----------------------------------------------------
// Runs argv[0] (searched in PATH when it has no slash) with an argument
// vector, never through a shell. Standard output and standard error are
// captured together into `output`. Returns 0 when the program ran (its exit
// status in `exit_status`, 128+signal when killed), or a negative errno when
// it could not be started.
int run(const std::vector<std::string>& argv, std::string& output, int& exit_status);

// ---- shared libraries -------------------------------------------------------
void* dl_open(const std::string& name);
void* dl_sym(void* handle, const char* symbol);
int dl_close(void* handle);
std::string dl_error();

// ---- time --------------------------------------------------------------------
uint64_t monotonic_ms();
int64_t wall_time();  // seconds since the epoch
uint64_t wall_time_ms();
void sleep_ms(uint64_t ms);
// A wait of microseconds. A simulated host's clock counts milliseconds: there
// the short waits of a process add up, and the clock moves on by each whole
// millisecond they complete.
void sleep_us(uint64_t us);
// A wait on another process (a semaphore holder, a set's creator): real time
// even on a simulated host, whose clock it advances as well, since the other
// process runs in real time whatever the simulated clock says.
void sleep_for_peer_ms(uint64_t ms);
// A wait the program may be told to end (the pause after a team or VLAN
// change): it ends at once when a termination is recorded (interrupted),
// before or during the wait. True when it ran its full length.
bool sleep_unless_interrupted_ms(uint64_t ms);
// ---- threads -----------------------------------------------------------------
// Starts a joinable thread running fn(arg) into `thread`: 0 or a negative
// errno (a simulated host refuses it where its faults say so).
int start_thread(pthread_t& thread, void* (*fn)(void*), void* arg);
// Waits for a thread start_thread started to end: 0 or a positive errno. On
// a simulated host a driver call the thread is waiting in ends first (its
// time passes on the clock).
int join_thread(pthread_t thread);

// Background workers of this process (the API's test threads) are counted
// from their start to their end.
void background_worker_started();
void background_worker_ended();
// A wait between two looks at what background workers do (a test's status
// poll). A simulated host's waits take no real time, so there the workers
// first run to their end (in real time, at most 10 s), then the clock moves.
void sleep_for_background_ms(uint64_t ms);

// ---- identity ----------------------------------------------------------------
unsigned effective_uid();
// The user who started the program (a set-user-id run keeps it).
unsigned real_uid();
int pid();
bool user_name(unsigned uid, std::string& name);
bool group_name(unsigned gid, std::string& name);
unsigned effective_gid();
int host_uname(struct utsname* out);
std::string executable_path();  // what /proc/<pid>/exe names
std::string env(const char* name);  // empty when unset

// ---- System V semaphores -----------------------------------------------------
// The system's key of a set the program names `key`: the key itself for
// root; an ordinary user's sets have keys of his own, since he reaches no
// adapter and they guard only his own runs (the demo's store, his simulated
// hosts), so a set another user left under a key cannot shut him out; a
// simulated host's sets have keys of that host's.
int sem_system_key(int key);
// The set of sem_system_key(key); a negative errno when no set may be made
// under that key (a simulated host that cannot list it).
int sem_get(int key, int nsems, int flags);
int sem_op(int id, short num, short op, short flags);
int sem_ctl_setval(int id, int num, int value);
int sem_ctl_getval(int id, int num);
// Permission bits and time of the last semop (0 before any) of a set.
int sem_stat(int id, unsigned& mode, int64_t& otime);
// Owner, creator and number of semaphores of a set.
int sem_owner(int id, unsigned& uid, unsigned& cuid, int& nsems);
int sem_remove(int id);

// ---- console -------------------------------------------------------------------
// The one route of user-visible text to standard output (fd 1) and standard
// error (fd 2): text leaves in the order it was written, whoever wrote it.
// Held text (buffered output) waits, in order, until console_flush, a write
// that is not held, 4 KiB of held text, a read of standard input, a program
// run, a sleep, or the process exit.
void console_write(int fd, const char* data, size_t len, bool hold = false);
void console_write(int fd, const std::string& text, bool hold = false);
int console_printf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
void console_flush();
// From now on all text for standard output is held when it is no terminal.
void console_hold_stdout_unless_terminal(bool on = true);
// Once a termination is recorded (interrupted) the command has nothing more
// to say: text written from then on is dropped (text held from before still
// leaves), except the text of a thread while it holds a ConsoleKept.
class [[nodiscard]] ConsoleKept {
public:
    // `on` false keeps nothing: a section that begins after the signal came
    // (an update that must not start then) stays silent.
    explicit ConsoleKept(bool on = true);
    ~ConsoleKept();
    ConsoleKept(const ConsoleKept&) = delete;
    ConsoleKept& operator=(const ConsoleKept&) = delete;

private:
    bool on_;
};

// ---- termination signals ---------------------------------------------------------
// A handler only records its signal and wakes the program; the program ends
// itself at its next check. After input_interrupt_prepare, input_interrupt
// (async-signal-safe) makes a read of standard input that waits, and every
// later one, answer -EINTR at once.
int input_interrupt_prepare();
void input_interrupt();
// True once input_interrupt was called: a wait on another process (a file
// lock) ends then, so that the program reaches its next check. Not on a
// thread whose change has begun (below).
bool interrupted();
// True once input_interrupt was called, on every thread and inside a change
// as well: what was to follow a change (a reset) does not begin.
bool told_to_end();

// ---- changes -------------------------------------------------------------------
// A change (a flash write, erase or status change; a driver request that
// sets something: an ethtool or interface set, a command word to a setting
// attribute, a program run that sets something, the rewrite of a file that
// keeps settings) begins with its first write.
// Every such write asks change_write_may_begin first, at the seam: false
// means a termination was recorded before the change began, and the write
// must not be made. Once begun, a change runs to its end: its further writes
// pass, interrupted() answers false on its thread (its waits keep their
// bounds) and its text still shows, until it is over. A change begun inside
// a write sequence is over when the outermost sequence ends; one begun
// outside any sequence lasts until change_over. Either way, what it printed
// until then, and the caller's lines about it up to change_over, still show.
[[nodiscard]] bool change_write_may_begin();
// The change of this thread is over and told: the next write begins a new
// change. Inside a write sequence it does nothing (the sequence decides).
void change_over();
// A check passed without a recorded termination: as change_over, except
// inside a command's item (changes_by_item), whose change goes on.
void check_passed();
// True while a change of this thread has begun and is not over.
bool change_begun();
// From now on, on this thread, a change lasts from its first write to the
// next change_over, whatever write sequences end in between: what a
// command asks of one item (its settings and its alias, a capture state
// and its level) is one change, written whole or not at all. Without it
// (a program of its own calling the adapters' API) each outermost write
// sequence is a change.
void changes_by_item();
// What the run changed before is still to tell (a report that goes on past
// a device not begun): its text shows until change_over.
void changes_still_to_tell();
// True while a change of this thread has begun, or ended with its result
// still to tell (until change_over).
bool change_to_tell();

// A write sequence (an image update, a region write, a board-data change)
// is one change: told to end before its first write, none of its writes
// are made; from its first write on it runs to its end. A sequence inside
// a change that began outside any sequence is part of that change.
class WriteSequence {
public:
    WriteSequence();
    ~WriteSequence();
    WriteSequence(const WriteSequence&) = delete;
    WriteSequence& operator=(const WriteSequence&) = delete;
    // Whether a write was made since this sequence began.
    bool wrote() const;
    // Whether no other sequence of this thread holds this one.
    bool outermost() const { return outermost_; }

private:
    uint64_t writes_at_start_;
    bool outermost_;
    bool outer_begun_ = false;
};
// A change of its own wherever it is made (a card reset that follows an
// update or a parity change): it asks the gate at its own first write even
// inside another change, so a signal at any moment before that write means
// it never begins; it is over when the scope ends, and the change around it
// (if any) goes on as it was.
class OwnChange {
public:
    OwnChange();
    ~OwnChange();
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;
    bool wrote() const;
    // Told to end before its first write: it never began and has nothing
    // to tell.
    bool never_began() const { return !wrote() && told_to_end(); }

private:
    uint64_t writes_at_start_;
    int outer_depth_;
    bool outer_begun_;
    bool outer_item_begun_;
    bool outer_untold_;
};
// Restores the default action of SIGINT, SIGHUP, SIGTERM, SIGPIPE and `sig`,
// flushes the console and ends the process by `sig`.
[[noreturn]] void end_by_signal(int sig);
// At the very end of a run, after its last look at a recorded signal: each
// of `sigs` that the program handles (not one left ignored) gets its default
// action back, so that one arriving from now on ends the process by itself.
// A signal taken between that look and this call is recorded: look again.
void signals_default_after_last_look(const int* sigs, size_t count);

// ---- selection ---------------------------------------------------------------
bool is_simulated();
std::string sim_root();  // empty on the real platform

// ---- names -------------------------------------------------------------------
// The IPv4 address of a host name (network order); false when it has none.
bool lookup_ipv4(const std::string& name, uint8_t out[4]);

// ---- counts ------------------------------------------------------------------
// Opens, ethtool and interface requests, and calls of any kind that reached
// the backend since the process started; lets a test show that a refused
// name touched nothing.
struct SeamCounts {
    uint64_t opens = 0;
    uint64_t requests = 0;
    uint64_t calls = 0;
};
SeamCounts seam_counts();

}  // namespace plat
