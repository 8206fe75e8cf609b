// The older keyword editor and the version keywords of an adapter's FC and
// NIC VPD pairs on the storage-library path: a VPD that is blank or damaged
// is replaced by the freshly updated image of its partner.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "vpd_sum.h"
#include "wqm_internal.h"

namespace {

// Edits keywords inside a VPD image in memory and carries the edit to both regions of a pair. A
// region update reads the whole region, turns away a blank or damaged one before any edit, sets
// its keywords one after another, each with a renewed checksum, and writes the region back once.
// The pair routine runs this on both regions and keeps the good image, so that it can be written
// over a damaged partner. The status codes steer that recovery, so they must keep their meaning
// across all the functions here.
constexpr uint8_t kStartTag = 0x82;
constexpr uint8_t kEndTag = 0x78;
constexpr uint8_t kReadOnlyTag = 0x90;
constexpr uint8_t kReadWriteTag = 0x91;

}  // namespace

// A null buffer gives the same 2 as a missing tag; the short circuit keeps it from reaching the
// search.
int32_t cnaVerifyVpdEndTag(const uint8_t* buffer, uint32_t size) {
    return buffer && vpdsum::contains(buffer, size, kEndTag) ? 0 : 2;
}

// Walks the image tag by tag, overwrites each field whose two-letter keyword matches, then renews
// the checksum at the RV field met on the way. Returns 160 for a broken structure, 164 for an
// absent keyword, 161 when no RV field was met and 162 when the renewed sum does not verify. The
// buffer may already hold the new text after an error, so write it out only on 0. The data is also
// logged as text and must be terminated.
int32_t UpdateVpdField(uint8_t* buffer, uint32_t size, const char* keyword, const char* data, size_t dataSize) {
    wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: Enter opcode=%s, Field data=%s", keyword, data);
    if (!vpdsum::contains(buffer, size, kStartTag)) {
        wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: No start tag found");
        return 160;
    }
    if (!vpdsum::contains(buffer, size, kEndTag)) {
        wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: No end tag found");
        return 160;
    }
    bool updated = false;
    int64_t checksumPos = -1;
    // 64 bits wide, so that i + 3 + n cannot wrap around when size is near the 32-bit limit.
    uint64_t i = 0;
    // Every step is checked against the buffer: the stored lengths are the
    // adapter's and may point anywhere.
    while (i + 1 < size && buffer[i] != kEndTag) {
        uint8_t b = buffer[i];
        // Only the three-byte header of a section is stepped over, so the walk enters the section
        // and meets its keywords as fields.
        if (b == kReadOnlyTag || b == kReadWriteTag) {
            i += 3;
            continue;
        }
        if (i + 3 > size) return 160;
        if (b == kStartTag) {
            // The start tag is skipped together with its body: at i = 0 a stored length of 16
            // leads to 19.
            i += 3 + vpdsum::u16(buffer + i + 1);
            continue;
        }
        uint32_t n = buffer[i + 2];
        if (i + 3 + n > size) {
            wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: field at %u runs past the VPD", static_cast<unsigned>(i));
            return 160;
        }
        char tag[3] = {static_cast<char>(b), static_cast<char>(buffer[i + 1]), 0};
        if (b == static_cast<uint8_t>(keyword[0]) && buffer[i + 1] == static_cast<uint8_t>(keyword[1])) {
            wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: [%u] %s == %s", static_cast<unsigned>(i), tag, keyword);
            // The field keeps its stored length: longer data is cut to n bytes, shorter data is
            // followed by zeros. With n = 8 and a 32-byte source, 8 bytes are copied and none are
            // left to clear.
            size_t from = std::min<size_t>(n, dataSize);
            std::memcpy(buffer + i + 3, data, from);
            std::memset(buffer + i + 3 + from, 0, n - from);
            wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: %s updated", keyword);
            updated = true;
        } else {
            wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: [%u] %s != %s", static_cast<unsigned>(i), tag, keyword);
            if (std::strcmp(tag, "RV") == 0) {
                wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: [%u] %s == %s", static_cast<unsigned>(i), tag, "RV");
                checksumPos = static_cast<int64_t>(i + 3);
            }
        }
        i += 3 + n;
    }
    if (!updated) {
        wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: Unable to find and update VPD data!");
        return 164;
    }
    // An RV field of length 0 at the very end puts the position at size, one past the buffer, and
    // is turned away here.
    if (checksumPos < 0 || checksumPos >= static_cast<int64_t>(size)) {
        wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: Unable to find and update VPD checksum!");
        return 161;
    }
    uint32_t pos = static_cast<uint32_t>(checksumPos);
    wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: Computing checksum..., ichecksum=%d", pos);
    vpdsum::renew(buffer, pos);
    if (!vpdsum::verify(buffer, pos)) {
        wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: Detected bad checksum!");
        return 162;
    }
    wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: New checksum has been verified successfully!");
    wqmflash::log(WQM_LOG_DEBUG, "UpdateVpdField: Exit, status=%d", 0);
    return 0;
}

