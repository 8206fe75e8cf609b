// Single pieces of an adapter's flash and firmware state on adapters of the
// hardware tool library: raw regions and the layout table, the firmware
// mini-dump and its capture state, the boot modes of the storage functions,
// and the NIC boot-code versions.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cna/cna_cache.h"
#include "cna/cna_flash.h"
#include "cna/cna_flash_steps.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_npar.h"
#include "cna/cna_mk.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/cna_vnfu.h"
#include "cna/cna_vnglue.h"
#include "driver/vn_flash.h"
#include "driver/vn_sriov.h"
#include "driver/vn_text.h"
#include "flash/vnfu_rom.h"
#include "flash/vnfu_update.h"

namespace {

using cnaflash::ToolHandle;

// The common start of the port-level calls: the library, the port, access
// mode 3 and a tool-library handle on its interface.
CNA_STATUS open_port(CNA_HANDLE portHandle, ToolHandle& th) {
    // Each step has its own status, so a caller can tell a missing library, a bad handle and an
    // unsuited port apart. The interface is opened last, so after an earlier return th has not
    // been opened at all.
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    cna_port_data* pd = nullptr;
    if (cnaParsePortHandle(portHandle, &pd) != 0) return CNA_STATUS_INVALID_HANDLE;
    if (pd->accessMode != CNA_ACCESS_MODE_MK) return CNA_STATUS_NOT_SUPPORTED;
    VN_STATUS vs = th.open(pd->netCfgGuid);
    return vs ? cnaVNStatusToCNAStatus(vs) : 0;
}

// A region call reaches no further than the region the layout gives: past
// its end lie the next region's bytes.
bool fits_region(const ToolHandle& th, CNA_UINT32 region, CNA_UINT32 bytes) {
    // The limit comes from the adapter's own layout, and a failed lookup counts as not fitting. A
    // request for exactly the region's size passes: with size 0x1000, 0x1000 bytes are accepted,
    // while 0x1001 are logged and refused.
    VN_UINT32 size = 0;
    if (vn_get_flash_region_size(th.h, region, &size) != VN_STATUS_SUCCESS) return false;
    if (bytes <= size) return true;
    CNA_LOG_ERROR("flash region 0x%x holds %u bytes, %u asked for", region, size, bytes);
    return false;
}

// A null out is skipped, so a caller may leave out a text it does not want. size is the room in
// out, not the length of the text.
void copy_text(char* out, CNA_UINT32 size, const std::string& text) {
    if (out) vn::text::copy_cut(out, size, text.data(), text.size());
}

}  // namespace

// ---- regions and the layout table ----

CNA_STATUS cnaWQGetOptionRomLayout(CNA_HANDLE portHandle, void* pflt_local, CNA_UINT32* size) {
    ToolHandle th;
    if (CNA_STATUS st = open_port(portHandle, th)) return st;
    // pflt_local and size go on as given, and any failure of the read comes back as the one status
    // CNA_STATUS_FLASH_INVALID_DATA.
    if (cnaVNFUGetFlashLayoutTable(th.h, static_cast<VNFU_FLASH_LAYOUT_TABLE*>(pflt_local), size) != 0) {
        CNA_LOG_DEBUG("cnaWQGetOptionRomLayout: cnaVNFUGetFlashLayoutTable() failed");
        return CNA_STATUS_FLASH_INVALID_DATA;
    }
    return 0;
}

