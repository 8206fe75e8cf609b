// The OEM flash-support and net-utilities mode: its state record, the
// switch grammar, the card selection by "-i"/"-ai" and the port views, WOL
// and PXE settings that work on that selection.
#pragma once

#include "cna/cna_flash.h"
#include "cna/cna_types.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <span>

// Selection values of `instance` besides a 0-based port instance.
enum {
    ZRTOOL_INSTANCE_NONE = -1,
    ZRTOOL_INSTANCE_ALL = -1000,
    ZRTOOL_INSTANCE_SSVID_SSDID = -2000,
};

// Operation codes recorded by zrtool_set_mode.
enum {
    ZRTOOL_MODE_DISCOVERY = 1,
    ZRTOOL_MODE_UPDATE = 2,
    ZRTOOL_MODE_VERSION = 4,
    ZRTOOL_MODE_ACTIVATE = 8,
    ZRTOOL_MODE_HELP = 16,
    ZRTOOL_MODE_INTERFACE = 32,
    ZRTOOL_MODE_FLASH = 64,
    ZRTOOL_MODE_INFO = 128,
    ZRTOOL_MODE_VIEW = 256,
    ZRTOOL_MODE_WOL_ON = 512,
    ZRTOOL_MODE_WOL_OFF = 1024,
    ZRTOOL_MODE_PXE_ON = 2048,
    ZRTOOL_MODE_PXE_OFF = 4096,
    ZRTOOL_MODE_SUPPORTED = 8192,
    ZRTOOL_MODE_BOARDCFG = 0x4000,
    ZRTOOL_MODE_BOARDCFG_HELP = 0x8000,
    ZRTOOL_MODE_ERROR_INFO = 0x10000,
    ZRTOOL_MODE_REPAIR = 0x20000,
    ZRTOOL_MODE_VALIDATE = 0x40000,
};

// The silent and debug flags live in the run mode below the trace facility
// (which reads them); the zrtool_set/is accessors reach them there.
struct zrtool_globals {
    uint32_t output_flags;  // bit 0 report on, bit 1 to output_file
    // The report file's new content, put in place when the report is whole.
    plat::Replacement* output_file;
    uint32_t output_failed;  // a write of the report file failed
    uint8_t silent;
    uint8_t debug;
    char line_buffer[2048];
    char image_version[64];
    CNA_IMAGEVERSIONS image_versions;
    uint8_t inventory_run;
    int32_t mode;
    char interface_text[256];
    int32_t instance;
    uint32_t r4_compatibility;
    uint32_t no_update;
    uint32_t boardcfg_seen;
    uint32_t boardcfg_fake;
    uint32_t flash_all_seen;
    uint32_t flash_fake;
    uint32_t repair_seen;
    uint32_t repair_fake;
    uint32_t interface_seen;
    uint32_t interface_done;
    uint32_t view_seen;
    uint32_t info_seen;
    uint32_t wol_off_seen;
    uint32_t wol_on_seen;
    uint32_t pxe_off_seen;
    uint32_t pxe_on_seen;
    uint16_t ssvid;
    uint16_t ssdid;
};

extern zrtool_globals* pzrtool_globals;

// ---- state ----------------------------------------------------------------------
zrtool_globals* zrtool_get_globals();
void zrtool_set_dbg(uint8_t debug);
uint8_t zrtool_is_dbg();
uint8_t zrtool_get_netutilssupport();
void zrtool_set_inventory_run(uint8_t on);
uint8_t zrtool_is_inventory_run();
void zrtool_set_r4_compatibility(uint32_t on);
uint32_t zrtool_get_r4_compatibility();
bool zrtool_get_suppress_tag_active_now_etc(int32_t unused);
void zrtool_set_no_update(uint8_t on);
uint8_t zrtool_get_no_update();
void zrtool_set_mode(int32_t mode);
int32_t zrtool_get_mode();
char* zrtool_getbuffer(int32_t clear);
int zrtool_getbuffersize();
int zrtool_print(const char* text);
int zrtool_println(const char* text);

// ---- grammar ----------------------------------------------------------------------
int zrtool_main_flashsupport(int argc, char** argv);
int zrtool_validate_and_process_args(int argc, char** argv);

// ---- card selection ----------------------------------------------------------------
int zrtool_set_instance_for_interface_v2(const char* text);
int zrtool_set_instant_for_interface_with_ALL(const char* text);
int zrtool_set_instance_for_interface_with_bus_device_fn(const char* text);
int zrtool_parse_to_numeric_values(const char* text, uint32_t* bus, int32_t* device, int32_t* function);
int zrtool_set_instances_for_KRZ_with_SSVID_colon_SSDID(const char* text);
int zrtool_parse_to_numeric_values_SSVID_SSDID(const char* text, uint16_t* ssvid, uint16_t* ssdid);
int zrtool_set_instant_for_MAC(const char* text);
int zrtool_set_instant_for_SN(const char* text);
int zrtool_set_instant_for_port_instance(const char* text);
int zrtool_set_instant_for_interface_iniifName(const char* text);
int zrtool_isPortActive(int instance);
int zrtool_is_SSVID_SSDID_match(int instance);
int zrtool_get_sub_ven_etc_info(int instance, uint16_t* deviceId, uint16_t* vendorId, uint16_t* subSystemId,
                                uint16_t* subVendorId);
