// The image layout table: decoding, the structural check, sums, component
// copy and the time-stamped copy written to the adapter.
#include "flash/vnfu_ilt.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <ctime>

using flash::ByteReader;
using flash::Bytes;

namespace {

constexpr std::size_t kRecord = 32;
constexpr std::size_t kListRecord = 8;

// The entry count includes the timestamp but not the header. With 5 entries, the header is at 0,
// four regions are at 32 to 128, the timestamp is at 160 and the card list header is at 192.
std::size_t timestamp_offset(std::size_t entries) { return kRecord * entries; }
std::size_t card_header_offset(std::size_t entries) { return kRecord * (entries + 1); }

// Missing bytes decode as zero instead of failing, so a caller that must tell a short image from a
// zero field checks the record's range first, as both callers here do.
ILT_Region_t decode_region(const ByteReader& r, std::size_t off) {
    ILT_Region_t e{};
    e.regionType = r.u16le(off).value_or(0);
    e.regionVerLen = r.u8(off + 2).value_or(0);
    e.regionVerMajor = r.u8(off + 3).value_or(0);
    e.regionVerMinor = r.u8(off + 4).value_or(0);
    e.regionVerUpdate = r.u8(off + 5).value_or(0);
    e.offsetLo = r.u16le(off + 6).value_or(0);
    e.offsetHi = r.u16le(off + 8).value_or(0);
    e.sizeLo = r.u16le(off + 10).value_or(0);
    e.sizeHi = r.u16le(off + 12).value_or(0);
    e.swapModeCardType = r.u16le(off + 14).value_or(0);
    e.chipRevision = r.u16le(off + 16).value_or(0);
    return e;
}

}  // namespace

// Either of the two signatures is accepted; this looks at the first four bytes and nothing else.
bool vnfuILT_Header_CompareSignature(Bytes image) {
    ByteReader r(image);
    return r.equals(0, ILT_HEADER, 4) || r.equals(0, ILT_HEADER2, 4);
}

// Requires a whole 32-byte record, which is why the reads below can be dereferenced without a
// test. The signature is copied but not compared; vnfuILT_Header_CompareSignature does that.
std::optional<ILT_Header_t> vnfuILT_GetHeader(Bytes image) {
    ByteReader r(image);
    if (!r.fits(0, kRecord)) return std::nullopt;
    ILT_Header_t h{};
    std::memcpy(h.signature, image.data(), 4);
    h.tableVersion = *r.u16le(4);
    h.tableLength = *r.u16le(6);
    h.tableChecksum = *r.u16le(8);
    h.numOfEntries = *r.u16le(10);
    h.cardtypeexists = *r.u8(12);
    for (int i = 0; i < 3; ++i) h.imageVersion[i] = *r.u8(13 + i);
    return h;
}

// These four getters return 0 when the image is too short to hold the field, so a caller cannot
// tell that case from a stored zero.
VN_UINT16 vnfuILT_Header_GetTableVersion(Bytes image) { return ByteReader(image).u16le(4).value_or(0); }
VN_UINT16 vnfuILT_Header_GetTableLength(Bytes image) { return ByteReader(image).u16le(6).value_or(0); }
VN_UINT16 vnfuILT_Header_GetTableCheckSum(Bytes image) { return ByteReader(image).u16le(8).value_or(0); }
VN_UINT16 vnfuILT_Header_GetNumOfRegionEntries(Bytes image) { return ByteReader(image).u16le(10).value_or(0); }

// Returns the caller's own buffer. Bytes 1, 2 and 3 give 01.02.03, which needs 9 characters with
// the terminator; a smaller buffer gets a shortened, still terminated text. A null or zero-sized
// buffer is left alone.
char* vnfuILT_Header_GetImageVersion(Bytes image, char* text, std::size_t textSize) {
    if (!text || textSize == 0) return text;
    ByteReader r(image);
    std::snprintf(text, textSize, "%02d.%02d.%02d", r.u8(13).value_or(0), r.u8(14).value_or(0),
                  r.u8(15).value_or(0));
    return text;
}