// On success the caller owns *ppflt, a single calloc block to be released with free. Both outputs
// are cleared before the port is opened, so a later failure leaves a null table and size 0 instead
// of old values.
CNA_STATUS cnaWQGetOptionRomLayout2(CNA_HANDLE portHandle, CNA_FLASH_LAYOUT_TABLE** ppflt, CNA_UINT32* pfltsize) {
    if (!ppflt || !pfltsize) return CNA_STATUS_INVALID_PARAM;
    *ppflt = nullptr;
    *pfltsize = 0;
    ToolHandle th;
    if (CNA_STATUS st = open_port(portHandle, th)) {
        // These three statuses come from open_port's own checks and are returned without an error
        // line; a failure to open the interface is logged.
        if (st != CNA_STATUS_INVALID_HANDLE && st != CNA_STATUS_NOT_SUPPORTED && st != CNA_STATUS_LIBRARY_NOT_LOADED)
            CNA_LOG_ERROR("cnaWQGetOptionRomLayout2() cna_open_handle() returned error %u", st);
        return st;
    }
    FLASH_LAYOUT_TABLE* flt = nullptr;
    VN_UINT32 fltSize = 0;
    VN_STATUS vs = vn_r4v_get_flt(th.h, &flt, &fltSize);
    // Frees the library's table on every return below, including the one where vn_r4v_get_flt
    // reports an error but has set flt. It copies the pointer, so it has to be set up after that
    // call.
    struct Release {
        FLASH_LAYOUT_TABLE* t;
        ~Release() {
            if (t) vn_r4v_freemem(t);
        }
    } release{flt};
    if (vs != 0) {
        CNA_LOG_ERROR("cnaWQGetOptionRomLayout2() vn_r4v_get_flt() failed with error %u", vs);
        return cnaVNStatusToCNAStatus(vs);
    }
    // The received size is tested before hdr.len is read, so a short answer is refused without
    // looking into its header.
    if (!flt || fltSize < 24) {
        CNA_LOG_ERROR("cnaWQGetOptionRomLayout2() vn_r4v_get_flt() response buffer too small at 0x%x bytes", fltSize);
        return CNA_STATUS_ERROR_READ_FLT_IMAGE;
    }
    // The header's length counts the entries; only those received are read.
    CNA_UINT32 count = std::min<CNA_UINT32>(flt->hdr.len / 16, vn_flt_entry_count(fltSize));
    // Zero comes from a header length below 16 as well as from an answer without a whole entry.
    // With hdr.len 160 the header claims 10 entries; if the bytes received hold 8, count is 8 and
    // the last two are dropped.
    if (count == 0) {
        CNA_LOG_ERROR("cnaWQGetOptionRomLayout2() Invalid FLT Region Count [%u]", count);
        return CNA_STATUS_ERROR_READ_FLT_IMAGE;
    }
    // The block is the fixed 8 bytes in front of the region array plus one element per entry. The
    // product is formed in size_t, and the same total is later reported through Size and
    // *pfltsize.
    const size_t bytes = 8 + sizeof(CNA_FLASH_LAYOUT_TABLE_REGION) * size_t{count};
    auto* out = static_cast<CNA_FLASH_LAYOUT_TABLE*>(std::calloc(1, bytes));
    if (!out) {
        CNA_LOG_ERROR("cnaWQGetOptionRomLayout2() malloc(CNA_FLASH_LAYOUT_TABLE) failed");
        return CNA_STATUS_MALLOC_ERROR;
    }
    out->NoOfRegions = count;
    out->Size = static_cast<CNA_UINT32>(bytes);
    for (CNA_UINT32 k = 0; k < count; ++k) {
        // e is cleared on each pass, so no field carries over from the entry before. k stays below
        // vn_flt_entry_count(fltSize), which keeps each index within the bytes received.
        s_flash_layout_entry e{};
        vn_flt_entry(flt, fltSize, k, &e);
        out->Region[k].Region = e.region;
        out->Region[k].Size = e.size;
        out->Region[k].ReadOnly = e.reserved1;
        out->Region[k].Offset = e.start_addr;
    }
    *ppflt = out;
    *pfltsize = out->Size;
    return 0;
}

CNA_STATUS cnaWQGetOptionRomRegion(CNA_HANDLE portHandle, CNA_UINT32 region, CNA_UINT32 bufsize, CNA_UINT8* buffer) {
    ToolHandle th;
    if (CNA_STATUS st = open_port(portHandle, th)) return st;
    // The order of the tests matters: the read starts only with a buffer present and a length the
    // region can hold. All three refusals share one status and one debug line.
    if (!buffer || !fits_region(th, region, bufsize) || cnaVNFUReadFlashRegion(th.h, region, bufsize, buffer) != 0) {
        CNA_LOG_DEBUG("cnaWQGetOptionRomRegion: cnaVNFUReadFlashRegion(0x%x) failed", region);
        return CNA_STATUS_FLASH_INVALID_DATA;
    }
    return 0;
}

