// Flash of the R4V, Kestra and Vintra adapters: the SPI flash controller of
// the R4V chip, the flash layout table and its regions, board data, identity,
// per-port flags kept in flash, and the register, hardware and flash tests.
//
// The public entry points (vn_get_serial_id ... vn_check_wol_status) look up
// the chip family behind the interface on every call and hand the work to the
// R4V operations (vn_r4v_*) or the Kestra and Vintra operations (vn_kestra_*).
#pragma once

#include "driver/vn_types.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "flash records are little-endian");

// ---- flash geometry and region codes ---------------------------------------------

constexpr VN_UINT32 VN_FLASH_SECTOR_SIZE = 0x10000;   // erase unit
constexpr VN_UINT32 VN_FLASH_PAGE_SIZE = 4096;        // Kestra/Vintra transfer unit
constexpr VN_UINT32 VN_FLASH_LAYOUT_ADDR = 0x3F1000;  // the layout table on the adapter

constexpr VN_UINT32 VN_REGION_BOARD_DATA = 0x71;
constexpr VN_UINT32 VN_REGION_R4V_FW_IMAGE = 0x74;      // chip revisions up to 0x57
constexpr VN_UINT32 VN_REGION_DCBX_PORT0 = 0x76;
constexpr VN_UINT32 VN_REGION_USER_AREA = 0x80;         // R4V
constexpr VN_UINT32 VN_REGION_VPD = 0x81;
constexpr VN_UINT32 VN_REGION_FLASH_TEST = 0x84;
constexpr VN_UINT32 VN_REGION_DCBX_PORT1 = 0x85;
constexpr VN_UINT32 VN_REGION_NPAR_DEFAULT = 0x91;
constexpr VN_UINT32 VN_REGION_NPAR_ACTIVE = 0x93;
constexpr VN_UINT32 VN_REGION_FW_STATUS_PRIMARY = 0x95;
constexpr VN_UINT32 VN_REGION_FW_STATUS_SECONDARY = 0x96;
constexpr VN_UINT32 VN_REGION_FW_PRIMARY = 0x97;
constexpr VN_UINT32 VN_REGION_FW_SECONDARY = 0x98;
constexpr VN_UINT32 VN_REGION_DCBX_PORT2 = 0xA7;
constexpr VN_UINT32 VN_REGION_DCBX_PORT3 = 0xA8;

// A serial or part number that cannot be read from the VPD.
constexpr VN_STATUS VN_STATUS_VPD_FIELD_UNREADABLE = 43;

constexpr VN_UINT32 VN_VPD_READ_SIZE = 1024;     // bytes of region 0x81 searched
constexpr VN_UINT32 VN_VPD_FIELD_SIZE = 80;      // a VPD field text with its terminator
constexpr VN_UINT32 VN_VERSION_TEXT_SIZE = 32;   // version texts handed out
constexpr VN_UINT32 VN_ADAPTER_MODEL_SIZE = 9;   // 8 characters and the terminator
constexpr VN_UINT32 VN_MAC_TEXT_SIZE = 18;       // "XX:XX:XX:XX:XX:XX" and the terminator

// ---- the flash layout table ------------------------------------------------------

struct s_flash_layout_hdr {
    VN_UINT16 version;
    VN_UINT16 len;  // bytes of the whole table, header included
    VN_UINT16 checksum;
    VN_UINT16 reserved;
};
static_assert(sizeof(s_flash_layout_hdr) == 8);

struct s_flash_layout_entry {
    VN_UINT8 region;
    VN_UINT8 reserved0;
    VN_UINT8 attribute;
    VN_UINT8 reserved1;
    VN_UINT32 size;
    VN_UINT32 start_addr;
    VN_UINT32 end_addr;
};
static_assert(sizeof(s_flash_layout_entry) == 16);
static_assert(offsetof(s_flash_layout_entry, size) == 4 && offsetof(s_flash_layout_entry, start_addr) == 8);

// The header; `hdr.len` bytes in all, the entries following it. Handed out
// by vn_r4v_get_flt, released with vn_r4v_freemem.
struct FLASH_LAYOUT_TABLE {
    s_flash_layout_hdr hdr;
};

