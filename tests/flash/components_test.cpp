// Validators of the firmware and chip-initialisation components: a good
// component, each way it can be bad, and one shorter than what is read.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_components.h"

#include <gtest/gtest.h>

#include <functional>

using namespace flashtest;

namespace {

using Validator = std::function<bool(flash::Bytes, const ILT_Region_t&, MultibootVersions*)>;

// One case: comp becomes the sole component of an image, and valid is the result expected from
// validate.
struct Row {
    const char* name;
    Component comp;
    Validator validate;
    bool valid;
};

// The versions the validator reads go to v, which belongs to the caller. A caller can therefore
// pass the same v through several validators and look at the fields together afterwards.
bool validate_one(const Row& row, MultibootVersions& v) {
    const Buf image = ImageBuilder().serves(0x8020).add(row.comp).build();
    auto region = vnfuILT_Region_GetRegionByIndex(image, 0);
    EXPECT_TRUE(region);
    // Exactly the image's bytes: a validator reading past the component
    // reaches outside the buffer only when the component is the last thing in it.
    std::vector<uint8_t> exact(image.begin(), image.end());
    // Spare capacity would belong to the same allocation, and a read running into it would stay
    // inside the heap block.
    exact.shrink_to_fit();
    return row.validate(flash::Bytes(exact), *region, &v);
}

// The blob comes by value, so the caller's good copy stays usable for later rows. Flipping bit 0
// at offset 10 changes a little-endian 32-bit word by 0x10000 up or down, so a sum that was 0 no
// longer is. An offset behind the end throws from at().
Buf damaged(Buf b, size_t off, uint8_t x = 1) {
    b.at(off) ^= x;
    return b;
}

// Shortens the blob without touching its header. The length word and the sum still describe the
// full blob, which is what makes firmware_blob cut to 200 bytes claim more than the component
// holds.
Buf cut(Buf b, size_t n) {
    b.resize(n);
    return b;
}

// Binds the fourth argument, so the RISC validator fits the three-argument Validator type. The
// value is captured by copy because the lambda outlives this call.
Validator risc(uint32_t supported) {
    return [supported](flash::Bytes i, const ILT_Region_t& r, MultibootVersions* v) {
        return vnfuValidateRiscFirmwareImage(i, r, v, supported);
    };
}

}  // namespace