CNA_STATUS cnaWQSetOptionRomRegion(CNA_HANDLE portHandle, CNA_UINT32 region, CNA_UINT32 bufsize, CNA_UINT8* buffer) {
    // Declared ahead of th and so destroyed after it: the change spans the whole life of the tool
    // handle, not just the write.
    const cna::ChangeCall change;
    ToolHandle th;
    if (CNA_STATUS st = open_port(portHandle, th)) return st;
    // Length and buffer are checked before the first byte is written, so a request longer than the
    // region changes nothing instead of running into the next one.
    if (!buffer || !fits_region(th, region, bufsize) || cnaVNFUWriteFlashRegion(th.h, region, bufsize, buffer) != 0) {
        CNA_LOG_DEBUG("cnaWQSetOptionRomRegion: cnaVNFUWriteFlashRegion(0x%x) failed", region);
        return CNA_STATUS_FLASH_INVALID_DATA;
    }
    return 0;
}

CNA_STATUS cnaGetFirmwareDump(CNA_HANDLE portHandle, CNA_INT8* minidump_file, CNA_UINT64* dumpSize,
                              CNA_UINT64* dumpType, CNA_UINT64* reserved1) {
    ToolHandle th;
    if (CNA_STATUS st = open_port(portHandle, th)) return st;
    // The file name and the three outputs pass straight to the driver call. Nothing is preset
    // here, so after an early return the outputs still hold what the caller put there.
    VN_STATUS vs = vn_get_fw_mini_dump(th.h, minidump_file, dumpSize, dumpType, reserved1);
    return vs ? cnaVNStatusToCNAStatus(vs) : 0;
}

// ---- mini-dump state of every port ----

CNA_STATUS cnaSetAdapterFwMiniDumpState(CNA_HANDLE adapterHandle, CNA_UINT32 cna_state) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    // Held until the function returns, so the reads and writes on all the ports happen under one
    // hold of the access mutex.
    cna::AccessMutexGuard guard;
    if (CNA_STATUS st = guard.take()) return st;
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = cnaParseAdapterHandle(adapterHandle, &a)) return st;
    // A demo adapter reports success and no port is opened.
    if (a->accessMode == CNA_ACCESS_MODE_DEMO) return 0;
    if (a->accessMode != CNA_ACCESS_MODE_MK) return CNA_STATUS_NOT_SUPPORTED;
    CacheCNAPort* rec = FindCacheCNAAdapterBySN(a->serialNo);
    if (!rec) return CNA_STATUS_INVALID_HANDLE;
    // Opens the port with this index, runs op on it and closes it again, whatever op returned. If
    // the open fails there is nothing to close, and op does not run. A port handle therefore lives
    // for one operation only.
    auto on_port = [adapterHandle](CNA_UINT32 index, auto&& op) {
        CNA_HANDLE port = 0;
        CNA_STATUS st = mkOpenPortByAdapter(adapterHandle, index, &port);
        if (st != 0) {
            CNA_LOG_ERROR("cnaOpenPortByAdapter() failed on portindex %u with error %u:%s", index, st,
                          cnaGetStatusDescription(st));
            return st;
        }
        st = op(port);
        mkClosePort(port);
        return st;
    };
    // The two callbacks read and write the state of port i. They refer to on_port, a local that
    // outlives the call below, so ops must not be kept beyond this function.
    cnaflash::PortState ops{
        [&](CNA_UINT32 i, CNA_UINT32* s) { return on_port(i, [s](CNA_HANDLE p) { return mkGetFwMiniDumpState(p, s); }); },
        [&](CNA_UINT32 i, CNA_UINT32 s) { return on_port(i, [s](CNA_HANDLE p) { return mkSetFwMiniDumpState(p, s); }); },
    };
    return cnaflash::set_on_every_port(rec->CnaAdapterProperty.PhysicalPortIDCount, cna_state, ops);
}

