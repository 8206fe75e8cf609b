// Validators of the firmware and chip-initialisation components.
#include "flash/vnfu_components.h"

using flash::ByteReader;
using flash::Bytes;

namespace {

// A trailer-checked blob: its field group in MultibootVersions and its lines.
struct TrailerKind {
    // Little-endian word that must open the trailer, which is the last VNFU_TRAILER_SIZE bytes of
    // the component.
    VN_UINT32 signature;
    VN_UINT8 MultibootVersions::*major;
    VN_UINT8 MultibootVersions::*minor;
    VN_UINT8 MultibootVersions::*sub;
    const char* name;      // "CRBinit"
    const char* failure;   // "ValidateCRBinit: [ERROR] CRBinit Image validation failed.\n"
    const char* version;   // "ValidateCRBinit: [Debug] CRBinit Image version %d.%d.%d\n"
};

constexpr TrailerKind kCRBinit{VNFU_SIG_CRBINIT,
                               &MultibootVersions::NewCRBinitVersionMajor,
                               &MultibootVersions::NewCRBinitVersionMinor,
                               &MultibootVersions::NewCRBinitVersionSubMinor,
                               "CRBinit",
                               "ValidateCRBinit: [ERROR] CRBinit Image validation failed.\n",
                               "ValidateCRBinit: [Debug] CRBinit Image version %d.%d.%d\n"};
constexpr TrailerKind kPegtune{VNFU_SIG_PEGTUNE,
                               &MultibootVersions::NewPegtuneVersionMajor,
                               &MultibootVersions::NewPegtuneVersionMinor,
                               &MultibootVersions::NewPegtuneVersionSubMinor,
                               "Pegtune",
                               "ValidatePegtune: [ERROR] pegtune Image validation failed.\n",
                               "ValidatePegtune: [Debug] pegtune Image version %d.%d.%d\n"};
constexpr TrailerKind kBootloader{VNFU_SIG_BOOTLOADER,
                                  &MultibootVersions::NewBootlaoderVersionMajor,
                                  &MultibootVersions::NewBootlaoderVersionMinor,
                                  &MultibootVersions::NewBootlaoderVersionSubMinor,
                                  "Bootloader",
                                  "ValidateBootloader: [ERROR] Bootloader Image validation failed.\n",
                                  "ValidateBootloader: [Debug] Bootloader Image version %d.%d.%d\n"};

// A null struct means that the caller wants only the verdict. sub may be null as well, and the
// third number is then dropped; major and minor may not.
void put_version(MultibootVersions* v, VN_UINT8 MultibootVersions::*major, VN_UINT8 MultibootVersions::*minor,
                 VN_UINT8 MultibootVersions::*sub, VN_UINT8 a, VN_UINT8 b, VN_UINT8 c) {
    if (!v) return;
    v->*major = a;
    v->*minor = b;
    if (sub) v->*sub = c;
}

// The component passes when its trailer opens with the kind's signature and its 32-bit sum,
// trailer included, is zero. Versions are stored after both tests, so a failure leaves the struct
// as it was.
bool validate_trailer(const TrailerKind& k, Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    auto comp = vnfu_component(image, region);
    // An absent component becomes an empty reader, so its size is 0 and the length test below can
    // be made before any read.
    ByteReader r(comp.value_or(Bytes{}));
    const std::size_t s = r.size();
    const bool whole = comp && s >= VNFU_TRAILER_SIZE;
    // The length is settled before the optional is dereferenced. A component that is too short
    // counts as signature 0 and is refused by the whole test, not by the signature.
    const VN_UINT32 sig = whole ? *r.u32le(s - VNFU_TRAILER_SIZE) : 0;
    if (k.signature == VNFU_SIG_CRBINIT) vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateCRBinit: Signature=0x%x", sig);
    if (!whole || sig != k.signature || vnfuHLPR_Sum32(r.bytes()) != 0) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "%s", k.failure);
        return false;
    }
    VN_UINT8 v[3];
    vnfu_trailer_version(r.bytes(), v);
    put_version(versions, k.major, k.minor, k.sub, v[0], v[1], v[2]);
    vnfuLogMessage(VNFU_LOG_DEBUG, k.version, v[0], v[1], v[2]);
    return true;
}

