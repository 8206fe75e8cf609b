/*
 * Turns a PCI location text into three numbers, reading the bus as hex, and fails unless all three
 * are found.
 */
#include "cna/cna_reply_parse.h"

#include <cstdio>

namespace cna {

bool parse_pci_location_text(const char* text, unsigned short& bus, unsigned short& device, CNA_UINT32& function) {
    return text && std::sscanf(text, "PCI bus %hx, device %hu, function %u", &bus, &device, &function) >= 3;
}

}  // namespace cna
