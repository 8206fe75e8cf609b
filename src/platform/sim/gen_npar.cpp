// The partitioning side of a generated adapter: the driver's partitioning
// tables and counters, its register-dump header, the dump, SR-IOV and
// temperature attributes, and the eSwitch counters among the ethtool
// statistics.
#include "generate.h"
#include "nor_flash.h"
#include "sim.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace plat::sim {

namespace {

// One constant sets both the dump_size recorded in the fwdump state and the length of fwdump.bin,
// so the two agree.
constexpr uint64_t kDumpSize = 10000;

// Stores the low bytes of v in little-endian order: v = 0x0102 with two bytes gives 02 01. The
// string must already reach off + bytes, because indexing does not grow it; higher bits of v are
// dropped.
void put(std::string& b, size_t off, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Personality of partition i: four NIC, two FCoE, two iSCSI per eight.
unsigned personality(unsigned i) {
    unsigned k = i % 8;
    // The codes are 1 for NIC, 2 for FCoE and 3 for iSCSI. Partition 5 gives 2; partition 14 has k
    // = 6 and gives 3.
    return k < 4 ? 1 : (k < 6 ? 2 : 3);
}

// Writes only when the file cannot be read, so values already in an attribute survive another run
// of the generator.
void touch(const std::string& path, const std::string& content = "") {
    std::string existing;
    if (!file_read(path, existing)) file_write(path, content);
}

// Builds two 88-byte halves, each with an 8-byte header and seven 64-bit counters; the last 24
// bytes stay zero. With base 11000 the first counter of the second half is 11100, at offset 96.
std::string stats_record(uint64_t base, unsigned context) {
    std::string r(176, '\0');
    for (int half = 0; half < 2; ++half) {
        size_t h = static_cast<size_t>(half) * 88;
        put(r, h + 0, context, 2);
        put(r, h + 2, 1, 2);
        put(r, h + 4, 88, 2);
        for (int k = 0; k < 7; ++k) put(r, h + 8 + 8 * static_cast<size_t>(k), base + 100 * half + k, 8);
    }
    return r;
}

// Each table holds one fixed-size record per partition, appended in index order. The count n comes
// from the family and may exceed the number of functions, so the function list is checked before
// it is indexed.
void npar_tables(const GenAdapter& a, unsigned n) {
    const std::string dir = a.adapter_dir + "/npar";
    make_dirs(dir);
    std::string pci, npar, esw, pm, port;
    for (unsigned i = 0; i < n; ++i) {
        const bool has_if = i < a.functions.size() && !a.functions[i].ifname.empty();
        std::string r(16, '\0');
        put(r, 0, personality(i), 2);
        put(r, 2, 0, 2);
        put(r, 4, 100, 2);
        put(r, 6, i % 2, 2);
        r[8] = static_cast<char>(i);
        r[9] = 1;
        // The last three bytes match the low 24 bits of the address npar_flash_records stores for
        // the same partition, so change both together.
        const uint8_t mac[6] = {kSimMacPrefix[0], kSimMacPrefix[1], kSimMacPrefix[2], 0x40, 0x00,
                                static_cast<uint8_t>(i)};
        std::memcpy(&r[10], mac, 6);
        pci += r;

        std::string c(16, '\0');
        put(c, 0, 0x1, 4);
        put(c, 4, i % 2, 2);
        // The same 25 or 0 goes into the flash record at offset 18; the table and the flash must
        // agree.
        put(c, 6, personality(i) == 1 ? 25 : 0, 2);
        put(c, 8, 100, 2);
        put(c, 10, 8, 2);
        put(c, 12, 8, 2);
        c[14] = static_cast<char>(i);
        c[15] = has_if ? 1 : 2;
        npar += c;

        std::string e(16, '\0');
        e[4] = static_cast<char>(i);
        esw += e;

        std::string p(8, '\0');
        p[0] = static_cast<char>(i);
        pm += p;

        // Steps of 1000 keep the partitions' counters apart, since a record reaches only base +
        // 106.
        port += stats_record(10000 + 1000 * i, i);
    }
    file_write(dir + "/pci_config.bin", pci);
    file_write(dir + "/npar_config.bin", npar);
    file_write(dir + "/esw_config.bin", esw);
    file_write(dir + "/pm_config.bin", pm);
    file_write(dir + "/port_stats.bin", port);
    file_write(dir + "/esw_stats.bin", stats_record(500000, 0) + stats_record(600000, 1));
    file_write(dir + "/esw_writes", "");
    // Interface version 3 drivers give a count of 0, read as 16.
    const unsigned version = a.family->npar_if_version;
    KvList ifvers;
    kv_set(ifvers, "mark", "0xCAFE0000");
    kv_set(ifvers, "version", std::to_string(version));
    kv_set(ifvers, "functions", version >= 3 ? "0" : std::to_string(a.family->npar_functions));
    kv_save(dir + "/ifvers", ifvers);
}

void dump_state(const GenAdapter& a) {
    KvList kv;
    kv_set(kv, "capture", "1");
    kv_set(kv, "level", "31");
    kv_set(kv, "dump_size", std::to_string(kDumpSize));
    kv_set(kv, "dumps", "1");
    kv_save(a.adapter_dir + "/fwdump", kv);
    std::string data(kDumpSize, '\0');
    // The pattern runs 1, 8, 15 and repeats after 256 bytes, so a misplaced chunk of a dump read
    // usually shows.
    for (uint64_t i = 0; i < kDumpSize; ++i) data[i] = static_cast<char>((i * 7 + 1) & 0xFF);
    file_write(a.adapter_dir + "/fwdump.bin", data);
}

// The eSwitch counters the driver adds to its ethtool statistics.
void eswitch_stats(const GenAdapter& a, const GenFunction& f) {
    const std::string path = a.root + "/sim/if/" + f.ifname + "/stats";
    // Loading first keeps the statistics already in the file; only the eSwitch names are set.
    KvList kv = kv_load(path);
    // Function 1 on port 1 starts at 711000, and each following counter is one higher.
    const uint64_t base = 700000 + 10000 * f.pci_function + 1000 * f.port;
    static const char* const kNames[] = {"eswitch_frames",           "eswitch_bytes",
                                         "eswitch_multicast_frames", "eswitch_broadcast_frames",
                                         "eswitch_unicast_frames",   "eswitch_error_free_frames",
                                         "eswitch_error_free_bytes"};
    for (size_t k = 0; k < std::size(kNames); ++k) kv_set(kv, kNames[k], std::to_string(base + k));
    kv_save(path, kv);
}

void temperature(const GenAdapter& a, const GenFunction& f, unsigned hwmon_index) {
    // The family decides which form the reading takes; a value outside these cases writes nothing.
    switch (a.family->temperature) {
    case TempNode::BoardRecord: {
        std::string rec(16, '\0');
        put(rec, 0, 55, 2);
        file_write(f.dev_dir + "/brd_temp", rec);
        break;
    }
    case TempNode::Attribute:
        file_write(f.dev_dir + "/temp1_input", "48000\n");
        break;
    case TempNode::Hwmon: {
        // The same name is used in both trees: the class directory leads from the hwmon number to
        // the interface, while the reading lies under the device directory.
        const std::string name = "hwmon" + std::to_string(hwmon_index);
        make_dirs(a.root + "/sys/class/hwmon/" + name + "/device/net/" + f.ifname);
        make_dirs(f.dev_dir + "/hwmon/" + name);
        file_write(f.dev_dir + "/hwmon/" + name + "/temp1_input", "61000\n");
        break;
    }
    }
}

// Start of a region in the flash layout table at 0x3F1000, or 0.
uint32_t region_start(const std::string& img, uint8_t code) {
    constexpr uint32_t kLayout = 0x3F1000;
    // The table header must be inside the image before its length bytes are read.
    if (img.size() < kLayout + 8) return 0;
    auto u = [&](uint32_t o) { return static_cast<uint8_t>(img[o]); };
    uint32_t len = u(kLayout + 2) | (u(kLayout + 3) << 8);
    // The length counts the 8-byte header, so 40 means two 16-byte entries. An entry must end
    // within both the table and the image.
    for (uint32_t e = kLayout + 8; e + 16 <= kLayout + len && e + 16 <= img.size(); e += 16)
        if (u(e) == code) return u(e + 8) | (u(e + 9) << 8) | (u(e + 10) << 16) | (static_cast<uint32_t>(u(e + 11)) << 24);
    return 0;
}

// A settings record sums to zero over its 16-bit words.
void seal_record(std::string& img, size_t at) {
    uint16_t sum = 0;
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(img[at + k]); };
    // Only the first 254 bytes are summed, so an old checksum need not be cleared before
    // resealing. A sum of 0x1234 stores 0xEDCC.
    for (size_t k = 0; k < 254; k += 2) sum = static_cast<uint16_t>(sum + (byte(k) | (byte(k + 1) << 8)));
    put(img, at + 254, static_cast<uint16_t>(0u - sum), 2);
}

}  // namespace

