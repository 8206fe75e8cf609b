// Strings, allocation, byte order and chip predicates shared by the API and
// the flash image code.
#include "cna/cna_util.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"

#include "driver/vn_device_ids.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Bounded string copying and clean-up, malloc wrappers, little-endian reads and device
// classification for the callers of the API. The text cleaners build their result in a std::string
// and hand it to one bounded writer, while version parsing rests on one splitter that drops empty
// parts. Device questions are answered by family lists or by a local table from device ID to type
// number, which the speed classification builds on. Failures show in the return value, with codes
// that differ between functions, and no state is kept between calls.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Runs of delimiters count as one and those at either end are skipped, so no part is ever empty:
// "9..1." split at "." gives "9" and "1". Callers rely on this when they read a part's first
// character.
std::vector<std::string> split(const std::string& text, const char* delims) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(delims, pos);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(delims, start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        pos = end;
    }
    return parts;
}

// Text that does not fit is cut to outSize - 1 characters and still returns 0, so success does not
// tell the caller that the text is whole.
int write_bounded(const std::string& text, char* out, size_t outSize) {
    if (!out || outSize == 0) return -1;
    size_t n = std::min(text.size(), outSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return 0;
}

// OEM blade and FC expansion card models whose names leave out the chip
// number; the cleaned model gets it appended.
constexpr const char* kOemModelMarkers[] = {"HX-BL", "HX-FCM", "HX-FC8E", "HX-FC8M"};
constexpr const char* kOemChipSuffix = "-8432";

struct ChxRow {
    CNA_UINT16 device;
    int type;
};
constexpr ChxRow kChxTypes[] = {
    {0x2100, 0},  {0x2200, 1},  {0x2300, 2}, {0x2310, 3}, {0x2312, 4},  {0x2322, 5},  {0x6312, 6},  {0x6322, 7},
    {0x5422, 8},  {0x5432, 9},  {0x2422, 10}, {0x2432, 11}, {0x2532, 12}, {0x8432, 13}, {0x8000, 14}, {0x8001, 15},
};
// Lies outside the 0 to 15 used in the table, so an unlisted device cannot be taken for a listed
// one.
constexpr int kChxUnknown = 20;

int in_family(CNA_UINT16 id, vn::devid::Family family) {
    return vn::devid::in_family(id, family, vn::devid::List::Api) ? 1 : 0;
}

// The first OEM 8 Gb mezzanine card, known by its subsystem device ID.
constexpr WQ_UINT32 kFirstMezzSubsystemID = 0x165;

}  // namespace

// ---- strings ----

size_t safeStrCpy(char* dest, const char* src, size_t destsize) {
    if (!dest || !src || destsize == 0) return 0;
    size_t n = strnlen(src, destsize - 1);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
    return n;
}

// Only 0 means equal; the negative values name the reason and give no sort order. An empty string
// never matches, so two empty strings return -2.
int striscmp(const char* string1, const char* string2) {
    if (!string1 || !string2) return -1;
    if (!*string1) return -2;
    if (!*string2) return -3;
    if (std::strlen(string1) != std::strlen(string2)) return -4;
    return strcasecmp(string1, string2) == 0 ? 0 : -1;
}

void LTrim(char* str) {
    if (!str || !*str) return;
    size_t skip = 0;
    while (is_blank(str[skip])) ++skip;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    if (skip) std::memmove(str, str + skip, std::strlen(str + skip) + 1);
}

void RTrim(char* str) {
    if (!str || !*str) return;
    size_t n = std::strlen(str);
    while (n > 0 && is_blank(str[n - 1])) str[--n] = '\0';
}

// Trimming the right end first leaves less to move, and a string of blanks is already empty when
// LTrim sees it.
void Trim(char* str) {
    RTrim(str);
    LTrim(str);
}

// Returns a new string with the last len characters, so "ABCDEF" with 2 gives "EF"; a shorter text
// is copied whole. The caller owns the result and must free it.
char* RightTrim(const char* chString, unsigned len) {
    if (!chString || !*chString) return nullptr;
    size_t total = std::strlen(chString);
    size_t keep = std::min<size_t>(len, total);
    char* out = static_cast<char*>(std::malloc(keep + 1));
    if (!out) return nullptr;
    std::memcpy(out, chString + total - keep, keep);
    out[keep] = '\0';
    return out;
}

// Drops white space everywhere, not just at the end, then completes the OEM names: "HX-BL 1"
// becomes "HX-BL1-8432". The result is built apart from the input, so both pointers may name the
// same buffer.
int StripEndWhiteSpace(const char* RevIn, char* RevOut, size_t outSize) {
    if (!RevIn || !*RevIn || !RevOut || outSize == 0) return -1;
    std::string text;
    for (const char* p = RevIn; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) || std::ispunct(c)) text += *p;
    }
    for (const char* marker : kOemModelMarkers)
        if (text.find(marker) != std::string::npos && text.find(kOemChipSuffix) == std::string::npos) {
            text += kOemChipSuffix;
            break;
        }
    return write_bounded(text, RevOut, outSize);
}

