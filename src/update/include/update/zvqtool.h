// The update-inventory XML tool mode ("-zvqtool"): an OEM update framework
// asks for an inventory XML of the adapters, or for the adapters that
// "zvqtool.cfg" selects to be flashed with an image and an execution XML
// with a result per device, or for the program version.
#pragma once

#include "platform/platform.h"

#include "cna/cna_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The analyser's answer after it has written the version: the run is done.
constexpr int XMLTOOL_VERSION_SHOWN = 0xFFEEFF;

enum {
    XMLTOOL_MODE_NONE = 0,
    XMLTOOL_MODE_INVENTORY = 1,
    XMLTOOL_MODE_UPDATE = 2,
    XMLTOOL_MODE_VERSION = 3,
};

enum {
    XMLTOOL_OUT_STDOUT = 1,
    XMLTOOL_OUT_STDERR = 2,
    XMLTOOL_OUT_FILE = 4,
};

constexpr int XMLTOOL_MAX_CFG_ROWS = 250;
constexpr int XMLTOOL_MAX_PATH = 260;
constexpr int XMLTOOL_MAX_ARGUMENT = 1023;
constexpr int XMLTOOL_MAX_CFG_LINE = 255;
// How much of "zvqtool.cfg" is read: far above any real file (250 rows
// and their comments), and little enough that every run may read it.
constexpr size_t XMLTOOL_MAX_CFG_BYTES = 4u << 20;

struct xmltool_pci_data {
    uint16_t VendorID;
    uint16_t SubVendorID;
    uint16_t DeviceID;
    uint16_t SubDeviceID;
    char version[64];
};

struct xmltool_cfg_info {
    int32_t count;
    xmltool_pci_data pci_data[XMLTOOL_MAX_CFG_ROWS];
};

struct xmltools_globs {
    int32_t mode = XMLTOOL_MODE_NONE;
    int32_t output_flags = 0;
    char output_file_path[XMLTOOL_MAX_PATH + 1] = {};
    char update_image_path[XMLTOOL_MAX_PATH + 1] = {};
    char dump_file_path[XMLTOOL_MAX_PATH + 1] = {};
    char debug_file_path[XMLTOOL_MAX_PATH + 1] = {};
    char mac_text[128] = {};
    CNA_MACADDR mac = {};
    int32_t mac_given = 0;
    int32_t comment = 0;
    int32_t discover_all = 0;
    // The output file's new content, put in place at the end of
    // xmltool_process; set only within it.
    plat::Replacement* output_file = nullptr;
    int32_t output_failed = 0;  // a write to the output file fell short
    xmltool_cfg_info xmltool_cfg_info_holder = {};
    char line_buffer[2048] = {};
    char image_version[64] = {};
    char formatted_image_version[64] = {};
};

xmltools_globs* xmltools_get_xmltoolVars();
int xmltool_Initialize();
int xmltool_analyze_user_input(int argc, char** argv);
namespace zvqtool {
// The words alone, as start-up looks at them before the adapters are
// loaded (the version, or a word that ends the run at once): the rows read
// at start-up stay and the file is not read again, since the switch's own
// analysis reads it.
int check_user_input(int argc, char** argv);
}  // namespace zvqtool
int xmltool_process();
int xmltool_doInventory();
int xmltool_doExecution();
int xmltool_doVersion();
int xmltool_read_ZVQTOOL_CFG();
// The rows of the file's text: 1 when its last line holding "=" was not
// kept, else 0.
int xmltool_parse_cfg_text(const std::string& data, xmltool_cfg_info& holder);
int xmltool_adapter_in_cfg_file_requires_update(int instance);
int xmltool_flash_requires_update(uint16_t vendorID, uint16_t subVendorID, uint16_t deviceID, uint16_t subDeviceID,
                                  const char* imageVersion);
const char* xmltool_format_version_string(const char* text);
int xmltool_print(const char* text);
int xmltool_println(const char* text);
int xmltool_Cleanup();
