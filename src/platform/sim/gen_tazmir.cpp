// State of the converged (Tazmir) adapters, which the simulated
// storage-management library serves: one library instance per port (its
// FCoE function), the adapter's option-ROM flash with its regions, VPD,
// NVRAM images and transceiver pages, and the library itself in sim/lib.
#include "generate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace plat::sim {
namespace {

constexpr uint16_t kFcoeFunctionId = 0x8001;
constexpr uint32_t kRegionBase = 0x10000;

struct RegionRow {
    uint32_t code;
    uint32_t size;
};

// The FCoE data regions hold the ENode address at 64 and the WWN at 20.
constexpr uint32_t kFcoeDataSize = 0x200;

// The adapter's option-ROM regions in layout order.
constexpr RegionRow kRegions[] = {
    {0x01, 0x40000},        // FCoE RISC firmware
    {0x07, 0x40000},        // FCoE boot code
    {0x14, 0x400},          // FC VPD, port 0
    {0x15, kFcoeDataSize},  // FCoE data, port 0
    {0x16, 0x400},          // FC VPD, port 1
    {0x17, kFcoeDataSize},  // FCoE data, port 1
    {0x2C, 0x400},          // NIC VPD, port 0
    {0x2D, 0x400},          // NIC VPD, port 1
    {0x2E, 0x40000},        // NIC boot code
    {0x40, 0x40000},        // MPI firmware
    {0x41, 0x2000},         // MPI port configuration
    {0x45, 0x10000},        // EDC PHY firmware
    {0x46, 0x100},          // MAC addresses, port 0
    {0x47, 0x100},          // MAC addresses, port 1
};

// The library's names, as the binding tries them.
constexpr const char* kLibraryName = "libvnwqm.so";

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(Bytes& b, size_t off, uint16_t v) {
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}
uint32_t get32(const Bytes& b, size_t off) {
    return static_cast<uint32_t>(b[off]) | static_cast<uint32_t>(b[off + 1]) << 8 |
           static_cast<uint32_t>(b[off + 2]) << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
}

bool write_bytes(const std::string& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(f);
}
bool write_text(const std::string& path, const std::string& text) { return write_bytes(path, text.data(), text.size()); }

std::string hex_bytes(const uint8_t* b, size_t n) {
    std::string s;
    char cell[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(cell, sizeof cell, i ? ":%02x" : "%02x", b[i]);
        s += cell;
    }
    return s;
}

uint32_t hash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

using VpdFields = std::vector<std::pair<const char*, std::string>>;

// The version keywords an update brings up to date (the versions of the
// image the adapter was shipped with): in the FC VPDs the EFI, firmware,
// BIOS and FCode versions and the multiboot image's, in the NIC VPDs the
// multiboot image's.
const VpdFields kFcVersions = {
    {"V1", "02.10"}, {"V3", "05.02.04"}, {"V4", "02.10"}, {"V5", "01.08"}, {"RM", "040801"},
};
const VpdFields kNicVersions = {{"RM", "040801"}};

// PCI VPD: identifier string, read-only keywords, checksum, end tag.
Bytes make_vpd(const std::string& serial, const VpdFields& versions) {
    Bytes v;
    const std::string name = "Velnor Tazmir Converged Network Adapter";
    v.push_back(0x82);
    v.push_back(static_cast<uint8_t>(name.size()));
    v.push_back(0);
    v.insert(v.end(), name.begin(), name.end());
    VpdFields fields = {
        {"PN", "TZ8242-SIM"}, {"EC", "A01"}, {"SN", serial}, {"MN", "1077"}, {"V0", "10GbE/FCoE"},
    };
    fields.insert(fields.end(), versions.begin(), versions.end());
    Bytes ro;
    for (const auto& [key, value] : fields) {
        ro.push_back(static_cast<uint8_t>(key[0]));
        ro.push_back(static_cast<uint8_t>(key[1]));
        ro.push_back(static_cast<uint8_t>(value.size()));
        ro.insert(ro.end(), value.begin(), value.end());
    }
    ro.push_back('R');
    ro.push_back('V');
    ro.push_back(1);
    size_t rv_at = ro.size();
    ro.push_back(0);
    v.push_back(0x90);
    v.push_back(static_cast<uint8_t>(ro.size()));
    v.push_back(static_cast<uint8_t>(ro.size() >> 8));
    size_t ro_start = v.size();
    v.insert(v.end(), ro.begin(), ro.end());
    uint8_t sum = 0;
    for (size_t i = 0; i < ro_start + rv_at; ++i) sum = static_cast<uint8_t>(sum + v[i]);
    v[ro_start + rv_at] = static_cast<uint8_t>(-sum);
    v.push_back(0x78);
    return v;
}

// Two's complement of the 32-bit word sum over twice the block's DataSize.
void seal_block(Bytes& r, size_t start) {
    uint32_t data_size = get32(r, start + 12);
    put32(r, start + 4, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < (2 * static_cast<size_t>(data_size)) / 4; ++i) sum += get32(r, start + 4 * i);
    put32(r, start + 4, 0u - sum);
}

// MPI port configuration: header, two port blocks, checksums.
Bytes make_mpi_config(size_t size) {
    Bytes r(size, 0);
    put32(r, 0, 0x4350494D);  // header
    put32(r, 8, 32);
    put32(r, 12, 0xE00);      // HeaderSize + DataSize covers both port blocks
    put32(r, 16, 0x500);
    put32(r, 20, 0xB00);
    for (unsigned port = 0; port < 2; ++port) {
        size_t block = port ? 0xB00 : 0x500;
        put32(r, block, 0x54524F50);
        put32(r, block + 8, 16);
        put32(r, block + 12, 0x300);
        size_t cfg = block + 0x20;
        put32(r, cfg, port & 7);
        put32(r, cfg + 4, 1u << 4 | 1u << 5);  // DCBX on, standard pause
        put16(r, cfg + 20, 0x200);
        put16(r, cfg + 22, 0x400);
        put16(r, cfg + 24, 0x200);
        put16(r, cfg + 26, 0x400);
        put32(r, cfg + 28, 1u << 3);           // FCoE traffic in class of service 3
        put32(r, cfg + 32, 0xF7);
        put32(r, cfg + 36, 50);                // FCoE share of the link
        put32(r, block + 0x4C, 1u << 1);       // magic-packet wake-up
        size_t dcbx = block + 0x2F0;
        put32(r, dcbx, 0x1);
        put32(r, dcbx + 4, 0x08);
    }
    seal_block(r, 0x500);
    seal_block(r, 0xB00);
    seal_block(r, 0);
    return r;
}

Bytes make_mac_region(const uint8_t mac[6]) {
    Bytes r(0x100, 0);
    put32(r, 0, 0x4341434D);
    r[16] = 1;  // MAC address
    r[17] = 6;
    std::memcpy(&r[18], mac, 6);
    r[24] = 0;  // no CLP address
    r[32] = 0;  // no VLAN
    r[36] = 0xFF;  // last entry
    return r;
}

Bytes make_sfp(const std::string& serial) {
    Bytes p(512, 0);
    p[0] = 0x03;  // SFP
    p[1] = 0x04;
    p[2] = 0x07;  // LC
    p[3] = 0x10;  // 10GBASE-SR
    p[12] = 0x67;
    p[92] = 0x68;  // diagnostics implemented, internally calibrated
    auto text = [&](size_t off, size_t len, const std::string& s) {
        std::memset(&p[off], ' ', len);
        std::memcpy(&p[off], s.data(), std::min(len, s.size()));
    };
    text(20, 16, "VELNOR SIM");
    text(40, 16, "SFP-10G-SR-SIM");
    text(68, 16, serial);
    text(84, 8, "20260101");
    Bytes::iterator a2 = p.begin() + 256;
    a2[96] = 0x1E;  // 30 C
    a2[98] = 0x80;  // 3.3 V
    a2[99] = 0xE8;
    a2[100] = 0x10;  // bias
    a2[102] = 0x13;  // TX power
    a2[103] = 0x88;
    a2[104] = 0x0F;  // RX power
    a2[105] = 0xA0;
    return p;
}

unsigned next_instance(const std::string& root) {
    unsigned n = 0;
    char name[16];
    for (;; ++n) {
        std::snprintf(name, sizeof name, "%03u", n);
        if (!fs::exists(root + "/sim/wqm/" + name)) return n;
    }
}

std::string relative_to(const std::string& root, const std::string& path) {
    if (path.compare(0, root.size() + 1, root + "/") == 0) return path.substr(root.size() + 1);
    return path;
}

// The built library: named at build time, or beside the generator's own
// folder (bin/../lib).
std::string built_library() {
    std::error_code ec;
#ifdef LANVORA_SIMLIB_PATH
    if (fs::exists(LANVORA_SIMLIB_PATH, ec)) return LANVORA_SIMLIB_PATH;
#endif
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path lib = exe.parent_path().parent_path() / "lib" / "libvnwqm_sim.so";
        if (fs::exists(lib, ec)) return lib.string();
    }
    return "";
}

}  // namespace

