// PCI expansion-ROM images and boot-code chains: images stored back to back,
// each with the 0x55 0xAA ROM header and a "PCIR" data structure, the chain
// ending with the image whose last-image bit is set.
//
// Every function takes the chain or image as a span reaching to the end of
// the caller's buffer. An image counts only when its headers and all its
// bytes lie inside that span and its length is not 0; a walk that meets any
// other image ends the chain as invalid. The three generations (newer `vnfu`
// names, the older library's plain names, the API's copy) differ only in
// which code types their PCI-image test accepts, so they share this walk.
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ops.h"

#include <cstddef>
#include <optional>

struct Pci_Header_t {
    VN_UINT8 signature[2];  // 0x55 0xAA
    VN_UINT8 reserved[22];  // byte 2: x86 initialisation size in 512-byte blocks
    VN_UINT16 dataoffset;
    VN_UINT8 pad[6];
};
static_assert(sizeof(Pci_Header_t) == 32 && offsetof(Pci_Header_t, dataoffset) == 24);

struct Pci_Data_t {
    char signature[4];  // "PCIR"
    VN_UINT16 vid;
    VN_UINT16 did;  // 1 VPD data, 2 and 3 firmware of older chips
    VN_UINT16 reserved0;
    VN_UINT16 pcidatalen;
    VN_UINT8 pcidatarev;
    VN_UINT8 classcode[3];
    VN_UINT16 imagelength;  // 512-byte units
    VN_UINT8 revisionlevel[2];  // [0] minor, [1] major
    VN_UINT8 codetype;   // 0 x86, 1 FCode, 2 PA-RISC, 3 EFI
    VN_UINT8 indicator;  // bit 7: last image
    VN_UINT16 reserved1;
    VN_UINT8 pad[8];
};
static_assert(sizeof(Pci_Data_t) == 32 && offsetof(Pci_Data_t, imagelength) == 16 &&
              offsetof(Pci_Data_t, codetype) == 20);

constexpr std::size_t PCI_HEADER_READ = 26;  // bytes of the ROM header read
constexpr std::size_t PCI_DATA_READ = 24;    // bytes of the data structure read
constexpr std::size_t PCI_DATA_DID = 6;      // offset of `did` in the data structure

namespace flash {

// Which PCI-image test: the newer library accepts code types 0-3, the older
// one 0, 1 and 3; the API's copy reads like the newer one.
enum class RomLib { Newer, Older, Api };

// One image of a chain: where it starts in the chain and its decoded records.
struct RomImage {
    std::size_t offset = 0;
    Pci_Header_t header{};
    Pci_Data_t data{};
    std::size_t length() const { return std::size_t{data.imagelength} * 512; }
    bool last() const { return (data.indicator & 0x80) != 0; }
};

// The records of the image at `off`: the ROM signature and a "PCIR"
// structure, both inside `chain`; nothing otherwise.
std::optional<RomImage> rom_image_at(Bytes chain, std::size_t off);
// The same from the two records read apart: `header` the bytes at the
// image's start, `data` those at its data offset (offset left 0).
std::optional<RomImage> rom_image_of(Bytes header, Bytes data);

// The image at `off` when it passes that library's PCI-image test and lies
// wholly inside `chain` with a non-zero length.
std::optional<RomImage> pci_image_at(Bytes chain, std::size_t off, RomLib lib);

// Offset behind the last image of the chain, or nothing when the walk meets
// an image that fails the test first (or runs past the buffer).
std::optional<std::size_t> boot_code_end(Bytes chain, RomLib lib);

}  // namespace flash

// ---- record tests (newer names; the older and API copies read the same) --------
bool vnfuCompareSignature(flash::Bytes bytes, const char* text);
inline VN_UINT16 vnfuGetDataOffset(const Pci_Header_t& h) { return h.dataoffset; }
inline VN_UINT32 vnfuGetImageLength(const Pci_Data_t& d) { return VN_UINT32{d.imagelength} * 512; }
inline bool vnfuIsLastImage(const Pci_Data_t& d) { return (d.indicator & 0x80) != 0; }
inline bool vnfuIsDriverImage(const Pci_Data_t& d) { return d.did < 1 || d.did > 3; }
inline bool vnfuIsBIOSImage(const Pci_Data_t& d) { return d.codetype == 0; }
inline bool vnfuIsBiosImage(const Pci_Data_t& d) { return d.codetype == 0; }
inline bool vnfuIsFcodeImage(const Pci_Data_t& d) { return d.codetype == 1; }
inline bool vnfuIsEfiImage(const Pci_Data_t& d) { return d.codetype == 3; }
// Newer library: x86 and PA-RISC images count as PXE.
inline bool vnfuIsPXEImage(const Pci_Data_t& d) { return d.codetype == 0 || d.codetype == 2; }
// Older library and the API's copy: only PA-RISC.
inline bool IsPXEImage(const Pci_Data_t& d) { return d.codetype == 2; }

// ---- buffer tests: false (or 0) without both signatures ---------------------------
bool vnfuIsThisPciImage(flash::Bytes image);
bool IsThisPciImage(flash::Bytes image);
VN_UINT32 ImageSectorLength(flash::Bytes image);
bool vnfuIsThisLastImage(flash::Bytes image);
bool vnfuIsThisBIOSImage(flash::Bytes image);
bool vnfuIsThisFcodeImage(flash::Bytes image);
bool vnfuIsThisEFIImage(flash::Bytes image);
bool vnfuIsThisPXEImage(flash::Bytes image);
bool IsThisPXEImage(flash::Bytes image);

// Decoded records of the image at the start of `buffer`: false without the ROM
// signature (data untouched) or without a "PCIR" driver image of code type 0-3.
bool vnfuGetHeaderAndData(flash::Bytes buffer, Pci_Header_t* header, Pci_Data_t* data);
// The same for an image whose records were read apart (rom_image_of), so a
// walk over the flash reads only these bytes of each image.
bool vnfuGetHeaderAndData(flash::Bytes header, flash::Bytes pciData, Pci_Header_t* outHeader, Pci_Data_t* outData);

// Offset of the boot-code end of the chain at the start of `chain`, or nothing.
std::optional<std::size_t> vnfuGetBootCodeEnd(flash::Bytes chain);
std::optional<std::size_t> GetBootCodeEnd(flash::Bytes chain);

// Seven debug lines describing one image.
void vnfuPrintDataStructure(const Pci_Header_t& header, const Pci_Data_t& data, int imageNumber);
