// Pristine simulated hosts, shared by the hosts of the tests.
//
// Writing a host for every test process cost more system time than the
// tests themselves. A pristine host is written once per adapter list (and
// per build of the test program) into a cache folder; a test's host is a
// copy of it whose files are hard links. The simulator replaces a shared
// file by a copy of its own before it changes it in place (plat::sim::
// own_file), and so do the fixture's writers (sim_write, write_text).
// Files of the pristine host carry a fixed modification time, so a file
// changed in place through a link shows: the fixture fails the run then.
#pragma once

#include "simhost.h"

#include <string>
#include <vector>

namespace testsupport::hostcache {

// Where the pristine hosts of this build are kept.
std::string cache_dir();

// Makes the folder `root` (absolute) the host plat::sim::generate_host
// writes for `opt`, linked to a pristine host in `cache_dir` made on first
// use. `made_from` names the pristine host `root` holds a copy of (empty for
// none) and is updated. A copy of the same pristine host is mended in place;
// else one put back earlier (put_back) is taken and mended, or a new copy
// made: mending touches only what the last user changed.
bool make_host(const std::string& cache_dir, const std::string& root, const plat::sim::HostOptions& opt,
               std::string& made_from, std::string& err);

// Puts the host at `root`, a copy of `made_from`, aside for a later
// make_host (or removes it when that cannot be); `root` is gone afterwards.
void put_back(const std::string& root, const std::string& made_from);

// Files of `root` that share their content with a pristine host yet were
// changed since it was made (the pristine host changed with them).
std::vector<std::string> changed_shared_files(const std::string& root);
// The same for `root`, a copy of the pristine host `made_from`, from the
// pristine host's files (a look at each, no folder read); files are named as
// the pristine host places them below `root`.
std::vector<std::string> changed_shared_files(const std::string& root, const std::string& made_from);

// Drops the pristine hosts of this build of the program from `cache_dir`.
void forget_pristine_hosts(const std::string& cache_dir);

// A host for runs of the built programs at `root` (absolute), as
// `lanvora-simhost OPTIONS root` writes it, made as a copy of a pristine host
// (writing a host from scratch costs a test more than its runs). When it
// goes, its semaphore sets are removed and the copy is put back for a later
// test; a file shared with the pristine host yet changed in place fails the
// running test (or, for a host that outlives the tests, the program).
class Host {
public:
    Host(const std::string& root, const std::vector<std::string>& options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    const std::string& root() const { return root_; }

    // Runs the shared-file check now (once): false when it failed.
    bool check();

private:
    std::string root_;
    std::string made_from_;
    bool checked_ = false;
    bool clean_ = true;
};

}  // namespace testsupport::hostcache
