// The maker's drivers installed on the host: NIC drivers through the network
// interfaces, the iSCSI and FC drivers through the kernel's module list;
// driver utility paths.
#include "cna/cna_drivers.h"

#include "cna/cna_cache.h"
#include "cna/cna_features.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <net/if.h>
#include <string>
#include <vector>

namespace {

// Bits of the API's feature mask. This one skips probing altogether and reports three
// placeholders; each of the next three replaces the probe of one driver class with a single
// placeholder entry.
constexpr CNA_UINT32 kOptPlaceholdersOnly = 0x04;
constexpr CNA_UINT32 kOptNicPlaceholder = 0x08;
constexpr CNA_UINT32 kOptFcPlaceholder = 0x10;
constexpr CNA_UINT32 kOptIscsiPlaceholder = 0x20;

// Reads at most src_max bytes, so the source need not be terminated, and cuts the text to leave
// room for the terminator. With both sizes 32, a 40-character source yields 31 characters and a
// zero. dst_size must not be 0, as dst_size - 1 would wrap.
void copy_text(char* dst, size_t dst_size, const char* src, size_t src_max) {
    size_t n = strnlen(src, src_max);
    if (n >= dst_size) n = dst_size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

VELNOR_DRIVER_ID driver_id(const char* name, const char* version) {
    VELNOR_DRIVER_ID id{};
    copy_text(id.driverName, sizeof id.driverName, name, 256);
    copy_text(id.driverVer, sizeof id.driverVer, version, 256);
    return id;
}

// Owns a probe list for the length of one driver query.
struct ProbeList {
    // Grown with realloc in addVelnorDriverID(), so it is released with free, not delete. Copying
    // is disabled because two owners would free the same block.
    VELNOR_DRIVER_ID* list = nullptr;
    int count = 0;
    ProbeList() = default;
    ProbeList(const ProbeList&) = delete;
    ProbeList& operator=(const ProbeList&) = delete;
    ~ProbeList() { std::free(list); }
};

// Appends at index driverCount and then raises it, so the count must start at zero and the caller
// must have checked the room beforehand; nothing is checked here.
void put_entry(CNA_VELNOR_DRIVERS* drivers, CNA_UINT8 type, const char* name, const char* version) {
    // Entries past the third lie beyond the declared array, inside the
    // caller's buffer whose size was checked; reach them through bytes.
    auto* base = reinterpret_cast<unsigned char*>(drivers) + offsetof(CNA_VELNOR_DRIVERS, drivers);
    CNA_VELNOR_DRIVERINFO info{};
    info.Type = type;
    copy_text(info.Name, sizeof info.Name, name, 32);
    copy_text(info.Version, sizeof info.Version, version, 32);
    std::memcpy(base + static_cast<size_t>(drivers->driverCount) * sizeof info, &info, sizeof info);
    ++drivers->driverCount;
}

void put_list(CNA_VELNOR_DRIVERS* drivers, CNA_UINT8 type, const ProbeList& found) {
    for (int i = 0; i < found.count; ++i)
        put_entry(drivers, type, found.list[i].driverName, found.list[i].driverVer);
}

// The minimum size already holds three entries, so zero to three drivers need the same space. Five
// drivers need the minimum plus 2 * sizeof(CNA_VELNOR_DRIVERINFO).
CNA_SIZE bytes_needed(CNA_UINT32 count) {
    return count <= 3 ? kVelnorDriversMinSize
                      : kVelnorDriversMinSize + static_cast<CNA_SIZE>(count - 3) * sizeof(CNA_VELNOR_DRIVERINFO);
}

// Returns false when no list could be had, which is different from true with an empty list: the
// caller takes the first as "installed" and the second as "not installed".
bool read_module_list(const std::string& pattern, std::string& out) {
    int status = 0;
    // The hypervisor's lister first, then the usual one; a lister that
    // cannot be started is one the host does not have.
    int rc = plat::run({"/usr/sbin/vmkload_mod", "-l"}, out, status);
    // rc tells whether the program could be started, status how it ended. A lister that ran but
    // failed is an error; lsmod is not tried in its place.
    if (rc == 0) {
        if (status != 0) return false;
        // Keep only the lines naming the pattern, as a filter on the list would.
        std::string kept;
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            // The newline is kept with the line so that the kept lines stay separate; a last line
            // without one is taken up to the end.
            std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
            if (line.find(pattern) != std::string::npos) kept += line;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        out.swap(kept);
        return true;
    }
    // Only a lister that is absent or may not be executed leads to lsmod. That list is returned
    // unfiltered, which does no harm because the caller tests each line itself.
    if (rc != -ENOENT && rc != -EACCES) return false;
    rc = plat::run({"/sbin/lsmod"}, out, status);
    return rc == 0 && status == 0;
}

}  // namespace

namespace cna {

bool is_makers_vendor_file(const std::string& content) {
    // The first 8 bytes, zero-padded, must be the line and its terminator.
    char buf[8] = {};
    std::memcpy(buf, content.data(), content.size() < sizeof buf ? content.size() : sizeof buf);
    static constexpr char kLine[8] = {'0', 'x', '1', '0', '7', '7', '\n', '\0'};
    // All eight bytes count. "0x10771\n" differs at the seventh byte, where the newline should be,
    // and a file without the newline has a zero there, so both are rejected.
    return std::memcmp(buf, kLine, sizeof buf) == 0;
}

// Looks only at the first word of the first 255 characters, the module name, so a module that
// merely appears in another's "used by" column does not match. For the line "vna2xxx 16384 0" the
// pattern "vna2" matches when bound is false and fails when it is true.
bool module_line_matches(const std::string& line, const std::string& pattern, bool bound) {
    std::string text = line.substr(0, 255);
    size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos) return false;
    size_t end = text.find_first_of(" \t\r\n\v\f", begin);
    std::string word = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return bound ? word == pattern : word.find(pattern) != std::string::npos;
}

}  // namespace cna

