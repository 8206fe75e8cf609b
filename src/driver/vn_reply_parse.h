// Parsers of the driver's replies, apart from the calls that fetch them:
// bytes or text in, values out, never reading past what they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vn::reply {

// "PCI bus <bus>, device <device>, function <function>" from a bus
// information text "domain:bus:device.function"; each part is cut to 15
// characters and a missing part is empty.
std::string pci_location_text(const std::string& bus_info);

// The numbers of such a text (bus and device hexadecimal, function
// decimal); false when the text does not have that form.
bool parse_pci_location(const char* text, unsigned& bus, unsigned& device, int& function);

// The setting index of the driver's receive-side-scaling ring count text
// (2 -> 0, 4 -> 1, 8 -> 2); -1 for any other count.
int rss_rings_index(const char* text);

// The names of the first `count` statistics slots of `slot_size` bytes in
// a reply of `bytes` bytes: each name ends at its first NUL or at its
// slot's end; fewer names when the reply ends first.
std::vector<std::string> stat_names(const void* data, size_t bytes, uint32_t count, size_t slot_size);

// "0000:05:01.3" -> slot 1, function 3 (below 8); false otherwise.
bool bdf_slot_function(const std::string& bdf, unsigned& slot, unsigned& function);

// The function number after the first dot past the first colon of an
// entry "name:0000:05:00.3"; false when there is none.
bool entry_function(const std::string& entry, unsigned& function);

}  // namespace vn::reply
