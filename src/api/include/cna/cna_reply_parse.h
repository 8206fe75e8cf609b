// The tool library's texts as the API reads them, apart from the calls that
// fetch them.
#pragma once

#include "cna/cna_types.h"

namespace cna {

// Bus, device and function of a "PCI bus <hex>, device <n>, function <n>"
// text (device and function decimal as the API takes them); false when the
// text does not have that form.
bool parse_pci_location_text(const char* text, unsigned short& bus, unsigned short& device, CNA_UINT32& function);

}  // namespace cna
