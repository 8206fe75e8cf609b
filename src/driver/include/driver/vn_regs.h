// The register access layer: 32-bit CRB register and 64-bit memory access to
// the chip of one bound network interface, through the files the maker's NIC
// driver exposes under /sys/class/net/<if>/device/. The flash ROM access and
// every R4V operation stand on it; each such operation binds its interface
// first with set_tkr_interface and gives VN_STATUS 4 when that fails.
//
// Transfers return 0 when the whole size moved and -1 otherwise (a short
// transfer is a failure).
#pragma once

#include "driver/vn_types.h"

#include <cstddef>
#include <cstdint>

// One transport: 21 operation slots, any of which may be empty.
using drv_init_fn = int (*)();
using drv_rw_fn = int (*)(uint64_t off, uint32_t size, void* buf);
using drv_set_if_fn = int (*)(const char* name, int port);
using drv_wait_fn = int (*)();
using drv_intr_fn = int (*)();
using drv_addr_fn = uint64_t (*)();
using drv_mmap_fn = void* (*)();

struct drv_if_s {
    drv_init_fn drv_init;
    drv_rw_fn crb_read;
    drv_rw_fn crb_write;
    drv_rw_fn mem_read;
    drv_rw_fn mem_write;
    drv_rw_fn io_read;
    drv_rw_fn io_write;
    drv_rw_fn db_write;
    drv_rw_fn db_read;
    drv_set_if_fn set_if;
    drv_rw_fn config_read;
    drv_rw_fn config_write;
    drv_rw_fn dma_to_card;
    drv_rw_fn dma_to_host;
    drv_wait_fn wait4work;
    drv_intr_fn intr_reset;
    drv_intr_fn intr_get;
    drv_addr_fn dma_base_addr;
    drv_addr_fn dma_phys_base_addr;
    drv_mmap_fn my_mmap;
    drv_addr_fn dma_buff_size;
};
using drv_if_t = drv_if_s;

// ---- register and memory access ---------------------------------------------------

int tkr_crb_read(uint32_t reg, uint32_t* value);
// As tkr_crb_read; `reached` also tells whether the read got to the chip
// (a whole or a short transfer), for registers that act on being read.
int tkr_crb_read_reached(uint32_t reg, uint32_t* value, bool* reached);
// The register value itself; 0xFFFFFFFF when the read fails (what a dead bus
// returns), so polling loops see an all-ones word rather than stale data.
uint32_t tkr_crb_read_val(uint32_t reg);
int tkr_crb_write(uint32_t reg, const uint32_t* value);
int tkr_crb_writelit(uint32_t reg, int32_t value);
int tkr_imb_read(uint32_t off, uint64_t* value);
int tkr_imb_write(uint32_t off, const uint64_t* value);
int tkr_imb_block_read(uint32_t off, uint64_t* buf, uint32_t n);
int tkr_imb_block_write(uint32_t off, const uint64_t* buf, uint32_t n);
int tkr_imb_writelit64(uint32_t off, uint64_t value);
int tkr_data_read(uint64_t addr, uint64_t* value);
int tkr_data_write(uint64_t addr, const uint64_t* value);
int tkr_data_writelit64(uint64_t addr, uint64_t value);
int tkr_pci_config_read(uint32_t off, uint32_t size, void* buf);
int tkr_pci_config_write(uint32_t off, uint32_t size, const void* buf);
int tkr_db_read(uint64_t addr, uint32_t size, void* buf);
int tkr_db_write(uint64_t addr, uint32_t size, const void* buf);
int tkr_io_read(uint64_t addr, uint32_t size, void* buf);
int tkr_io_write(uint64_t addr, uint32_t size, const void* buf);
int tkr_dma_to_card(uint64_t off, uint32_t size, void* buf);
int tkr_dma_to_host(uint64_t off, uint32_t size, void* buf);
int tkr_xport_wait4work();
uint64_t tkr_dma_base_addr();
uint64_t tkr_dma_phys_base_addr();
uint64_t tkr_dma_buff_size();
void* my_mmap();

// ---- binding and probing ------------------------------------------------------------

// Binds `name` (0), or -1 when it is not one of the maker's interfaces (the
// earlier binding stays), or 1 when no transport can be selected at all.
int set_tkr_interface(const char* name, int port);
int mksys_is_marlix_interface(const char* if_name);
int mksys_has_sysfs_diag();
// What names the bound device (its diagnostic-mode file), null when none is bound.
const char* tkr_bound_device();
int tkr_drv_init();
int tkr_nic_init();

// The selected transport row, -1 before selection.
int tkr_selected_transport();

// ---- access trace, transport lock, misc ---------------------------------------------

int tkr_crb_debug(int prints, int delays);
unsigned long tkr_xport_lock();
void tkr_xport_unlock(unsigned long flags);
// The 2 KiB-aligned shadow area (0x3C8000 bytes of 0xEF).
void* tkr_epg_shadow_init();
[[noreturn]] void panic(const char* errstr);

// Defined with the flash ROM access: releases the flash semaphore when this
// process still holds it.
int rom_cleanup_lock();