// Entries that lie wholly inside a table of `flt_size` bytes.
VN_UINT32 vn_flt_entry_count(VN_UINT32 flt_size);
// Copies entry k of the table (bounds checked against flt_size); false past the end.
bool vn_flt_entry(const FLASH_LAYOUT_TABLE* flt, VN_UINT32 flt_size, VN_UINT32 k, s_flash_layout_entry* out);

// ---- records in flash --------------------------------------------------------------

// R4V board configuration at flash 0x4000 (region 0x71).
struct tkr_board_info_t {
    VN_UINT32 header_version, board_mfg, board_type, board_num, chip_id, chip_minor, chip_major, chip_pkg,
        chip_lot, port_mask, peg_mask, icache_ok, dcache_ok, casper_ok, bd_family_type, led_default, unused16,
        unused17;
    VN_UINT32 mn_sync_mode, mn_sync_shift_cclk, mn_sync_shift_mclk, mn_wb_en, mn_crystal_freq, mn_speed, mn_org,
        mn_depth, mn_ranks_0, mn_ranks_1, mn_rd_latency_0, mn_rd_latency_1, mn_rd_latency_2, mn_rd_latency_3,
        mn_rd_latency_4, mn_rd_latency_5, mn_rd_latency_6, mn_rd_latency_7, mn_rd_latency_8;
    VN_UINT32 mn_dll_val[18];
    VN_UINT32 mn_mode_reg, mn_ext_mode_reg, mn_timing_0, mn_timing_1, mn_timing_2;
    VN_UINT32 sn_sync_mode, sn_pt_mode, sn_ecc_en, sn_wb_en, sn_crystal_freq, sn_speed, sn_org, sn_depth,
        sn_dll_tap, sn_rd_latency;
    VN_UINT32 unused_70_73[4];
    VN_UINT32 magic, mn_rdimm, mn_dll_override, sn_ranks_0, sn_ranks_1, sn_mode_reg, sn_ext_mode_reg,
        sn_ext_memtiming, sn_ext_memtiming2, sn_rdimm, sn_read_latency1, sn_read_latency2,
        sn_mem_ctrl_timing_reg, mc_ecc_enable, mc_pt_enable, sn_dll_tuning_override, sn_dll_tuning_delay0,
        sn_dll_tuning_delay1, sn_dll_tuning_delay2, mn_read_latency_override;
    VN_UINT32 coreclock_speed, subvend_subdev0, ncsi_enable, wol_mask, brdname0, brdname1, unused_100,
        subvend_subdev1, subvend_subdev2, subvend_subdev3, subvend_subdev4, subvend_subdev5, subvend_subdev6,
        subvend_subdev7, unused_108;
    VN_UINT32 vendor_id_0, device_id_0, device_id_1, device_id_2, device_id_3, device_id_4, device_id_5,
        device_id_6, device_id_7, payload_size, rd_req_size, unused_120, unused_121, ddr_tuning_3d0,
        ddr_tuning_480, ddr3, phy_type, ncsi_pkgid, ncsi_reserved, fn_setup_reg0, fn_setup_reg1;
    VN_UINT32 class_code_0, class_code_1, class_code_2, class_code_3, class_code_4, class_code_5, class_code_6,
        class_code_7, unused_138, maxim_default, temperature_low, temperature_action, temperature_therm_trip;
    VN_UINT32 unused_143_148[6];
    VN_UINT32 feature_exclusivity;
    VN_UINT32 cap_mask_fn[16];
    VN_UINT32 unused_166_199[34];
    VN_UINT32 oem_device_type;
    VN_UINT32 unused_201_511[311];
    struct {
        VN_UINT32 lo, hi;
    } mac_address[16];
    VN_UINT32 unused_544_1021[477];
    VN_UINT32 feature_mask;
    VN_UINT32 checksum;
};
static_assert(sizeof(tkr_board_info_t) == 4092);
static_assert(offsetof(tkr_board_info_t, mn_sync_mode) == 72 && offsetof(tkr_board_info_t, mn_dll_val) == 148 &&
              offsetof(tkr_board_info_t, sn_crystal_freq) == 256 && offsetof(tkr_board_info_t, sn_speed) == 260 &&
              offsetof(tkr_board_info_t, magic) == 296 && offsetof(tkr_board_info_t, wol_mask) == 388 &&
              offsetof(tkr_board_info_t, brdname0) == 392 && offsetof(tkr_board_info_t, vendor_id_0) == 436 &&
              offsetof(tkr_board_info_t, class_code_0) == 520 &&
              offsetof(tkr_board_info_t, temperature_therm_trip) == 568 &&
              offsetof(tkr_board_info_t, feature_exclusivity) == 596 &&
              offsetof(tkr_board_info_t, oem_device_type) == 800 && offsetof(tkr_board_info_t, mac_address) == 2048 &&
              offsetof(tkr_board_info_t, feature_mask) == 4084);