// MPI and EDC firmware share their header's revision and `supported` words.
bool validate_mpi_like(Bytes image, const ILT_Region_t& region, VN_UINT32 supported, const VN_UINT32* cookie,
                       VN_UINT8 MultibootVersions::*major, VN_UINT8 MultibootVersions::*minor,
                       VN_UINT8 MultibootVersions::*sub, MultibootVersions* versions, const char* failure) {
    auto comp = vnfu_component(image, region);
    ByteReader r(comp.value_or(Bytes{}));
    // The size test comes before the reads because they dereference optionals;
    // VNFU_MPI_HEADER_SIZE therefore has to reach at least byte 35, the end of the supported word.
    // The cookie is read little-endian, the supported word big-endian. Bytes 17 to 19 must agree
    // with the version in the region entry, so a table and a component whose versions differ do
    // not pass together.
    const bool ok = comp && r.size() >= VNFU_MPI_HEADER_SIZE && (!cookie || *r.u32le(0) == *cookie) &&
                    *r.u8(17) == region.regionVerMajor && *r.u8(18) == region.regionVerMinor &&
                    *r.u8(19) == region.regionVerUpdate && *r.u32be(32) == supported;
    if (!ok) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "%s", failure);
        return false;
    }
    put_version(versions, major, minor, sub, *r.u8(17), *r.u8(18), *r.u8(19));
    return true;
}

}  // namespace

// Reads the three bytes that start 28 before the end: for a component of 100 bytes these are 72,
// 73 and 74. A component shorter than the trailer gives false and leaves out untouched.
bool vnfu_trailer_version(Bytes component, VN_UINT8 out[3]) {
    ByteReader r(component);
    if (r.size() < VNFU_TRAILER_SIZE) return false;
    for (int i = 0; i < 3; ++i) out[i] = *r.u8(r.size() - 28 + i);
    return true;
}

bool vnfuValidateCRBinitImage(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_trailer(kCRBinit, image, region, versions);
}
bool vnfuValidatePegtuneImage(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_trailer(kPegtune, image, region, versions);
}
bool vnfuValidateBootloaderImage(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_trailer(kBootloader, image, region, versions);
}

// Checks the firmware by its own signature and sum. Unlike the RISC and MPI checks, it does not
// compare the version with the region entry.
bool vnfuValidateR4VFirmwareImage(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    auto comp = vnfu_component(image, region);
    ByteReader r(comp.value_or(Bytes{}));
    bool ok = comp && r.size() >= VNFU_FW_HEADER_SIZE && *r.u32le(0) == VNFU_SIG_FIRMWARE;
    if (ok) {
        // The sum covers `length` bytes, which must all be in the component.
        auto covered = r.bytes(0, *r.u32le(12) / 4 * 4);
        // The length was cut down to whole words, so 1027 becomes 1024 and the last three bytes
        // stay out of the sum. covered is tested first because the sum needs a range that exists.
        ok = covered && vnfuHLPR_Sum32(*covered) == 0;
    }
    if (!ok) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateR4VFirmware: [ERROR] Firmware Image validation failed.\n");
        return false;
    }
    put_version(versions, &MultibootVersions::NewR4VFirmwareVersionMajor, &MultibootVersions::NewR4VFirmwareVersionMinor,
                &MultibootVersions::NewR4VFirmwareVersionSubMinor, *r.u8(4), *r.u8(5), *r.u8(6));
    vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateR4VFirmware: [Debug] Firmware Image version %d.%d.%d\n", *r.u8(4),
                   *r.u8(5), *r.u8(6));
    return true;
}

