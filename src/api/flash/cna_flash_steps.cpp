#include <cstdio>
#include <cstring>

#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_flash_steps.h"
#include "platform/platform.h"

namespace cnaflash {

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
        saved.push_back(old);
    }
    if (status != 0) {
        for (CNA_UINT32 port = 0; port < saved.size(); ++port) {
            CNA_STATUS rs = ops.set(port, saved[port]);
            if (rs != 0)
                CNA_LOG_WARNING("RESTORE - mkSetFwMiniDumpState(%u) failed on portindex %u with error %u", saved[port],
                                port, rs);
        }
    }
    return status;
}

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

}  // namespace cnaflash