// R4V user area at flash 0x3E8000 (region 0x80).
struct tkr_user_info_t {
    VN_UINT8 flash_md5[1024];
    VN_UINT32 bootld_version, bootld_size, image_version, image_size, primary_status, secondary_present;
    VN_UINT64 mac_addr[128];
    VN_UINT32 sub_sys_id;
    VN_UINT8 serial_num[32];
    VN_UINT32 bios_version;
    VN_UINT32 pxe_enable;
    VN_UINT32 vlan_tag[4];
    VN_UINT32 vprop_pfn, vprop_pfn2, drv_init_timeout, drv_reset_ack_timeout, fw_capabilities;
    VN_UINT32 drv_scratch[8];
    VN_UINT32 ibft_enable, ncsi_enable, wol_enable;
    VN_UINT32 parity_control;
};
static_assert(sizeof(tkr_user_info_t) == 2200);
static_assert(offsetof(tkr_user_info_t, primary_status) == 1040 && offsetof(tkr_user_info_t, mac_addr) == 1048 &&
              offsetof(tkr_user_info_t, sub_sys_id) == 2072 && offsetof(tkr_user_info_t, bios_version) == 2108 &&
              offsetof(tkr_user_info_t, pxe_enable) == 2112 && offsetof(tkr_user_info_t, wol_enable) == 2192 &&
              offsetof(tkr_user_info_t, parity_control) == 2196);

constexpr VN_UINT32 VN_R4V_BOARD_ADDR = 0x4000;
constexpr VN_UINT32 VN_R4V_USER_AREA_ADDR = 0x3E8000;

// Kestra and Vintra board data (region 0x71).
struct kestra_mac_record {
    VN_UINT32 mac_low, mac_high;
};

struct kestra_board_info_t {
    VN_UINT32 signature, version, attribute, length;
    VN_UINT32 unused1[3];
    VN_UINT32 checksum;
    VN_UINT32 unused2[8];
    VN_UINT32 feature_exclusivity;
    VN_UINT32 cap_mask_fn[16];
    VN_UINT32 pxe_enable;
    VN_UINT32 ibft_enable;
    VN_UINT32 unused3[221];
    kestra_mac_record mac_address[16];
    VN_UINT32 unused4[224];
    VN_UINT32 eport_stuff[512];
    VN_UINT32 unused5[512];
    VN_UINT32 subvend_subdev_nic, subvend_subdev_fcoe, subvend_subdev_iscsi;
    VN_UINT32 board_name_0, board_name_1, port_mask;
    VN_UINT32 unused6[10];  // its first 8 bytes: the adapter model text
    VN_UINT32 device_id_nic, device_id_fcoe, device_id_iscsi;
    VN_UINT32 unused7[13];
    VN_UINT32 sn_ecc_en, sn_wb_en, unused8, sn_speed, sn_org, sn_depth, unused9;
    VN_UINT32 sn_mode_reg, sn_ext_mode_reg, sn_ext_mode2_reg, sn_memtiming, sn_ext_memtiming, sn_ext_memtiming2,
        sn_width;
    VN_UINT32 feature_mask;
    VN_UINT32 wol_mask;
    VN_UINT32 unused10[464];
};
static_assert(sizeof(kestra_board_info_t) == 8192);
static_assert(offsetof(kestra_board_info_t, checksum) == 28 && offsetof(kestra_board_info_t, pxe_enable) == 132 &&
              offsetof(kestra_board_info_t, mac_address) == 1024 &&
              offsetof(kestra_board_info_t, subvend_subdev_nic) == 6144 &&
              offsetof(kestra_board_info_t, unused6) == 6168 && offsetof(kestra_board_info_t, sn_speed) == 6284 &&
              offsetof(kestra_board_info_t, wol_mask) == 6332);

