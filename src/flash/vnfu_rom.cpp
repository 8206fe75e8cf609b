// PCI expansion-ROM images: decoding, the PCI-image tests and the bounded
// chain walk.
#include "flash/vnfu_rom.h"

#include <cstring>

using flash::ByteReader;
using flash::Bytes;
using flash::RomImage;
using flash::RomLib;

namespace flash {

// Decodes one image from its two structures, which may come from separate reads. Both must be long
// enough and carry their signatures, 55 AA and PCIR. The offset member is left for the caller, as
// the position in a chain is not known here.
std::optional<RomImage> rom_image_of(Bytes header, Bytes data) {
    ByteReader h(header);
    if (!h.fits(0, PCI_HEADER_READ) || *h.u8(0) != 0x55 || *h.u8(1) != 0xAA) return std::nullopt;
    RomImage im;
    std::memcpy(&im.header, header.data(), PCI_HEADER_READ);
    // Read again byte by byte, so that the value does not depend on the byte order of the host
    // that made the raw copy above.
    im.header.dataoffset = *h.u16le(24);
    ByteReader r(data);
    if (!r.fits(0, PCI_DATA_READ) || !r.equals(0, "PCIR", 4)) return std::nullopt;
    std::memcpy(im.data.signature, data.data(), 4);
    im.data.vid = *r.u16le(4);
    im.data.did = *r.u16le(6);
    im.data.reserved0 = *r.u16le(8);
    im.data.pcidatalen = *r.u16le(10);
    im.data.pcidatarev = *r.u8(12);
    for (int i = 0; i < 3; ++i) im.data.classcode[i] = *r.u8(13 + i);
    im.data.imagelength = *r.u16le(16);
    im.data.revisionlevel[0] = *r.u8(18);
    im.data.revisionlevel[1] = *r.u8(19);
    im.data.codetype = *r.u8(20);
    im.data.indicator = *r.u8(21);
    im.data.reserved1 = *r.u16le(22);
    return im;
}

// The 16-bit pointer at byte 24 counts from the start of the image, not of the chain: an image at
// 0x200 with pointer 0x1C has its data structure at 0x21C. The 55 AA test comes first so that the
// pointer is not followed in unrelated bytes.
std::optional<RomImage> rom_image_at(Bytes chain, std::size_t off) {
    ByteReader r(chain);
    if (!r.fits(off, PCI_HEADER_READ) || *r.u8(off) != 0x55 || *r.u8(off + 1) != 0xAA) return std::nullopt;
    const std::size_t d = off + *r.u16le(off + 24);
    if (!r.fits(d, PCI_DATA_READ)) return std::nullopt;
    auto im = rom_image_of(chain.subspan(off, PCI_HEADER_READ), chain.subspan(d, PCI_DATA_READ));
    if (im) im->offset = off;
    return im;
}

namespace {

// Code types 0 to 3 pass for the newer library; the older one also leaves out 2.
bool accepted_code_type(VN_UINT8 type, RomLib lib) { return type <= 3 && !(lib == RomLib::Older && type == 2); }

}  // namespace

// The strict form of rom_image_at used for walking a chain: it adds the driver and code type tests
// and demands that the declared length fit in the buffer.
std::optional<RomImage> pci_image_at(Bytes chain, std::size_t off, RomLib lib) {
    auto im = rom_image_at(chain, off);
    if (!im || !vnfuIsDriverImage(im->data) || !accepted_code_type(im->data.codetype, lib)) return std::nullopt;
    // A zero length would never advance; an image running past the buffer
    // cannot be read or written whole.
    if (im->length() == 0 || !ByteReader(chain).fits(off, im->length())) return std::nullopt;
    return im;
}

// Returns the offset just behind the image marked as last. Images of 0x8000 and 0x10000 bytes, the
// second marked last, give 0x18000. An unacceptable image before that mark, or the end of the
// buffer, gives no result, not a partial length.
std::optional<std::size_t> boot_code_end(Bytes chain, RomLib lib) {
    std::size_t off = 0;
    while (auto im = pci_image_at(chain, off, lib)) {
        off += im->length();
        if (im->last()) return off;
    }
    return std::nullopt;
}

}  // namespace flash

// Compares the text without its terminator, at the start of the bytes; a null text does not match.
bool vnfuCompareSignature(Bytes bytes, const char* text) {
    return text && ByteReader(bytes).equals(0, text, std::strlen(text));
}

namespace {

// Both signatures at the start of the image (the buffer tests ask no more).
std::optional<RomImage> signed_image(Bytes image) { return flash::rom_image_at(image, 0); }

}  // namespace

