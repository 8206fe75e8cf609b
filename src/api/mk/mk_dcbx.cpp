// mk back end: the DCBX configuration each physical port keeps in its own
// flash region. One table per chip family says which bits of the region hold
// which field; the reader and the writer both go by it.
#include "cna/cna_flash.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnglue.h"
#include "mk_device.h"
#include "mk_tables.h"

#include "driver/vn_flash.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <vector>

namespace {

// Converts between a port's DCBX flash region and CNA_DCBX_PORT_CONFIG, and unpacks the driver's
// DCBX parameter record. A chip's rows, chosen by layout_of, name the byte and bits of each field;
// get and set link a field to its record member. Reading fetches just the byte runs the decoder
// needs into a buffer laid out like the region, then decodes it. Writing reads the whole region,
// changes the mapped bits in memory and writes it back if a bit differs. Group0 to Group7 must
// stay consecutive, because their distance from Group0 is the array index.
enum class Field {
    Enabled,
    PauseType,
    Willing,
    LanToSan,
    SanToLan,
    SanPercent,
    TxMode,
    FcoeCos,
    Group0, Group1, Group2, Group3, Group4, Group5, Group6, Group7,
    IeeeEnabled,
    EtsWilling,
    PfcWilling,
    Recommend,
};

// `width` bits from bit `shift` of region byte `byte`.
struct Bits {
    // A field lies within one byte: read_bits and write_bits touch r[byte] alone, so shift + width
    // must not exceed 8.
    unsigned byte, shift, width;
    Field field;
};

// This family stores the SAN share directly in byte 86 and has neither group percentages nor a
// priority map.
constexpr Bits kR4V[] = {
    {32, 4, 1, Field::Enabled},  {32, 5, 2, Field::PauseType}, {78, 0, 1, Field::Willing},
    {78, 1, 1, Field::LanToSan}, {78, 2, 1, Field::SanToLan},  {86, 0, 8, Field::SanPercent},
};

// Kestra and Vintra; group percentages run backwards within each word.
constexpr Bits kKestra[] = {
    {32, 4, 1, Field::Enabled},   {32, 5, 2, Field::PauseType}, {338, 0, 1, Field::Willing},
    {338, 1, 1, Field::LanToSan}, {338, 2, 1, Field::SanToLan}, {338, 3, 1, Field::TxMode},
    {338, 4, 3, Field::FcoeCos},  {347, 0, 8, Field::Group0},   {346, 0, 8, Field::Group1},
    {345, 0, 8, Field::Group2},   {344, 0, 8, Field::Group3},   {351, 0, 8, Field::Group4},
    {350, 0, 8, Field::Group5},   {349, 0, 8, Field::Group6},   {348, 0, 8, Field::Group7},
};

// Extra rows used for Vintra alone. Decoding a Kestra region leaves these four fields as the
// caller's record had them.
constexpr Bits kVintraIeee[] = {
    {412, 3, 1, Field::IeeeEnabled}, {412, 0, 1, Field::EtsWilling},
    {412, 1, 1, Field::PfcWilling},  {412, 2, 1, Field::Recommend},
};

// Priority-to-group nibbles: the high nibble holds the even priority.
constexpr unsigned kGroupMapBytes[] = {373, 372, 379, 378};

// The default branch serves the group fields: Group3 is three places after Group0 and gives
// GroupPercentages[3]. A new field outside that range needs a case here and in set, or it would
// index past the array.
CNA_UINT32 get(const CNA_DCBX_PORT_CONFIG& c, Field f) {
    switch (f) {
    case Field::Enabled: return c.IsDCBXEnabled;
    case Field::PauseType: return c.Port_Pause_Type;
    case Field::Willing: return c.IsWilling;
    case Field::LanToSan: return c.LAN_BW_to_SAN;
    case Field::SanToLan: return c.SAN_BW_to_LAN;
    case Field::SanPercent: return c.SAN_Bandwidth_Percentage;
    case Field::TxMode: return c.PriorityTXMode;
    case Field::FcoeCos: return c.FCoE_Priority_CoS;
    case Field::IeeeEnabled: return c.IsIEEEDCBXEnabled;
    case Field::EtsWilling: return c.ETSConfigWilling;
    case Field::PfcWilling: return c.PFCConfigWilling;
    case Field::Recommend: return c.MakeRecommendation;
    default: return c.GroupPercentages[static_cast<unsigned>(f) - static_cast<unsigned>(Field::Group0)];
    }
}

// The byte-sized members take the narrowed value. Nothing is lost, because the widest row is 8
// bits.
void set(CNA_DCBX_PORT_CONFIG& c, Field f, CNA_UINT32 v) {
    const auto b = static_cast<CNA_UINT8>(v);
    switch (f) {
    case Field::Enabled: c.IsDCBXEnabled = b; break;
    case Field::PauseType: c.Port_Pause_Type = v; break;
    case Field::Willing: c.IsWilling = b; break;
    case Field::LanToSan: c.LAN_BW_to_SAN = b; break;
    case Field::SanToLan: c.SAN_BW_to_LAN = b; break;
    case Field::SanPercent: c.SAN_Bandwidth_Percentage = v; break;
    case Field::TxMode: c.PriorityTXMode = v; break;
    case Field::FcoeCos: c.FCoE_Priority_CoS = v; break;
    case Field::IeeeEnabled: c.IsIEEEDCBXEnabled = b; break;
    case Field::EtsWilling: c.ETSConfigWilling = b; break;
    case Field::PfcWilling: c.PFCConfigWilling = b; break;
    case Field::Recommend: c.MakeRecommendation = b; break;
    default: c.GroupPercentages[static_cast<unsigned>(f) - static_cast<unsigned>(Field::Group0)] = b; break;
    }
}

// Width 3 gives 7 and width 8 gives 255.
CNA_UINT32 mask_of(const Bits& b) { return (1u << b.width) - 1; }

// With byte 32 at 0x70, Enabled is (0x70 >> 4) & 1 = 1 and PauseType is (0x70 >> 5) & 3 = 3.
CNA_UINT32 read_bits(const CNA_UINT8* r, const Bits& b) { return (r[b.byte] >> b.shift) & mask_of(b); }

// True when the region changed.
bool write_bits(CNA_UINT8* r, const Bits& b, CNA_UINT32 v) {
    // Neighbouring bits of the byte survive. FcoeCos has mask 0x70, so writing 3 over 0x4F gives
    // 0x0F | 0x30 = 0x3F.
    const auto m = static_cast<CNA_UINT8>(mask_of(b) << b.shift);
    const auto next = static_cast<CNA_UINT8>((r[b.byte] & ~m) | ((v << b.shift) & m));
    if (next == r[b.byte]) return false;
    r[b.byte] = next;
    return true;
}

// The rows of a chip family, main table then extra; empty for other chips.
struct Layout {
    std::span<const Bits> main, extra;
    bool r4v;
};

// An empty main table is the sign of an unsupported chip, which the callers test for. Vintra
// shares the Kestra rows and differs by the IEEE rows.
Layout layout_of(CNA_UINT16 deviceID) {
    if (isR4VDevice(deviceID)) return {kR4V, {}, true};
    if (isVintraDevice(deviceID)) return {kKestra, kVintraIeee, false};
    if (isKestraDevice(deviceID)) return {kKestra, {}, false};
    return {};
}

bool is_percent(CNA_UINT32 v) { return v <= 100; }

using RegionBuffer = std::unique_ptr<CNA_UINT8, decltype(&std::free)>;

constexpr unsigned last_byte(std::span<const Bits> rows) {
    unsigned last = 0;
    for (const Bits& b : rows) last = std::max(last, b.byte);
    return last;
}
// The highest byte named in the tables is 412, from kVintraIeee. A row added beyond the minimum
// size stops the build here instead of reading past a short region.
static_assert(std::max({last_byte(kR4V), last_byte(kKestra), last_byte(kVintraIeee), kGroupMapBytes[0],
                        kGroupMapBytes[1], kGroupMapBytes[2], kGroupMapBytes[3]}) < mk::kDcbxRegionMinSize,
              "the decoder reads only the first kDcbxRegionMinSize bytes of a region");

// Bytes [offset, offset + size) of a region.
struct Run {
    CNA_UINT32 offset, size;
};

// The region bytes the decoder of layout `l` looks at, in runs: bytes a few
// words apart are read as one run, each run being a read of its own.
std::vector<Run> runs_decoded(const Layout& l) {
    // The set sorts the bytes and drops duplicates, such as byte 32, which holds two fields. The
    // joining below relies on the ascending order.
    std::set<unsigned> bytes;
    for (auto rows : {l.main, l.extra})
        for (const Bits& b : rows) bytes.insert(b.byte);
    if (!l.r4v) bytes.insert(std::begin(kGroupMapBytes), std::end(kGroupMapBytes));
    constexpr unsigned kJoinedGap = 16;
    std::vector<Run> runs;
    for (unsigned b : bytes) {
        // A byte joins the last run when at most 16 unread bytes lie between them. Kestra gives
        // the runs 32 (1 byte), 338 (14 bytes) and 372 (8 bytes): 372 is beyond 352 + 16 = 368, so
        // it starts a new run. Vintra adds byte 412 as a run of its own.
        if (!runs.empty() && b <= runs.back().offset + runs.back().size + kJoinedGap)
            runs.back().size = b + 1 - runs.back().offset;
        else
            runs.push_back({b, 1});
    }
    return runs;
}

// The region as far as the decoder reads it: `bytes` (its size the one to
// decode with) and `length`, the region's; the status of a read of the whole
// region.
CNA_STATUS read_decoded(char* handle, CNA_UINT16 deviceID, CNA_UINT32 region, std::vector<CNA_UINT8>& bytes,
                        CNA_UINT32& length) {
    if (CNA_STATUS st = mkGetFlashRegionLength(handle, region, &length)) return st;
    auto part = [handle, region](CNA_UINT32 offset, CNA_UINT32 size, CNA_UINT8* out) {
        return mkGetFlashRegionPart(handle, region, offset, size, out);
    };
    if (CNA_STATUS st = mkReadDCBXRegionParts(deviceID, length, part, bytes)) return st;
    // An empty buffer without an error means an unsupported chip or a region below the minimum
    // size. The whole region is then read, so the decoder can give the matching error.
    if (!bytes.empty()) return CNA_STATUS_SUCCESS;
    CNA_UINT8* raw = nullptr;
    CNA_STATUS st = mkGetFlashRegion(handle, region, &raw, &length);
    // Takes ownership at once, so the malloc-style buffer is freed on every way out, also when the
    // vector copy throws.
    RegionBuffer buf(raw, &std::free);
    if (st == CNA_STATUS_SUCCESS) bytes.assign(raw, raw + length);
    return st;
}

}  // namespace