constexpr VN_UINT32 VN_KESTRA_BOARD_CHECKSUM_SPAN = 20480;  // bytes summed to zero

// Status record at the start of regions 0x95 and 0x96.
struct VNTOOLS_IMAGE_STATUS_REGION {
    VN_UINT8 ImageStatusMask;
    VN_UINT8 GenerationNumber[2];
    VN_UINT8 Reserved[5];
    VN_UINT8 ChecksumRegion[4];
    VN_UINT8 Signature[4];
};
static_assert(sizeof(VNTOOLS_IMAGE_STATUS_REGION) == 16);
constexpr VN_UINT32 VN_IMAGE_STATUS_SIGNATURE = 0xFACEFADE;

// Aggregate R4V board information.
struct VNR4VBORDINFO {
    char active_fw_version[32];
    char flashed_fw_version[32];
    char bios_version[32];
    char serial_num[32];
    char curr_mac_port[32];
    char driver_version[32];
    VN_UINT32 chip_revision, board_model, duplex, link_speed, link_state, core_clock, mem_clock, crystal_freq,
        j_temp, ssys_id, icache_status, dcache_status;
    VN_UINT64 efuse_id;
};
static_assert(sizeof(VNR4VBORDINFO) == 248);

// The driver's "dcb_config" answer.
struct vntools_dcb_cfg {
    VN_UINT16 hdr;
    VN_UINT8 reserved[5];
    VN_UINT8 pfc_map;
    VN_UINT8 prio_tc[8];
    VN_UINT8 pg_bw[8];
    VN_UINT8 tsa_algo[8];
    VN_UINT32 dcb_app[8];
};
static_assert(sizeof(vntools_dcb_cfg) == 64);

// ---- R4V SPI flash controller (the caller has bound the interface) --------------------

extern int g_rom_locked;  // 123 while this process holds the flash semaphore

int rom_lock();
int rom_unlock();
int rom_cleanup_lock();
VN_STATUS vn_rom_lock();
int vn_pcie_sem_lock();
int vn_pcie_sem_unlock();
int wait_rom_done();
int wait_rom_busy();
// Without the semaphore: the caller holds it.
int do_rom_rdsr(VN_UINT32* val);
int rom_wrsr(VN_UINT32 data);
int rom_wip_poll();
int rom_wren();
int rom_wrdi();
int rom_se(VN_UINT32 addr);
int do_rom_se(VN_UINT32 addr);
int do_rom_be(VN_UINT32 addr);
int do_rom_indirect_read(VN_UINT32 addr, VN_UINT32* data);
int do_rom_fast_read_inline(VN_UINT32 addr, VN_UINT32* data);
int do_rom_fast_read(VN_UINT32 addr, VN_UINT32* data);
int do_rom_direct_read(VN_UINT32 addr, VN_UINT32* data);
int do_rom_fast_write(VN_UINT32 addr, VN_UINT32 data);
// Each takes and releases the semaphore around one command.
int rom_rdsr(VN_UINT32* val);
int rom_be(VN_UINT32 addr);
int rom_fast_read(VN_UINT32 addr, VN_UINT32* data);
int rom_direct_read(VN_UINT32 addr, VN_UINT32* data);
int rom_fast_write(VN_UINT32 addr, VN_UINT32 data);
// Protection (VN_STATUS values or -1).
VN_STATUS flash_unlock();
VN_STATUS flash_lock();
VN_STATUS check_flash_lock(char* hDevice);
void halt_pegs();
void resume_pegs();

// ---- R4V layout table and regions -------------------------------------------------------

VN_STATUS vn_internal_r4v_get_flt(char* hDevice, FLASH_LAYOUT_TABLE** pflt, VN_UINT32* size);
// The table's entry for `region`, looked up in the adapter's own table.
VN_STATUS vn_internal_r4v_find_flt_entry(char* hDevice, VN_UINT32 region, s_flash_layout_entry* entry);
VN_STATUS VNR4VGetFlashLayoutEntry(char* hDevice, FLASH_LAYOUT_TABLE* pflt, VN_UINT32 flt_size, VN_UINT32 region,
                                   s_flash_layout_entry* pfle);
