// Per-interface extras: resources, firmware version, wake-on-LAN support and
// driver identity, from interface requests or the demo store.
#include "cna/cna_host.h"

#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_pref.h"
#include "cna/cna_read_once.h"

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/ethtool.h>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>

namespace {

// Answers questions about one interface given its name: memory range, interrupt and PCI location,
// firmware version, wake-on-LAN support and driver identity. Each call checks its arguments, then
// that the library is loaded, and then asks the kernel through the read-once wrappers. The
// resource and driver calls have a demo path instead: they find the port whose stored name matches
// and read its values under that key prefix. The firmware and wake-on-LAN calls have no such path.
// Two calls at the end only report that they are not supported.
template <size_t N>
void put_text(char (&dst)[N], const char* src, size_t src_max) {
    size_t n = std::min(strnlen(src, src_max), N - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Reads at most 15 characters of the name, the longest the kernel accepts, so longer input is cut
// and not refused.
std::string cut_name(const char* ifName) { return std::string(ifName, strnlen(ifName, IFNAMSIZ - 1)); }

// `info` is filled only when this returns true; callers pass it uninitialised and must leave at
// once on false.
bool drvinfo(const char* ifName, ethtool_drvinfo& info) {
    if (cna::read_once::drvinfo(cut_name(ifName), info) == 0) return true;
    LogError(__FILE__, __LINE__, "ioctl SIOCTHTOOL command ETHTOOL_GDRVINFO failed for iface %s with %d-%s", ifName,
             errno, std::strerror(errno));
    return false;
}

// The demo port whose "Name" is `ifName`: its key prefix, or 5/12/25.
CNA_STATUS demo_port_prefix(CNA_PROP_FILE* fp, const char* ifName, std::string& prefix) {
    CNA_UINT32 adapters = 0;
    if (cnaDemoGetUINT32(fp, "host.cna.ethernet.hba.count", &adapters) != 0) return CNA_STATUS_DEMO_NOT_FOUND;
    // The same limits of 32 adapters and 32 ports as in the demo interface list, so both cover the
    // same ports.
    for (CNA_UINT32 a = 0; a < std::min<CNA_UINT32>(adapters, 32); ++a) {
        char key[128];
        CNA_UINT32 ports = 0;
        std::snprintf(key, sizeof key, "host.cna.ethernet.hba.%u.port.count", a);
        // An adapter without a readable port count is passed over, and the search goes on with the
        // next.
        if (cnaDemoGetUINT32(fp, key, &ports) != 0) continue;
        for (CNA_UINT32 p = 0; p < std::min<CNA_UINT32>(ports, 32); ++p) {
            char name[128] = {};
            std::snprintf(key, sizeof key, "host.cna.ethernet.hba.%u.port.%u.Name", a, p);
            if (cnaDemoGetString(fp, key, name, sizeof name) != 0) continue;
            if (std::strcmp(name, ifName) != 0) continue;
            // The prefix keeps its final dot so that callers append just the leaf:
            // "host.cna.ethernet.hba.0.port.1." and "IRQ" form a complete key.
            std::snprintf(key, sizeof key, "host.cna.ethernet.hba.%u.port.%u.", a, p);
            prefix = key;
            return CNA_STATUS_SUCCESS;
        }
    }
    return CNA_STATUS_NOT_FOUND;
}

}  // namespace

CNA_STATUS cnaGetIfResources(const char* ifName, CNA_IF_RESOURCES* resources) {
    if (!ifName || !resources) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    *resources = CNA_IF_RESOURCES{};
    if (cna::demo_mode()) {
        cna::DemoStore store = cna::open_demo_store();
        // A missing store is an error here, while the demo interface list treats it as empty.
        if (!store) return CNA_STATUS_FILE_ACCESS;
        std::string prefix;
        if (CNA_STATUS st = demo_port_prefix(store.get(), ifName, prefix); st != 0) return st;
        auto* fp = store.get();
        // The results of these reads are not examined, so success means that the port was found,
        // not that each value was present.
        cnaDemoGetUINT64(fp, (prefix + "MemoryAddrBase").c_str(), &resources->MemoryAddrBase);
        cnaDemoGetUINT64(fp, (prefix + "MemoryAddrEnd").c_str(), &resources->MemoryAddrEnd);
        cnaDemoGetUINT32(fp, (prefix + "IRQ").c_str(), &resources->IRQ);
        cnaDemoGetUINT32(fp, (prefix + "BusNo").c_str(), &resources->BusNo);
        cnaDemoGetUINT32(fp, (prefix + "DeviceNo").c_str(), &resources->DeviceNo);
        cnaDemoGetUINT32(fp, (prefix + "FunctionNo").c_str(), &resources->FunctionNo);
        return CNA_STATUS_SUCCESS;
    }
    ifreq ifr{};
    std::string name = cut_name(ifName);
    std::memcpy(ifr.ifr_name, name.data(), name.size());
    // A failed map request is only logged. The memory range and interrupt stay 0, and the PCI
    // location is still looked up.
    if (vn::read_once::if_ioctl(SIOCGIFMAP, &ifr) == 0) {
        resources->MemoryAddrBase = ifr.ifr_map.mem_start;
        resources->MemoryAddrEnd = ifr.ifr_map.mem_end;
        resources->IRQ = ifr.ifr_map.irq;
    } else {
        LogError(__FILE__, __LINE__, "Error %d calling ioctl(SIOCGIFMAP) for %s", errno, ifName);
    }
    // Zeros are a real PCI location (another function's): a location that
    // was not read is reported as such, so that nobody shows it or picks a
    // port by it.
    ethtool_drvinfo info;
    if (!drvinfo(ifName, info)) return CNA_STATUS_SYSTEM_ERROR;
    // The extra byte guarantees a terminator even if the kernel's field is full.
    char bus_info[sizeof info.bus_info + 1] = {};
    std::memcpy(bus_info, info.bus_info, sizeof info.bus_info);
    if (!cnaParseBusInfoStr(bus_info, &resources->BusNo, &resources->DeviceNo, &resources->FunctionNo))
        return CNA_STATUS_SYSTEM_ERROR;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetIfFWVersion(const char* ifName, char* fwversion, CNA_UINT32 fwversionsize) {
    if (!ifName || !fwversion || fwversionsize < 8) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    // Emptied before the request, so the caller has an empty string if the interface gives no
    // driver information.
    fwversion[0] = '\0';
    ethtool_drvinfo info;
    if (!drvinfo(ifName, info)) return CNA_STATUS_NOT_FOUND;
    // Cut to the caller's buffer, keeping room for the terminator: a size of 8 holds at most 7
    // characters.
    size_t n = std::min<size_t>(strnlen(info.fw_version, sizeof info.fw_version), fwversionsize - 1);
    std::memcpy(fwversion, info.fw_version, n);
    fwversion[n] = '\0';
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetIfSupportsWOL(const char* ifName, CNA_UINT32* supported) {
    if (!ifName || !supported) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    // ETHTOOL_GWOL returns a bit mask of wake-up methods, so `supported` is a mask and not a yes
    // or no. It is written only on success.
    ethtool_wolinfo wol{};
    wol.cmd = ETHTOOL_GWOL;
    if (vn::read_once::ethtool(cut_name(ifName), &wol) != 0) return CNA_STATUS_SYSTEM_ERROR;
    *supported = wol.supported;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetIfDriver(const char* ifName, CNA_IF_DRIVER* driver) {
    if (!ifName || !driver) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    *driver = CNA_IF_DRIVER{};
    if (cna::demo_mode()) {
        cna::DemoStore store = cna::open_demo_store();
        if (!store) return CNA_STATUS_FILE_ACCESS;
        std::string prefix;
        // A store without an adapter count is reported as an interface not found;
        // cnaGetIfResources passes that status on unchanged.
        if (CNA_STATUS st = demo_port_prefix(store.get(), ifName, prefix); st != 0)
            return st == CNA_STATUS_DEMO_NOT_FOUND ? CNA_STATUS_NOT_FOUND : st;
        auto* fp = store.get();
        cnaDemoGetString(fp, (prefix + "DriverProvider").c_str(), driver->Provider, sizeof driver->Provider);
        cnaDemoGetString(fp, (prefix + "DriverName").c_str(), driver->Name, sizeof driver->Name);
        cnaDemoGetString(fp, (prefix + "DriverVersion").c_str(), driver->Version, sizeof driver->Version);
        cnaDemoGetString(fp, (prefix + "Date").c_str(), driver->Date, sizeof driver->Date);
        driver->Status = 1;
        return CNA_STATUS_SUCCESS;
    }
    ethtool_drvinfo info;
    if (!drvinfo(ifName, info)) return CNA_STATUS_NOT_FOUND;
    put_text(driver->Name, info.driver, sizeof info.driver);
    put_text(driver->Version, info.version, sizeof info.version);
    driver->Status = 1;
    // Other drivers leave Provider empty. The 32 only limits the length scan, which ends earlier
    // at the literal's terminator.
    if (std::strcmp(driver->Name, "vnge") == 0) put_text(driver->Provider, "Velnor Corporation", 32);
    // Driver "vnge" gives "vnge.ko". The 252-character limit plus ".ko" and the terminator comes
    // to 256 bytes.
    if (driver->Name[0]) std::snprintf(driver->FileName, sizeof driver->FileName, "%.252s.ko", driver->Name);
    return CNA_STATUS_SUCCESS;
}

// Neither stub looks at its arguments, so output memory is left as the caller had it.
CNA_STATUS cnaSetInterfaceIPSettings(const char*, void*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS cnaGetHyperVStatus(CNA_BOOLEAN*) { return CNA_STATUS_NOT_SUPPORTED; }
