// The partitioning region's 256-byte settings records as the tool edits
// them in memory: the personality change of a PCI function and the record
// checksums, on a region of the input's bytes and size.
#include "fuzz_support.h"

#include "cna/cna_npar.h"
#include "driver/vn_flash.h"
#include "driver/vn_npar.h"
#include "driver/vntools.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using cna::npar::Family;
    if (size < 3) return 0;
    // The first three bytes choose the edit; the rest is the region.
    const CNA_UINT32 op = data[0] % 4, cmd = data[1] % 8, fn = data[2] % 20;
    const uint8_t* bytes = data + 3;
    const size_t n = size - 3;
    for (Family family : {Family::R4V, Family::Kestra, Family::Other}) {
        // Exactly the region's size: an edit past it is caught.
        std::vector<CNA_UINT8> region(bytes, bytes + n);
        cna::npar::edit_personality(region, op, cmd, fn, family);
    }
    Calculate16bCSum(bytes, static_cast<CNA_UINT32>(n));
    std::vector<uint8_t> record(256, 0);
    std::memcpy(record.data(), bytes, std::min<size_t>(n, record.size()));
    UpdateFunctionChecksum(record.data());
    CNA_UINT16 sum = 0;
    for (size_t i = 0; i < record.size(); i += 2) sum = static_cast<CNA_UINT16>(sum + (record[i] | record[i + 1] << 8));
    lanvora_fuzz::check(sum == 0, "a renewed record sums to zero");
    std::vector<uint8_t> copy(bytes, bytes + n);
    vntools_update32bitChecksum(copy.data(), static_cast<VN_UINT32>(copy.size()));
    return 0;
}
