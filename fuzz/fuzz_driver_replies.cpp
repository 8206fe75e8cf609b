// The driver's replies as the tool library parses them: bus information and
// the PCI location text made of it, the driver version of the loopback
// test, attribute numbers (temperatures, dump sizes and status, VF counts,
// ring counts), ethtool statistics names, and the physical function's bus
// address and interface look-ups.
#include "fuzz_support.h"

#include "cna/cna_reply_parse.h"
#include "driver/vn_npar.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"
#include "npar_sys.h"
#include "vn_reply_parse.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kGstringLen = 32;  // one ethtool name slot

void pci_location(const std::string& bus_info) {
    const std::string text = vn::reply::pci_location_text(bus_info);
    // The reader hands it out in a buffer of 128 bytes with its end.
    lanvora_fuzz::check(text.size() < 128, "the location text fits its buffer");
    unsigned bus = 0, dev = 0;
    int fn = 0;
    vn::reply::parse_pci_location(text.c_str(), bus, dev, fn);
    vn::reply::parse_pci_location(bus_info.c_str(), bus, dev, fn);
    // The API's reading of the same text.
    unsigned short b = 0, d = 0;
    CNA_UINT32 f = 0;
    cna::parse_pci_location_text(text.c_str(), b, d, f);
    cna::parse_pci_location_text(bus_info.c_str(), b, d, f);
}

void pf_lookups(const std::string& text, int function) {
    // The caller's text is changed in place; room as the callers give it.
    std::vector<char> id(text.begin(), text.end());
    id.resize(std::max<size_t>(id.size() + 1, VN_NPAR_SLOT), '\0');
    char out[VN_NPAR_SLOT + 1];
    std::memset(out, 0x5A, sizeof out);
    if (vn_get_pf_bdf(id.data(), function, out) == 0)
        lanvora_fuzz::check(std::memchr(out, '\0', VN_NPAR_SLOT) != nullptr, "the address ends within its slot");
    lanvora_fuzz::check(out[VN_NPAR_SLOT] == 0x5A, "nothing written past the slot");

    // The table of interface entries: slots of VN_NPAR_SLOT bytes.
    std::vector<char> db(size_t{VN_NPAR_SLOT} * VN_NPAR_SLOT, '\0');
    std::memcpy(db.data(), text.data(), std::min(text.size(), db.size()));
    std::memset(out, 0x5A, sizeof out);
    const std::string key = text.substr(0, std::min<size_t>(text.size(), 12));
    vn_get_pf_ifname(db.data(), key.empty() ? "0000" : key.c_str(), out);
    lanvora_fuzz::check(out[VN_NPAR_SLOT] == 0x5A, "nothing written past the slot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string c = lanvora_fuzz::c_text(data, size);

    pci_location(c);
    pf_lookups(c, size ? data[0] % 16 : 0);

    std::vector<char> version(c.begin(), c.end());
    version.push_back('\0');
    check_drver_version_for_elb_test(version.data());

    vn::reply::rss_rings_index(c.c_str());
    for (int base : {0, 10, 16}) vn_get_uint_range(version.data(), base, 0xFFFF);
    long long value = 0;
    vnsys::parse_leading_int(raw, value);

    unsigned slot = 0, fn = 0;
    if (vn::reply::bdf_slot_function(c, slot, fn)) lanvora_fuzz::check(fn < 8, "functions below 8");
    vn::reply::entry_function(c, fn);

    // The count the driver announced against the reply it gave.
    const uint32_t announced = size ? data[0] : 0;
    const auto names = vn::reply::stat_names(data, size, announced, kGstringLen);
    lanvora_fuzz::check(names.size() <= announced && names.size() * kGstringLen <= size, "names within the reply");
    for (const auto& n : names) lanvora_fuzz::check(n.size() <= kGstringLen, "a name within its slot");
    return 0;
}
