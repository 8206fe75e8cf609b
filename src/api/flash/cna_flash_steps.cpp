/*
 * Holds the order of steps and the failure handling for flash and chip-reset work, while callers
 * supply the device access as callbacks; only the version comparison needs none. The functions do
 * not call one another and share no state beyond their arguments. They differ in what a failed
 * callback does: waiting for ports takes it as not ready yet and tries again, setting a state puts
 * back the ports already changed, collecting boot data moves on to the next port, and the walk
 * over boot images stops and empties its result.
 */
#include <cstdio>
#include <cstring>

#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_flash_steps.h"
#include "driver/vn_text.h"
#include "flash/vnfu_rom.h"
#include "platform/platform.h"

namespace cnaflash {

// The first differing part decides: flash 7.10.3 against image 7.9.12 is a downgrade, as 9 is
// below 10 and the last part is never compared. Text after the third number is ignored. When
// either version does not parse, downgrade is left untouched, so the caller must set it
// beforehand.
void compare_versions(const char* flashVersion, const char* imageVersion, CNA_BOOLEAN* downgrade) {
    if (!flashVersion || !imageVersion || !downgrade) return;
    int f[3], i[3];
    if (std::sscanf(flashVersion, "%d.%d.%d", &f[0], &f[1], &f[2]) != 3 ||
        std::sscanf(imageVersion, "%d.%d.%d", &i[0], &i[1], &i[2]) != 3)
        return;
    *downgrade = 0;
    for (int k = 0; k < 3; ++k) {
        if (i[k] == f[k]) continue;
        *downgrade = i[k] < f[k] ? 1 : 0;
        return;
    }
}

// Ports are matched by MAC address and not by position, so they may come back in another order. A
// failed take or a different port count just uses up one check. With checks at 0 the answer is 44
// at once.
CNA_STATUS wait_for_ports(const PortList& base, const std::function<CNA_STATUS(PortList&)>& take, unsigned checks,
                          unsigned pauseMs, unsigned settleMs) {
    for (unsigned check = 0; check < checks; ++check) {
        PortList fresh;
        bool back = take(fresh) == 0 && fresh.size() == base.size();
        if (!back) CNA_LOG_DEBUG("cnaChipReset(): %zu of %zu ports back", fresh.size(), base.size());
        for (size_t k = 0; back && k < base.size(); ++k) {
            bool found = false;
            for (const CNA_MACADDR& m : fresh) found = found || std::memcmp(m.Data, base[k].Data, 6) == 0;
            if (!found) {
                CNA_LOG_DEBUG("cnaChipReset(): port %zu not back yet", k);
                back = false;
            }
        }
        if (back) {
            // The settling pause comes once, after all ports were seen, and they are not checked
            // again afterwards.
            plat::sleep_ms(settleMs);
            return 0;
        }
        plat::sleep_ms(pauseMs);
    }
    CNA_LOG_DEBUG("cnaChipReset(): Not all ports were restored after chip reset");
    return 44;
}

CNA_STATUS set_on_every_port(CNA_UINT32 count, CNA_UINT32 state, const PortState& ops) {
    std::vector<CNA_UINT32> saved;
    CNA_STATUS status = 0;
    for (CNA_UINT32 port = 0; port < count; ++port) {
        CNA_UINT32 old = 0;
        status = ops.get(port, &old);
        if (status != 0) {
            CNA_LOG_ERROR("mkGetFwMiniDumpState() failed on portindex %u with error %u", port, status);
            break;
        }
        status = ops.set(port, state);
        if (status != 0) {
            CNA_LOG_ERROR("mkSetFwMiniDumpState(%u) failed on portindex %u with error %u", state, port, status);
            break;
        }
        // Saved only after the set succeeded, so the index in saved is the port number. If port 2
        // fails, saved holds ports 0 and 1, and just those are put back.
        saved.push_back(old);
    }
    if (status != 0) {
        for (CNA_UINT32 port = 0; port < saved.size(); ++port) {
            // A failed restore is only logged: the remaining ports are still tried, and the caller
            // gets the error that started the rollback.
            CNA_STATUS rs = ops.set(port, saved[port]);
            if (rs != 0)
                CNA_LOG_WARNING("RESTORE - mkSetFwMiniDumpState(%u) failed on portindex %u with error %u", saved[port],
                                port, rs);
        }
    }
    return status;
}

// Merges the ports into one result: the iSCSI fields come from the last port whose mode is not
// 0xFF, while FCBFSEnabled is set if one port has it. Fields no port supplies keep the caller's
// values, so out must be initialised. One readable port is enough for success; otherwise the last
// error is returned, or "not supported" for an empty list.
CNA_STATUS collect_boot_info(const CNA_UINT32* ports, size_t count,
                             const std::function<CNA_STATUS(CNA_UINT32 port, VNFU_BOOTINFO_T* info)>& read,
                             CNA_BOOTINFO_T* out) {
    CNA_STATUS last = CNA_STATUS_NOT_SUPPORTED;
    bool any = false;
    for (size_t k = 0; k < count; ++k) {
        VNFU_BOOTINFO_T info{};
        CNA_STATUS st = read(ports[k], &info);
        if (st != 0) {
            last = st;
            continue;
        }
        any = true;
        if (info.ISCSIMode != 0xFF) {
            out->ISCSIFlags = static_cast<CNA_UINT16>(info.ISCSIFlags);
            out->ISCSIMode = info.ISCSIMode;
        }
        if (info.FCBFSEnabled) out->FCBFSEnabled = 1;
    }
    return any ? 0 : last;
}

namespace {

// The four hex digits of major and minor as "a.0.b.cd".
std::string hex_form(CNA_UINT8 major, CNA_UINT8 minor) {
    char h[4];
    vn::text::put_hex(vn::text::put_hex(h, major, vn::text::Case::lower), minor, vn::text::Case::lower);
    return {h[0], '.', '0', '.', h[1], '.', h[2], h[3]};
}

std::string dec_form(CNA_UINT8 major, CNA_UINT8 minor) {
    char t[16];
    std::snprintf(t, sizeof t, "%.2d.%.2d", major, minor);
    return t;
}

}  // namespace

// Walks the chain of images from offset 0, and a later image of the same code type replaces the
// text of an earlier one. A malformed image ends the walk with an error but keeps the texts found
// so far, unlike a failed read.
CNA_STATUS nic_boot_versions(size_t size, const ChainRead& read, bool hexForms, const char* who, BootTexts& texts) {
    texts = BootTexts{};
    // A failed read leaves nothing read, as a failed read of the whole region would.
    auto unread = [&texts](CNA_STATUS st) {
        texts = BootTexts{};
        return st;
    };
    auto bad_image = [who] {
        CNA_LOG_ERROR("%s() - cnaGetHeaderAndData returned error", who);
        return CNA_STATUS_FLASH_INVALID_DATA;
    };
    size_t off = 0;
    while (off < size) {
        // Only the ROM header and the PCI data structure of each image are
        // looked at; the rest of the region is never read.
        CNA_UINT8 header[PCI_HEADER_READ], pciData[PCI_DATA_READ];
        if (size - off < sizeof header) return bad_image();
        if (CNA_STATUS st = read(off, sizeof header, header)) return unread(st);
        if (!vnfuCompareSignature(flash::Bytes(header, sizeof header), "\x55\xAA")) return bad_image();
        // The offset of the PCI data structure is stored low byte first and counts from the
        // image's own start: bytes 0x1C 0x00 place it at off + 28.
        const size_t d = off + (header[24] | size_t{header[25]} << 8);
        // Testing d against size first keeps the unsigned subtraction from wrapping.
        if (d > size || size - d < sizeof pciData) return bad_image();
        if (CNA_STATUS st = read(d, sizeof pciData, pciData)) return unread(st);
        Pci_Data_t data{};
        if (!vnfuGetHeaderAndData(flash::Bytes(header, sizeof header), flash::Bytes(pciData, sizeof pciData), nullptr,
                                  &data))
            return bad_image();
        const CNA_UINT8 major = data.revisionlevel[1], minor = data.revisionlevel[0];
        switch (data.codetype) {
        case 0: texts.pxe = hexForms ? hex_form(major, minor) : dec_form(major, minor); break;
        case 1: texts.fcode = dec_form(major, minor); break;
        case 3: texts.efi = hexForms ? hex_form(major, minor) : dec_form(major, minor); break;
        default: CNA_LOG_INFO("%s() - Unknown Image Type", who); break;
        }
        // An image length of 0 would leave off where it is and repeat the same image forever, so
        // it ends the chain like the last-image mark does.
        if (vnfuIsLastImage(data) || vnfuGetImageLength(data) == 0) break;
        off += vnfuGetImageLength(data);
    }
    return 0;
}

}  // namespace cnaflash