namespace {

// 161 is also the editor's result when it meets no RV field, so a region without one is handled as
// damaged too. 164 must stay equal to the editor's result for an absent keyword.
constexpr int32_t kBlank = 166, kDamaged = 161, kMissingKeyword = 164;
constexpr size_t kFieldSize = 32;  // each text is formatted into a zeroed field of this size

bool blank(const std::vector<uint8_t>& v) { return vpdsum::blank(v.data(), v.size()); }

bool damaged(const std::vector<uint8_t>& v) {
    return std::find(v.begin(), v.end(), kStartTag) == v.end() ||
           cnaVerifyVpdEndTag(v.data(), static_cast<uint32_t>(v.size())) != 0;
}

struct Field {
    const char* keyword;
    char text[kFieldSize];
    bool optional;  // a missing keyword is passed over
};

// Reads a VPD region, sets its keywords and writes it whole.
int32_t update_vpd(WQMDevice* pDevice, WQ_UINT32 region, WQ_UINT32 size, Field* fields, size_t count,
                   WQ_UINT8* pReturnVpdForRestore) {
    std::vector<uint8_t> vpd;
    try {
        vpd.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return 115;
    }
    // Both regions of a pair are read into a buffer of the pair's size; a
    // region that does not fit is not read.
    int32_t status = getHBAOptionROMInfos(pDevice, vpd.data(), region, size);
    if (status != 0) return status;
    if (blank(vpd)) return kBlank;
    if (damaged(vpd)) return kDamaged;
    for (size_t k = 0; k < count; ++k) {
        status = UpdateVpdField(vpd.data(), size, fields[k].keyword, fields[k].text, kFieldSize);
        // On 164 the editor has changed nothing, so the image goes on to the next keyword as it
        // was.
        if (status == kMissingKeyword && fields[k].optional) continue;
        if (status != 0) return status;
    }
    // The only write comes after all keywords are set: a failure among them leaves the adapter's
    // region unwritten.
    status = AppUpdateOptionRomEx2(pDevice, vpd.data(), region, size);
    if (status != 0) return status;
    // Filled only once the write has succeeded; the caller's buffer must hold size bytes.
    if (pReturnVpdForRestore) std::memcpy(pReturnVpdForRestore, vpd.data(), size);
    return 0;
}

void two(char* out, uint8_t a, uint8_t b) { std::snprintf(out, kFieldSize, "%02d.%02d", a, b); }
void six(char* out, uint8_t a, uint8_t b, uint8_t c) { std::snprintf(out, kFieldSize, "%02d%02d%02d", a, b, c); }

using RegionUpdate = int32_t (*)(WQMDevice*, const void*, WQ_UINT32, WQ_UINT32, WQ_UINT8*);

int32_t update_pair(WQMDevice* pDevice, const void* source, WQ_UINT32 vpd0, WQ_UINT32 vpd1, WQ_UINT32 iVpdSize,
                    RegionUpdate update) {
    std::vector<uint8_t> keep;
    try {
        keep.assign(iVpdSize, 0);
    } catch (const std::bad_alloc&) {
        return 115;
    }
    int32_t first = update(pDevice, source, vpd0, iVpdSize, keep.data());
    if (first == 0) {
        int32_t second = update(pDevice, source, vpd1, iVpdSize, nullptr);
        if (second == 0 || second == kBlank) return 0;  // a blank partner: a single-port adapter
        // The damaged partner gets the first region's image as just updated. If that write fails,
        // the result is 161 and not the writer's own status.
        if (second == kDamaged)
            return AppUpdateOptionRomEx2(pDevice, keep.data(), vpd1, iVpdSize) == 0 ? 0 : kDamaged;
        return second;
    }
    if (first != kBlank && first != kDamaged) return first;
    // The roles swap: the second region is updated and its image written over the first. If either
    // step fails, the first region's status is returned, so two blank regions give 166.
    std::fill(keep.begin(), keep.end(), 0);
    if (update(pDevice, source, vpd1, iVpdSize, keep.data()) == 0 &&
        AppUpdateOptionRomEx2(pDevice, keep.data(), vpd0, iVpdSize) == 0)
        return 0;
    return first;
}

int32_t fc_region(WQMDevice* d, const void* versions, WQ_UINT32 region, WQ_UINT32 size, WQ_UINT8* keep) {
    return UpdateFCVpdRegion(d, static_cast<const WqmVpdVersions*>(versions), region, size, keep);
}

// Buffer and length travel as one pair behind the untyped pointer; the pair lives on the stack of
// UpdateAndRestoreNicVpds until the update returns.
int32_t nic_region(WQMDevice* d, const void* image, WQ_UINT32 region, WQ_UINT32 size, WQ_UINT8* keep) {
    const auto* buffer = static_cast<const std::pair<const WQ_UINT8*, size_t>*>(image);
    return UpdateNicVpdRegion(d, buffer->first, buffer->second, region, size, keep);
}

}  // namespace