int CleanStr(const char* RevIn, char* RevOut, size_t outSize) {
    if (!RevIn || !*RevIn || !RevOut || outSize == 0) return -1;
    std::string text;
    for (const char* p = RevIn; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Only the very first character is tested here; white space further on is kept as part of
        // the text.
        if (p == RevIn && std::isspace(c)) continue;
        if (std::isalnum(c) || std::isspace(c) || std::ispunct(c)) text += *p;
    }
    return write_bounded(text, RevOut, outSize);
}

// Adds up the numeric parts, so "2.10.3" gives 15. A sum of zero counts as no version and
// overwrites the caller's text, which must therefore be writable: "0.0.0" becomes "N/A".
int getVersion(char* cVersion) {
    if (!cVersion) return 0;
    // Summed wide and held at the int range: many large parts must not
    // overflow (a version is only told apart from none by it).
    long long sum = 0;
    for (const std::string& part : split(cVersion, " .\t\n"))
        sum = std::clamp<long long>(sum + std::atoi(part.c_str()), INT_MIN, INT_MAX);
    if (sum == 0) {
        // Never past the caller's text: a shorter text gets as much as fits.
        size_t room = std::strlen(cVersion);
        std::memcpy(cVersion, "N/A", std::min<size_t>(room, 3));
        cVersion[std::min<size_t>(room, 3)] = '\0';
    }
    return static_cast<int>(sum);
}

// Looks for at least three non-empty parts within the first 31 characters: "1.2.3" gives 1, "1.2"
// and "1..2" give 0.
int isFcodeVersion(const char* FlashVersionString) {
    if (!FlashVersionString) return 0;
    std::string text(FlashVersionString, strnlen(FlashVersionString, 31));
    return split(text, ".").size() >= 3 ? 1 : 0;
}

// ---- memory ----

void* CoreMalloc(size_t sizeToAllocate) {
    // What malloc returns for zero bytes varies between implementations; refusing it here gives
    // callers one result, null.
    if (sizeToAllocate == 0) {
        CNA_LOG_WARNING("CoreMalloc: Attempted to allocate ZERO bytes - returning NULL...");
        return nullptr;
    }
    return std::malloc(sizeToAllocate);
}

void* CoreZMalloc(size_t sizeToAllocate) {
    void* p = CoreMalloc(sizeToAllocate);
    if (p) std::memset(p, 0, sizeToAllocate);
    return p;
}

void CoreFree(const void* memBlockToFree) {
    if (!memBlockToFree) {
        CNA_LOG_WARNING("CoreFree: Attempted to free NULL pointer...");
        return;
    }
    std::free(const_cast<void*>(memBlockToFree));
}

// Frees this one block only; memory that its fields point to has to be released beforehand.
int DeleteHostInformation(void* hostInformation) {
    if (!hostInformation) return -1;
    std::free(hostInformation);
    return 0;
}

// ---- byte order ----

void readLittleEndianUINT16(CNA_UINT16* dest, const void* buf) {
    // Reading byte by byte works at any alignment and on any host byte order.
    const auto* b = static_cast<const CNA_UINT8*>(buf);
    *dest = static_cast<CNA_UINT16>(b[0] | b[1] << 8);
}

void readLittleEndianUINT32(CNA_UINT32* dest, const void* buf) {
    // Each byte is widened to unsigned before its shift, since a high byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    const auto* b = static_cast<const CNA_UINT8*>(buf);
    *dest = static_cast<CNA_UINT32>(b[0]) | static_cast<CNA_UINT32>(b[1]) << 8 | static_cast<CNA_UINT32>(b[2]) << 16 |
            static_cast<CNA_UINT32>(b[3]) << 24;
}

void readLittleEndianUINT64(CNA_UINT64* dest, const void* buf) {
    CNA_UINT32 lo, hi;
    readLittleEndianUINT32(&lo, buf);
    readLittleEndianUINT32(&hi, static_cast<const CNA_UINT8*>(buf) + 4);
    *dest = static_cast<CNA_UINT64>(hi) << 32 | lo;
}

// ---- platform predicates ----

int isLinux(void) { return 1; }
int isWin2k8(void) { return 0; }
int isWin2012(void) { return 0; }

int isWindowsServer2k8InboxDriver(const char* driverVersion) {
    if (!driverVersion) return -1;
    // These two have a one-digit last part, which the check of the fourth part below turns down,
    // so they are matched first.
    if (strcasecmp(driverVersion, "9.1.4.5") == 0 || strcasecmp(driverVersion, "9.1.4.6") == 0) return 1;
    std::vector<std::string> parts = split(driverVersion, "., ");
    static const char kLead[] = {'9', '1', '4'};
    for (size_t i = 0; i < parts.size() && i < 4; ++i) {
        // The first three parts are compared by their first character only; indexing is valid
        // because split yields no empty part.
        if (i < 3 && parts[i][0] != kLead[i]) return 0;
        if (i == 3 && (parts[i].size() < 2 || (parts[i][0] != '5' && parts[i][0] != '6'))) return 0;
    }
    return 1;
}