// One entry of the stored count is the timestamp, so 5 entries mean 4 regions. The test keeps a
// zero count from becoming -1.
int vnfuILT_RegionCount(Bytes image) {
    const int n = vnfuILT_Header_GetNumOfRegionEntries(image);
    return n > 0 ? n - 1 : 0;
}

std::optional<ILT_Region_t> vnfuILT_Region_GetRegionByIndex(Bytes image, int index) {
    // The last valid index is the entry count less two: 5 entries allow 0 to 3. With a count of 0
    // or 1 the bound is negative and no index passes.
    if (index < 0 || index > vnfuILT_Header_GetNumOfRegionEntries(image) - 2) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuILT_Region_GetRegionByIndex: invalid index %d", index);
        return std::nullopt;
    }
    ByteReader r(image);
    // The extra one skips the header record, so index 0 is read at byte 32.
    const std::size_t off = kRecord * (static_cast<std::size_t>(index) + 1);
    if (!r.fits(off, kRecord)) return std::nullopt;
    return decode_region(r, off);
}

// The position follows from the header's entry count, so a wrong count moves the stamp. Nothing is
// decoded unless both the header and the stamp record fit in the image.
std::optional<ILT_Timestamp_t> vnfuILT_Region_GetTimeStampEntry(Bytes image) {
    ByteReader r(image);
    const std::size_t off = timestamp_offset(vnfuILT_Header_GetNumOfRegionEntries(image));
    if (!r.fits(0, kRecord) || !r.fits(off, kRecord)) return std::nullopt;
    ILT_Timestamp_t t{};
    t.regionType = *r.u16le(off);
    t.regionVerLen = *r.u8(off + 2);
    t.regionVerMajor = *r.u8(off + 3);
    t.regionVerMinor = *r.u8(off + 4);
    t.regionVerSubMinor = *r.u8(off + 5);
    t.dateYear = *r.u16le(off + 6);
    t.dateMonth = *r.u8(off + 8);
    t.dateDay = *r.u8(off + 9);
    t.timeHour = *r.u8(off + 10);
    t.timeMin = *r.u8(off + 11);
    t.funSource = *r.u8(off + 12);
    t.originatorID = *r.u8(off + 13);
    return t;
}

std::optional<ILT_CardType_Header_t> vnfuILT_CardType_Header_GetCardListHeader(Bytes image) {
    ByteReader r(image);
    if (!r.fits(0, kRecord)) return std::nullopt;
    const std::size_t off = card_header_offset(vnfuILT_Header_GetNumOfRegionEntries(image));
    if (!r.fits(off, kListRecord)) return std::nullopt;
    ILT_CardType_Header_t h{};
    h.noCardTypeList = *r.u16le(off);
    return h;
}

// An image without a readable card list header counts as having no lists, which makes the look-up
// by index below reject every index.
VN_UINT16 vnfuILT_CardType_Header_GetNumOfCardTypeList(Bytes image) {
    auto h = vnfuILT_CardType_Header_GetCardListHeader(image);
    return h ? h->noCardTypeList : 0;
}

// Lists vary in length, so the one asked for is found by stepping over those before it. A list
// with 3 entries takes 8 * (3 + 1) = 32 bytes, and the next starts right behind it.
std::optional<ILT_CardTypeList> vnfuILT_CardTypeList_GetCardTypeListByIndex(Bytes image, int index) {
    if (index < 0 || index >= vnfuILT_CardType_Header_GetNumOfCardTypeList(image)) return std::nullopt;
    ByteReader r(image);
    std::size_t off = card_header_offset(vnfuILT_Header_GetNumOfRegionEntries(image)) + kListRecord;
    for (int k = 0;; ++k) {
        auto type = r.u16le(off);
        auto count = r.u16le(off + 2);
        // Covers the list's header and all its entries at once, so the entry reads below cannot
        // run out of the image. A damaged list ends the search even if the index asked for comes
        // later.
        if (!type || !count || !r.fits(off, kListRecord * (std::size_t{*count} + 1))) return std::nullopt;
        if (k == index) {
            ILT_CardTypeList list;
            list.header.listForCardType = *type;
            list.header.noEntriesInList = *count;
            // This is the position of the list's header in the image; its first entry lies 8 bytes
            // further on.
            list.offset = off;
            list.entries.reserve(*count);
            for (std::size_t e = 0; e < *count; ++e) {
                const std::size_t at = off + kListRecord * (e + 1);
                list.entries.push_back({*r.u16le(at), *r.u16le(at + 2), *r.u16le(at + 4), *r.u16le(at + 6)});
            }
            return list;
        }
        off += kListRecord * (std::size_t{*count} + 1);
    }
}

