// Flash contents of a generated adapter: the layout table at 0x3F1000, board
// data, VPD, firmware image headers and, on Vintra, the image-status records;
// and the register values the chip answers with.
#include "generate.h"
#include "nor_flash.h"
#include "sim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plat::sim {

namespace {

constexpr uint32_t kLayoutAddr = 0x3F1000;

// R4V record places.
constexpr uint32_t kR4vBoard = 0x4000;
constexpr uint32_t kR4vUserArea = 0x3E8000;
constexpr uint32_t kR4vPxeSignature = 0x3D0000;
constexpr uint32_t kR4vCamRam = 0x82021C0;
// Kestra/Vintra CAM RAM 0x507030 as the "crb" file offset (hub agent 208).
constexpr uint32_t kKestraCamRamOffset = 0x0D007030;

}  // namespace

class FlashImage {
public:
    FlashImage() : b_(nor::kFlashSize, static_cast<char>(0xFF)) {}
    void put8(uint32_t at, uint8_t v) { b_[at] = static_cast<char>(v); }
    void put16(uint32_t at, uint16_t v) { std::memcpy(&b_[at], &v, 2); }
    void put32(uint32_t at, uint32_t v) { std::memcpy(&b_[at], &v, 4); }
    void put(uint32_t at, const std::string& s) { std::memcpy(&b_[at], s.data(), s.size()); }
    void zero(uint32_t at, uint32_t n) { std::memset(&b_[at], 0, n); }
    uint8_t get8(uint32_t at) const { return static_cast<uint8_t>(b_[at]); }
    uint32_t get32(uint32_t at) const {
        uint32_t v;
        std::memcpy(&v, &b_[at], 4);
        return v;
    }
    const std::string& bytes() const { return b_; }
    std::string& bytes() { return b_; }

private:
    std::string b_;
};

namespace {

uint32_t version_word(unsigned major, unsigned minor, unsigned sub) { return major | (minor << 8) | (sub << 16); }

void put_layout(FlashImage& img, const FlashRegion* regions, size_t n) {
    uint16_t len = static_cast<uint16_t>(8 + 16 * n);
    img.zero(kLayoutAddr, len);
    img.put16(kLayoutAddr, 1);
    img.put16(kLayoutAddr + 2, len);
    for (size_t k = 0; k < n; ++k) {
        uint32_t e = kLayoutAddr + 8 + 16 * static_cast<uint32_t>(k);
        img.put8(e, regions[k].code);
        img.put32(e + 4, regions[k].size);
        img.put32(e + 8, regions[k].start);
        img.put32(e + 12, regions[k].start + regions[k].size - 1);
    }
    // The 16-bit word sum of the table is zero.
    uint16_t sum = 0;
    for (uint32_t i = 0; i < len; i += 2) sum = static_cast<uint16_t>(sum + (img.get32(kLayoutAddr + i) & 0xFFFF));
    img.put16(kLayoutAddr + 4, static_cast<uint16_t>(0u - sum));
}

uint32_t start_of(const FlashRegion* regions, size_t n, uint8_t code) {
    for (size_t k = 0; k < n; ++k)
        if (regions[k].code == code) return regions[k].start;
    return 0;
}

std::string vpd_keyword(const char* key, const std::string& data) {
    return std::string(key, 2) + static_cast<char>(data.size()) + data;
}

// Identifier string, then the read-only keywords with the flash image
// version in the family's own keyword, the checksum, then the end tag.
void put_vpd(FlashImage& img, uint32_t at, const std::string& product, const std::string& part, const std::string& serial,
             const std::string& version_keyword) {
    std::string v;
    auto large = [&v](uint8_t tag, const std::string& body) {
        v += static_cast<char>(tag);
        v += static_cast<char>(body.size() & 0xFF);
        v += static_cast<char>(body.size() >> 8);
        v += body;
    };
    large(0x82, product);
    std::string ro = vpd_keyword("PN", part) + vpd_keyword("EC", "A02") + vpd_keyword("SN", serial) +
                     vpd_keyword("MN", "1077") + version_keyword + vpd_keyword("RV", std::string(1, '\0'));
    large(0x90, ro);
    // The "RV" byte makes every byte up to it sum to 0.
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < v.size(); ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(v[i]));
    v.back() = static_cast<char>(0u - sum);
    v += static_cast<char>(0x78);
    img.zero(at, 0x400);
    img.put(at, v);
}