// ---- chip generations ----

int isTazmirDevice(CNA_UINT16 deviceID) { return in_family(deviceID, vn::devid::Family::Tazmir); }
int isR4VDevice(CNA_UINT16 deviceID) { return in_family(deviceID, vn::devid::Family::R4V); }
int isKestraDevice(CNA_UINT16 deviceID) { return in_family(deviceID, vn::devid::Family::Kestra); }
int isVintraDevice(CNA_UINT16 deviceID) { return in_family(deviceID, vn::devid::Family::Vintra); }
// Both operands are 0 or 1, so the bitwise or stays 0 or 1.
int isR4VGenerationDevice(CNA_UINT16 deviceID) { return isR4VDevice(deviceID) | isKestraDevice(deviceID); }

// ---- storage-library devices ----

int CoreGetCHXType(const WQMDevice* pDevice) {
    if (!pDevice) return 0;
    for (const ChxRow& row : kChxTypes)
        if (row.device == pDevice->DeviceChipProperty.DeviceID) return row.type;
    return kChxUnknown;
}

int CoreGetCHX4GbType(const WQMDevice* pDevice) {
    if (!pDevice) return 0;
    switch (pDevice->DeviceChipProperty.DeviceID) {
    case 0x2422:
    case 0x2432: return 1;
    case 0x5422:
    case 0x5432: return 2;
    default: return 0;
    }
}

int CoreGetCHX8GbType(const WQMDevice* pDevice) {
    return pDevice && pDevice->DeviceChipProperty.DeviceID == 0x2532 ? 1 : 0;
}

// Uses its own numbering, not that of CoreGetCHXType: 1 and 2 for the 4 Gb types, 3 for 0x8432, 4
// for 0x2532, 5 for 0x8001 and 0 for the rest. A 0x2532 whose NVRAM holds subsystem ID 0x165 is
// reported as 1 instead.
int Get4GbAnd8GbCHXType(WQMDevice* pDevice) {
    if (!pDevice) return -1;
    switch (CoreGetCHXType(pDevice)) {
    case 12: {
        WQ_UINT32 ssid = wqWQGetVariableValue(pDevice->DeviceHandle, pDevice->DeviceCurrentNVRAM,
                                              NVRAMVarSubSystemDeviceID1);
        return ssid == kFirstMezzSubsystemID ? 1 : 4;
    }
    case 15: return 5;
    default: break;
    }
    // A device 0x8432 has type 13, so it falls through the switch, gets 0 from the 4 Gb test and
    // ends as 3.
    int type = CoreGetCHX4GbType(pDevice);
    if (type == 0 && pDevice->DeviceChipProperty.DeviceID == 0x8432) type = 3;
    return type;
}

int isFCOeHBA(const WQMDevice* pDevice) { return pDevice && pDevice->DeviceNodeProperty.InterfaceType == 4 ? 1 : 0; }

// Refreshes only the five version fields; the rest of the stored node property keeps its values. A
// null device returns 8, and a failed query returns the library's status.
WQ_UINT32 UpdateHBADeviceNodeProperty(WQMDevice* pdevicetoupdate) {
    if (!pdevicetoupdate) return 8;
    CNA_LOG_DEBUG("UpdateHBADeviceNodeProperty: Begins...");
    // The query fills a local copy, so a failure leaves the device's own record untouched.
    DEVICENODEPROPERTY node{};
    WQ_UINT32 status = wqWQGetHbaDeviceNodeProperty(pdevicetoupdate->DeviceHandle, &node);
    if (status != 0) {
        CNA_LOG_ERROR("Failed retrieving device node property of HBA (%d)", pdevicetoupdate->DeviceNumber);
        return status;
    }
    DEVICENODEPROPERTY& own = pdevicetoupdate->DeviceNodeProperty;
    std::memcpy(own.FirmwareVersion, node.FirmwareVersion, sizeof own.FirmwareVersion);
    std::memcpy(own.OptionRomVersion, node.OptionRomVersion, sizeof own.OptionRomVersion);
    std::memcpy(own.BIFwVersion, node.BIFwVersion, sizeof own.BIFwVersion);
    std::memcpy(own.BIEfiVersion, node.BIEfiVersion, sizeof own.BIEfiVersion);
    std::memcpy(own.BIFCodeVersion, node.BIFCodeVersion, sizeof own.BIFCodeVersion);
    CNA_LOG_DEBUG("UpdateHBADeviceNodeProperty: returns %d", 0);
    return 0;
}
