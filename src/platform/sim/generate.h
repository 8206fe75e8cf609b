// The host generator's hooks: the base generator lays out interfaces and
// devices, then each family of state is filled in by its own hook.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::sim {

struct GenFunction {
    std::string ifname;   // empty for a function without a network interface
    std::string dev_dir;  // host path of its sysfs device directory
    unsigned pci_function = 0;
    uint8_t mac[6] = {};
    unsigned personality = 1;  // 1 NIC, 2 FCoE, 3 iSCSI
    unsigned port = 0;         // physical port
    uint16_t device_id = 0;    // this function's PCI device ID
    std::string bdf;           // bus address, "0000:05:00.0"
};

struct GenAdapter {
    uint16_t device_id = 0;       // 0x8020 R4V, 0x8030 Kestra, 0x8040 Vintra, 0x8000/0x8001 Tazmir
    uint16_t subsys_vendor = 0;
    uint16_t subsys_device = 0;
    std::string serial;
    std::string adapter_dir;      // host path of <root>/sim/adapters/<id>
    std::vector<GenFunction> functions;
    std::string id;               // name of adapter_dir ("r4v0")
    std::string root;             // the state directory
    uint8_t chip_revision = 0;
};

// The first three bytes of every simulated adapter's MAC addresses.
constexpr uint8_t kSimMacPrefix[3] = {0x02, 0x4C, 0x56};

// Flash contents (layout table, board data, VPD, firmware versions).
void gen_flash(const GenAdapter& adapter);
// NIC-partitioning records and attributes.
void gen_npar(const GenAdapter& adapter);
// Host name, kernel release, users, groups and the IDs the program runs with.
void gen_identity(const std::string& root);
// Storage-library family adapters (served by the simulated library).
void gen_tazmir(const std::string& root, const GenAdapter& adapter);
// Their NIC interfaces' driver statistics.
void gen_tazmir_nic(const std::string& root, const GenAdapter& adapter);
// The kernel's module list.
void gen_modules(const std::string& root);
// The host's IP configuration files.
void gen_hostnet(const std::string& root);

}  // namespace plat::sim
