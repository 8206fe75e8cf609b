// One pass over the adapters reads each file of the host once.
//
// A refresh of the port cache, and the port model's load around it, asks
// every port for its addresses, its demo-store entry and its descriptions:
// each answer reads the same host files again (the routing table, the
// resolver's configuration, the properties files...). While a ReadOnce (the
// tool library's pass, which keeps what was read from the adapters) lives on
// the calling thread, such a file is read once and its text kept. A
// properties file written through this library is read again afterwards.
// Without a ReadOnce every read goes to the file, as before.
#pragma once

#include "driver/vn_read_once.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

struct ethtool_drvinfo;

namespace cna {

// The host's files are kept under the tool library's pass.
using ReadOnce = vn::read_once::Scope;

namespace read_once {

// plat::read_file(path, text, max), or the text a read of it in this pass gave.
int read_file(const std::string& path, std::string& text, size_t max);
// The same with `reader` in place of plat::read_file.
using Reader = int (*)(const std::string& path, std::string& text, size_t max);
int read_file(const std::string& path, std::string& text, size_t max, Reader reader);

// plat::open(path, flags) then close: 0 or the negative errno of the open,
// or what the same check in this pass gave.
int can_open(const std::string& path, int flags);
// The same with `opener` (0 or a negative errno) in place of the open.
using Opener = int (*)(const std::string& path, int flags);
int can_open(const std::string& path, int flags, Opener opener);

// plat::ethtool(ifname, info) for ETHTOOL_GDRVINFO (`info` filled, its
// `cmd` set here): 0 or the request's negative errno. Within a pass the
// driver is asked once per interface (a failure is asked again), as the
// tool library's own handles ask it.
int drvinfo(const std::string& ifname, ::ethtool_drvinfo& info);

// Files were written: what was kept of any file is read again.
void files_changed();

// Names what this thread keeps: the same nonzero pair while one pass lives
// and no file was written through this library; {0, 0} outside a pass.
// Layers that derive something from a kept text key it by this.
std::pair<uint64_t, uint64_t> kept_state();

}  // namespace read_once

}  // namespace cna
