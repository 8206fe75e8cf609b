// The port-configuration region of a converged adapter as flash may hold it:
// field edits, checksum renewal and the written length over any bytes, and
// the MAC entry of the address regions over the same bytes.
#include "fuzz_support.h"

#include "cna/cna_wq.h"

#include <cstring>
#include <vector>

namespace {

CNA_UINT32 word_sum(const std::vector<CNA_UINT8>& b, size_t words) {
    CNA_UINT32 sum = 0;
    for (size_t i = 0; i < words; ++i) {
        CNA_UINT32 w;
        std::memcpy(&w, b.data() + 4 * i, 4);
        sum += w;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    // An exact copy, so that any read past the bytes is caught.
    std::vector<CNA_UINT8> region(data, data + size);
    const CNA_UINT32 n = static_cast<CNA_UINT32>(size);

    for (CNA_UINT32 port : {0u, 1u}) {
        const CNA_UINT32 at = cna::wq::port_config_offset(port);
        if (size < static_cast<size_t>(at) + WQ_MPI_PORT_CONFIG_SIZE) continue;
        CNA_UINT8* cfg = region.data() + at;
        const CNA_UINT32 pause = cna::wq::get_field(cfg, cna::wq::kPauseConfiguration);
        cna::wq::set_field(cfg, cna::wq::kPauseConfiguration, cna::wq::pause_after_set(pause, 5, port == 1));
        lanvora_fuzz::check(cna::wq::get_field(cfg, cna::wq::kPauseConfiguration) == (port == 1 ? 2u : 1u),
                            "enabling selects the one pause kind");
    }
    const std::vector<CNA_UINT8> edited = region;
    const CNA_STATUS st = updateMPICheckSums(region.data(), n);
    if (st == 0) {
        CNA_UINT32 data_size;
        std::memcpy(&data_size, region.data() + 12, 4);
        lanvora_fuzz::check(word_sum(region, (2ull * data_size) / 4) == 0, "the header range sums to 0");
    } else if (st == 26) {
        lanvora_fuzz::check(region == edited, "a refused region is left as it was");
    }
    lanvora_fuzz::check(getMPIBufLen(region.data(), n) <= n, "the written length stays inside the region");

    if (const CNA_UINT8* e = findRegionEntry(region.data(), n, WQ_REGION_ENTRY_MAC)) {
        regionEntry entry = cna::wq::read_region_entry(e);
        lanvora_fuzz::check(entry.macDataType == WQ_REGION_ENTRY_MAC || entry.clpMacDataType != 0,
                            "an entry carries a MAC or a CLP address");
    }
    return 0;
}