// Walks the table front to back, with need as the end of what has been proved to be present. Each
// part must fit before its fields are read, so the order of the checks matters. The signature and
// the checksum's value are not tested here.
bool vnfuILT_ValidateILTHeader(const VN_UINT8* buffer, std::size_t length) {
    if (!buffer) return false;
    auto fail = [](const char* what) {
        vnfuLogMessage(VNFU_LOG_INFO, "vnfuILT_ValidateILTHeader %s", what);
        return false;
    };
    ByteReader r(buffer, length);
    if (length < kRecord) return fail("buffer is too small - no ILT_Header_t");
    const std::size_t entries = *r.u16le(10);
    // No entry at all would put the timestamp on the header itself.
    if (entries > ILT_MAX_REGION_ENTRIES || entries == 0) return fail("invalid ILT Region count");
    // With zero entries refused above, the subtraction cannot wrap. For 5 entries need goes from
    // 160 to 192 with the timestamp and to 200 with the card list header.
    std::size_t need = kRecord + kRecord * (entries - 1);
    if (length < need) return fail("buffer is too small - missing ILT_Region_t");
    need += kRecord;
    if (length < need) return fail("buffer is too small - no ILT_Timestamp_t");
    need += kListRecord;
    if (length < need) return fail("buffer is too small - no ILT_CardTypeHeader_t");
    const std::size_t lists = *r.u16le(card_header_offset(entries));
    for (std::size_t k = 0; k < lists; ++k) {
        // Remembers where this list begins, because need moves past its header before the entry
        // count at byte 2 is read.
        const std::size_t list_at = need;
        need += kListRecord;
        if (length < need) return fail("buffer is too small - no ILT_CardTypeList_t header");
        const std::size_t count = *r.u16le(list_at + 2);
        if (count > ILT_MAX_CARD_LIST_ENTRIES) return fail("invalid ILT Region count");
        need += kListRecord * count;
        if (length < need) return fail("buffer is too small - missing ILT_CardTypeList_Entry_t");
    }
    // The checksum and every copy of the table cover tableLength bytes, taken
    // as whole words.
    const std::size_t table_length = *r.u16le(6);
    if (table_length > length || table_length % 2 != 0) return fail("invalid ILT tableLength");
    // Stops one short of the entry count, as the last entry is the timestamp and describes no
    // component. Offset and size come from the image itself and must stay inside it.
    for (std::size_t i = 0; i + 1 < entries; ++i) {
        const ILT_Region_t e = decode_region(r, kRecord * (i + 1));
        if (!r.fits(vnfu_region_offset(e), vnfu_region_size(e))) {
            vnfuLogMessage(VNFU_LOG_INFO, "vnfuILT_ValidateILTHeader component of region 0x%x lies outside the image",
                           e.regionType);
            return false;
        }
    }
    return true;
}

// Gives a view into the image, not a copy, so the result must not outlive the image's storage.
std::optional<Bytes> vnfu_component(Bytes image, const ILT_Region_t& region) {
    return ByteReader(image).bytes(vnfu_region_offset(region), vnfu_region_size(region));
}

