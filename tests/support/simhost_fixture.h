// One simulated host per test executable.
//
// For every test folder whose tests go through the platform seam: the seam
// picks the simulated host once per process, at the first plat:: call, from
// LANVORA_SIM_ROOT. Linking `simhost_fixture` into a test executable (add it
// to DEPS in tests/<folder>/CMakeLists.txt) points LANVORA_SIM_ROOT at a
// temporary folder before main; the host (the same one `lanvora-simhost`
// writes) is put there when a test first needs it: sim_host(), sim_path(),
// reset_sim_host() or the seam's first call. The folder goes when the
// process ends. The host's files are hard links to a pristine host kept per
// build (host_cache.h): change them only through the seam or the helpers
// below (sim_write, sim_set_faults, testsupport::write_text), never through
// a stream opened on a host file in place.
//
// Tests that change the host's state call reset_sim_host() first (in SetUp):
// it rewrites the host in the same folder, with the generator's options if
// given (for example {"--adapters", "r4v", "--fault", "eth1 open elb_mode
// absent"}), so no test sees another's changes. Files of the host are at
// sim_path("/sys/class/net/eth1/device/config") and the like.
//
// Default host: lo, eth0 (another maker's NIC), eth1-eth2 R4V (0x8020,
// vncnic), eth3-eth4 Kestra (0x8030, kestra_nic), eth5-eth8 the NIC
// functions of a Vintra adapter (0x8040, vncnic) whose functions 4-7 are
// storage functions without interfaces. `lanvora-simhost --help` tells more.
//
// A test may run its own executable again (a second process on the same
// host): with LANVORA_TEST_SIM_ROOT set in the child's environment the
// child uses that folder as it is instead of generating one.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The state directory of this executable's simulated host.
const std::string& sim_host();

// Rewrites the host from scratch with the generator's command-line options;
// fails the calling test (ADD_FAILURE) when the generator refuses them.
void reset_sim_host(const std::vector<std::string>& options = {});

// Host path of a system path on the simulated host.
std::string sim_path(const std::string& system_path);

// Reads and writes a file of the host by its system path or its path
// relative to the state directory ("sim/faults").
std::string sim_read(const std::string& path);
// A large file of the host's own (a flash image changed before) that keeps
// its length is written in place, only where it differs.
void sim_write(const std::string& path, const std::string& text);
// As sim_write, for a file put back again and again (a flash image between
// the trials of a test): in place at any length, and a file that already
// holds `text` is not touched.
void sim_restore(const std::string& path, const std::string& text);

// Replaces the host's fault file (format in src/platform/sim/sim.h).
void sim_set_faults(const std::string& lines);

}  // namespace testsupport