void gen_tazmir(const std::string& root, const GenAdapter& a) {
    std::error_code ec;
    std::string adapter_dir = a.adapter_dir.empty() ? root + "/sim/adapters/tazmir-" + a.serial : a.adapter_dir;
    fs::create_directories(adapter_dir + "/wqm", ec);
    fs::create_directories(root + "/sim/wqm", ec);

    std::vector<GenFunction> ports;
    for (const GenFunction& f : a.functions)
        if (f.personality == 1) ports.push_back(f);
    if (ports.empty()) {
        GenFunction f;
        ports.push_back(f);
    }
    uint32_t h = hash(a.serial);
    uint8_t node_wwn[8] = {0x20, 0x00, 0x00, 0x0E, 0x56, static_cast<uint8_t>(h >> 16), static_cast<uint8_t>(h >> 8),
                           static_cast<uint8_t>(h)};

    // Flash: regions laid out one after another, 4 KiB aligned.
    std::string layout;
    std::vector<std::pair<uint32_t, Bytes>> contents;
    uint32_t offset = kRegionBase;
    const Bytes fc_vpd = make_vpd(a.serial, kFcVersions);
    const Bytes nic_vpd = make_vpd(a.serial, kNicVersions);
    for (const RegionRow& row : kRegions) {
        char line[64];
        std::snprintf(line, sizeof line, "%x %x %x\n", row.code, row.size, offset);
        layout += line;
        Bytes data;
        switch (row.code) {
        case 0x14: case 0x16: data = fc_vpd; break;
        case 0x2C: case 0x2D: data = nic_vpd; break;
        case 0x15: case 0x17: {
            const GenFunction& f = ports[std::min<size_t>(row.code == 0x15 ? 0 : 1, ports.size() - 1)];
            data.assign(kFcoeDataSize, 0);
            std::memcpy(&data[64], f.mac, 6);
            data[64 + 3] ^= 0x80;  // the FCoE ENode address of the port
            // The port's FCoE WWN, the one its library instance reports.
            std::memcpy(&data[20], node_wwn, 8);
            data[20] = 0x21;
            data[21] = static_cast<uint8_t>(row.code == 0x15 ? 0 : 1);
            break;
        }
        case 0x40:
            data.assign(32, 0);
            data[16] = 0x01;
            data[17] = 1;
            data[18] = 40;
            data[19] = 16;
            break;
        case 0x41: data = make_mpi_config(row.size); break;
        case 0x46: case 0x47: {
            size_t port = row.code - 0x46;
            if (port < ports.size()) data = make_mac_region(ports[port].mac);
            break;
        }
        default: break;  // left erased
        }
        if (!data.empty()) contents.emplace_back(offset, std::move(data));
        offset += (row.size + 0xFFF) & ~0xFFFu;
    }
    write_text(adapter_dir + "/wqm/layout", layout);
    {
        std::fstream flash(adapter_dir + "/wqm/flash.bin", std::ios::binary | std::ios::out | std::ios::trunc);
        for (const auto& [at, data] : contents) {
            // Gaps stay holes of the sparse file; they read as erased flash.
            flash.seekp(at);
            flash.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        }
    }

    // One library instance per port.
    for (size_t p = 0; p < ports.size(); ++p) {
        const GenFunction& f = ports[p];
        char name[16];
        std::snprintf(name, sizeof name, "%03u", next_instance(root));
        std::string dir = root + "/sim/wqm/" + name;
        fs::create_directories(dir, ec);
        unsigned bus = 0, slot = 0, fn = 0;
        std::sscanf(f.bdf.c_str(), "%*x:%x:%x.%x", &bus, &slot, &fn);
        uint8_t port_wwn[8];
        std::memcpy(port_wwn, node_wwn, 8);
        port_wwn[0] = 0x21;
        port_wwn[1] = static_cast<uint8_t>(p);
        std::string props;
        auto prop = [&](const std::string& k, const std::string& v) { props += k + "=" + v + "\n"; };
        char num[32];
        auto hexnum = [&](unsigned v) {
            std::snprintf(num, sizeof num, "0x%04x", v);
            return std::string(num);
        };
        prop("adapter", relative_to(root, adapter_dir));
        prop("port", std::to_string(p));
        prop("ifname", f.ifname);
        prop("vendor_id", "0x1077");
        prop("device_id", hexnum(kFcoeFunctionId));
        prop("subsys_vendor", hexnum(a.subsys_vendor));
        prop("subsys_device", hexnum(a.subsys_device));
        prop("pci_bus", hexnum(bus));
        prop("pci_slot", hexnum(slot));
        prop("chip_type", "2");
        prop("serial", a.serial);
        prop("manufacturer", "Velnor Corporation");
        prop("model", "VT8242");
        prop("node_wwn", hex_bytes(node_wwn, 8));
        prop("port_wwn", hex_bytes(port_wwn, 8));
        std::snprintf(num, sizeof num, "%02x%02x%02x", 0x01, static_cast<unsigned>(p), 0x01);
        prop("port_id", num);
        prop("driver_version", "8.02.14-k");
        prop("fw_version", "5.2.4");
        prop("optrom_version", "2.10");
        prop("bi_fw_version", "5.2.4.0");
        prop("bi_efi_version", "2.10.0.0");
        prop("bi_fcode_version", "1.8.0.0");
        prop("mpi_fw_version", "1.40.16.0");
        prop("ports", std::to_string(ports.size()));
        // The adapter's own functions: neither a virtual port (3) nor an
        // FCoE function (4), which the option-ROM update refuses.
        prop("interface_type", "0");
        prop("beacon", "0");
        prop("port_speed", "10000");
        prop("stat_IOCount", std::to_string(1200 + 100 * p));
        prop("stat_MegabyteCount", std::to_string(48 + p));
        prop("stat_InterruptCount", std::to_string(5300 + p));
        prop("stat_LinkFailureCount", "1");
        write_text(dir + "/props", props);

        Bytes nvram(512, 0);
        put16(nvram, 0, 0x5A54);
        put16(nvram, 2 * 127, a.subsys_vendor);
        put16(nvram, 2 * 128, a.subsys_device);
        write_bytes(dir + "/nvram_initial.bin", nvram.data(), nvram.size());
        write_bytes(dir + "/nvram_current.bin", nvram.data(), nvram.size());
        Bytes sfp = make_sfp(a.serial);
        write_bytes(dir + "/sfp.bin", sfp.data(), sfp.size());
    }

    gen_tazmir_nic(root, a);

    // The library the host offers, under the first name the binding tries.
    std::string lib = built_library();
    if (!lib.empty()) {
        fs::create_directories(root + "/sim/lib", ec);
        // A new file rather than rewriting one that a running process may
        // have mapped.
        std::string dest = root + "/sim/lib/" + kLibraryName;
        fs::remove(dest, ec);
        fs::copy_file(lib, dest, ec);
    }
}

}  // namespace plat::sim
