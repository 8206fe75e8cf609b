// Inside the simulated host: what the attribute models, the simulated driver
// and the generator share.
//
// State directory layout (all below LANVORA_SIM_ROOT):
//   sys/, proc/, etc/, opt/, var/, dev/         system paths, resolved here
//   sys/class/net/<if>/device/<attr>            a driver attribute; a file's
//                                               presence means the driver
//                                               offers it (the device dir is a
//                                               link to sys/devices/...)
//   sys/class/net/<if>/device/sim_adapter       the id of the adapter the
//                                               function belongs to
//   sim/adapters/<id>/                          state one adapter's functions
//                                               share (flash.bin, registers)
//   sim/if/<if>/driver                          per-interface driver state,
//                                               key=value lines (see below)
//   sim/if/<if>/stats                           statistics, "name=value" lines
//                                               in the driver's order
//   sim/if/<if>/selftests                       self-tests, "name=result" lines
//   sim/if/<if>/requests                        every changing request the
//                                               driver took, one line each
//   sim/if/<if>/fwdump_pos                      where the interface's next
//                                               read of "fw_dump" starts in
//                                               its adapter's dump
//                                               (sim/adapters/<id>/fwdump.bin)
//   sim/if/<if>/diag_mode_log                   every character written to
//                                               diag_mode, in order; a
//                                               process's own go out together
//                                               when it ends
//   sim/faults                                  injected faults (see below)
//   sim/clock                                   the virtual clock, decimal ms
//   sim/lib/                                    libraries dl_open may load
//   sim/sem_keys                                System V semaphore keys used
//                                               on the host, one a line
//   install/                                    the program's own folder
//
// Keys of sim/if/<if>/driver: driver, version, fw_version, bus_info, speed,
// duplex, port, phy_address, autoneg, link, rx_csum, tx_csum, sg, tso, ufo,
// gso, flags, rx_pending, rx_jumbo_pending, rx_mini_pending, tx_pending,
// rx_max_pending, rx_jumbo_max_pending, tx_max_pending, autoneg_pause,
// rx_pause, tx_pause, mtu, mac, ipv4, netmask, ifflags, ifindex, wol_supported,
// wolopts, identify_seconds, last_test_flags, regdump_len, eedump_len,
// n_stats (the statistics count the driver reports, when it is not the
// number of lines of `stats`),
// fwdump_held (0: this function hands out none of its adapter's firmware
// dump, as if it held none),
// elb_result (what the external loopback gives: 0, or the driver's code, such
// as -52; a start by writing elb_mode fails with EIO unless it is 0), and
// `unsupported`: a comma list of ethtool request names (GSET, GDRVINFO, ...)
// the driver does not offer at all, or "all".
//
// Fault file, one fault a line ('#' starts a comment):
//   <interface|*> <op> <what> <effect> [after=N] [times=K]
//     interface  the port, or * for any (files outside a device directory
//             and programs match only *)
//     op      open, read, write (driver attributes and other system files),
//             ethtool, ioctl, run, rename (a file replaced in a folder held open),
//             replace (what the name replaced: each write of its new
//             content; after=N picks one), commit (what the name replaced:
//             the new content is whole and not yet in place)
//             thread (what "start": a worker thread of the program started)
//             exit (what "*": the run's end, just after its last look at a
//             termination signal)
//             take (what "flash_sem" or "pcie_sem": a take of that chip
//             semaphore by the process bound to the interface)
//     what    the attribute name ("elb_mode"), or a system path for files
//             outside a device directory ("/sys/module/vncnic/parameters/
//             auto_fw_reset"); the request name for ethtool ("GSTRINGS",
//             "TEST"; or its number) and ioctl ("SIOCSIFMTU"; or its number);
//             the program name for run; "*" matches any
//     effect  absent       open fails with ENOENT, a request with EOPNOTSUPP
//             unsupported  fails with EOPNOTSUPP
//             short        the transfer moves half of what was asked
//             errno=E      fails with errno E (a name such as EIO, or a number)
//             link=T       (op rename, what the name replaced) a symbolic link
//                          to T is planted at the name just before the rename
//             swap=P       (op file: just before the open; op replace,
//                          commit: at that step) the file P is renamed over
//                          the name, as another user racing the run would
//             kill         (op replace, commit, rename) the process is killed
//                          (SIGKILL) there
//             running=S    (op ethtool, what TEST) the self-test runs for S
//                          seconds of the clock before it answers; its
//                          thread's join ends it
//             signal=N     (op exit, change, replace, commit, open, read,
//                          ethtool, ioctl) signal N is sent to the process
//                          there; an open, a read or a request then goes on
//             pause=M      (op take) the take stalls M milliseconds of real
//                          time just after it marked the semaphore taken
//             held         (op take) the semaphore answers as held by
//                          another process (one read of its register)
//   after=N lets the first N matching operations of a process through.
//   times=K makes the fault strike only K times (once with times=1).
// The file is re-read when it changed, at each open, request or program run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