CNA_STATUS mkDecodeDCBXRegion(CNA_UINT16 deviceID, const CNA_UINT8* region, CNA_UINT32 size, CNA_DCBX_PORT_CONFIG* cfg) {
    if (!region || size < mk::kDcbxRegionMinSize) return CNA_STATUS_FLASH_INVALID_DATA;
    const Layout l = layout_of(deviceID);
    if (l.main.empty()) return CNA_STATUS_NOT_SUPPORTED;
    // Decoded into a copy, so that bad content leaves the caller's record
    // as it was.
    CNA_DCBX_PORT_CONFIG c = *cfg;
    for (const Bits& b : l.main) set(c, b.field, read_bits(region, b));
    for (const Bits& b : l.extra) set(c, b.field, read_bits(region, b));
    // Not stored in the region: every decoded record gets priority 3.
    c.SAN_Priority_CoS = 3;
    if (l.r4v) {
        // The LAN share is 100 minus the SAN byte: above 100 it is no percentage.
        if (!is_percent(c.SAN_Bandwidth_Percentage)) return CNA_STATUS_FLASH_INVALID_DATA;
        c.PriorityTXMode = 0;
        c.LAN_Bandwidth_Percentage = 100 - c.SAN_Bandwidth_Percentage;
    } else {
        CNA_UINT8 group_of[8];
        for (unsigned k = 0; k < 4; ++k) {
            // Byte 373 holds priorities 0 and 1, 372 holds 2 and 3, 379 holds 4 and 5, 378 holds 6
            // and 7. A value of 0x12 in byte 373 puts priority 0 in group 1 and priority 1 in
            // group 2.
            group_of[2 * k] = region[kGroupMapBytes[k]] >> 4;
            group_of[2 * k + 1] = region[kGroupMapBytes[k]] & 0xF;
        }
        // The SAN share is that of the group carrying the FCoE priority, which has 3 bits and so
        // stays within the eight entries. A nibble above 7 names no percentage group; the shares
        // then stay as the caller passed them.
        const CNA_UINT8 g = group_of[c.FCoE_Priority_CoS];
        if (g <= 7) {
            c.SAN_Bandwidth_Percentage = c.GroupPercentages[g];
            c.LAN_Bandwidth_Percentage = 100 - c.GroupPercentages[g];
        }
    }
    *cfg = c;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkReadDCBXRegionParts(CNA_UINT16 deviceID, CNA_UINT32 length, const DcbxPartRead& read,
                                 std::vector<CNA_UINT8>& bytes) {
    bytes.clear();
    const Layout l = layout_of(deviceID);
    // Success with an empty buffer tells the caller that no partial read applies, as opposed to a
    // read that failed.
    if (l.main.empty() || length < mk::kDcbxRegionMinSize) return CNA_STATUS_SUCCESS;
    // Region offsets stay valid as indexes into this buffer. Bytes outside the runs are zero, not
    // flash content, so the buffer serves for decoding and must never be written back.
    bytes.assign(mk::kDcbxRegionMinSize, 0);
    for (const Run& r : runs_decoded(l)) {
        if (CNA_STATUS st = read(r.offset, r.size, bytes.data() + r.offset)) {
            // Cleared so that a half-filled buffer cannot be taken for a region.
            bytes.clear();
            return st;
        }
    }
    return CNA_STATUS_SUCCESS;
}

// Checks every row before changing the first one, so a refused record leaves the region bytes
// untouched. The 8-bit rows are percentages: 101 would fit the byte but is refused. On Kestra and
// Vintra the SAN share and the priority map have no rows, so changes to them in cfg do not reach
// the region.
CNA_STATUS mkEncodeDCBXRegion(CNA_UINT16 deviceID, const CNA_DCBX_PORT_CONFIG* cfg, CNA_UINT8* region, CNA_UINT32 size,
                              CNA_BOOLEAN* changed) {
    if (!cfg || !changed) return CNA_STATUS_INVALID_PARAM;
    *changed = CNA_FALSE;
    if (!region || size < mk::kDcbxRegionMinSize) return CNA_STATUS_FLASH_INVALID_DATA;
    const Layout l = layout_of(deviceID);
    if (l.main.empty()) return CNA_STATUS_NOT_SUPPORTED;
    // A value wider than its bits would land in flash as another value.
    for (auto rows : {l.main, l.extra})
        for (const Bits& b : rows)
            if (get(*cfg, b.field) > mask_of(b) || (b.width == 8 && !is_percent(get(*cfg, b.field))))
                return CNA_STATUS_OUT_OF_RANGE;
    // Collected with |= and not ||, because a short circuit would skip the rows after the first
    // change.
    bool any = false;
    for (auto rows : {l.main, l.extra})
        for (const Bits& b : rows) any |= write_bits(region, b, get(*cfg, b.field));
    *changed = any ? CNA_TRUE : CNA_FALSE;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetDCBXConfig(cna_port_data* pd, CNA_DCBX_PORT_CONFIG* cfg) {
    if (!pd || !cfg) return CNA_STATUS_INVALID_PARAM;
    mk::Device dev;
    CNA_STATUS st = dev.open_data(pd, "mkGetDCBXConfig");
    if (st != CNA_STATUS_SUCCESS) return st;
    CNA_UINT32 region = mk::dcbx_region(pd->deviceID, pd->devicePortNo);
    if (region == 0) return CNA_STATUS_SUCCESS;  // no DCBX region on this chip: nothing to report
    // Only the bytes the decoder looks at are read: a few words of the
    // region's 4 KiB on every listing.
    std::vector<CNA_UINT8> bytes;
    CNA_UINT32 length = 0;
    st = read_decoded(dev.get(), pd->deviceID, region, bytes, length);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("mkGetDCBXConfig: region 0x%X of %s unreadable (%u)", region, pd->netCfgGuid, st);
        return st;
    }
    // The size passed is that of the buffer, which can be shorter than the region; the region's
    // own length is used for the log.
    st = mkDecodeDCBXRegion(pd->deviceID, bytes.data(), static_cast<CNA_UINT32>(bytes.size()), cfg);
    if (st != CNA_STATUS_SUCCESS)
        CNA_LOG_ERROR("mkGetDCBXConfig: region 0x%X of %s (%u bytes) holds no valid DCBX settings", region,
                      pd->netCfgGuid, length);
    return st;
}

CNA_STATUS mkSetDCBXConfig(cna_port_data* pd, CNA_DCBX_PORT_CONFIG* cfg) {
    if (!pd || !cfg) return CNA_STATUS_INVALID_PARAM;
    if (isR4VDevice(pd->deviceID)) {
        // The shares must add up to 100, or both be 0. LAN 60 with SAN 30 gives 90 and is refused
        // before the device is opened.
        const CNA_UINT32 sum = cfg->LAN_Bandwidth_Percentage + cfg->SAN_Bandwidth_Percentage;
        if (sum != 100 && sum != 0) return 20;
    }
    mk::Device dev;
    VN_STATUS vst = dev.open(pd->netCfgGuid);
    if (vst != 0) {
        CNA_LOG_ERROR("mkSetDCBXConfig() - cna_open_handle() failed with error %u", vst);
        return cnaVNStatusToCNAStatus(vst);
    }
    const CNA_UINT32 region = mk::dcbx_region(pd->deviceID, pd->devicePortNo);
    // The getter treats a chip without a region as success with nothing to report; a write that
    // cannot happen has to be an error.
    if (region == 0) return CNA_STATUS_NOT_SUPPORTED;
    CNA_UINT8* raw = nullptr;
    CNA_UINT32 length = 0;
    // The full region is needed here, because the write below replaces all of it and the bytes
    // outside the tables must keep their content.
    CNA_STATUS st = mkGetFlashRegion(dev.get(), region, &raw, &length);
    RegionBuffer buf(raw, &std::free);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("mkSetDCBXConfig: region 0x%X of %s unreadable (%u)", region, pd->netCfgGuid, st);
        return st;
    }
    CNA_BOOLEAN changed = CNA_FALSE;
    st = mkEncodeDCBXRegion(pd->deviceID, cfg, buf.get(), length, &changed);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("mkSetDCBXConfig: region 0x%X of %s (%u bytes) not written (%u)", region, pd->netCfgGuid,
                      length, st);
        return st;
    }
    // An unchanged region is not written, which spares a flash cycle.
    if (!changed) return CNA_STATUS_SUCCESS;
    // mkGetFlashRegion hands out whole 32-bit words.
    vst = vn_r4v_write_flash_region(dev.get(), region, length, reinterpret_cast<PVN_UINT32>(buf.get()));
    if (vst != 0) {
        CNA_LOG_WARNING("mkSetDCBXConfig: vn_r4v_write_flash_region( x%X, %ubytes  ) failed with error %u", region,
                        length, vst);
        return cnaVNStatusToCNAStatus(vst);
    }
    return CNA_STATUS_SUCCESS;
}

