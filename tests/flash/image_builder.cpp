/*
 * Makes the images, component blobs, ROM chains and VPD data that the flash tests feed to the
 * library. ImageBuilder collects components and card lists, and build() lays out the table,
 * appends the data in the same order and fixes the checksum last. The blob makers work alike:
 * contents first, then the one field that brings the sum to 0, so a later edit of summed bytes
 * breaks the blob. Numbers are stored low byte first except where put32be is used.
 */
#include "image_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace flashtest {

// A write behind the end grows the buffer with zeros, which lets callers start from an empty Buf.
// A wrong offset therefore lengthens the image instead of failing.
void put16(Buf& b, size_t off, uint16_t v) {
    if (b.size() < off + 2) b.resize(off + 2);
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(Buf& b, size_t off, uint32_t v) {
    if (b.size() < off + 4) b.resize(off + 4);
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

// High byte first: 0x10000008 is stored as 10 00 00 08.
void put32be(Buf& b, size_t off, uint32_t v) {
    if (b.size() < off + 4) b.resize(off + 4);
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Unlike the put functions, reading never grows the buffer: at() throws behind the end.
uint16_t get16(const Buf& b, size_t off) { return static_cast<uint16_t>(b.at(off) | b.at(off + 1) << 8); }
uint32_t get32(const Buf& b, size_t off) { return uint32_t{get16(b, off)} | uint32_t{get16(b, off + 2)} << 16; }
void append(Buf& to, const Buf& from) { to.insert(to.end(), from.begin(), from.end()); }

// The 2 stands for the header and the timestamp entry, each 32 bytes like a component's entry. The
// 8 is the section header, and each list takes 8 bytes plus 8 per card. Two components and two
// lists of one card give 128 + 8 + 32 = 168.
size_t ImageBuilder::table_size() const {
    size_t n = 32 * (comps_.size() + 2) + 8;
    for (const CardList& l : lists_) n += 8 * (l.entries.size() + 1);
    return n;
}

// The old checksum must be cleared first, or it would count in its own sum. The sum stops at
// tableLength, so component data is not covered. If the other words add up to 0x1234, the field
// becomes 0xEDCC.
void fix_table_checksum(Buf& image) {
    put16(image, kChecksumOff, 0);
    const size_t len = get16(image, kTableLengthOff);
    uint16_t sum = 0;
    for (size_t i = 0; i + 1 < len && i + 1 < image.size(); i += 2) sum = static_cast<uint16_t>(sum + get16(image, i));
    put16(image, kChecksumOff, static_cast<uint16_t>(0u - sum));
}

Buf ImageBuilder::build() const {
    const size_t table = table_size();
    Buf b(table, 0);
    std::memcpy(b.data(), sig_.data(), std::min<size_t>(4, sig_.size()));
    put16(b, 4, table_version_);
    put16(b, kTableLengthOff, static_cast<uint16_t>(table));
    // One more than the components, for the timestamp entry that follows them.
    put16(b, kNumEntriesOff, static_cast<uint16_t>(comps_.size() + 1));
    b[13] = ver_[0];
    b[14] = ver_[1];
    b[15] = ver_[2];
    // The first component starts right behind the table, and the others follow without gaps.
    size_t data_at = table;
    for (size_t i = 0; i < comps_.size(); ++i) {
        const Component& c = comps_[i];
        const size_t e = region_entry_off(i);
        put16(b, e, c.region);
        b[e + 3] = c.major;
        b[e + 4] = c.minor;
        b[e + 5] = c.update;
        // The offset is split into a low and a high word: 0x10010 is stored as 0x0010 and 1. The
        // size is split the same way.
        put16(b, e + 6, static_cast<uint16_t>(data_at));
        put16(b, e + 8, static_cast<uint16_t>(data_at >> 16));
        put16(b, e + 10, static_cast<uint16_t>(c.data.size()));
        put16(b, e + 12, static_cast<uint16_t>(c.data.size() >> 16));
        put16(b, e + 14, c.card_type);
        put16(b, e + 16, c.chip_rev);
        data_at += c.data.size();
    }
    put16(b, timestamp_off(comps_.size()) + 6, 2020);
    size_t at = card_header_off(comps_.size());
    put16(b, at, static_cast<uint16_t>(lists_.size()));
    at += 8;
    for (const CardList& l : lists_) {
        put16(b, at, l.type);
        put16(b, at + 2, static_cast<uint16_t>(l.entries.size()));
        at += 8;
        for (const CardEntry& e : l.entries) {
            put16(b, at, e.vendor);
            put16(b, at + 2, e.device);
            put16(b, at + 4, e.ssvid);
            put16(b, at + 6, e.ssdid);
            at += 8;
        }
    }
    // The order must match the loop that assigned the offsets, as nothing else ties an entry to
    // its data.
    for (const Component& c : comps_) append(b, c.data);
    fix_table_checksum(b);
    return b;
}

namespace {

// The word at `off` takes the value that makes all 32-bit words of the first
// `len` bytes sum to 0.
void fix_sum32(Buf& b, size_t off, size_t len) {
    // Cleared first so that a former value does not count. The word must lie at a multiple of 4
    // within len to be part of the sum, and up to three bytes behind the last full word are left
    // out.
    put32(b, off, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i + 3 < len; i += 4) sum += get32(b, i);
    put32(b, off, 0u - sum);
}

}  // namespace

// The trailer takes the last 32 bytes, so size must be at least 32: below that, size - 32 wraps
// around. The body gets a changing pattern, and the trailer's last word balances the whole blob.
Buf trailer_blob(uint32_t signature, uint8_t a, uint8_t b, uint8_t c, size_t size) {
    Buf blob(size, 0);
    for (size_t i = 0; i + 32 < size; ++i) blob[i] = static_cast<uint8_t>(i * 7 + 1);
    const size_t t = size - 32;
    put32(blob, t, signature);
    blob[t + 4] = a;
    blob[t + 5] = b;
    blob[t + 6] = c;
    fix_sum32(blob, t + 28, size);
    return blob;
}

// Here the 32 bytes of header come first. The word at 12 states the full size and is set before
// the sum, which covers it.
Buf firmware_blob(uint8_t a, uint8_t b, uint8_t c, size_t size) {
    Buf blob(size, 0);
    for (size_t i = 32; i < size; ++i) blob[i] = static_cast<uint8_t>(i * 3);
    put32(blob, 0, 0x40400003);
    blob[4] = a;
    blob[5] = b;
    blob[6] = c;
    put32(blob, 12, static_cast<uint32_t>(size));
    fix_sum32(blob, 28, size);
    return blob;
}

// The versions are full 32-bit words, so a test can store one that does not fit the table entry's
// byte, such as 0x105. This blob has no sum.
Buf risc_blob(uint32_t major, uint32_t minor, uint32_t sub, uint32_t supported, size_t size) {
    Buf blob(size, 0);
    put32be(blob, 16, major);
    put32be(blob, 20, minor);
    put32be(blob, 24, sub);
    put32be(blob, 32, supported);
    return blob;
}

Buf mpi_blob(uint8_t a, uint8_t b, uint8_t c, uint32_t supported, uint32_t cookie, size_t size) {
    Buf blob(size, 0);
    put32(blob, 0, cookie);
    blob[17] = a;
    blob[18] = b;
    blob[19] = c;
    put32be(blob, 32, supported);
    return blob;
}

// The sum runs over 1280 bytes whatever the size, with a shorter blob counted as if followed by
// zeros. The padding is done on a copy, so the blob itself stays short.
Buf mpicfg_blob(uint32_t revision, size_t size) {
    Buf blob(size, 0);
    for (size_t i = 32; i < size; ++i) blob[i] = static_cast<uint8_t>(i);
    put32(blob, 0, 0x5555AAAA);
    put32(blob, 28, revision);
    Buf padded = blob;
    padded.resize(std::max<size_t>(size, 1280), 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < 1280; i += 4)
        if (i != 4) sum += get32(padded, i);
    put32(blob, 4, 0u - sum);
    return blob;
}

// Blocks are 512 bytes: behind images of 2 and 1 blocks, image 2 starts at 1536. This agrees with
// rom_chain() as long as the blocks of each image cover kPcirOff + 32 bytes.
size_t rom_image_off(const std::vector<RomImage>& images, size_t k) {
    size_t off = 0;
    for (size_t i = 0; i < k; ++i) off += 512u * images[i].blocks;
    return off;
}

Buf rom_chain(const std::vector<RomImage>& images, bool mark_last) {
    Buf chain;
    for (size_t k = 0; k < images.size(); ++k) {
        const RomImage& im = images[k];
        // Even an image of 0 blocks gets room for its PCIR structure, so the writes below stay
        // inside.
        Buf b(std::max<size_t>(512u * im.blocks, kPcirOff + 32), 0);
        b[0] = 0x55;
        b[1] = 0xAA;
        put16(b, 24, static_cast<uint16_t>(kPcirOff));
        std::memcpy(&b[kPcirOff], "PCIR", 4);
        put16(b, kPcirOff + 4, im.vid);
        put16(b, kPcirOff + 6, im.did);
        put16(b, kPcirOff + 10, 24);
        put16(b, kPcirOff + 16, im.blocks);
        b[kPcirOff + 18] = im.minor;
        b[kPcirOff + 19] = im.major;
        b[kPcirOff + 20] = im.code_type;
        // Bit 7 marks the last image of a chain. With mark_last false the chain has no end mark.
        b[kPcirOff + 21] = (mark_last && k + 1 == images.size()) ? 0x80 : 0;
        if (im.code_type == 0) {
            b[2] = static_cast<uint8_t>(im.blocks);
            std::memcpy(&b[9], im.hw_type.data(), std::min<size_t>(4, im.hw_type.size()));
            b[20] = im.type_code;
            if (im.common_bios) std::memcpy(&b[64], "MODL", 4);
            uint8_t sum = 0;
            // Code type 0 images must sum to 0 byte by byte. The last byte is left out and then
            // balances the rest, so this has to follow all other writes to b.
            for (size_t i = 0; i + 1 < b.size(); ++i) sum = static_cast<uint8_t>(sum + b[i]);
            b.back() = static_cast<uint8_t>(0u - sum);
        }
        append(chain, b);
    }
    return chain;
}

// Seven words and a sum word that brings all eight to 0. 0x3F1000 is stored as 0x1000 and 0x003F.
// Four bytes are read from signature, so it must not be shorter.
Buf flt_locator(uint32_t address, const char* signature) {
    Buf b(16, 0);
    std::memcpy(b.data(), signature, 4);
    put16(b, 4, static_cast<uint16_t>(address));
    put16(b, 6, static_cast<uint16_t>(address >> 16));
    uint16_t sum = 0;
    for (size_t i = 0; i < 14; i += 2) sum = static_cast<uint16_t>(sum + get16(b, i));
    put16(b, 14, static_cast<uint16_t>(0u - sum));
    return b;
}

Buf host_image(uint16_t device, uint8_t a, uint8_t b, uint8_t c) {
    // Chip blobs fill their region: the adapter's version readers take the
    // trailer from the region's end.
    constexpr size_t kBlobRegion = 0x10000;
    // The function number is added to the device ID: function 1 of 0x8020 gives 0x8021, the text
    // "8021" and the type code 0x33. Each chain holds an image of code type 0 followed by one of
    // type 3.
    auto chain = [device](uint16_t function, uint8_t major, uint8_t minor) {
        const auto did = static_cast<uint16_t>(device + function);
        char hw[8];
        std::snprintf(hw, sizeof hw, "%04X", did);
        return rom_chain({{0, did, major, minor, 1, 0x1077, hw, static_cast<uint8_t>(0x32 + function)},
                          {3, did, major, minor}});
    };
    // Firmware and the function 1 boot code sit in other regions on 0x8020 than on the rest: 0x74
    // and 0x07 instead of 0x97 and 0xA2.
    const bool r4v = device == 0x8020;
    ImageBuilder image;
    image.serves(device)
        .image_version(a, b, c)
        .add({static_cast<uint16_t>(r4v ? 0x74 : 0x97), firmware_blob(a, b, c, 0x2000), a, b, c})
        .add({0x2E, chain(0, 0x32, 0x07)})
        .add({static_cast<uint16_t>(r4v ? 0x07 : 0xA2), chain(1, 0x24, 0x01)})
        .add({0x4F, chain(2, 0x22, 0x02)})
        .add({0x70, trailer_blob(0x40400000, 1, 1, 5, kBlobRegion), 1, 1, 5})
        .add({0x72, trailer_blob(0x40400002, 1, 2, 5, kBlobRegion), 1, 2, 5})
        .add({0x73, trailer_blob(0x40400001, 1, 3, 5, kBlobRegion), 1, 3, 5});
    return image.build();
}

// Each key must have at least two characters, and a value at most 255 bytes, as its length is
// stored in one byte.
Buf vpd(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields, size_t size) {
    Buf b;
    b.push_back(0x82);
    put16(b, 1, static_cast<uint16_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    const size_t r_tag = b.size();
    b.push_back(0x90);
    b.push_back(0);
    b.push_back(0);
    for (const auto& [key, value] : fields) {
        b.insert(b.end(), key.begin(), key.begin() + 2);
        b.push_back(static_cast<uint8_t>(value.size()));
        b.insert(b.end(), value.begin(), value.end());
    }
    // "RV": checksum byte and four reserved bytes.
    b.push_back('R');
    b.push_back('V');
    b.push_back(5);
    const size_t sum_at = b.size();
    b.insert(b.end(), 5, 0);
    // The length leaves out the 3-byte tag header. With no fields it is 8: "RV", its length byte
    // and 5 data bytes. It must be set before the sum, which runs from the first byte up to the
    // checksum.
    put16(b, r_tag + 1, static_cast<uint16_t>(b.size() - r_tag - 3));
    uint8_t sum = 0;
    for (size_t i = 0; i < sum_at; ++i) sum = static_cast<uint8_t>(sum + b[i]);
    b[sum_at] = static_cast<uint8_t>(0u - sum);
    b.push_back(0x78);
    // Fills up to size with 0xFF behind the end tag. Data already longer than size is kept whole.
    if (size > b.size()) b.resize(size, 0xFF);
    return b;
}

}  // namespace flashtest
