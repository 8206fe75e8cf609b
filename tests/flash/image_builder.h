// Builds combined flash images and their parts in code for the flash tests:
// the image layout table with region entries and card-type lists, component
// payloads with valid headers, trailers and sums, PCI expansion-ROM chains
// with their FLT locator, and VPD. Everything is valid unless a test changes
// it; the offsets below let a test damage one field at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace flashtest {

using Buf = std::vector<uint8_t>;

// ---- little-endian pokes ---------------------------------------------------------
void put16(Buf& b, size_t off, uint16_t v);
void put32(Buf& b, size_t off, uint32_t v);
void put32be(Buf& b, size_t off, uint32_t v);
uint16_t get16(const Buf& b, size_t off);
uint32_t get32(const Buf& b, size_t off);
void append(Buf& to, const Buf& from);

// ---- image layout table ----------------------------------------------------------
struct CardEntry {
    uint16_t device;
    uint16_t ssvid = 0xFFFF;
    uint16_t ssdid = 0xFFFF;
    uint16_t vendor = 0x1077;
};

struct CardList {
    uint16_t type;  // 0 default list
    std::vector<CardEntry> entries;
};

struct Component {
    uint16_t region;
    Buf data;
    uint8_t major = 1, minor = 0, update = 0;  // the entry's version
    uint16_t card_type = 0;
    uint16_t chip_rev = 0;
};

class ImageBuilder {
public:
    ImageBuilder& signature(const std::string& sig) { sig_ = sig; return *this; }
    ImageBuilder& table_version(uint16_t v) { table_version_ = v; return *this; }
    ImageBuilder& image_version(uint8_t a, uint8_t b, uint8_t c) { ver_[0] = a; ver_[1] = b; ver_[2] = c; return *this; }
    ImageBuilder& list(CardList l) { lists_.push_back(std::move(l)); return *this; }
    ImageBuilder& add(Component c) { comps_.push_back(std::move(c)); return *this; }
    // Default list serving every adapter of the device's family.
    ImageBuilder& serves(uint16_t device) { return list({0, {{device}}}); }

    // Table, components back to back behind it (in the order added), a valid
    // table checksum. tableLength covers the whole table.
    Buf build() const;
    size_t table_size() const;

private:
    std::string sig_ = "VFIM";
    uint16_t table_version_ = 2;
    uint8_t ver_[3] = {4, 8, 12};
    std::vector<CardList> lists_;
    std::vector<Component> comps_;
};

// Offsets in a built image.
constexpr size_t kNumEntriesOff = 10;
constexpr size_t kTableLengthOff = 6;
constexpr size_t kChecksumOff = 8;
constexpr size_t region_entry_off(size_t i) { return 32 * (i + 1); }
constexpr size_t timestamp_off(size_t components) { return 32 * (components + 1); }
constexpr size_t card_header_off(size_t components) { return 32 * (components + 2); }
// Renews the table checksum after a test changed the table.
void fix_table_checksum(Buf& image);

// ---- component payloads ----------------------------------------------------------
// A blob of `size` bytes ending in a trailer with `signature`, version a.b.c
// and a checksum that makes its 32-bit words sum to 0.
Buf trailer_blob(uint32_t signature, uint8_t a, uint8_t b, uint8_t c, size_t size = 256);
// Firmware with the 0x40400003 header covering `size` bytes.
Buf firmware_blob(uint8_t a, uint8_t b, uint8_t c, size_t size = 256);
// RISC firmware header (big-endian revision words and `supported`).
Buf risc_blob(uint32_t major, uint32_t minor, uint32_t sub, uint32_t supported, size_t size = 256);
// MPI or EDC firmware header (revision bytes 17-19, `supported` big-endian).
Buf mpi_blob(uint8_t a, uint8_t b, uint8_t c, uint32_t supported, uint32_t cookie = 0, size_t size = 128);
// MPI configuration with its cookie, checksum and revision word.
Buf mpicfg_blob(uint32_t revision, size_t size = 1280);

// ---- PCI expansion-ROM chains ----------------------------------------------------
constexpr size_t kPcirOff = 0xA0;  // where the builder puts "PCIR" in every image

struct RomImage {
    uint8_t code_type;  // 0 x86, 1 FCode, 2 PA-RISC, 3 EFI
    uint16_t did;
    uint8_t major = 1, minor = 0;
    uint16_t blocks = 1;  // image length in 512-byte units
    uint16_t vid = 0x1077;
    // x86 images: hardware type text at 9-12, adapter-type code at 20.
    std::string hw_type = "8021";
    uint8_t type_code = 0x33;
    bool common_bios = false;  // "MODL" at 64
};

// Images back to back, the last one marked last; x86 images carry their size
// in byte 2 and a checksum byte that makes all their bytes sum to 0.
Buf rom_chain(const std::vector<RomImage>& images, bool mark_last = true);
// Offset of image k of a chain built from `images`.
size_t rom_image_off(const std::vector<RomImage>& images, size_t k);
// The 16-byte locator ("VFLT", address, sum 0).
Buf flt_locator(uint32_t address, const char* signature = "VFLT");

// ---- whole images for the simulated adapters ----------------------------------------
// A valid image for the simulated adapter family of NIC device `device`
// (0x8020, 0x8030 or 0x8040), image version a.b.c: the family's firmware
// (version a.b.c), the boot code of each protocol it carries and the chip
// blobs, serving every adapter of that device.
Buf host_image(uint16_t device, uint8_t a, uint8_t b, uint8_t c);

// ---- VPD -------------------------------------------------------------------------
// 0x82 name, 0x90 with the fields and an "RV" checksum field, 0x78, then
// padding with 0xFF up to `size` (when larger).
Buf vpd(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields,
        size_t size = 0);

}  // namespace flashtest