const char* zrtool_get_device_id_value(int instance);
const char* zrtool_get_SSVID_SSDID(int instance);
const char* zrtool_get_bus_device_function(int instance);
int zrtool_printHeaderOfFoundPort();

// ---- port views, WOL and PXE -----------------------------------------------------
int zrtool_display_header_info(int instance);
int zrtool_display_port_simple_Header(int instance);
int zrtool_view_all_available_interfaces();
int zrtool_display_info_For_all_available_interfaces();
int show_port_info(int instance);
int zrtool_get_wol(uint8_t* state, int instance);
int zrtool_get_pxe(uint8_t* state, int instance);
int zrtool_set_wol(uint8_t state, int instance);
int zrtool_set_pxe(uint8_t state, int instance);
int zrtool_set_wol_selected(uint8_t state);
int zrtool_set_pxe_selected(uint8_t state);

// ---- card operations ---------------------------------------------------------------
// One port: the update's or validation's own result, 0 when only announced.
int zrtool_update_images_by_instance_implementation(int instance, const char* imagePath, int reset);
int zrtool_validate_images_by_instance_implementation(int instance, const char* imagePath);
// One card of a set: 0, 32 (image not for this card), another result, 100, 103.
int zrtool_update_one_card_implementation(int instance, const char* imagePath);
int zrtool_validate_one_card_implementation(int instance, const char* imagePath);
// Every selected adapter, with a summary: 0, 194/206, 201, 101.
int zrtool_update_mulitiple_cards(const char* imagePath);
int zrtool_validate_mulitiple_cards(const char* imagePath);
int zrtool_update_board_cfg_by_instance_implementation(int instance, const char* file);
int zrtool_repair_board_cfg_by_instance_implementation(int instance, const char* file);
// The selected port or adapters, with a summary: 0, 193, 201, 101.
int zrtool_update_board_cfg(const char* file);
int zrtool_repair_board_cfg(const char* file);
// 1 when the CLI feature mask switches "-b" (bit 3) or "-br" (bit 5) off.
int zrtool_suppress_b_switch();
int zrtool_suppress_br_switch();
// Card reset by serial number (any case) or of ALL adapters.
int zrtool_main_activate(const char* serialOrAll);
int zrtool_main_activate_one_adapter(const char* serial);
int zrtool_main_activate_all_adapters();

// ---- image support check ----------------------------------------------------------
int zrtool_GetFlashImageSupportedAdapters(const char* flashImageFile);
int zrtool_display_FlashVersionInBinFile(const char* flashImageFile);
int zrtool_match_devices_with_dev_in_flash_file(const CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY* list, CNA_UINT32 count,
                                                const char* chipIDs);
// 1 when the adapter's chip revision is among the image's.
int zrtool_chipMatches(const char* adapterChip, const char* imageChips);
const char* zrtool_get_match_description(bool match);

// ---- XML discovery and update report -----------------------------------------------
// One device of the update input.
struct zrtool_device_entry {
    char device_id[128];
    int32_t device_id_found;
    char device_sn[32];
    int32_t device_sn_found;
    char action[32];
    int32_t action_found;
    char activate_now[24];
    char activate_requires_reboot[12];
    int32_t overlong;  // an identity value did not fit its field: the entry matches no adapter
};

int zrtool_main_discovery(const char* imagePath, const char* outXml, const char* inXml, int update,
                          zrtool_device_entry* entries, int count, int keep);
int zrtool_main_update(const char* imagePath, const char* outXml, const char* inXml);
int zrtool_iterate_devices(const char* imagePath, int update, zrtool_device_entry* entries, int count);
int zrtool_get_device_count(const char* inXml, int32_t* count);
int zrtool_get_device_info(const char* inXml, zrtool_device_entry* entries, int count);
const char* zrtool_get_tag_value(const char* line);
int ptool_display_device_info(const zrtool_device_entry* entries, int count);
int zrtool_discover_and_update(const char* imagePath);
int zrtool_get_infile_flash_version_v2(const char* imagePath);
const char* zrtool_get_action_value(const char* imageVersion, const char* activeVersion);
const char* zrtool_reformat_ver(const char* version);

namespace zrtool {
// A token equals one of the switch spellings, ignoring case; null places of
// a spelling table are unused.
bool spelled(const char* token, std::span<const char* const> spellings);
}  // namespace zrtool
