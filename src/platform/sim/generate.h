// The host generator's hooks: the base generator lays out interfaces and
// devices, then each family of state is filled in by its own hook.
#pragma once

#include "sim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::sim {

struct GenAdapter;
class FlashImage;  // gen_flash.cpp

// One region of a family's flash layout table.
struct FlashRegion {
    uint8_t code;
    uint32_t start;
    uint32_t size;
};

// Where a family's driver shows the chip's temperature.
enum class TempNode { BoardRecord, Attribute, Hwmon };

// Everything the generator knows of one adapter family, in one row
// (sim_families.cpp); nothing else tells families apart by device ID.
struct SimFamily {
    const char* name;          // --adapters name
    uint16_t nic_device_id;    // NIC functions; FCoE +1, iSCSI +2
    const char* driver;        // the NIC driver
    const char* version;       // driver version
    const char* fw_version;    // what the driver reports of the firmware
    uint16_t subsys_device;
    uint8_t revision;          // chip revision
    unsigned functions;        // PCI functions: two ports, or ports and partitions
    bool maker_attrs;          // the maker's NIC driver attributes (diag_mode, crb, ...)
    bool elb_mode;             // the external loopback attribute
    bool sriov;                // functions 0 and 1 offer virtual functions
    bool xgmac_stats;          // per-priority MAC counters among the statistics
    bool kestra_selftests;     // the Kestra driver's self-test names
    bool storage_library;      // served by the simulated storage library
    const FlashRegion* layout; // flash layout table, in its order (null: none)
    size_t layout_size;
    // Board data, records and the registers the chip answers with.
    void (*flash_content)(const GenAdapter&, FlashImage&, KvList& regs);
    uint32_t feature_mask;     // the adapter's feature mask in its feature region (0x82),
    uint8_t feature_mask_at;   // at this byte
    unsigned npar_functions;   // partitioning records per adapter
    unsigned npar_if_version;  // partitioning interface version
    bool sysfs_dump;           // firmware dump through attributes too (else ethtool only)
    bool has_dev_flash;        // "flash" and "membar" attributes
    TempNode temperature;
};

// The row of a family by --adapters name or NIC device ID; null when none.
const SimFamily* sim_family(const std::string& name);
const SimFamily* sim_family(uint16_t nic_device_id);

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
    const SimFamily* family = nullptr;
};

// The first three bytes of every simulated adapter's MAC addresses.
constexpr uint8_t kSimMacPrefix[3] = {0x02, 0x4C, 0x56};

// Flash contents (layout table, board data, VPD, firmware versions).
void gen_flash(const GenAdapter& adapter);
// Rewrites the boot settings in the flash of a generated adapter of family
// `fam`: iSCSI boot mode `iscsi_mode` on every port and, where the family
// keeps one, the FCoE boot-from-SAN bit. False when the image is missing.
bool set_flash_boot_settings(const std::string& adapter_dir, const SimFamily& fam, uint8_t iscsi_mode, bool fcbfs);
// The families' own flash content (gen_flash.cpp).
void r4v_flash(const GenAdapter& a, FlashImage& img, KvList& regs);
void kestra_flash(const GenAdapter& a, FlashImage& img, KvList& regs);
void vintra_flash(const GenAdapter& a, FlashImage& img, KvList& regs);
// Stores in the flash of a generated adapter the number of virtual functions
// physical function `pci_function` (0 or 1) brings up at boot, and switches
// SR-IOV on when it was off. False when the image or its records are missing.
bool set_flash_vf_count(const std::string& adapter_dir, unsigned pci_function, unsigned count);
// NIC-partitioning attributes (after gen_flash).
void gen_npar(const GenAdapter& adapter);
// The partitioning records of the family's flash, put in `image` (a whole
// flash image) before gen_flash writes it.
void npar_flash_records(const GenAdapter& a, std::string& image);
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
// A VLAN on eth1 and a bond of eth1 and eth2 (when those exist).
void gen_hostnet_virtual(const std::string& root);

}  // namespace plat::sim