// Adds a copy of the entry unless the same name and version are already there; a duplicate also
// returns 0. A null *list with a count of 0 is a valid start, since realloc then allocates. The
// caller owns the block and must free it.
int addVelnorDriverID(VELNOR_DRIVER_ID** list, int* count, const VELNOR_DRIVER_ID* entry) {
    if (!list || !count || !entry || *count < 0) return -1;
    for (int i = 0; i < *count; ++i) {
        const VELNOR_DRIVER_ID& e = (*list)[i];
        if (strncmp(e.driverName, entry->driverName, sizeof e.driverName) == 0 &&
            strncmp(e.driverVer, entry->driverVer, sizeof e.driverVer) == 0)
            return 0;
    }
    // The result goes into a separate pointer: when realloc fails, the old block is still valid
    // and *list must keep pointing to it.
    auto* grown = static_cast<VELNOR_DRIVER_ID*>(
        std::realloc(*list, (static_cast<size_t>(*count) + 1) * sizeof(VELNOR_DRIVER_ID)));
    if (!grown) return -1;
    grown[*count] = driver_id(entry->driverName, entry->driverVer);
    *list = grown;
    ++*count;
    return 0;
}

// Returns 1 for installed and 0 for not installed. A null pattern counts as installed too, in line
// with the failure rule below.
int isVelnorLinuxDriverInstalled(const char* pattern, int bound) {
    if (!pattern) return 1;
    std::string list;
    // Any failure of the check counts as installed.
    if (!read_module_list(pattern, list)) return 1;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\n', at);
        std::string line = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (cna::module_line_matches(line, pattern, bound != 0)) return 1;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return 0;
}

// Finds the drivers by interface, so two ports run by the same driver and version give one entry.
// A failure on one interface does not end the walk: the rest are still collected and -1 is
// returned at the end, so the list can be useful even then.
int getVelnorLinuxNicDrivers(VELNOR_DRIVER_ID** list, int* count) {
    std::vector<std::string> names;
    if (plat::list_dir("/sys/class/net", names) != 0) return -1;
    int result = 0;
    for (const auto& name : names) {
        std::string vendor;
        // Virtual interfaces such as lo have no device behind them and so no vendor file; that is
        // no error.
        if (plat::read_file(plat::device_attr_path(name.c_str(), "vendor"), vendor, 4096) != 0) continue;
        if (!cna::is_makers_vendor_file(vendor)) continue;
        ethtool_drvinfo info{};
        info.cmd = ETHTOOL_GDRVINFO;
        // IFNAMSIZ counts the terminator, so the name is cut to one character less.
        if (plat::ethtool(name.substr(0, IFNAMSIZ - 1), &info) != 0) {
            result = -1;
            continue;
        }
        VELNOR_DRIVER_ID id = driver_id(info.driver, info.version);
        if (addVelnorDriverID(list, count, &id) != 0) result = -1;
    }
    return result;
}

// The module list is used only to learn whether the driver is there, so the version is given as
// "unknown". As a failed check counts as installed, the entry also appears when the list could not
// be read.
int getVelnorLinuxIscsiDrivers(VELNOR_DRIVER_ID** list, int* count) {
    if (isVelnorLinuxDriverInstalled("vna4xxx", 1) == 1) {
        VELNOR_DRIVER_ID id = driver_id("vna4xxx", "unknown");
        addVelnorDriverID(list, count, &id);
    }
    return 0;
}

