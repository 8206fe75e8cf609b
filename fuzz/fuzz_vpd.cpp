// The VPD keyword walk over the bytes of the adapter's VPD region.
#include "fuzz_support.h"

#include "driver/vn_flash.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    // An exact copy, so that any read past the bytes is caught.
    std::vector<VN_UINT8> vpd(data, data + size);
    const VN_UINT32 n = static_cast<VN_UINT32>(size);
    vn_verifyVpdStartTag(vpd.data(), n);
    vn_verifyVpdEndTag(vpd.data(), n);

    static const char* const kKeywords[] = {"SN", "PN", "EC", "MN", "V0", "V1", "VA", "RV", "RW", "Z", ""};
    for (const char* keyword : kKeywords) {
        char field[VN_VPD_FIELD_SIZE + 8];
        std::memset(field, 'x', sizeof field);
        if (vn_vpd_find_keyword(vpd.data(), n, keyword, field) == VN_STATUS_SUCCESS)
            lanvora_fuzz::check(std::memchr(field, '\0', VN_VPD_FIELD_SIZE) != nullptr,
                                "a field ends within its buffer");
    }
    // The region is read in whole: the same bytes in the buffer the adapter
    // code hands over.
    std::vector<VN_UINT8> region(VN_VPD_READ_SIZE, 0);
    std::memcpy(region.data(), data, size < region.size() ? size : region.size());
    char field[VN_VPD_FIELD_SIZE];
    vn_vpd_find_keyword(region.data(), VN_VPD_READ_SIZE, "SN", field);
    return 0;
}