VN_STATUS vn_get_flash_region_size(char* hDevice, VN_UINT32 region, VN_UINT32* size);
VN_STATUS vn_internal_r4v_read_flash_region(char* device, VN_UINT32 base, VN_SIZE size, PVN_UINT32 ptr_32);
VN_STATUS vn_internal_r4v_read_flash_region_part(char* device, VN_UINT32 region, VN_UINT32 offset, VN_UINT32 size,
                                                 void* buffer);
VN_STATUS vn_internal_r4v_write_flash_region(char* hDevice, VN_UINT32 region, VN_SIZE size, PVN_UINT32 ptr32);
// `size` counts 32-bit words.
int get_tkr_flash_block(VN_UINT32 base, VN_UINT32 size, VN_UINT32* buf);
VN_STATUS vn_r4v_freemem(void* data);
VN_STATUS read_flash_to_mem(char* hDevice, void* addr, VN_UINT32 offset, VN_UINT32 size);
VN_STATUS write_flash_from_mem(char* hDevice, const void* addr, VN_UINT32 offset, VN_UINT32 size);

// ---- R4V board data, identity, flags, chip reset ---------------------------------------------

void fill_mac_address(VN_UINT32 lo, VN_UINT32 hi, VN_UINT8* mac);
VN_STATUS vn_r4v_get_chip_model(char* hDevice, VN_UINT32* chip_model);
VN_STATUS vn_r4v_get_chip_revision_bin(char* hDevice, VN_UINT32* chiprev);
VN_STATUS vn_r4v_get_bus_width(char* hDevice, VN_UINT32* mkBusWidth);
int get_brdtype_from_flash(VN_UINT32* brdtype);
VN_STATUS vn_r4v_get_brdtype(char* hDevice, VN_UINT32* brdtype);
VN_STATUS vn_r4v_get_brdtype_from_flash(char* hDevice, VN_UINT32* brdtype);
VN_STATUS vn_r4v_get_ssys_id(char* hDevice, VN_UINT32* ssys_id);
VN_STATUS vn_r4v_get_ssys_id_flash(char* hDevice, VN_UINT32* ssys_id);
VN_STATUS vn_r4v_get_efuse_id(char* hDevice, VN_UINT64* efuse_id);
VN_STATUS vn_get_boardinfo(char* hDevice, tkr_board_info_t* boardinfo);
VN_STATUS vn_get_user_area(char* hDevice, tkr_user_info_t* userarea);
VN_STATUS vn_r4v_get_mem_clock(char* hDevice, VN_UINT32* clock);
VN_STATUS vn_r4v_get_crystal_freq(char* hDevice, VN_UINT32* freq);
VN_STATUS vn_r4v_get_core_clock(char* hDevice, VN_UINT32* clock);
VN_STATUS vn_r4v_get_fw_flash_version(char* hDevice, char* str);   // VN_VERSION_TEXT_SIZE bytes
VN_STATUS vn_r4v_get_bios_version(char* hDevice, char* str);       // VN_VERSION_TEXT_SIZE bytes
VN_STATUS vn_r4v_get_adapter_model(char* hDevice, VN_UINT8* adapter_model);  // VN_ADAPTER_MODEL_SIZE bytes
VN_STATUS vn_r4v_get_serial_id(char* hDevice, char* serial_id);    // VN_VPD_FIELD_SIZE bytes
VN_STATUS vn_r4v_get_partnumber(char* hDevice, char* partnumber);  // VN_VPD_FIELD_SIZE bytes
VN_STATUS vn_r4v_read_flashed_mac(char* hDevice, VN_UINT8* mac_list);    // 48 bytes
VN_STATUS vn_r4v_get_camram_macaddr(char* hDevice, VN_UINT8* mac_list);  // 48 bytes
// Appends the MAC text to the text in macbuffer; `size` bounds the whole text
// when positive.
VN_STATUS vn_r4v_get_permanent_mac(char* hDevice, char* macbuffer, VN_SIZE size);
VN_STATUS vn_r4v_check_wol_mask(char* hDevice, VN_UINT32* status);
VN_STATUS vn_r4v_check_wol_status(char* hDevice, VN_UINT32* status);
VN_STATUS vn_r4v_change_wol_status(char* hDevice, VN_UINT32 enable);
VN_STATUS vn_r4v_check_pxe_status(char* hDevice, VN_UINT32* status);
VN_STATUS vn_r4v_change_pxe_status(char* hDevice, VN_UINT32 enable);
VN_STATUS vn_r4v_check_parity_control_field(char* hDevice, VN_UINT32* status, VN_UINT32* parity_err_count);
VN_STATUS vn_r4v_change_parity_control_field(char* hDevice, VN_UINT32 status);
VN_STATUS vn_r4v_get_beacon_state(char* hDevice, VN_UINT32* state);
VN_STATUS vn_r4v_get_local_dcbx_params(char* hDevice, PVN_UINT32 ptr32, PVN_UINT32 buff_len);
VN_STATUS vn_r4v_set_local_dcbx_params(char* hDevice, PVN_UINT32 ptr32, PVN_UINT32 buff_len);
// VPD keyword search of region 0x81; vpdData holds VN_VPD_FIELD_SIZE bytes.
VN_STATUS GetVPDField(char* deviceHandle, const char* vpdTag, char* vpdData);
VN_STATUS KestraGetVPDField(char* deviceHandle, const char* vpdTag, char* vpdData);
// The same search on a VPD already read (0, 14 markers missing, 19 absent).
VN_STATUS vn_vpd_find_keyword(const VN_UINT8* vpd, VN_UINT32 vpd_size, const char* vpdTag, char* vpdData);
VN_UINT32 vn_verifyVpdStartTag(const VN_UINT8* pVpdBuffer, VN_UINT32 vpdSize);
VN_UINT32 vn_verifyVpdEndTag(const VN_UINT8* pVpdBuffer, VN_UINT32 vpdSize);
VN_STATUS vn_get_board_info(char* hDevice, VNR4VBORDINFO* record);
VN_STATUS vn_nic_chip_reset(char* hDevice);
VN_STATUS chip_reset_interface_exists(const char* fname);

