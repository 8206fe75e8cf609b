/*
 * Turns text and byte blocks handed in by the caller into values: PCI positions, ring counts and
 * statistics names. The functions keep no state, but parse_pci_location reads back the very
 * wording that pci_location_text writes, so the two must change together. A parser that returns
 * false may already have stored some of its numbers, so outputs count only on true.
 */
#include "vn_reply_parse.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vn::reply {

std::string pci_location_text(const std::string& bus_info) {
    const std::string& s = bus_info;
    size_t p = s.find(':');
    p = p == std::string::npos ? s.size() : p + 1;
    auto take = [&](char end) {
        size_t e = s.find(end, p);
        if (e == std::string::npos) e = s.size();
        // The cut at 15 shortens only the returned part; p still moves past the delimiter, so
        // "0000:05:01.3" gives 05, 01 and 3.
        std::string part = s.substr(p, std::min<size_t>(e - p, 15));
        p = e < s.size() ? e + 1 : s.size();
        return part;
    };
    std::string bus = take(':');
    std::string dev = take('.');
    std::string fn = s.substr(p, 15);
    return "PCI bus " + bus + ", device " + dev + ", function " + fn;
}

bool parse_pci_location(const char* text, unsigned& bus, unsigned& device, int& function) {
    return text && std::sscanf(text, "PCI bus %x, device %x, function %d", &bus, &device, &function) == 3;
}

int rss_rings_index(const char* text) {
    unsigned long rings = std::strtoul(text, nullptr, 10);
    return rings == 2 ? 0 : rings == 4 ? 1 : rings == 8 ? 2 : -1;
}

std::vector<std::string> stat_names(const void* data, size_t bytes, uint32_t count, size_t slot_size) {
    std::vector<std::string> names;
    if (!data || slot_size == 0) return names;
    // A partial last slot is dropped: 100 bytes of 32-byte slots yield at most 3 names, however
    // large count is.
    const size_t whole = std::min<size_t>(count, bytes / slot_size);
    names.reserve(whole);
    for (size_t i = 0; i < whole; ++i) {
        const char* slot = static_cast<const char*>(data) + i * slot_size;
        names.emplace_back(slot, ::strnlen(slot, slot_size));
    }
    return names;
}

bool bdf_slot_function(const std::string& bdf, unsigned& slot, unsigned& function) {
    size_t dot = bdf.rfind('.');
    size_t colon = bdf.rfind(':', dot);
    if (dot == std::string::npos || colon == std::string::npos) return false;
    return std::sscanf(bdf.c_str() + colon + 1, "%x.%u", &slot, &function) == 2 && function < 8;
}

bool entry_function(const std::string& entry, unsigned& function) {
    size_t colon = entry.find(':');
    // Searching from the colon keeps a dot inside the name from being taken for the one before the
    // function.
    size_t dot = entry.find('.', colon == std::string::npos ? 0 : colon);
    if (dot == std::string::npos) return false;
    return std::sscanf(entry.c_str() + dot + 1, "%u", &function) == 1;
}

}  // namespace vn::reply
