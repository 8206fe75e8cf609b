// The firmware-update plug-in as a host framework sees it: the record it
// hands in and the functions and variables it finds by name.
#pragma once

#include <cstddef>
#include <cstdint>

// One device as the host keeps it. The plug-in writes only the fields named
// here; the host's own bytes before and after them are never touched.
struct oem_adapter_info {
    char product[1024];       // 0x000
    char ifname[256];         // 0x400
    int32_t venid;            // 0x500
    int32_t devid;            // 0x504
    int32_t subvenid;         // 0x508
    int32_t subdevid;         // 0x50C
    int32_t word_510;         // 0x510, 0 for every node read
    int32_t busnumber;        // 0x514
    int32_t devicenumber;     // 0x518
    int32_t funcnumber;       // 0x51C
    char slot[16];            // 0x520
    char mac[20];             // 0x530
    int32_t word_544;         // 0x544, 1 for every node read
    char fwtype[256];         // 0x548
    char firmware_file[1024]; // 0x648
    int32_t active_major;     // 0xA48
    int32_t active_minor;     // 0xA4C
    int32_t active_sub;       // 0xA50
    int32_t image_major;      // 0xA54
    int32_t image_minor;      // 0xA58
    int32_t image_sub;        // 0xA5C
    unsigned char host_owned[27516 - 0xA60];  // 0xA60 to the end of the record
};

static_assert(sizeof(oem_adapter_info) == 27516);
static_assert(offsetof(oem_adapter_info, ifname) == 0x400);
static_assert(offsetof(oem_adapter_info, venid) == 0x500);
static_assert(offsetof(oem_adapter_info, devid) == 0x504);
static_assert(offsetof(oem_adapter_info, subvenid) == 0x508);
static_assert(offsetof(oem_adapter_info, subdevid) == 0x50C);
static_assert(offsetof(oem_adapter_info, word_510) == 0x510);
static_assert(offsetof(oem_adapter_info, busnumber) == 0x514);
static_assert(offsetof(oem_adapter_info, devicenumber) == 0x518);
static_assert(offsetof(oem_adapter_info, funcnumber) == 0x51C);
static_assert(offsetof(oem_adapter_info, slot) == 0x520);
static_assert(offsetof(oem_adapter_info, mac) == 0x530);
static_assert(offsetof(oem_adapter_info, word_544) == 0x544);
static_assert(offsetof(oem_adapter_info, fwtype) == 0x548);
static_assert(offsetof(oem_adapter_info, firmware_file) == 0x648);
static_assert(offsetof(oem_adapter_info, active_major) == 0xA48);
static_assert(offsetof(oem_adapter_info, active_minor) == 0xA4C);
static_assert(offsetof(oem_adapter_info, active_sub) == 0xA50);
static_assert(offsetof(oem_adapter_info, image_major) == 0xA54);
static_assert(offsetof(oem_adapter_info, image_minor) == 0xA58);
static_assert(offsetof(oem_adapter_info, image_sub) == 0xA5C);
static_assert(offsetof(oem_adapter_info, host_owned) == 0xA60);

#define ZR_EXPORT __attribute__((visibility("default")))

extern "C" {
ZR_EXPORT extern char* ZrCpVerRev;
ZR_EXPORT extern char* ZrCpXmlAltName;
ZR_EXPORT extern char* ZrCpXmlSwKeyExpPath;
ZR_EXPORT extern char* ZrLogFileName;
ZR_EXPORT extern char* g_DefaultDiscoveryXmlFile;
ZR_EXPORT extern char g_DiscoveryXmlFile[4096];
ZR_EXPORT extern int enable_debug;
ZR_EXPORT extern int log_enabled;
ZR_EXPORT extern int log_locked;
ZR_EXPORT extern int use_inbox_vncnic_drv;
ZR_EXPORT extern int eth_intf_name_not_added;

ZR_EXPORT int oem_get_debug_info(char* logFile);
ZR_EXPORT int oem_get_adapter_info(oem_adapter_info* records, int* count, char* imageDir);
ZR_EXPORT int oem_do_discovery_with_files(char* xmlFile, char* imageDir);
ZR_EXPORT int oem_do_flash_with_file(char* xmlFile, char* imageDir);
ZR_EXPORT int oem_do_full_flash_PCI(char* image, char, int, int bus, int device, int function);
ZR_EXPORT int get_interface_list(char*** names, int* count);
}
