// The simulated host generator, shared by `lanvora-simhost` and the tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat::sim {

struct HostOptions {
    // Adapter families in order: "r4v", "kestra", "vintra", "tazmir".
    std::vector<std::string> adapters = {"r4v", "kestra", "vintra"};
    std::vector<std::string> faults;   // lines of sim/faults
    std::vector<std::string> without;  // "IF:ATTR": driver attributes left out
    std::vector<std::string> sets;     // "IF:KEY=VALUE": driver state overrides
    std::vector<std::string> storage_without;  // interfaces whose port the storage library does not list
    std::vector<std::string> unsupplied;  // "IF:COUNTER": statistics the driver reports as all ones
    std::vector<std::string> vfs;         // "IF:N": ports that come up with N active virtual functions
    bool force = false;                // clear a folder that is not empty
    bool virtual_ifs = false;          // a VLAN and a bond over the first ports
    std::string boot;                  // "MODE,FCBFS": boot settings of every adapter's flash
};

// Parses the generator's command line (without the program name). On
// failure returns false with a message in `err`; `help` is set for --help.
bool parse_host_options(const std::vector<std::string>& args, HostOptions& opt, std::string& root,
                        bool& help, std::string& err);

// Writes a simulated host into `root`; false with a message in `err`.
bool generate_host(const std::string& root, const HostOptions& opt, std::string& err);

// The part of generate_host that follows the adapters: --without, --set and
// --fault applied to the host at `root` (absolute) as generated for
// opt.adapters. A copy of a pristine host made for those adapters becomes
// the host generate_host would have written.
bool apply_host_overrides(const std::string& root, const HostOptions& opt, std::string& err);

// Whether `path` (absolute) lies in one of the system's folders a simulated
// host holds (/var, /etc, ...): a run on a host finds it there, not on the
// machine.
bool in_host_system_folder(const std::string& path);

// Runs `hook` once, when the seam first turns to the simulated host, before
// it reads anything there: a test fixture writes its host only then.
void set_before_first_use(void (*hook)());

// The switches of diagnostic mode this process made go to their logs
// (sim/if/<if>/diag_mode_log) now; otherwise they go when it ends. For a
// test that reads a log, or replaces the host, in the process that switched.
void write_out_switch_logs();

// Attributes the simulated host answers through handles of its own, which
// take no descriptor of the system: those open now, on attribute `attr` (any
// when empty). Harnesses that count the process's open descriptors add
// these.
size_t open_sim_handles(const std::string& attr = "");

// Test and fuzz harnesses only (nothing a user sets reaches these): the host
// at `root` is read into memory once, and from then on this process's
// simulator answers every path inside it from memory, with no disk access.
// Call before the first use of the seam. reset_memory_host puts every file,
// folder and link back as it was read, cheaply (changed files only); a
// harness calls it between inputs.
bool use_memory_host(const std::string& root, std::string& err);
void reset_memory_host();

// Removes the System V semaphore sets whose keys the host's processes listed
// in <root>/sim/sem_keys; returns the keys of the sets removed. For whoever
// removes a host.
std::vector<int> remove_host_semaphore_sets(const std::string& root);

// The text of --help.
const char* simhost_usage();

}  // namespace plat::sim