// The partitioning settings records of the active and default regions, one
// per function, each summing to zero over its 16-bit words.
void npar_flash_records(const GenAdapter& a, std::string& img) {
    const unsigned n = a.family ? a.family->npar_functions : 0;
    // An unknown family counts as zero functions, and the image is then left untouched.
    if (n == 0 || img.size() != nor::kFlashSize) return;
    static const uint32_t kCapMask[] = {0, 0x80000000u, 0x80000004u, 0x80000008u};
    for (uint8_t code : {uint8_t{0x93}, uint8_t{0x91}}) {
        uint32_t start = region_start(img, code);
        // A region that is absent or too short for all n records is skipped, and the other one is
        // still tried.
        if (start == 0 || start + 256 * n > img.size()) continue;
        for (unsigned i = 0; i < n; ++i) {
            std::string r(256, '\0');
            put(r, 0, 0x5241504Eu, 4);
            put(r, 4, kCapMask[personality(i)], 4);
            r[8] = static_cast<char>(i % 2);
            put(r, 16, 100, 2);
            put(r, 18, personality(i) == 1 ? 25 : 0, 2);
            put(r, 24, 0x024C56400000ull | i, 8);
            // Replacing 256 bytes with 256 keeps the image size and all later offsets unchanged.
            img.replace(start + 256 * i, 256, r);
            seal_record(img, start + 256 * i);
        }
    }
}