void put_fw_header(FlashImage& img, uint32_t at, uint32_t version) {
    img.zero(at, 32);
    img.put32(at, 0x5646574E);  // "NWFV"
    img.put32(at + 4, version);
}

void put_image_status(FlashImage& img, uint32_t at, bool active, uint16_t generation) {
    uint32_t w0 = (active ? 1u : 0u) | (uint32_t{generation} << 8);
    uint32_t sig = 0xFACEFADE;
    img.zero(at, 16);
    img.put32(at, w0);
    img.put32(at + 8, 0u - (w0 + sig));
    img.put32(at + 12, sig);
}

// The per-port DCBX settings: DCBX on, willing, pause type 1, and a
// bandwidth split that differs by port (SAN 40, 50, 60, 70 percent) so that
// a read of the wrong port's region shows. R4V keeps the SAN share at byte
// 86; Kestra and Vintra keep eight priority groups (group 0 LAN, group 1
// SAN) and the FCoE priority 3 mapped to group 1; Vintra adds its IEEE flags.
void put_dcbx(FlashImage& img, const FlashRegion* layout, size_t n, bool r4v, bool vintra) {
    constexpr uint8_t kRegions[] = {0x76, 0x85, 0xA7, 0xA8};
    for (unsigned port = 0; port < (r4v ? 2u : 4u); ++port) {
        uint32_t at = start_of(layout, n, kRegions[port]);
        if (at == 0) continue;
        const uint8_t san = static_cast<uint8_t>(40 + 10 * port);
        img.zero(at, 1024);
        img.put8(at + 32, 0x10 | (1 << 5));  // enabled, pause type 1
        if (r4v) {
            img.put8(at + 78, 0x1);  // willing
            img.put8(at + 86, san);
            continue;
        }
        img.put8(at + 338, 0x1 | (3 << 4));  // willing, FCoE priority 3
        img.put8(at + 347, static_cast<uint8_t>(100 - san));  // group 0
        img.put8(at + 346, san);                              // group 1
        img.put8(at + 372, 0x01);  // priority 2: group 0, priority 3: group 1
        if (vintra) img.put8(at + 412, 0x1 | 0x2 | 0x8);  // ETS and PFC willing, IEEE DCBX on
    }
}

// MAC of PCI function n: the generated one, or one made up past the last.
void mac_of(const GenAdapter& a, unsigned n, uint8_t mac[6]) {
    for (const auto& f : a.functions)
        if (f.pci_function == n) {
            std::memcpy(mac, f.mac, 6);
            return;
        }
    if (a.functions.empty()) {
        std::memcpy(mac, kSimMacPrefix, sizeof kSimMacPrefix);
        mac[3] = mac[4] = 0;
    } else {
        std::memcpy(mac, a.functions[0].mac, 6);
    }
    mac[5] = static_cast<uint8_t>(n);
}

std::string hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%08llx", static_cast<unsigned long long>(v));
    return b;
}

// The CAM RAM holds MACs two to a 12-byte group, each byte-reversed.
void put_cam_ram(KvList& regs, const GenAdapter& a, uint32_t base, unsigned count) {
    for (unsigned g = 0; g < count / 2; ++g) {
        uint8_t group[12];
        for (unsigned half = 0; half < 2; ++half) {
            uint8_t mac[6];
            mac_of(a, 2 * g + half, mac);
            for (unsigned b = 0; b < 6; ++b) group[6 * half + b] = mac[5 - b];
        }
        for (unsigned w = 0; w < 3; ++w) {
            uint32_t v;
            std::memcpy(&v, group + 4 * w, 4);
            kv_set(regs, hex(base + 12 * g + 4 * w), hex(v));
        }
    }
}

