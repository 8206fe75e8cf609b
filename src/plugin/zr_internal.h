// Helpers shared by the plug-in's files (none of them is exported).
#pragma once

#include "plugin/zrvenlib.h"

#include <libxml/xmlreader.h>

#include <string>

// Report reading, one node at a time.
void read_num_device_elements(xmlTextReaderPtr reader, int* count);
int process_discovery_xml(xmlTextReaderPtr reader, oem_adapter_info* record, int* index, int* count);
int get_fw_version(oem_adapter_info* record, const char* type, const char* value, const char* elementName);
int parseversions(const char* text, int* major, int* minor, int* sub);
void get_interface_ethname(oem_adapter_info* record);
int get_ethname(const char* ifName, const char* macText, char* out);

namespace zrven {

// Log lines; `print` also puts the text on standard output (debug only).
void log_info(const std::string& text);
void log_error(const std::string& text, bool print = false);

// Starts a count or fill pass: forgets the firmware type remembered so far.
void reset_reading_state();

// A count pass (records null) or a fill pass over the report: 0, 3 or 6.
int read_discovery_report(const std::string& path, oem_adapter_info* records, int* count);
// The same over the report open at `fd` (negative: not opened), named
// `path` in messages; the descriptor stays the caller's.
int read_discovery_report(int fd, const std::string& path, oem_adapter_info* records, int* count);

// The discovery report with the host's header version and product name,
// the conversion format version and a firmware file line per firmware item.
std::string rewrite_report(const std::string& text, const char* ver_rev, const char* alt_name);

// Text into a fixed field: cut to fit and always terminated.
void copy_field(char* field, size_t size, const std::string& text);

}  // namespace zrven
