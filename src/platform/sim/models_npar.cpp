// The partitioning attributes of the simulated driver: the adapter's
// PCI-function table, NPAR and eSwitch settings, port mirroring and the
// eSwitch and per-function counters. The records are the driver's raw
// little-endian layouts (16, 16, 16, 8 and 176 bytes); every eSwitch write is
// also appended to "npar/esw_writes" so that tests can follow their order.
#include "host_fs.h"
#include "models.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat::sim {

namespace {

// Shared by the pci_config, npar_config and esw_config tables; functions() also divides by it, so
// it must match the size of a pci_config record.
constexpr size_t kFuncRec = 16;
constexpr size_t kPmRec = 8;
constexpr size_t kStatsRec = 176;
constexpr unsigned kEswitches = 2;

// The tables sit in the adapter's folder, so interfaces with the same adapter folder see the same
// records; an interface without one keeps its own.
std::string npar_dir(const DevCtx& dev) {
    return (dev.adapter_dir.empty() ? dev.if_dir : dev.adapter_dir) + "/npar";
}
std::string table_path(const DevCtx& dev, const char* name) { return npar_dir(dev) + "/" + name + ".bin"; }

// A table that cannot be read counts as empty: config reads then return 0 bytes, and a store finds
// no room for its record and fails with EINVAL.
std::string load(const DevCtx& dev, const char* name) {
    std::string data;
    if (!file_read(table_path(dev, name), data)) data.clear();
    return data;
}

// The function count is not stored but follows from the table's length: 128 bytes make 8
// functions, and a trailing partial record is not counted. It bounds the function numbers in
// stores and the selectors of port_stats.
unsigned functions(const DevCtx& dev) { return static_cast<unsigned>(load(dev, "pci_config").size() / kFuncRec); }

ssize_t read_at(const std::string& data, void* buf, size_t len, uint64_t off) {
    // Tested before the subtraction below, which would wrap around for an offset past the end; the
    // reader sees end of file instead.
    if (off >= data.size()) return 0;
    size_t n = std::min(len, data.size() - static_cast<size_t>(off));
    std::memcpy(buf, data.data() + off, n);
    return static_cast<ssize_t>(n);
}

// Stores records of `rec` bytes at the place their function number (byte
// `func_at`) names; all or nothing.
ssize_t store_by_function(const DevCtx& dev, const char* name, size_t rec, size_t func_at, const void* buf,
                          size_t len) {
    // Whole records only, so the function byte at `func_at` lies inside the buffer for each record
    // below.
    if (len == 0 || len % rec != 0) return -EINVAL;
    std::string table = load(dev, name);
    const auto* b = static_cast<const uint8_t*>(buf);
    const unsigned n = functions(dev);
    // All records are checked before the first is copied. The table's own length counts too, as a
    // store never grows it: function 3 with 16-byte records needs a table of at least 64 bytes.
    for (size_t off = 0; off < len; off += rec)
        if (b[off + func_at] >= n || (b[off + func_at] + 1) * rec > table.size()) return -EINVAL;
    // When two records name the same function, the later one wins.
    for (size_t off = 0; off < len; off += rec) std::memcpy(&table[b[off + func_at] * rec], b + off, rec);
    if (!file_write(table_path(dev, name), table)) return -EIO;
    return static_cast<ssize_t>(len);
}

// A counter record chosen by the file offset.
ssize_t stats_read(const DevCtx& dev, const char* name, unsigned count, void* buf, size_t len, uint64_t sel) {
    // The offset is an index here, not a byte position: 1 selects the second record, bytes 176 to
    // 351 of the table.
    if (sel >= count) return -EINVAL;
    std::string data = load(dev, name);
    // A valid selector whose record the table does not hold is an I/O error, unlike a selector out
    // of range.
    if ((sel + 1) * kStatsRec > data.size()) return -EIO;
    return read_at(data.substr(sel * kStatsRec, kStatsRec), buf, len, 0);
}

// The caller's bytes are not looked at: a write of exactly one record's length zeroes the selected
// record and leaves the others alone.
ssize_t stats_clear(const DevCtx& dev, const char* name, unsigned count, size_t len, uint64_t sel) {
    if (sel >= count || len != kStatsRec) return -EINVAL;
    std::string data = load(dev, name);
    if ((sel + 1) * kStatsRec > data.size()) return -EIO;
    std::fill(data.begin() + static_cast<long>(sel * kStatsRec), data.begin() + static_cast<long>((sel + 1) * kStatsRec),
              '\0');
    if (!file_write(table_path(dev, name), data)) return -EIO;
    log_request(dev, std::string(name) + " clear " + std::to_string(sel));
    return static_cast<ssize_t>(len);
}

}  // namespace

ssize_t npar_config_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_at(load(dev, "npar_config"), buf, len, off);
}
ssize_t npar_config_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    // Byte 14 of the record holds the function number.
    return store_by_function(dev, "npar_config", kFuncRec, 14, buf, len);
}
ssize_t pci_config_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_at(load(dev, "pci_config"), buf, len, off);
}
ssize_t pci_config_write(const DevCtx&, const void*, size_t, uint64_t) { return -EACCES; }

ssize_t esw_config_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_at(load(dev, "esw_config"), buf, len, off);
}
ssize_t esw_config_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    // Stored first, with the function number in byte 4, so a refused write leaves no line in
    // esw_writes.
    ssize_t rc = store_by_function(dev, "esw_config", kFuncRec, 4, buf, len);
    if (rc < 0) return rc;
    // "<if> f:mode:type:vlan:hosttag ..." per write, in the order written.
    std::string line = dev.ifname;
    const auto* b = static_cast<const uint8_t*>(buf);
    for (size_t off = 0; off < len; off += kFuncRec) {
        // Low byte first: bytes 0x2C 0x01 give VLAN 300.
        unsigned vlan = b[off] | (b[off + 1] << 8);
        // Function 2 with mode 1, type 0, VLAN 100 and host tag 1 adds " 2:1:0:100:1".
        line += " " + std::to_string(b[off + 4]) + ":" + std::to_string(b[off + 2]) + ":" + std::to_string(b[off + 3]) +
                ":" + std::to_string(vlan) + ":" + std::to_string(b[off + 5]);
    }
    own_file(npar_dir(dev) + "/esw_writes");
    hostfs::append_file(npar_dir(dev) + "/esw_writes", line + "\n");
    return rc;
}

ssize_t pm_config_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_at(load(dev, "pm_config"), buf, len, off);
}
ssize_t pm_config_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    // One record per write, though store_by_function would take several; the check of byte 2 below
    // covers just the first.
    if (len != kPmRec) return -EINVAL;
    const auto* b = static_cast<const uint8_t*>(buf);
    // Byte 2 names a second function, which must exist as well; byte 0, the record's place in the
    // table, is checked by the store.
    if (b[2] >= functions(dev)) return -EINVAL;
    return store_by_function(dev, "pm_config", kPmRec, 0, buf, len);
}

ssize_t esw_stats_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return stats_read(dev, "esw_stats", kEswitches, buf, len, off);
}
ssize_t esw_stats_write(const DevCtx& dev, const void*, size_t len, uint64_t off) {
    return stats_clear(dev, "esw_stats", kEswitches, len, off);
}
ssize_t port_stats_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    // One record per PCI function, so the valid offsets follow the length of pci_config.
    return stats_read(dev, "port_stats", functions(dev), buf, len, off);
}
ssize_t port_stats_write(const DevCtx& dev, const void*, size_t len, uint64_t off) {
    return stats_clear(dev, "port_stats", functions(dev), len, off);
}

}  // namespace plat::sim