// ---- the driver's DCBX parameter record ---------------------------------------

CNA_STATUS mkParseDCBXParams(const vntools_dcb_cfg* params, CNA_TLV_PARAMS* tlv) {
    if (!params || !tlv) return CNA_STATUS_INVALID_PARAM;
    // The counters and PriorityBits are built up with += and |=, so they have to start from zero.
    std::memset(tlv, 0, sizeof *tlv);
    for (CNA_UINT8 p = 0; p < 8; ++p) {
        CNA_TLV_PRIORITY& e = tlv->Priorities[p];
        e.Priority = p;
        e.GroupID = params->prio_tc[p];
        // Bit p belongs to priority p: a pfc_map of 0x08 enables priority 3 alone and gives a
        // NumPFC_TCs of 1.
        e.EnablePFC = (params->pfc_map >> p) & 1;
        tlv->NumPFC_TCs += e.EnablePFC;
    }
    for (CNA_UINT8 g = 0; g < 8; ++g) {
        CNA_TLV_PRIORITY_GROUP& e = tlv->Groups[g];
        e.GroupID = g;
        e.Bandwidth = params->pg_bw[g];
        e.SelectionAlg = params->tsa_algo[g];
        // Turns the priority-to-group list around. If priority 3 is in group 1 and the rest in
        // group 0, the bits are 0x08 and 0xF7 and NumPG_TCs is 2. A group without priorities is
        // listed but not counted.
        for (unsigned p = 0; p < 8; ++p)
            if (params->prio_tc[p] == g) e.PriorityBits |= static_cast<CNA_UINT8>(1u << p);
        if (e.PriorityBits) ++tlv->NumPG_TCs;
    }
    // Each application word: selector, 802.1Q priority, then the 16-bit
    // protocol; a zero word is an empty slot.
    for (CNA_UINT8 i = 0; i < 8; ++i) {
        // The word 0x89060308 splits into selector 0x08, priority 3 and protocol 0x8906.
        const VN_UINT32 w = params->dcb_app[i];
        CNA_TLV_APPLICATION& e = tlv->app[i];
        e.AppProtoIndex = i;
        e.SelectorField = static_cast<CNA_UINT8>(w & 0xFF);
        e.UserPriority8021Q = static_cast<CNA_UINT8>((w >> 8) & 0xFF);
        e.AppProtocolID = static_cast<CNA_UINT16>(w >> 16);
        if (w) ++tlv->AppProtoCount;
    }
    // The other fields are filled in even when hdr is 0, so readers must look at this flag before
    // using them.
    tlv->AreTLVsValid = params->hdr != 0;
    return CNA_STATUS_SUCCESS;
}

// Writes the highest bit first: 5 becomes "00000101". The full text needs 9 characters with the
// terminator; a smaller buffer keeps the leading bits, so size 4 gives "000".
void bytetobit(CNA_UINT8 value, char* buffer, CNA_UINT32 bufferSize) {
    if (!buffer || bufferSize == 0) return;
    CNA_UINT32 n = 0;
    for (int bit = 7; bit >= 0 && n + 1 < bufferSize; --bit) buffer[n++] = (value >> bit) & 1 ? '1' : '0';
    buffer[n] = '\0';
}