// ---- boot information ----

CNA_STATUS cnaGetAdapterBootInfo(CNA_HANDLE adapterHandle, CNA_BOOTINFO_T* pBootInfo) {
    if (!pBootInfo) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* a = nullptr;
    if (CNA_STATUS st = cnaParseAdapterHandle(adapterHandle, &a)) return st;
    if (a->accessMode != CNA_ACCESS_MODE_MK) return CNA_STATUS_NOT_SUPPORTED;
    cnaVNFUInit();
    CacheCNAPort* rec = FindCacheCNAAdapterBySN(a->serialNo);
    if (!rec) {
        CNA_LOG_ERROR("cnaGetAdapterBootInfo: adapter not found in cache");
        return CNA_STATUS_INVALID_HANDLE;
    }
    ToolHandle th;
    if (VN_STATUS vs = th.open(reinterpret_cast<const char*>(rec->WMI_GuidInstName))) return cnaVNStatusToCNAStatus(vs);
    // The physical ports of the storage functions, each once, in function order.
    char* ifname = reinterpret_cast<char*>(rec->WMI_GuidInstName);
    std::vector<CNA_UINT32> ports;
    CNA_NPAR_PCI_CFG_T table{};
    // The function table is the preferred source of the ports. A table that was read but names no
    // storage function leaves the list empty; the fallback below is for a failed read.
    if (cnaNparGetPCIFunctionConfig(ifname, &table) == 0) {
        bool examined[4] = {};
        for (const auto& f : table.func_cfg) {
            // The range test has to come first, as port_num indexes examined. A function of
            // another type does not mark its port: entries (port 0, type 1), (port 1, type 2),
            // (port 0, type 3), (port 1, type 3) give the ports 1, 0.
            if (f.port_num >= 4 || examined[f.port_num] || (f.func_type != 3 && f.func_type != 2)) continue;
            examined[f.port_num] = true;
            ports.push_back(f.port_num);
        }
    } else {
        CNA_LOG_DEBUG("cnaGetAdapterBootInfo: cnaNparGetPCIFunctionConfig(%s) failed, force check physical ports 0,1",
                      ifname);
        ports = {0, 1};
    }
    // The callback turns each port's library status into an API status before collect_boot_info
    // sees it. It uses th and rec by reference, so both must stay valid until the call returns.
    return cnaflash::collect_boot_info(ports.data(), ports.size(), [&](CNA_UINT32 port, VNFU_BOOTINFO_T* info) {
        return cnaVNFUStatusToCNAStatus(
            vnfuGetPortBootInfo(th.h, rec->CnaAdapterProperty.DeviceID, port, info));
    }, pBootInfo);
}

