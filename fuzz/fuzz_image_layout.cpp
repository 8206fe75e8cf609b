// The image layout table of a combined flash image: the structural check and
// every accessor, the component copy and the time-stamped copy.
#include "fuzz_support.h"

#include "flash/vnfu_components.h"
#include "flash/vnfu_ilt.h"

#include <cstring>
#include <memory>
#include <vector>

// Treats the input as a whole flash image and walks its layout table even when the header check
// refuses it, so the accessors also meet counts and offsets that nobody has vetted. The verdict is
// kept in valid and only tightens what is expected: with an accepted header a region's component
// and a listed card type must exist, otherwise an empty result is fine.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's bytes, so any read past them is a finding.
    auto block = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(block.get(), data, size);
    const flash::Bytes image(block.get(), size);

    const bool valid = vnfuILT_ValidateILTHeader(image);
    const int regions = vnfuILT_RegionCount(image);
    // Asks for one index on either side of the table: with 2 regions, -1, 0, 1 and 2. The cap of
    // 300 bounds the work when the image claims a huge count.
    for (int i = -1; i <= regions && i < 300; ++i) {
        auto r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (!r) continue;
        auto comp = vnfu_component(image, *r);
        if (valid) lanvora_fuzz::check(comp.has_value(), "a checked table's components lie inside the image");
        if (comp) {
            std::vector<uint8_t> out(comp->size());
            lanvora_fuzz::check(vnfuGetSpecificImageComponentInBuffer(out, image, &*r) == 0, "component copied");
        }
        MultibootVersions v{};
        vnfuValidateCRBinitImage(image, *r, &v);
        vnfuValidateR4VFirmwareImage(image, *r, &v);
        vnfuValidateRiscFirmwareImage(image, *r, &v, 8);
        vnfuValidateMpiFirmwareImage(image, *r, &v);
        vnfuValidateEdcFirmwareImage(image, *r, &v);
        vnfuValidateMpiConfigParamImage(image, *r, &v);
    }
    const int lists = vnfuILT_CardType_Header_GetNumOfCardTypeList(image);
    for (int k = 0; k < lists && k < 64; ++k) {
        auto l = vnfuILT_CardTypeList_GetCardTypeListByIndex(image, k);
        if (valid) lanvora_fuzz::check(l.has_value(), "a checked table's lists are all there");
    }
    vnfuILT_Region_GetTimeStampEntry(image);
    char text[16];
    vnfuILT_Header_GetImageVersion(image, text, sizeof text);

    // The buffer takes its size from the length the image claims; the sum is checked only if
    // stamping succeeds.
    std::vector<uint8_t> copy(vnfuILT_Header_GetTableLength(image));
    if (vnfuUdpateTimeStamp(copy, image))
        lanvora_fuzz::check(vnfuCalculateChksum(copy) == 0, "the stamped copy sums to 0");
    return 0;
}