// Matches any module whose name contains "vna2", unlike the exact match for iSCSI, but reports the
// one fixed name whatever the match was.
int getVelnorLinuxFCDrivers(VELNOR_DRIVER_ID** list, int* count) {
    if (isVelnorLinuxDriverInstalled("vna2", 0) == 1) {
        VELNOR_DRIVER_ID id = driver_id("vna2xxx", "unknown");
        addVelnorDriverID(list, count, &id);
    }
    return 0;
}

int getVelnorNicDrivers(VELNOR_DRIVER_ID** list, int* count) { return getVelnorLinuxNicDrivers(list, count); }
int getVelnorIscsiDrivers(VELNOR_DRIVER_ID** list, int* count) { return getVelnorLinuxIscsiDrivers(list, count); }
int getVelnorFCDrivers(VELNOR_DRIVER_ID** list, int* count) { return getVelnorLinuxFCDrivers(list, count); }

// *size is the buffer's capacity on entry. When it is too small it receives the size needed, so
// the caller can allocate that much and call again; on success it is left as it was. The drivers
// may change between two calls, so the second can ask for more again.
CNA_STATUS cnaGetVelnorDrivers(CNA_VELNOR_DRIVERS* drivers, CNA_SIZE* size) {
    if (!drivers || !size) return CNA_STATUS_INVALID_PARAM;
    if (*size < kVelnorDriversMinSize) {
        *size = kVelnorDriversMinSize;
        return CNA_STATUS_BUFFER_TOO_SMALL;
    }
    // Clears the full size the caller declared, so *size must be the true capacity. This also sets
    // driverCount to 0, which put_entry() relies on.
    std::memset(drivers, 0, static_cast<size_t>(*size));
    CNA_API_FEATURES features{};
    cnaGetAPIFeatures(&features);
    const CNA_UINT32 opt = features.bitmask1;

    // Takes precedence over the single-class bits. Three entries are just what the minimum size
    // holds, so the check above is enough.
    if (opt & kOptPlaceholdersOnly) {
        put_entry(drivers, CNA_DRIVER_TYPE_NIC, "NIC DRIVER", " ");
        put_entry(drivers, CNA_DRIVER_TYPE_ISCSI, "ISCSI DRIVER", " ");
        put_entry(drivers, CNA_DRIVER_TYPE_FC, "FC DRIVER", " ");
        return CNA_STATUS_SUCCESS;
    }

    // A failed probe is only logged, and what it found before failing is still reported. A class
    // whose probe is skipped keeps an empty list with count 0.
    ProbeList nic, iscsi, fc;
    if (!(opt & kOptNicPlaceholder) && getVelnorNicDrivers(&nic.list, &nic.count) != 0)
        LogDebug(__FILE__, __LINE__, "cnaGetVelnorDrivers() - getVelnorNicDrivers() failed");
    if (!(opt & kOptIscsiPlaceholder) && getVelnorIscsiDrivers(&iscsi.list, &iscsi.count) != 0)
        LogDebug(__FILE__, __LINE__, "cnaGetVelnorDrivers() - getVelnorIscsiDrivers() failed");
    if (!(opt & kOptFcPlaceholder) && getVelnorFCDrivers(&fc.list, &fc.count) != 0)
        LogDebug(__FILE__, __LINE__, "cnaGetVelnorDrivers() - getVelnorFCDrivers() failed");
    CNA_UINT32 nic_count = (opt & kOptNicPlaceholder) ? 1u : static_cast<CNA_UINT32>(nic.count);
    CNA_UINT32 iscsi_count = (opt & kOptIscsiPlaceholder) ? 1u : static_cast<CNA_UINT32>(iscsi.count);
    CNA_UINT32 fc_count = (opt & kOptFcPlaceholder) ? 1u : static_cast<CNA_UINT32>(fc.count);
    CNA_UINT32 count = nic_count + iscsi_count + fc_count;
    LogDebug(__FILE__, __LINE__, "cnaGetVelnorDrivers() - driverCount=%u, fcDriverCount=%u, nicDriverCount=%u, iscsiDriverCount=%u",
             count, fc_count, nic_count, iscsi_count);

    // The size is settled before the first entry is written, so a buffer that is too small comes
    // back zeroed, never partly filled. Two NIC, one iSCSI and two FC drivers make 5, which is two
    // entries above the minimum.
    CNA_SIZE needed = bytes_needed(count);
    if (*size < needed) {
        LogError(__FILE__, __LINE__, "cnaGetVelnorDrivers() - required minsize=%u, size=%u based on %u drivers",
                 static_cast<unsigned>(needed), static_cast<unsigned>(*size), count);
        *size = needed;
        return CNA_STATUS_BUFFER_TOO_SMALL;
    }
    // Entries come in the order NIC, iSCSI, FC. A class gives either its list or its placeholder,
    // as the placeholder bit also skipped the probe; the entries written therefore add up to the
    // count the size was checked for.
    put_list(drivers, CNA_DRIVER_TYPE_NIC, nic);
    if (opt & kOptNicPlaceholder) put_entry(drivers, CNA_DRIVER_TYPE_NIC, "NIC DRIVER", " ");
    put_list(drivers, CNA_DRIVER_TYPE_ISCSI, iscsi);
    if (opt & kOptIscsiPlaceholder) put_entry(drivers, CNA_DRIVER_TYPE_ISCSI, "ISCSI DRIVER", " ");
    put_list(drivers, CNA_DRIVER_TYPE_FC, fc);
    if (opt & kOptFcPlaceholder) put_entry(drivers, CNA_DRIVER_TYPE_FC, "FC DRIVER", " ");
    return CNA_STATUS_SUCCESS;
}