void gen_r4v(const GenAdapter& a, FlashImage& img, KvList& regs) {
    const FlashRegion* layout = a.family->layout;
    const size_t n = a.family->layout_size;
    uint32_t ssys = (uint32_t{a.subsys_device} << 16) | a.subsys_vendor;

    img.zero(kR4vBoard, 0x1000);
    img.put32(kR4vBoard + 8, 0x17);           // board_type
    img.put32(kR4vBoard + 256, 25);           // sn_crystal_freq
    img.put32(kR4vBoard + 260, 400);          // sn_speed
    img.put32(kR4vBoard + 296, 0x12345678);   // magic
    img.put32(kR4vBoard + 376, 125);          // coreclock_speed
    img.put32(kR4vBoard + 380, ssys);         // subvend_subdev0
    img.put32(kR4vBoard + 388, 0x3);          // wol_mask: both ports
    img.put(kR4vBoard + 392, "VN82");         // brdname0
    img.put(kR4vBoard + 396, "42X");          // brdname1
    for (unsigned n = 0; n < 16; ++n) {
        uint8_t m[6];
        mac_of(a, n, m);
        img.put32(kR4vBoard + 2048 + 8 * n, (uint32_t{m[2]} << 24) | (uint32_t{m[3]} << 16) | (uint32_t{m[4]} << 8) | m[5]);
        img.put32(kR4vBoard + 2052 + 8 * n, (uint32_t{m[0]} << 8) | m[1]);
    }

    // User area: the digest table stays erased; the settings below it start at 0.
    img.zero(kR4vUserArea + 1024, 2200 - 1024);
    img.put32(kR4vUserArea + 2072, ssys);
    img.put(kR4vUserArea + 2076, a.serial.substr(0, 31));
    img.put32(kR4vUserArea + 2108, 3 | (0 << 8) | (12u << 16));  // boot code 3.0.12
    img.put32(kR4vUserArea + 2112, 0x1);                          // PXE on port 0
    img.put32(kR4vUserArea + 2192, 0x0);                          // wake-on-LAN off
    img.put32(kR4vUserArea + 2196, 0x80000000);                   // parity mode 0
    img.put32(kR4vPxeSignature, 0xAA55AA55);

    put_fw_header(img, start_of(layout, n, 0x74), version_word(4, 9, 15));
    put_fw_header(img, start_of(layout, n, 0x97), version_word(4, 9, 15));
    put_vpd(img, start_of(layout, n, 0x81), "Velnor 10GbE Dual Port Converged Network Adapter",
            "VN8242-CK", a.serial, vpd_keyword("RM", "040915"));

    kv_set(regs, hex(0x6100000), hex((uint32_t{a.device_id} << 16) | 0x1077));
    kv_set(regs, hex(0x6100008), hex(a.chip_revision));
    kv_set(regs, hex(0x61000D0), hex(0x8u << 20));
    kv_set(regs, hex(0x61000E0), hex(0x8u << 20));
    kv_set(regs, hex(0x8202248), hex(0x17));
    kv_set(regs, hex(0x9B0001C), hex(ssys));
    kv_set(regs, hex(0x8202018), hex(0x00A1B2C3));
    kv_set(regs, hex(0x820201C), hex(0xD4E5F607));
    kv_set(regs, hex(0x6501014), hex(0x1));
    kv_set(regs, hex(0x8202290), hex(0x80000000));
    put_cam_ram(regs, a, kR4vCamRam, 8);
    put_dcbx(img, layout, n, true, false);
}

void gen_kestra(const GenAdapter& a, FlashImage& img, KvList& regs, bool vintra) {
    const FlashRegion* layout = a.family->layout;
    const size_t n = a.family->layout_size;
    uint32_t board = start_of(layout, n, 0x71);
    img.zero(board, 20480);
    img.put32(board, 0x4B425244);  // signature
    img.put32(board + 4, 1);
    img.put32(board + 12, 8192);
    for (unsigned f = 0; f < 16; ++f) {
        uint8_t m[6];
        mac_of(a, f, m);
        img.put32(board + 1024 + 8 * f, (uint32_t{m[2]} << 24) | (uint32_t{m[3]} << 16) | (uint32_t{m[4]} << 8) | m[5]);
        img.put32(board + 1028 + 8 * f, (uint32_t{m[0]} << 8) | m[1]);
    }
    img.put32(board + 132, 0x1);  // PXE on port 0
    img.put32(board + 6144, (uint32_t{a.subsys_device} << 16) | a.subsys_vendor);
    img.put32(board + 6164, 0x3);  // port_mask
    img.put(board + 6168, vintra ? "VN8442" : "VN8342");
    img.put32(board + 6284, 533);  // sn_speed
    img.put32(board + 6332, 0x0);  // wake-on-LAN off
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 20480; i += 4) sum += img.get32(board + i);
    img.put32(board + 28, 0u - sum);

    uint32_t fw = start_of(layout, n, 0x97);
    uint32_t fw2 = start_of(layout, n, 0x98);
    if (vintra) {
        put_fw_header(img, fw, version_word(6, 1, 4));
        put_fw_header(img, fw2, version_word(6, 1, 2));
        put_image_status(img, start_of(layout, n, 0x95), true, 2);
        put_image_status(img, start_of(layout, n, 0x96), false, 1);
    } else {
        put_fw_header(img, fw, version_word(5, 4, 12));
        put_fw_header(img, fw2, version_word(5, 4, 10));
    }
    put_vpd(img, start_of(layout, n, 0x81), "Velnor 10GbE Converged Network Adapter",
            vintra ? "VN8442-CK" : "VN8342-CK", a.serial,
            vintra ? vpd_keyword("VA", "FFV06.01.04") : vpd_keyword("V9", "050412"));
    put_cam_ram(regs, a, kKestraCamRamOffset, 16);
    put_dcbx(img, layout, n, false, vintra);
}