// supported is the word the header must hold at offset 32; the family tables ask for 8, 16 or 32
// depending on family and region.
bool vnfuValidateRiscFirmwareImage(Bytes image, const ILT_Region_t& region, MultibootVersions* versions,
                                   VN_UINT32 supported) {
    auto comp = vnfu_component(image, region);
    ByteReader r(comp.value_or(Bytes{}));
    // Whole big-endian words are compared, so a revision word above 0xFF
    // never matches the entry's one-byte version.
    const bool ok = comp && r.size() >= VNFU_RISC_HEADER_SIZE && *r.u32be(16) == region.regionVerMajor &&
                    *r.u32be(20) == region.regionVerMinor && *r.u32be(24) == region.regionVerUpdate &&
                    *r.u32be(32) == supported;
    if (!ok) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateImages:  Unable to validate FC Firmware.");
        return false;
    }
    // Bytes 19, 23 and 27 are the low ends of the big-endian words at 16, 20 and 24. The
    // comparisons above held, so the upper bytes are zero: 00 00 00 05 matches a major of 5 and
    // stores 5.
    put_version(versions, &MultibootVersions::NewRiscFwVersionMajor, &MultibootVersions::NewRiscFwVersionMinor,
                &MultibootVersions::NewRiscFwVersionSubMinor, *r.u8(19), *r.u8(23), *r.u8(27));
    return true;
}

// Passes no cookie, so the first word of MPI firmware is not looked at; the EDC check below does
// require one.
bool vnfuValidateMpiFirmwareImage(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_mpi_like(image, region, VNFU_MPI_SUPPORTED, nullptr, &MultibootVersions::NewMpiFwVersionMajor,
                             &MultibootVersions::NewMpiFwVersionMinor, &MultibootVersions::NewMpiFwVersionSubMinor,
                             versions, "ValidateMpiFirmwareImage: Unable to validate Mpi Firmware image.");
}

bool vnfuValidateEdcFirmwareImage(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    return validate_mpi_like(image, region, VNFU_EDC_SUPPORTED, &VNFU_EDC_COOKIE,
                             &MultibootVersions::NewEdcFwVersionMajor, &MultibootVersions::NewEdcFwVersionMinor,
                             &MultibootVersions::NewEdcFwVersionSubMinor, versions,
                             "ValidateEdcFirmwareImage: Unable to validate EDC Firmware.");
}

// Accepts the component by its cookie and checksum, and takes the version from its own header
// without comparing it with the region entry.
bool vnfuValidateMpiConfigParamImage(Bytes image, const ILT_Region_t& region, MultibootVersions* versions) {
    auto comp = vnfu_component(image, region);
    ByteReader r(comp.value_or(Bytes{}));
    if (!comp || r.size() < VNFU_MPICFG_HEADER_SIZE || *r.u32le(0) != VNFU_MPICFG_COOKIE) {
        vnfuLogMessage(VNFU_LOG_DEBUG,
                       "ValidateMpiConfigParamImage: Unable to validate Mpi config param image (Signature mismatched)");
        return false;
    }
    // 320 words with the checksum word as zero; a shorter component counts as
    // zero-padded.
    VN_UINT32 sum = 0;
    // Words are put together low byte first. Each byte is widened to unsigned before the shift, so
    // that a value of 0x80 or more moved up by 24 cannot overflow a signed int.
    for (std::size_t off = 0; off < VNFU_MPICFG_SUM_BYTES; off += 4)
        if (off != 4)
            for (std::size_t i = 0; i < 4; ++i) sum += VN_UINT32{r.u8(off + i).value_or(0)} << (8 * i);
    // The stored word is the negative of the sum modulo 2^32: a sum of 0x10 needs 0xFFFFFFF0.
    if (*r.u32le(4) != 0u - sum) {
        vnfuLogMessage(VNFU_LOG_DEBUG,
                       "ValidateMpiConfigParamImage: Unable to validate Mpi config param image (Invalid checksum)");
        return false;
    }
    // The version sits in the low three bytes: 0x00010203 gives 1.2.3, and the top byte is
    // dropped.
    const VN_UINT32 rev = *r.u32le(28);
    put_version(versions, &MultibootVersions::NewMpiCfgVersionMajor, &MultibootVersions::NewMpiCfgVersionMinor,
                &MultibootVersions::NewMpiCfgVersionSubMinor, static_cast<VN_UINT8>(rev >> 16),
                static_cast<VN_UINT8>(rev >> 8), static_cast<VN_UINT8>(rev));
    return true;
}