CNA_STATUS cnaIsolateVelnorNics() { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS cnaRestoreVelnorNics() { return CNA_STATUS_NOT_SUPPORTED; }

// ---- NIC boot-code versions ----

namespace {

// Both readers below use this region number, one through the tool library and one through the
// storage library.
constexpr CNA_UINT32 kNicBootRegion = 0x2E;

// One size serves all three buffers, so each non-null buffer must have room for that many bytes.
void copy_texts(const cnaflash::BootTexts& t, CNA_INT8* pxe, CNA_INT8* fcode, CNA_INT8* efi, CNA_UINT32 size) {
    copy_text(pxe, size, t.pxe);
    copy_text(fcode, size, t.fcode);
    copy_text(efi, size, t.efi);
}

}  // namespace

CNA_STATUS mkGetNicBootVersions(CNA_HANDLE portHandle, CNA_INT8* pxe, CNA_INT8* fcode, CNA_INT8* efi,
                                CNA_UINT32 size) {
    cnaflash::BootTexts texts;
    // The first copy gives the caller's buffers a defined content before anything can fail. The
    // second, after the walk, also runs when the walk failed, so texts filled in up to then still
    // reach the caller.
    copy_texts(texts, pxe, fcode, efi, size);
    // The chain is walked over the first 256 KiB of the region, as if they
    // had been read whole, but only the bytes of each image's two records
    // are read: a few words or pages an image instead of the whole region.
    constexpr CNA_UINT32 kBootCodeBuffer = 262144;
    ToolHandle th;
    if (CNA_STATUS st = open_port(portHandle, th)) return st;
    // The whole 262144 bytes must lie in the region although far fewer are read. A region of
    // 196608 bytes is refused here, before the first read.
    if (!fits_region(th, kNicBootRegion, kBootCodeBuffer)) {
        CNA_LOG_DEBUG("cnaWQGetOptionRomRegion: cnaVNFUReadFlashRegion(0x%x) failed", kNicBootRegion);
        return CNA_STATUS_FLASH_INVALID_DATA;
    }
    auto read = [&th](size_t off, size_t n, CNA_UINT8* out) -> CNA_STATUS {
        VN_STATUS vs = vn_read_flash_region_part(th.h, kNicBootRegion, static_cast<VN_UINT32>(off),
                                                 static_cast<VN_UINT32>(n), out);
        if (vs == VN_STATUS_SUCCESS) return 0;
        CNA_LOG_DEBUG("mkGetNicBootVersions: reading %zu bytes at 0x%zx of flash region 0x%x failed: %u", n, off,
                      kNicBootRegion, vs);
        return CNA_STATUS_FLASH_INVALID_DATA;
    };
    CNA_STATUS st = cnaflash::nic_boot_versions(kBootCodeBuffer, read, true, "mkGetNicBootVersions", texts);
    copy_texts(texts, pxe, fcode, efi, size);
    return st;
}

CNA_STATUS wqGetNicBootVersions(CNA_HANDLE portHandle, CNA_INT8* pxe, CNA_INT8* fcode, CNA_INT8* efi,
                                CNA_UINT32 size) {
    // An invalid handle returns before the buffers are touched, unlike in mkGetNicBootVersions,
    // which fills them first. Library and access mode are checked by cnaGetNicBootVersions.
    cna_port_data* pd = nullptr;
    if (cnaParsePortHandle(portHandle, &pd) != 0) {
        CNA_LOG_DEBUG("wqGetNicBootVersions() - invalid handle");
        return CNA_STATUS_INVALID_HANDLE;
    }
    cnaflash::BootTexts texts;
    copy_texts(texts, pxe, fcode, efi, size);
    // The storage library reads a region only whole.
    CNA_UINT8* region = nullptr;
    CNA_UINT32 length = 0;
    if (CNA_STATUS st = cnaGetFlashRegion(pd->deviceHandle, kNicBootRegion, &region, &length)) return st;
    // Reads from the copy in memory and so cannot fail. It tests no bounds itself: off + n has to
    // stay within the length given to nic_boot_versions.
    auto read = [region](size_t off, size_t n, CNA_UINT8* out) -> CNA_STATUS {
        std::memcpy(out, region + off, n);
        return 0;
    };
    CNA_STATUS st = cnaflash::nic_boot_versions(length, read, false, "wqGetNicBootVersions", texts);
    // Released only after the walk, because read copies out of this block.
    std::free(region);
    copy_texts(texts, pxe, fcode, efi, size);
    return st;
}

CNA_STATUS cnaGetNicBootVersions(CNA_HANDLE portHandle, CNA_INT8* pxe, CNA_INT8* fcode, CNA_INT8* efi,
                                 CNA_UINT32 size) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    cna_port_data* pd = nullptr;
    if (cnaParsePortHandle(portHandle, &pd) != 0) return CNA_STATUS_INVALID_HANDLE;
    // The port's access mode picks the reader; both fill the same three buffers. Other modes, demo
    // included, are not supported.
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_WQ: return wqGetNicBootVersions(portHandle, pxe, fcode, efi, size);
    case CNA_ACCESS_MODE_MK: return mkGetNicBootVersions(portHandle, pxe, fcode, efi, size);
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}