// Answers from the path remembered in the host cache if it may, else tries the module directory
// and then the system directory, and remembers what it found. forceUpdate skips the remembered
// path but still renews it.
CNA_STATUS getDriverUtilPathV2(const char* name, char* path, CNA_UINT32 pathSize, CNA_BOOLEAN forceUpdate) {
    if (!name || !path) return CNA_STATUS_INVALID_PARAM;
    CacheHostInfo* host = GetCacheHostInfo();
    // Only two program names have a slot in the host cache. For others, or without host
    // information, this stays null and the directories are searched on each call.
    char* remembered = nullptr;
    size_t remembered_size = 0;
    if (host && std::strcmp(name, "vnnic.exe") == 0) {
        remembered = host->VNNicDriverPath;
        remembered_size = sizeof host->VNNicDriverPath;
    } else if (host && std::strcmp(name, "vnvt.exe") == 0) {
        remembered = host->VT_DriverProperties.VTDriverPath;
        remembered_size = sizeof host->VT_DriverProperties.VTDriverPath;
    }
    if (!forceUpdate && cnaIsCacheDataMode() && remembered && remembered[0]) {
        size_t len = strnlen(remembered, remembered_size);
        // The terminator needs a byte as well, so a length equal to pathSize is already too long.
        if (len >= pathSize) return CNA_STATUS_BUFFER_TOO_SMALL;
        std::memcpy(path, remembered, len + 1);
        return CNA_STATUS_SUCCESS;
    }

    // Leaves the path it tried in found, so after a success found holds the one that could be
    // opened. Opening is the whole test; the file is not examined.
    auto try_dir = [&](const char* dir, std::string& found) {
        found = std::string(dir, strnlen(dir, 256)) + "\\" + name;
        LogDebug(__FILE__, __LINE__, "testPath: %s", found.c_str());
        return plat::can_open(found, O_RDONLY | O_NONBLOCK) == 0;  // a FIFO must not block the check
    };
    std::string found;
    if (!try_dir(gModuleDir, found)) {
        LogError(__FILE__, __LINE__, "getDriverUtilPath: 1st attempt - unable to open driver I/F app:");
        if (!try_dir(gSystemDir, found)) {
            LogError(__FILE__, __LINE__, "getDriverUtilPath: 2nd attempt - unable to open driver I/F app:");
            return CNA_STATUS_NOT_FOUND;
        }
    }
    // A path of 20 characters needs pathSize 21. This return comes before the store below, so a
    // path the caller could not receive is not remembered.
    if (found.size() >= pathSize) {
        LogError(__FILE__, __LINE__, "getDriverUtilPath: utilPath buffer too small, %d", static_cast<int>(pathSize));
        return CNA_STATUS_BUFFER_TOO_SMALL;
    }
    std::memcpy(path, found.c_str(), found.size() + 1);
    // A path too long for its slot is still returned to the caller but not stored, so the next
    // call searches again.
    if (remembered && found.size() < remembered_size) std::memcpy(remembered, found.c_str(), found.size() + 1);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS getDriverUtilPath(const char* name, char* path, CNA_UINT32 pathSize) {
    return getDriverUtilPathV2(name, path, pathSize, 0);
}

CNA_STATUS cnaGetDriverUtilPath(const char* name, char* path, CNA_UINT32 pathSize) {
    return getDriverUtilPath(name, path, pathSize);
}