// Regions whose content the tools never interpret still hold data, as on a
// real chip (the flash test's scratch region; a firmware image, shorter than
// its region, whose tail is erased): a write that strays there, or a sector
// rewrite that loses its neighbours, shows. The images are kept short since
// every word of data costs a rewrite of its sector a program operation.
void put_spare_data(FlashImage& img, const FlashRegion* layout, size_t n) {
    constexpr uint32_t kImageBody = 0x1000;
    for (size_t k = 0; k < n; ++k) {
        const FlashRegion& r = layout[k];
        uint32_t len = r.code == 0x84 ? r.size : (r.code == 0x74 || r.code == 0x97 || r.code == 0x98) ? kImageBody : 0;
        for (uint32_t at = r.start; at < r.start + std::min(len, r.size); ++at)
            img.put8(at, static_cast<uint8_t>((at * 2654435761u) >> 24));
    }
}

// One x86 image and one EFI image of a boot-code chain, the x86 image's
// bytes summing to 0, the EFI image marked last.
void put_rom_chain(FlashImage& img, uint32_t at, uint16_t device, uint8_t major, uint8_t minor) {
    if (at == 0) return;
    constexpr uint32_t kPcir = 0xA0, kImage = 512;
    img.zero(at, 2 * kImage);
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t im = at + k * kImage;
        img.put16(im, 0xAA55);
        img.put16(im + 24, kPcir);
        img.put(im + kPcir, "PCIR");
        img.put16(im + kPcir + 4, 0x1077);
        img.put16(im + kPcir + 6, device);
        img.put16(im + kPcir + 10, 24);
        img.put16(im + kPcir + 16, 1);
        img.put8(im + kPcir + 18, static_cast<uint8_t>(minor + k));
        img.put8(im + kPcir + 19, major);
        img.put8(im + kPcir + 20, k == 0 ? 0 : 3);
        img.put8(im + kPcir + 21, k == 0 ? 0 : 0x80);
    }
    img.put8(at + 2, 1);
    uint8_t sum = 0;
    for (uint32_t i = 0; i + 1 < kImage; ++i) sum = static_cast<uint8_t>(sum + img.get8(at + i));
    img.put8(at + kImage - 1, static_cast<uint8_t>(0u - sum));
}

// A chip blob's 32-byte trailer at the end of its region: signature,
// version, and a word that makes the trailer's words sum to 0.
void put_trailer(FlashImage& img, uint32_t start, uint32_t size, uint32_t signature, uint32_t version) {
    if (start == 0) return;
    const uint32_t t = start + size - 32;
    img.zero(t, 32);
    img.put32(t, signature);
    img.put32(t + 4, version);
    img.put32(t + 28, 0u - (signature + version));
}

// Boot code of every protocol the family carries, the chip blobs, the iSCSI
// boot flags of each port (port p: mode and flags p + 1) and, on R4V, the
// FCoE boot-from-SAN bit (off on port 0, on on port 1).
void put_boot_regions(FlashImage& img, const GenAdapter& a) {
    const FlashRegion* layout = a.family->layout;
    const size_t n = a.family->layout_size;
    const uint16_t nic = a.family->nic_device_id;
    const bool r4v = nic == 0x8020;
    put_rom_chain(img, start_of(layout, n, 0x2E), nic, 0x31, 0x05);
    put_rom_chain(img, start_of(layout, n, r4v ? 0x07 : 0xA2), static_cast<uint16_t>(nic + 1), 0x23, 0x05);
    if (!r4v) put_rom_chain(img, start_of(layout, n, 0x07), static_cast<uint16_t>(nic + 1), 0x22, 0x01);
    put_rom_chain(img, start_of(layout, n, 0x4F), static_cast<uint16_t>(nic + 2), 0x21, 0x03);
    for (size_t k = 0; k < n; ++k) {
        const FlashRegion& r = layout[k];
        if (r.code >= 0x70 && r.code <= 0x73 && r.code != 0x71)
            put_trailer(img, r.start, r.size, 0x40400000u + (r.code == 0x70 ? 0u : r.code == 0x73 ? 1u : 2u),
                        version_word(1, r.code - 0x70u, 4));
        if (r.code == 0xA4 || r.code == 0x01) {
            img.zero(r.start, 256);
            img.put(r.start + 16, r.code == 0xA4 ? "Firmware Version 1.2.30 " : "Firmware Version 8.1.5 ");
        }
    }
    if (uint32_t iscsi = start_of(layout, n, 0x65)) {
        img.zero(iscsi, 0x1000);
        for (uint32_t p = 0; p < 4; ++p) img.put16(iscsi + 0x3B0 + 0x400 * p, static_cast<uint16_t>(0x0101 * (p + 1)));
    }
    for (uint8_t code : {uint8_t{0x15}, uint8_t{0x17}})
        if (uint32_t nv = start_of(layout, n, code)) {
            img.zero(nv, 0x1000);
            img.put16(nv + 256, code == 0x17 ? 0x0008 : 0x0000);
        }
}