// ---- R4V tests and small helpers ------------------------------------------------------------

VN_STATUS vn_r4v_cr_test(char* hDevice, VN_UINT32* status);
VN_STATUS vn_r4v_hw_test(char* hDevice, VN_UINT32* status);  // failing check as a negative number
// info: *size_str bytes (at least 128).
VN_STATUS vn_r4v_eeprom_test(char* hDevice, VN_UINT32* status, char* info, unsigned int* size_str);
VN_STATUS vn_get_dcbx_tlv(char* device, void* dcb_buffer, VN_UINT32 type, VN_UINT32 reserved);
int vn_get_local_port_number(char* devname);
void print_mac(const VN_UINT8* macaddr, void* fp);  // fp: a FILE*
int is_vnic_card(VN_UINT32 ssys_id);
VN_STATUS vn_get_bus_speed(char* hDevice, VN_UINT32* mkBusSpeed);

// ---- Kestra and Vintra flash ------------------------------------------------------------------

VN_STATUS vn_kestra_read_page_from_flash_offset(char* interface, VN_UINT64 offset, void* buffer, VN_UINT32 size);
VN_STATUS vn_kestra_read_flash_from_offset(char* interface, VN_UINT64 offset, void* buffer, VN_UINT32 size);
VN_STATUS vn_kestra_erase_flash_secotr(char* interface, VN_UINT64 sector_addr);
VN_STATUS vn_kestra_write_flash_chunck(int fd, VN_UINT64 offset, const void* buffer, VN_UINT32 size);
VN_STATUS vn_kestra_write_flash_from_offset(char* interface, VN_UINT64 offset, const void* buffer, VN_UINT32 size);
VN_STATUS vn_internal_kestra_get_flt(char* interface, FLASH_LAYOUT_TABLE** pflt, VN_UINT32* size);
VN_STATUS vn_internal_kestra_find_flt_entry(char* interface, VN_UINT32 region, s_flash_layout_entry* entry);
VN_STATUS VNKestraGetFlashLayoutEntry(char* interface, FLASH_LAYOUT_TABLE* pflt, VN_UINT32 flt_size,
                                      VN_UINT32 region, s_flash_layout_entry* pfle);