// Numbers after the blob in a component are the version bytes of its table entry. RISC, MPI and
// EDC rows set them because those validators compare them with the blob. The RISC version words
// are 32 bits wide: 0x105 has the low byte 5, so a comparison cut down to a byte would wrongly
// accept it. The cut lengths 119, 35 and 31 are each one byte less than the header the validator
// needs.
TEST(ComponentValidators, Table) {
    const Buf crb = trailer_blob(0x40400000, 1, 2, 3);
    const Buf fw = firmware_blob(5, 6, 7);
    const Row rows[] = {
        {"CRBINIT good", {0x70, crb}, vnfuValidateCRBinitImage, true},
        {"CRBINIT pegtune signature", {0x70, trailer_blob(0x40400001, 1, 2, 3)}, vnfuValidateCRBinitImage, false},
        {"CRBINIT bad sum", {0x70, damaged(crb, 10)}, vnfuValidateCRBinitImage, false},
        {"CRBINIT shorter than a trailer", {0x70, Buf(28, 0)}, vnfuValidateCRBinitImage, false},
        {"CRBINIT empty", {0x70, {}}, vnfuValidateCRBinitImage, false},
        {"pegtune good", {0x73, trailer_blob(0x40400001, 1, 2, 3)}, vnfuValidatePegtuneImage, true},
        {"boot loader good", {0x72, trailer_blob(0x40400002, 1, 2, 3)}, vnfuValidateBootloaderImage, true},
        {"boot loader bad sum", {0x72, damaged(trailer_blob(0x40400002, 1, 2, 3), 0)}, vnfuValidateBootloaderImage,
         false},
        {"firmware good", {0x97, fw}, vnfuValidateR4VFirmwareImage, true},
        {"firmware bad signature", {0x97, damaged(fw, 0)}, vnfuValidateR4VFirmwareImage, false},
        {"firmware bad sum", {0x97, damaged(fw, 100)}, vnfuValidateR4VFirmwareImage, false},
        {"firmware length past the component", {0x97, cut(fw, 200)}, vnfuValidateR4VFirmwareImage, false},
        {"firmware shorter than its header", {0x97, cut(fw, 31)}, vnfuValidateR4VFirmwareImage, false},
        {"RISC good", {0x01, risc_blob(5, 2, 17, 8), 5, 2, 17}, risc(8), true},
        {"RISC version mismatch", {0x01, risc_blob(5, 2, 16, 8), 5, 2, 17}, risc(8), false},
        {"RISC word 0x105 never matches", {0x01, risc_blob(0x105, 2, 17, 8), 5, 2, 17}, risc(8), false},
        {"RISC wrong supported", {0x01, risc_blob(5, 2, 17, 16), 5, 2, 17}, risc(8), false},
        {"RISC supported 16 as Kestra FCoE", {0xA4, risc_blob(5, 2, 17, 16), 5, 2, 17}, risc(16), true},
        {"RISC shorter than its header", {0x01, cut(risc_blob(5, 2, 17, 8), 119), 5, 2, 17}, risc(8), false},
        {"MPI good", {0x40, mpi_blob(1, 2, 3, 0x10000008), 1, 2, 3}, vnfuValidateMpiFirmwareImage, true},
        {"MPI version mismatch", {0x40, mpi_blob(1, 2, 4, 0x10000008), 1, 2, 3}, vnfuValidateMpiFirmwareImage, false},
        {"MPI wrong supported", {0x40, mpi_blob(1, 2, 3, 0x20000008), 1, 2, 3}, vnfuValidateMpiFirmwareImage, false},
        {"MPI shorter than its header", {0x40, cut(mpi_blob(1, 2, 3, 0x10000008), 35), 1, 2, 3},
         vnfuValidateMpiFirmwareImage, false},
        {"EDC good", {0x45, mpi_blob(1, 2, 3, 0x20000008, 0x5555BBBB), 1, 2, 3}, vnfuValidateEdcFirmwareImage, true},
        {"EDC bad cookie", {0x45, mpi_blob(1, 2, 3, 0x20000008, 0x5555AAAA), 1, 2, 3}, vnfuValidateEdcFirmwareImage,
         false},
        {"MPI config good", {0x41, mpicfg_blob(0x010203)}, vnfuValidateMpiConfigParamImage, true},
        {"MPI config short, zero-padded sum", {0x41, mpicfg_blob(0x010203, 64)}, vnfuValidateMpiConfigParamImage,
         true},
        {"MPI config bad sum", {0x41, damaged(mpicfg_blob(0x010203), 600)}, vnfuValidateMpiConfigParamImage, false},
        {"MPI config bad cookie", {0x41, damaged(mpicfg_blob(0x010203), 0)}, vnfuValidateMpiConfigParamImage, false},
        {"MPI config shorter than its header", {0x41, cut(mpicfg_blob(0x010203), 31)},
         vnfuValidateMpiConfigParamImage, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Some rows log refusals, and the reset keeps each row's log and device state its own.
        install();
        MultibootVersions v{};
        EXPECT_EQ(validate_one(row, v), row.valid);
    }
}

// The same v runs through four validators, and each is checked for the fields that carry its
// component's name. The version numbers differ between the components, so a value written to
// another component's field would show up in most of these comparisons.
TEST(ComponentValidators, VersionsGoToTheirFields) {
    install();
    MultibootVersions v{};
    Row crb{"", {0x70, trailer_blob(0x40400000, 1, 2, 3)}, vnfuValidateCRBinitImage, true};
    ASSERT_TRUE(validate_one(crb, v));
    EXPECT_EQ(v.NewCRBinitVersionMajor, 1);
    EXPECT_EQ(v.NewCRBinitVersionMinor, 2);
    EXPECT_EQ(v.NewCRBinitVersionSubMinor, 3);
    // The signature and the version are logged on separate lines, and both texts are part of what
    // is pinned.
    EXPECT_TRUE(logged("ValidateCRBinit: Signature=0x40400000"));
    EXPECT_TRUE(logged("ValidateCRBinit: [Debug] CRBinit Image version 1.2.3"));

    Row fw{"", {0x97, firmware_blob(5, 6, 7)}, vnfuValidateR4VFirmwareImage, true};
    ASSERT_TRUE(validate_one(fw, v));
    EXPECT_EQ(v.NewR4VFirmwareVersionMajor, 5);
    EXPECT_EQ(v.NewR4VFirmwareVersionSubMinor, 7);

    // 5, 2, 17 appear twice on purpose: in the blob and in the table entry. Without the match the
    // validator fails and the ASSERT below ends the test.
    Row r{"", {0x01, risc_blob(5, 2, 17, 8), 5, 2, 17}, risc(8), true};
    ASSERT_TRUE(validate_one(r, v));
    EXPECT_EQ(v.NewRiscFwVersionMajor, 5);
    EXPECT_EQ(v.NewRiscFwVersionSubMinor, 17);

    // The revision is one word with a byte per part: 0x04080C gives 4, 8 and 0x0C, which is 12.
    Row cfg{"", {0x41, mpicfg_blob(0x04080C)}, vnfuValidateMpiConfigParamImage, true};
    ASSERT_TRUE(validate_one(cfg, v));
    EXPECT_EQ(v.NewMpiCfgVersionMajor, 4);
    EXPECT_EQ(v.NewMpiCfgVersionMinor, 8);
    EXPECT_EQ(v.NewMpiCfgVersionSubMinor, 12);
}