struct stat;
struct utsname;

namespace plat::sim {

// A number no device context made before in the process has.
uint64_t new_dev_serial();

// One port's device as an attribute model sees it.
struct DevCtx {
    std::string root;         // the state directory
    std::string ifname;       // interface name (empty for a file outside a device dir)
    std::string dev_dir;      // host path of <root>/sys/class/net/<if>/device
    std::string if_dir;       // host path of <root>/sim/if/<if> (created on demand)
    std::string adapter_dir;  // host path of <root>/sim/adapters/<id>, named by
                              // the device's "sim_adapter" file; empty if none
    // Tells this context (and its copies) from every other one, so that a
    // model may keep what it found for it instead of comparing its paths
    // again at each of the driver's register words. Set once it is built.
    uint64_t serial = new_dev_serial();
};

// Builds the context of interface `ifname` on the host at `root`.
DevCtx dev_ctx(const std::string& root, const std::string& ifname);

// An active attribute: its reads and writes are answered by code. A null
// function leaves that direction to the plain file. Results: bytes moved, or
// a negative errno.
struct AttrModel {
    const char* name;
    ssize_t (*read)(const DevCtx&, void* buf, size_t len, uint64_t offset);
    ssize_t (*write)(const DevCtx&, const void* buf, size_t len, uint64_t offset);
};

// The table of active attributes (attr_models.cpp); null when `name` is a
// plain file.
const AttrModel* find_attr_model(const std::string& name);

// Fault injection, read from <root>/sim/faults. Returns 0 when no fault
// applies, else the injected negative errno, or kShortTransfer for a transfer
// that must come up short. The file is looked at again only when `reload`
// (opens, requests and programs do; reads and writes on an open descriptor
// use the rules seen at its open).
constexpr int kShortTransfer = 1;
constexpr int kPlantLink = 2;
constexpr int kKillProcess = 3;
// The request takes `value` seconds of the clock before it answers.
constexpr int kKeepRunning = 4;
// Another user's file is renamed over the name just before it is opened.
constexpr int kSwapIn = 5;
// Signal `value` is delivered to the process there (as kill(1) would).
constexpr int kRaiseSignal = 6;
// The operation stalls `value` milliseconds of real time.
constexpr int kPause = 7;
// The semaphore is held by another process.
constexpr int kHeld = 8;
// The fault for a rename over the name `name` in a folder held open: 0, a
// negative errno, or kPlantLink with the target of a link another user
// plants at the name just before the rename.
int rename_fault(const DevCtx& dev, const std::string& name, std::string& link);
// The fault for a step of a file replacement (`op` "replace" or "commit")
// of the name `name`: 0, a negative errno, kKillProcess, kRaiseSignal with
// its signal in `value`, or kSwapIn with the file another user renames over
// the name there.
int replace_fault(const DevCtx& dev, const std::string& op, const std::string& name, uint64_t& value,
                  std::string& swap_in);
// The fault for opening a file of the user's own (not the host's) by its
// name `name` (the last part of the path): 0, or kSwapIn with the file to
// rename over it first.
int user_file_fault(const DevCtx& dev, const std::string& name, std::string& swap_in);
int fault_for(const DevCtx& dev, const std::string& op, const std::string& what, bool reload = true);
// The same with the number the effect carries (the seconds of kKeepRunning,
// the signal of kRaiseSignal, the milliseconds of kPause).
int fault_for(const DevCtx& dev, const std::string& op, const std::string& what, uint64_t& value,
              bool reload = true);
// A kRaiseSignal `effect` of any operation: sends the process its signal
// `value`.
void raise_signal_of(int effect, uint64_t value);
// True when a rule seen so far names `op` on `what` for the device (counts
// nothing).
bool fault_rules_for(const DevCtx& dev, const std::string& op, const std::string& what);
// True while the rules of every host are known and there is none: then
// nothing strikes a call that takes the rules as they are (fault_for without
// `reload`). The driver's register words go by the ten thousand in a run.
bool faults_quiet();

// The virtual clock in milliseconds (monotonic); sleeping advances it.
uint64_t clock_now_ms(const std::string& root);
void clock_advance_ms(const std::string& root, uint64_t ms);
// A driver call that lasts until the clock reaches `until_ms` (other waits
// move it there, or a join of the calling thread does); meanwhile the
// calling worker counts as parked for the status polls. Bounded in real
// time; the clock has reached `until_ms` when it returns.
void clock_wait_until(const std::string& root, uint64_t until_ms);
// Around a join of `thread`: a wait it is in, or comes to, ends at once, its
// time passing on the clock.
void clock_join_begin(pthread_t thread);
void clock_join_end(pthread_t thread);

// ---- small state files --------------------------------------------------------

// key=value lines in file order.
using KvList = std::vector<std::pair<std::string, std::string>>;
KvList kv_parse(const std::string& text);  // name=value lines; '#' lines and others skipped
KvList kv_load(const std::string& path);  // empty when absent
// A parse kept for readers: the file's text and where each name and value
// lies in it (a list of string pairs per interface held to the end of a run
// cost several times the text).
class KvView {
public:
    KvView() = default;
    explicit KvView(std::string text);  // as kv_parse parses it
    size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view name(size_t i) const { return at(spans_[i].name, spans_[i].name_len); }
    std::string_view value(size_t i) const { return at(spans_[i].value, spans_[i].value_len); }
    // The value of the first line named `key`; false when there is none.
    bool find(std::string_view key, std::string_view& value) const;
    KvList list() const;  // a copy to change
private:
    struct Span {
        uint32_t name, name_len, value, value_len;
    };
    // The spans lie within the text (the constructor made them so).
    std::string_view at(uint32_t off, uint32_t len) const { return std::string_view(text_.data() + off, len); }
    std::string text_;
    std::vector<Span> spans_;
};
// The parse of the file, shared with other readers while the file stays as it is.
std::shared_ptr<const KvView> kv_view(const std::string& path);
bool kv_save(const std::string& path, const KvList& kv);  // written whole, then renamed
std::string kv_get(const KvList& kv, const std::string& key, const std::string& def = "");
std::string kv_get(const KvView& kv, std::string_view key, const std::string& def = "");
void kv_set(KvList& kv, const std::string& key, const std::string& value);

bool file_read(const std::string& path, std::string& out);
bool file_write(const std::string& path, const std::string& data);  // whole, then renamed
bool make_dirs(const std::string& path);

// The per-interface driver state (<if_dir>/driver).
KvList if_state(const DevCtx& dev);
std::shared_ptr<const KvView> if_view(const DevCtx& dev);
// How many entries kv_view would give of the interface's statistics
// (<if_dir>/stats) or self-tests (<if_dir>/selftests); 0 when absent.
enum class IfList { stats, selftests };
size_t if_count(const DevCtx& dev, IfList list);
bool if_state_save(const DevCtx& dev, const KvList& kv);
std::string if_get(const DevCtx& dev, const std::string& key, const std::string& def = "");
uint64_t if_get_u64(const DevCtx& dev, const std::string& key, uint64_t def = 0);
void if_set(const DevCtx& dev, const std::string& key, const std::string& value);
// Appends one line to <if_dir>/requests.
void log_request(const DevCtx& dev, const std::string& line);

// Who and where (identity.cpp): answers of the simulated host for the
// seam's identity calls.
unsigned identity_euid(const std::string& root);
// "uid=N" when the identity names one, else the effective user.
unsigned identity_ruid(const std::string& root);
unsigned identity_egid(const std::string& root);
bool identity_user_name(const std::string& root, unsigned uid, std::string& name);
bool identity_group_name(const std::string& root, unsigned gid, std::string& name);
int identity_uname(const std::string& root, struct utsname* out);
// The system's key of the host's set `key`, listed in sim/sem_keys: 0, or a
// negative errno (the user told) when it cannot be listed there.
int identity_sem_key(const std::string& root, int key, int& system_key);
// The host at `root` is another machine user's than `user` (its folder or its
// sim/ folder is `owner`'s).
bool host_of_another(const std::string& root, unsigned user, unsigned& owner);
// A user of the machine (not of the host) as a line names him: "NAME (uid N)",
// or "uid N" for an ID without a name.
std::string machine_user_named(unsigned uid);

// A host made for tests may share its files with a pristine host (hard
// links, see the test fixture). Whatever changes a file of the host in place
// calls own_file first: a shared file is replaced by a copy of its own, so the
// pristine host stays as it was. True when the file is the host's own (or
// does not exist).
bool own_file(const std::string& host_path);
// What a status of the file taken anyway tells own_file: a plain file with
// one link is the host's own, as long as its folder's epoch (taken before
// the status) stays.
void own_file_seen(const std::string& host_path, const struct stat& st, uint64_t folder_epoch);

// The state files the models read at nearly every request (the device's
// adapter id, the driver state, registers, scripts, faults) are read through
// a per-process cache. An inotify watch on each folder read from keeps it
// true: any change of a file there, by this process, another one or a test
// writing the file directly, drops that file's entry, so the next read goes
// to the file again. Where inotify is not to be had, every read goes to the
// file. Changes are looked at by each read, or once by a Batch around a
// request that reads several files.
namespace fcache {
// What a caller keeps of its look-up of one file, so that its next look-up
// of the same path skips the tables of folders and files while nothing kept
// of that folder was dropped since (the changes are looked at all the
// same). One Memo serves one path (and one of stamp or mark), under a lock
// of its holder's.
struct Memo {
    const void* dir = nullptr;
    const void* entry = nullptr;
    uint64_t gen = 0;
    uint64_t era = 0;
};
// The content of `path`; false when it does not exist. `stamp`, when given,
// receives a number that stays the same as long as the content was not read
// again from the file (callers that parse the content keep the parse while
// the stamp holds).
bool read(const std::string& path, std::string& out, uint64_t* stamp = nullptr);
// The stamp `read` would give, without the content; false when the file
// does not exist.
bool stamp(const std::string& path, uint64_t& out, Memo* memo = nullptr);
// The stamp of the file `memo` was filled for (the changes looked at
// first), while the memo holds; false when it does not (ask by path then).
bool stamp_of(const Memo& memo, uint64_t& out);
// The same for the mark `mark` filled the memo for.
bool mark_of(const Memo& memo, uint64_t& out);
// Changes whenever a file in `dir` is created, removed, renamed or re-linked,
// or the folder itself goes; 0 when the folder cannot be watched (then
// callers look for themselves).
uint64_t dir_epoch(const std::string& dir);
// True when the folder `dir` has an entry `name` (its listing is kept like
// a file's content).
bool listed(const std::string& dir, const std::string& name);
// The names in the folder `dir` (no "." and ".."; in no order), from its
// kept listing; false when it cannot be watched or read (then the caller
// lists it itself).
bool names(const std::string& dir, std::vector<std::string>& out);
// True when the kept listings show that `path`, which lies below the folder
// `top`, does not exist: some folder from `top` down to the file's own has
// no entry of the next name. False when they cannot tell (a name such as
// "." or "..", a folder not listed yet).
bool absent(const std::string& path, const std::string& top);
// True when the folder `dir` is known to be missing: it could not be
// watched for want of it, and its parent's kept listing has no such name.
bool gone(const std::string& dir);
// `path` was found missing: the folders on its way are listed (and
// watched), so that `absent` tells it from now on. Files that are there
// cost no listing.
void missing(const std::string& path, const std::string& top);
// Drops what is known of `path` (after writing it).
void forget(const std::string& path);
// The host's top folder: every folder from a watched one up to it is
// watched too, so that a folder moved or removed anywhere above (the whole
// host replaced at its path) is told.
void set_top(const std::string& top);
// Takes the change notices now, even within a batch: right after the
// simulator's own write, so that its own notices are read while they are
// the last ones, and `mark` taken then changes only with a later change.
void settle();
// A number that stays the same while the file at `path` is neither changed
// nor replaced, without reading it (a large file kept mapped); 0 when its
// folder cannot be watched (then callers look for themselves).
uint64_t mark(const std::string& path, Memo* memo = nullptr);
// Looks at the changes once for the requests it spans (one thread).
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};
}  // namespace fcache

// Parses decimal or 0x-prefixed text; false when it is no number.
bool parse_u64(std::string_view text, uint64_t& out);

// The state files' text, taken apart without a stream (a stream's first use
// sets up the C++ locale, a cost each run of the program would pay for a
// few short files): `take` gets each line, split at '\n' (the last one may
// lack it), or each word, split at the blanks a stream skips.
template <class Take>
void for_each_line(std::string_view text, Take take) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        take(text.substr(at, end - at));
        at = end + 1;
    }
}
inline constexpr std::string_view kBlanks = " \t\n\v\f\r";
template <class Take>
void for_each_word(std::string_view text, Take take) {
    for (size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        size_t end = text.find_first_of(kBlanks, at);
        if (end == std::string_view::npos) end = text.size();
        take(text.substr(at, end - at));
        at = text.find_first_not_of(kBlanks, end);
    }
}

}  // namespace plat::sim