VN_STATUS vn_kestra_read_flash_region(char* interface, VN_UINT32 region, VN_SIZE size, PVN_UINT32 buffer);
VN_STATUS vn_kestra_read_flash_region_part(char* interface, VN_UINT32 region, VN_UINT32 offset, VN_UINT32 size,
                                           void* buffer);
VN_STATUS vn_kestra_write_flash_region(char* interface, VN_UINT32 region, VN_SIZE size, PVN_UINT32 buffer);
VN_UINT32 ValidateImageStatusRegion(const VNTOOLS_IMAGE_STATUS_REGION* region);
VN_STATUS check_latest_fw_region(char* interface, VN_UINT32* region);
VN_STATUS vn_kestra_get_fw_flash_version(char* interface, char* str, VN_UINT32 dev_id);  // VN_VERSION_TEXT_SIZE
VN_STATUS vn_kestra_get_bios_version(char* interface, char* str);

// ---- Kestra and Vintra board data and tests ----------------------------------------------------

extern const VN_UINT32 crb_hub_agt[64];
VN_UINT32 vntools_update32bitChecksum(void* buffer, VN_UINT32 number_of_bytes);
VN_STATUS vn_kestra_get_chip_revision_bin(char* interface, VN_UINT32* chip_rev);
VN_STATUS vn_kestra_get_chip_model(char* interface, VN_UINT32* chip_model);
VN_STATUS vn_kestra_get_serial_id(char* interface, char* text);    // VN_VPD_FIELD_SIZE bytes
VN_STATUS vn_kestra_get_partnumber(char* interface, char* text);   // VN_VPD_FIELD_SIZE bytes
VN_STATUS vn_kestra_get_ssys_id_flash(char* interface, VN_UINT32* ssys_id);
VN_STATUS vn_kestra_get_ssys_id(char* interface, VN_UINT32* ssys_id);
VN_STATUS vn_kestra_get_mem_clock(char* interface, VN_UINT32* clock);
VN_STATUS vn_kestra_get_adapter_model(char* interface, VN_UINT8* text);  // VN_ADAPTER_MODEL_SIZE bytes
// `size` bounds the text when positive, else VN_MAC_TEXT_SIZE bytes are assumed.
VN_STATUS vn_kestra_get_permanent_mac(char* interface, char* macbuffer, VN_SIZE size);
VN_STATUS vn_kestra_get_camram_macaddr(char* interface, VN_UINT8* mac_list);  // 96 bytes
VN_STATUS vn_kestra_check_pxe_status(char* interface, VN_UINT32* status);
VN_STATUS vn_kestra_check_wol_status(char* interface, VN_UINT32* status);
VN_STATUS vn_kestra_change_pxe_status(char* interface, VN_UINT32 enable);
VN_STATUS vn_kestra_change_wol_status(char* interface, VN_UINT32 enable);
VN_STATUS vn_kestra_get_local_dcbx_params(char* interface, PVN_UINT32 buffer, PVN_UINT32 buff_len);
VN_STATUS vn_kestra_set_local_dcbx_params(char* interface, PVN_UINT32 buffer, PVN_UINT32 buff_len);
VN_STATUS vn_kestra_eeprom_test(char* interface, VN_UINT32* status, char* info, unsigned int* size_str);
VN_STATUS vn_kestra_hw_test(char* interface, VN_UINT32* status);
VN_STATUS vn_get_dcbx_tlv_v2(char* interface, void* buffer, VN_UINT32* size);
VN_STATUS vn_kestra_enable_diag_mode(char* interface, VN_INT32* fd);
VN_STATUS vn_kestra_open_crb_fd(char* interface, VN_INT32* fd);
VN_STATUS kestra_crb_read(int crb_fd, VN_UINT32 addr, VN_INT32* value);
VN_STATUS kestra_crb_write(int crb_fd, VN_UINT32 addr, VN_INT32 value);
VN_STATUS vn_kestra_read_membar_offset(char* interface, VN_UINT64 offset, VN_UINT32* data);

// ---- dispatched entry points -------------------------------------------------------------------

