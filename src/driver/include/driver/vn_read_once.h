// Reading an adapter once per pass over the adapters.
//
// Discovering the ports asks the same adapter the same questions many times
// over (its family for every dispatched call, its flash layout table for every
// region, the same regions from several callers). While a Scope lives on the
// calling thread, what only a write can change - the PCI configuration space
// and the flash - is read from the device once and then taken from what was
// kept. Every flash write or erase of this library, on any thread, drops what
// is kept, so a change made through the library is always seen. Failed reads
// are never kept: the next read asks the device again. Without a Scope every
// read goes to the device, as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

struct ifreq;

namespace vn::read_once {

class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// A Scope lives on this thread.
bool active();

// Names the pass the outermost Scope on this thread stands for (no two alike
// in a process); 0 when none lives. Layers above key what they keep by it.
uint64_t pass();

// Names what this thread keeps now: 0 without a Scope; another value (no
// two alike in a process) once the pass ends or what it kept is dropped.
// Layers above keep what they learned from kept answers under it.
uint64_t epoch();

// What a device attribute read gave: `opened` false when the attribute could
// not be opened; else `n` is the byte count read or a negative errno.
struct AttrRead {
    bool opened = false;
    ssize_t n = -1;
};

// Reads `size` bytes at `off` of the attribute `attr` of `interface`, opened
// with `flags` (pread_full when `full`, else one pread), or takes them from a
// read of the same bytes in this Scope.
AttrRead attr(const char* interface, const char* attr, int flags, void* buf, size_t size, uint64_t off, bool full);

// Other answers of an adapter, kept under a key of the caller's: kept()
// fills `buf` and answers true when this pass holds `size` bytes for `key`.
bool kept(std::string_view key, void* buf, size_t size);
void keep(std::string_view key, const void* buf, size_t size);
// The same for an answer whose size the caller does not know beforehand.
bool kept(std::string_view key, std::vector<unsigned char>& bytes);

// R4V flash words as the SPI controller gave them, by the chip of the bound
// device (its functions share one flash).
bool kept_word(const char* device, uint32_t addr, uint32_t& value);
void keep_word(const char* device, uint32_t addr, uint32_t value);
// `count` words from `addr` on into `out` (4 bytes each, as kept_word gives
// them), when this pass holds every one of them; on false `out` may hold
// some of them.
bool kept_words(const char* device, uint32_t addr, void* out, size_t count);
// `count` words read in order from `addr` on (as keep_word for each).
void keep_words(const char* device, uint32_t addr, const uint32_t* values, size_t count);

// While one lives on this thread, flash words and attribute reads are not
// kept (what is kept already still answers). For reads of whole sectors,
// which no one asks for twice in a pass (a boot-code region is 256 KiB an
// adapter): kept, they would hold memory to the end of the pass for nothing.
class Unkept {
public:
    Unkept();
    ~Unkept();
    Unkept(const Unkept&) = delete;
    Unkept& operator=(const Unkept&) = delete;
};

// The flash of some adapter is about to change (write, erase, status): the
// change begins here (plat::change_write_may_begin). False when the run was
// told to end before the change began: the write must not be made.
[[nodiscard]] bool flash_changed();

// What is kept of the flash is dropped: another process may have changed it.
void forget_flash();

// A setting this library reads was written: nothing kept holds any more.
void setting_changed();

// plat::ethtool(ifname, rec). Within a pass a read of the interface's
// settings (GSET, GLINK, the ring, pause, offload and wake-on-LAN reads) is
// answered from an earlier answer to the same read; a request that sets
// one of them drops everything kept. Failures are never kept.
int ethtool(const char* ifname, void* rec);
inline int ethtool(const std::string& ifname, void* rec) { return ethtool(ifname.c_str(), rec); }

// plat::if_ioctl(request, ifr), kept likewise for the interface reads
// (flags, index, MTU, addresses, device map); a SIOCSIF request drops what
// is kept.
int if_ioctl(unsigned long request, struct ifreq* ifr);

}  // namespace vn::read_once