// Tests signatures and types but not the declared length, so a buffer holding just the start of an
// image can pass here and still be refused by pci_image_at.
bool vnfuIsThisPciImage(Bytes image) {
    auto im = signed_image(image);
    return im && vnfuIsDriverImage(im->data) && im->data.codetype <= 3;
}
// Differs from vnfuIsThisPciImage in refusing code type 2.
bool IsThisPciImage(Bytes image) {
    auto im = signed_image(image);
    return im && vnfuIsDriverImage(im->data) && im->data.codetype <= 3 && im->data.codetype != 2;
}
// Returns the length the image declares, without comparing it with the buffer. Zero also stands
// for bytes that are not a signed image.
VN_UINT32 ImageSectorLength(Bytes image) {
    auto im = signed_image(image);
    return im ? vnfuGetImageLength(im->data) : 0;
}
// False can also mean that there is no signed image here, so it does not prove that another one
// follows.
bool vnfuIsThisLastImage(Bytes image) {
    auto im = signed_image(image);
    return im && im->last();
}
bool vnfuIsThisBIOSImage(Bytes image) {
    auto im = signed_image(image);
    return im && vnfuIsBIOSImage(im->data);
}
bool vnfuIsThisFcodeImage(Bytes image) {
    auto im = signed_image(image);
    return im && vnfuIsFcodeImage(im->data);
}
bool vnfuIsThisEFIImage(Bytes image) {
    auto im = signed_image(image);
    return im && vnfuIsEfiImage(im->data);
}
bool vnfuIsThisPXEImage(Bytes image) {
    auto im = signed_image(image);
    return im && vnfuIsPXEImage(im->data);
}
bool IsThisPXEImage(Bytes image) {
    auto im = signed_image(image);
    return im && IsPXEImage(im->data);
}

namespace {

// The outputs are filled as soon as both signatures match, before the type test, so they can hold
// data although the result is false. A null output is skipped; without signatures neither is
// touched.
bool header_and_data(const std::optional<RomImage>& im, Pci_Header_t* header, Pci_Data_t* data) {
    if (!im) return false;
    if (header) *header = im->header;
    if (data) *data = im->data;
    return vnfuIsDriverImage(im->data) && im->data.codetype <= 3;
}

}  // namespace

bool vnfuGetHeaderAndData(Bytes buffer, Pci_Header_t* header, Pci_Data_t* data) {
    return header_and_data(signed_image(buffer), header, data);
}

// For callers that read the two structures separately; the pointer in the header is not followed,
// so pciData must already start at the PCIR signature.
bool vnfuGetHeaderAndData(Bytes header, Bytes pciData, Pci_Header_t* outHeader, Pci_Data_t* outData) {
    return header_and_data(flash::rom_image_of(header, pciData), outHeader, outData);
}

// The two walks differ in one case: a chain containing an image of code type 2 has an end for the
// newer library and none for the older.
std::optional<std::size_t> vnfuGetBootCodeEnd(Bytes chain) { return flash::boot_code_end(chain, RomLib::Newer); }
std::optional<std::size_t> GetBootCodeEnd(Bytes chain) { return flash::boot_code_end(chain, RomLib::Older); }

void vnfuPrintDataStructure(const Pci_Header_t&, const Pci_Data_t& data, int imageNumber) {
    static const char* const kCodeTypes[] = {"(Intel X86 PC compatible)", "(PCI Open firmware)", "(ZR PA RISC)",
                                             "(EFI driver)"};
    const char* identity = data.did == 1 ? "(VPD data)" : (data.did == 2 || data.did == 3) ? "(older chip firmware)" : "";
    vnfuLogMessage(VNFU_LOG_DEBUG, "Image %d  %s", imageNumber, vnfuIsLastImage(data) ? "(Last)" : "(More)");
    vnfuLogMessage(VNFU_LOG_DEBUG, "Signature %.4s", data.signature);
    vnfuLogMessage(VNFU_LOG_DEBUG, "Vendor Id %04X", data.vid);
    vnfuLogMessage(VNFU_LOG_DEBUG, "Device Id %04X %s", data.did, identity);
    // The higher byte holds the major number, so stored bytes 05 02 print as 02.05.
    vnfuLogMessage(VNFU_LOG_DEBUG, "Revision  %02d.%02d", data.revisionlevel[1], data.revisionlevel[0]);
    vnfuLogMessage(VNFU_LOG_DEBUG, "Length    %ld bytes", static_cast<long>(vnfuGetImageLength(data)));
    vnfuLogMessage(VNFU_LOG_DEBUG, "Code Type %02X  %s", data.codetype,
                   data.codetype <= 3 ? kCodeTypes[data.codetype] : "");
}