// Returns 0 on success and -1 for a null region, a component outside the image or an output that
// is too small. A larger output keeps its old bytes behind the component; the copied length is not
// reported.
int vnfuGetSpecificImageComponentInBuffer(flash::MutableBytes out, Bytes image, const ILT_Region_t* region) {
    if (!region) return -1;
    auto comp = vnfu_component(image, *region);
    if (!comp || comp->size() > out.size()) return -1;
    std::copy(comp->begin(), comp->end(), out.begin());
    return 0;
}

// Copies tableLength bytes, stamps the copy with the local time and sums it anew; the source image
// stays unchanged. Nothing is written to the output when the size check fails.
bool vnfuUdpateTimeStamp(flash::MutableBytes updated, Bytes image) {
    ByteReader r(image);
    const std::size_t table_length = vnfuILT_Header_GetTableLength(image);
    const std::size_t ts = timestamp_offset(vnfuILT_Header_GetNumOfRegionEntries(image));
    // The stamp must land inside the copied table, and the copy inside both buffers.
    if (!r.fits(0, std::max(table_length, kRecord)) || updated.size() < table_length || ts < kRecord ||
        ts + kRecord > table_length)
        return false;
    std::copy_n(image.begin(), table_length, updated.begin());
    // The checksum field is part of the range summed below, so the old value must be cleared first
    // or it would be counted into the new one.
    flash::put_u16le(updated, 8, 0);
    std::time_t now = static_cast<std::time_t>(plat::wall_time());
    std::tm tmv{};
    // If the conversion fails, the copied date and time stay as they were, while the two bytes
    // after them and the checksum are still updated.
    if (localtime_r(&now, &tmv)) {
        // The C library counts months from 0 and years from 1900, hence the two additions: tm_mon
        // 11 is stored as 12 and tm_year 124 as 2024.
        flash::put_u8(updated, ts + 8, static_cast<VN_UINT8>(tmv.tm_mon + 1));
        flash::put_u8(updated, ts + 9, static_cast<VN_UINT8>(tmv.tm_mday));
        flash::put_u16le(updated, ts + 6, static_cast<VN_UINT16>(tmv.tm_year + 1900));
        flash::put_u8(updated, ts + 10, static_cast<VN_UINT8>(tmv.tm_hour));
        flash::put_u8(updated, ts + 11, static_cast<VN_UINT8>(tmv.tm_min));
    }
    flash::put_u8(updated, ts + 12, 0);
    flash::put_u8(updated, ts + 13, 4);
    // Has to follow every other write to the copy. With this value in place, the words of the
    // table add up to zero.
    flash::put_u16le(updated, 8, vnfuHLPR_Sum16(Bytes(updated.data(), table_length)));
    ByteReader c(Bytes(updated.data(), table_length));
    vnfuLogMessage(VNFU_LOG_DEBUG, "UdpateTimeStamp: %02d/%02d/%04d %02d:%02d", *c.u8(ts + 8), *c.u8(ts + 9),
                   *c.u16le(ts + 6), *c.u8(ts + 10), *c.u8(ts + 11));
    return true;
}

// Adds little-endian 16-bit words modulo 65536, so bytes 01 02 count as 0x0201. An odd last byte
// is left out. Data that carries its own checksum from vnfuHLPR_Sum16 yields 0.
VN_UINT16 vnfuCalculateChksum(Bytes data) {
    VN_UINT16 sum = 0;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) sum = static_cast<VN_UINT16>(sum + (data[i] | data[i + 1] << 8));
    return sum;
}

// The value that brings the sum to zero: words adding up to 0x1234 give 0xEDCC, and both together
// wrap to 0.
VN_UINT16 vnfuHLPR_Sum16(Bytes data) { return static_cast<VN_UINT16>(0u - vnfuCalculateChksum(data)); }

// The same negated sum over little-endian 32-bit words; one to three bytes left at the end are not
// counted.
VN_UINT32 vnfuHLPR_Sum32(Bytes data) {
    ByteReader r(data);
    VN_UINT32 sum = 0;
    for (std::size_t i = 0; i + 3 < data.size(); i += 4) sum += *r.u32le(i);
    return 0u - sum;
}