// The feature region: 32 bytes, the adapter's feature mask at the family's
// byte; the other family's byte holds something else.
void put_features(FlashImage& img, const SimFamily& fam) {
    uint32_t at = start_of(fam.layout, fam.layout_size, 0x82);
    if (at == 0) return;
    img.zero(at, 32);
    img.put32(at, 0x52544546);  // "FETR"
    img.put32(at + (fam.feature_mask_at == 8 ? 12 : 8), 0xA5A5A5A5);
    img.put32(at + fam.feature_mask_at, fam.feature_mask);
}

}  // namespace

void r4v_flash(const GenAdapter& a, FlashImage& img, KvList& regs) { gen_r4v(a, img, regs); }
void kestra_flash(const GenAdapter& a, FlashImage& img, KvList& regs) { gen_kestra(a, img, regs, false); }
void vintra_flash(const GenAdapter& a, FlashImage& img, KvList& regs) { gen_kestra(a, img, regs, true); }

bool set_flash_boot_settings(const std::string& adapter_dir, const SimFamily& fam, uint8_t iscsi_mode, bool fcbfs) {
    std::string img;
    if (!file_read(nor::image_path(adapter_dir), img) || img.size() != nor::kFlashSize) return false;
    auto put16 = [&img](uint32_t at, uint16_t v) {
        img[at] = static_cast<char>(v & 0xFF);
        img[at + 1] = static_cast<char>(v >> 8);
    };
    if (uint32_t iscsi = start_of(fam.layout, fam.layout_size, 0x65))
        for (uint32_t p = 0; p < 4; ++p) put16(iscsi + 0x3B0 + 0x400 * p, static_cast<uint16_t>(iscsi_mode << 8));
    for (uint8_t code : {uint8_t{0x15}, uint8_t{0x17}})
        if (uint32_t nv = start_of(fam.layout, fam.layout_size, code)) put16(nv + 256, fcbfs ? 0x0008 : 0x0000);
    return nor::write_image(adapter_dir, img);
}

void gen_flash(const GenAdapter& adapter) {
    const SimFamily* fam = adapter.family ? adapter.family : sim_family(adapter.device_id);
    if (adapter.adapter_dir.empty() || !fam || !fam->flash_content) return;
    GenAdapter a = adapter;
    a.family = fam;
    FlashImage img;
    KvList regs;
    put_layout(img, fam->layout, fam->layout_size);
    put_spare_data(img, fam->layout, fam->layout_size);
    fam->flash_content(a, img, regs);
    put_boot_regions(img, a);
    put_features(img, *fam);
    // Written once, with the partitioning records in: a 4 MiB image read
    // back and written again costs more than the rest of the adapter.
    npar_flash_records(a, img.bytes());
    nor::write_image(adapter.adapter_dir, img.bytes());
    kv_save(adapter.adapter_dir + "/crb_regs", regs);
    file_write(adapter.adapter_dir + "/flash_sr", "0x08\n");
    file_write(adapter.adapter_dir + "/flash_sem", "free\n");
    if (!fam->has_dev_flash) return;
    for (const auto& f : adapter.functions) {
        if (f.ifname.empty() || f.dev_dir.empty()) continue;
        file_write(f.dev_dir + "/flash", "");
        file_write(f.dev_dir + "/membar", "");
    }
}

}  // namespace plat::sim
