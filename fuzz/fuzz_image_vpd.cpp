// The flash library's VPD walk: the parse into a record, the keyword
// look-up, the checksum and the blank test, on exactly the input's bytes.
#include "fuzz_support.h"

#include "flash/vnfu_vpd.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto block = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(block.get(), data, size);
    const flash::Bytes vpd(block.get(), size);

    VNFU_VPD_INFO info;
    if (vnfuGetVPDInfoFromBuf(vpd, &info) == 0) {
        lanvora_fuzz::check(info.NumEntries <= VNFU_VPD_MAX_ENTRIES, "the record holds at most 30 entries");
        for (VN_UINT32 k = 0; k < info.NumEntries; ++k)
            lanvora_fuzz::check(std::memchr(info.Entries[k].FieldData, 0, VNFU_VPD_FIELD_SIZE) != nullptr,
                                "every value is terminated");
    }
    for (const char* key : {"SN", "PN", "RV", "V9", "YA"}) {
        char out[80];
        if (flash::vpd_find_keyword(vpd, key, out, sizeof out) == 0)
            lanvora_fuzz::check(std::strlen(out) <= 79, "a looked-up value fits its buffer");
        char one[1];
        flash::vpd_find_keyword(vpd, key, one, sizeof one);
    }
    verifyVpdChecksum(vpd);
    vnfuIsBlankVpd(vpd);
    return 0;
}