// Changes only the active region's records, not the default ones. It returns false before writing
// if the function, count, image or region does not fit.
bool set_flash_vf_count(const std::string& adapter_dir, unsigned pci_function, unsigned count) {
    constexpr size_t kVfCountAt = 64;
    constexpr size_t kEnableAt = 248;
    std::string img;
    if (pci_function > 1 || count > 0xFF || !file_read(nor::image_path(adapter_dir), img) ||
        img.size() != nor::kFlashSize)
        return false;
    const uint32_t start = region_start(img, 0x93);
    if (start == 0 || start + 512 > img.size()) return false;
    const size_t record = start + 256 * pci_function;
    img[record + kVfCountAt] = static_cast<char>(count);
    // The enable word sits in the first record whichever function is changed. A nonzero value is
    // kept, and a count of 0 does not clear it.
    if (count != 0 && img.compare(start + kEnableAt, 4, std::string(4, '\0')) == 0) put(img, start + kEnableAt, 1, 4);
    // The first record is sealed even for function 1, because its enable word may have just
    // changed. For function 0 the second call repeats the same result.
    seal_record(img, start);
    seal_record(img, record);
    return nor::write_image(adapter_dir, img);
}

void gen_npar(const GenAdapter& adapter) {
    // Works on a copy so that a missing family can be filled in from the device ID without
    // altering the caller's adapter.
    GenAdapter a = adapter;
    if (!a.family) a.family = sim_family(a.device_id);
    if (!a.family || a.family->npar_functions == 0) return;
    const bool sysfs_dump = a.family->sysfs_dump;
    npar_tables(a, a.family->npar_functions);
    dump_state(a);
    for (const auto& f : a.functions) {
        if (f.ifname.empty()) continue;
        for (const char* attr : {"npar_config", "pci_config", "esw_config", "pm_config", "esw_stats", "port_stats"})
            touch(f.dev_dir + "/" + attr);
        if (sysfs_dump)
            for (const char* attr : {"fw_dump", "fwdump_state", "fwdump_size", "fwdump_level"})
                touch(f.dev_dir + "/" + attr);
        // Only functions 0 and 1 get this attribute, the same two that set_flash_vf_count accepts.
        if (a.family->sriov && f.pci_function < 2) touch(f.dev_dir + "/sriov_numvfs", "0\n");
        eswitch_stats(a, f);
        // hwmon nodes are numbered host-wide: bus number and function keep them apart.
        unsigned bus = f.bdf.size() > 7 ? static_cast<unsigned>(std::strtoul(f.bdf.substr(5, 2).c_str(), nullptr, 16)) : 0;
        // For 0000:05:00.1 the bus is 5, giving hwmon81. The numbers stay distinct only while
        // functions are below 16.
        temperature(a, f, bus * 16 + f.pci_function);
    }
}

}  // namespace plat::sim