VN_STATUS vn_get_serial_id(VN_ADAPTER_HANDLE hDevice, char* serial_id);
VN_STATUS vn_get_chip_revision_bin(VN_ADAPTER_HANDLE hDevice, VN_UINT32* chip_rev);
VN_STATUS vn_get_chip_model(VN_ADAPTER_HANDLE hDevice, VN_UINT32* chip_model);
VN_STATUS vn_get_ssys_id(VN_ADAPTER_HANDLE hDevice, VN_UINT32* ssys_id);
VN_STATUS vn_get_permanent_mac(VN_ADAPTER_HANDLE hDevice, PVN_PINT8 macbuffer, VN_SIZE size);
VN_STATUS vn_get_bios_version(VN_ADAPTER_HANDLE hDevice, PVN_PINT8 str);
VN_STATUS vn_get_fw_flash_version(VN_ADAPTER_HANDLE hDevice, PVN_PINT8 str);
VN_STATUS vn_get_adapter_model(VN_ADAPTER_HANDLE hDevice, PVN_UINT8 adapter_model);
VN_STATUS vn_r4v_get_flt(VN_ADAPTER_HANDLE hDevice, FLASH_LAYOUT_TABLE** pflt, PVN_UINT32 size);
// The entry for `region` in the adapter's layout table, found without a copy of the table.
VN_STATUS vn_find_flt_entry(VN_ADAPTER_HANDLE hDevice, VN_UINT32 region, s_flash_layout_entry* entry);
VN_STATUS vn_r4v_read_flash_region(VN_ADAPTER_HANDLE hDevice, VN_UINT32 base, VN_SIZE size, PVN_UINT32 ptr_32);
// `size` bytes from `offset` of a region, the words or pages that hold them
// read as a read of the whole region reads them (and kept within a pass over
// the adapters); VN_STATUS_INVALID_PARAM for a part reaching past the region.
VN_STATUS vn_read_flash_region_part(VN_ADAPTER_HANDLE hDevice, VN_UINT32 region, VN_UINT32 offset, VN_UINT32 size,
                                    void* buffer);
VN_STATUS vn_r4v_write_flash_region(VN_ADAPTER_HANDLE hDevice, VN_UINT32 region, VN_SIZE size, PVN_UINT32 ptr32);
VN_STATUS vn_check_pxe_status(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 status);
VN_STATUS vn_change_pxe_status(VN_ADAPTER_HANDLE hDevice, VN_UINT32 enable);
VN_STATUS vn_get_camram_macaddr(VN_ADAPTER_HANDLE hDevice, VN_UINT8 mac_list[]);
VN_STATUS vn_get_local_dcbx_params(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 ptr32, PVN_UINT32 buff_len);
VN_STATUS vn_set_local_dcbx_params(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 ptr32, PVN_UINT32 buff_len);
VN_STATUS vn_cr_test(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 status);
VN_STATUS vn_hw_test(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 status);
VN_STATUS vn_eeprom_test(VN_ADAPTER_HANDLE hDevice, VN_UINT32* status, char* info, unsigned int* size_str);
VN_STATUS vn_get_mem_clock(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 clock);
VN_STATUS vn_get_partnumber(VN_ADAPTER_HANDLE hDevice, PVN_PINT8 partnumber);
VN_STATUS vn_get_ssys_id_flash(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 ssys_id);
VN_STATUS vn_change_wol_status(VN_ADAPTER_HANDLE hDevice, VN_UINT32 enable);
VN_STATUS vn_check_wol_status(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 status);
VN_STATUS vn_get_brdtype(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 brdtype);
VN_STATUS vn_get_crystal_freq(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 freq);
VN_STATUS vn_get_core_clock(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 clock);
VN_STATUS vn_get_efuse_id(VN_ADAPTER_HANDLE hDevice, PVN_UINT64 efuse_id);
VN_STATUS vn_get_bus_width(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 BusWidth);
VN_STATUS vn_get_brdtype_from_flash(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 brdtype);
VN_STATUS vn_check_parity_control_field(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 status, PVN_UINT32 parity_err_count);
VN_STATUS vn_change_parity_control_field(VN_ADAPTER_HANDLE hDevice, VN_UINT32 status);
