// The vital product data of a port's adapter, as the VPD switch shows it.
#pragma once

#include "cna/cna_vpd.h"

#include <cstddef>
#include <string>

// Shows the VPD of the adapter of a 0-based port instance: 103 without the
// port's entries, the API status when the read fails, else 0.
int PORTFW_ShowVPDByInst(int instance);

// Prints a VPD record read from an adapter: "VPD", the standard entries,
// then the entries whose description is unknown, never the checksum tags.
void PORTFW_PrintVPD(const CNA_VPD_INFO& vpd);

// The three rendering rules. The texts are those of one VPD entry; they
// need not be terminated within their field, so each takes its field size.
bool PORTFW_Description_contains_UNKNOWN(const char* description, size_t size);
bool PORTFW_Tag_contains_RVv(const char* tag, size_t size);
// The field data as it is, or "N/A" when it is missing or only white space.
std::string PORTFW_GetVPDUpdatedString(const char* data, size_t size);