int32_t UpdateFCVpdRegion(WQMDevice* pDevice, const WqmVpdVersions* pVersions, WQ_UINT32 iRegionNo,
                          WQ_UINT32 iVpdSize, WQ_UINT8* pReturnVpdForRestore) {
    if (!pDevice || !pVersions) return 8;
    if (iRegionNo != 0x14 && iRegionNo != 0x16) return 36;
    const WqmVpdVersions& v = *pVersions;
    // RM must be present: without it the update ends with 164 before anything is written. The four
    // V keywords may be absent.
    Field fields[] = {{"V1", {}, true}, {"V3", {}, true}, {"V4", {}, true}, {"V5", {}, true}, {"RM", {}, false}};
    two(fields[0].text, v.efi[0], v.efi[1]);
    // A first number of 100 or more widens all three parts: 8, 3, 7 gives 08.03.07, while 100, 3,
    // 7 gives 100.003.007.
    std::snprintf(fields[1].text, kFieldSize, v.riscFw[0] < 100 ? "%02d.%02d.%02d" : "%03d.%03d.%03d", v.riscFw[0],
                  v.riscFw[1], v.riscFw[2]);
    two(fields[2].text, v.bios[0], v.bios[1]);
    two(fields[3].text, v.fcode[0], v.fcode[1]);
    six(fields[4].text, v.multiboot[0], v.multiboot[1], v.multiboot[2]);
    return update_vpd(pDevice, iRegionNo, iVpdSize, fields, std::size(fields), pReturnVpdForRestore);
}

int32_t UpdateNicVpdRegion(WQMDevice* pDevice, const WQ_UINT8* pFlashImageFileBuffer, size_t bufferSize,
                           WQ_UINT32 iRegionNo, WQ_UINT32 iVpdSize, WQ_UINT8* pReturnVpdForRestore) {
    if (!pDevice) return 8;
    if (iRegionNo != 0x2C && iRegionNo != 0x2D) return 26;
    // The image version: bytes 13 to 15 of the layout table's header.
    constexpr size_t kImageVersion = 13;
    // Three bytes are read from offset 13, so 16 bytes is the shortest buffer accepted.
    if (!pFlashImageFileBuffer || bufferSize < kImageVersion + 3) return 8;
    const WQ_UINT8* ver = pFlashImageFileBuffer + kImageVersion;
    Field rm = {"RM", {}, false};
    six(rm.text, ver[0], ver[1], ver[2]);
    return update_vpd(pDevice, iRegionNo, iVpdSize, &rm, 1, pReturnVpdForRestore);
}

int32_t UpdateAndRestoreFCVpds(WQMDevice* pDevice, const WqmVpdVersions* pVersions, WQ_UINT32 iVpdSize) {
    return update_pair(pDevice, pVersions, 0x14, 0x16, iVpdSize, fc_region);
}

int32_t UpdateAndRestoreNicVpds(WQMDevice* pDevice, const WQ_UINT8* pFlashImageFileBuffer, size_t bufferSize,
                                WQ_UINT32 iVpdSize) {
    std::pair<const WQ_UINT8*, size_t> image{pFlashImageFileBuffer, bufferSize};
    return update_pair(pDevice, &image, 0x2C, 0x2D, iVpdSize, nic_region);
}
