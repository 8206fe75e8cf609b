// The boot-code writers of image combination: per family, whether a chain
// must end in a valid flash-layout locator, the PCI-header patch, the
// failure code and the lines logged.
#include "fake_device.h"
#include "image_builder.h"

#include "flash/vnfu_ilt.h"
#include "flash/vnfu_update.h"

#include <gtest/gtest.h>

#include <string>

using namespace flashtest;

namespace {

// The chains differ where the writers look. Plain has no locator behind its ROM image, BadLocator
// and GoodLocator add one, and Garbage holds no ROM image at all.
enum class Chain { Plain, BadLocator, GoodLocator, Garbage };

Buf boot_code(uint16_t did, Chain kind) {
    // 1024 zero bytes lack the 0x55 0xAA start of a ROM image, so there is no PCI header to patch.
    if (kind == Chain::Garbage) return Buf(1024, 0x00);
    Buf c = rom_chain({{0, did, 1, 2}});
    // flt_locator() sums the signature it is given, so this locator still adds up to 0 and is
    // wrong in its signature alone.
    if (kind == Chain::BadLocator) append(c, flt_locator(0x3F1000, "XXXX"));
    if (kind == Chain::GoodLocator) append(c, flt_locator(0x3F1000));
    // The 0xFF bytes stand for erased flash behind the locator, so the component does not end
    // where its contents do.
    if (kind != Chain::Plain) c.resize(c.size() + 64, 0xFF);
    return c;
}

using Combine = uint8_t (*)(flash::MutableBytes, const ILT_Region_t*, flash::Bytes, vnfuHbaIdentifiers);

// Kestra rows expect the same UpdateR4V... lines as R4V rows, but a bad locator ends in 0 for
// them. The last Kestra row pins an order: "Finished!" is logged although the result is 0xEB, so
// that line alone does not prove success.
TEST(CombineBootCode, LocatorPatchAndLinesPerFamily) {
    const struct Row {
        const char* name;
        Combine combine;
        uint16_t device, region;
        Chain chain;
        uint8_t rc;
        const char* line;     // logged
        const char* absent;   // not logged
    } rows[] = {
        {"R4V NIC, bad locator", vnfuCombineR4VImage, 0x8020, 0x2E, Chain::BadLocator, 0xF1,
         "UpdateR4VNICBootCode: Unable to validate FLTDS.", "Finished!"},
        {"R4V NIC, good locator", vnfuCombineR4VImage, 0x8020, 0x2E, Chain::GoodLocator, 0,
         "UpdateR4VNICBootCode: Finished!", "Unable to validate FLTDS"},
        {"R4V FCoE, bad locator", vnfuCombineR4VImage, 0x8020, 0x07, Chain::BadLocator, 0xEE,
         "UpdateR4VFCoEBootCode: Unable to validate FLTDS.", "Finished!"},
        {"R4V FCoE, no chain", vnfuCombineR4VImage, 0x8020, 0x07, Chain::Garbage, 0xEE,
         "UpdateR4VFCoEBootCode: UpdateAllPciHeaders failed!", "Finished!"},
        {"R4V iSCSI, bad locator", vnfuCombineR4VImage, 0x8020, 0x4F, Chain::BadLocator, 0xEB,
         "UpdateR4ViSCSIBootCode: Unable to validate FLTDS.", "Finished!"},
        {"R4V iSCSI, no chain", vnfuCombineR4VImage, 0x8020, 0x4F, Chain::Garbage, 0xEB, "Updating R4V iSCSI",
         "UpdateR4ViSCSIBootCode:"},
        {"R4V iSCSI function 4", vnfuCombineR4VImage, 0x8020, 0x7C, Chain::Plain, 0,
         "UpdateR4ViSCSIBootCode: Finished!", "Unable to validate FLTDS"},
        {"Kestra FCoE, bad locator passes", vnfuCombineKestraImage, 0x8030, 0x07, Chain::BadLocator, 0,
         "UpdateR4VFCoEBootCode: Finished!", "Unable to validate FLTDS"},
        {"Kestra FCoE, no chain", vnfuCombineKestraImage, 0x8030, 0xA2, Chain::Garbage, 0xEE,
         "UpdateR4VFCoEBootCode: UpdateAllPciHeaders failed!", "Finished!"},
        {"Kestra iSCSI, bad locator passes", vnfuCombineKestraImage, 0x8030, 0x4F, Chain::BadLocator, 0,
         "UpdateR4ViSCSIBootCode: Finished!", "Unable to validate FLTDS"},
        {"Kestra iSCSI, no chain: finished, then failed", vnfuCombineKestraImage, 0x8030, 0x4F, Chain::Garbage, 0xEB,
         "UpdateR4ViSCSIBootCode: Finished!", "iSCSI Bootcode updated"},
        {"Vintra iSCSI", vnfuCombineVintraImage, 0x8040, 0x4F, Chain::Plain, 0, "iSCSI Bootcode updated", "Unable to validate FLTDS"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh log per row is needed, or the absent text could be found among the lines of an
        // earlier row.
        install();
        Buf image = ImageBuilder().serves(r.device).add({r.region, boot_code(r.device, r.chain)}).build();
        // The image has a single component, so index 0 is the one under test.
        std::optional<ILT_Region_t> region = vnfuILT_Region_GetRegionByIndex(image, 0);
        ASSERT_TRUE(region);
        // The output is as large as the image, so it has room for the component wherever the table
        // places it.
        Buf updated(image.size(), 0xFF);
        const vnfuHbaIdentifiers ids = vnfu_hba_identifiers(0x0001, 0x1590, r.device, 0, "MODEL");
        EXPECT_EQ(r.combine(updated, &*region, image, ids), r.rc);
        EXPECT_TRUE(logged(r.line)) << r.line;
        EXPECT_FALSE(logged(r.absent)) << r.absent;
    }
}

}  // namespace
