// VPD: the structural walk, keyword look-up, parse into a record, blank test
// and checksum.
#include "flash/vnfu_vpd.h"

#include "wqm_internal.h"

#include <algorithm>
#include <cstring>

using flash::ByteReader;
using flash::Bytes;

namespace {

struct Description {
    // Compared by its first two characters only, so longer keywords match as well.
    const char* keyword;
    const char* text;
};

// First match wins; "FF" covers every keyword that begins with it.
constexpr Description kDescriptions[] = {
    {"PN", "Part Number"},
    {"00", "Description"},
    {"CC", "Custom Card Identification"},
    {"EC", "Engineering Date Code"},
    {"SN", "Serial Number"},
    {"V0", "Misc. Information"},
    {"V2", "Manufacturing Date Code"},
    {"MN", "Manufacturing Id"},
    {"RV", "Checksum & Reserved"},
    {"V1", "EFI Driver Version"},
    {"V3", "Firmware Version"},
    {"V4", "BIOS Version"},
    {"V5", "FCode Version"},
    {"YA", "Asset Tag"},
    {"RW", "Remaining RW Data"},
    {"RM", "Flash Image Version"},
    {"V9", "Flash Image Version"},
    {"FF", "Flash Image Version"},
    {"FN", "FRU Number"},
    {"FC", "FC Code"},
};

// Keyword fields of one area [begin, end), clamped to the buffer; the walk
// stops at an end tag in a keyword position or a field whose header is not
// all there.
void walk_area(const ByteReader& r, std::size_t begin, std::size_t end, bool read_only,
               std::vector<flash::VpdField>& out) {
    // The declared end comes from a length field in the data and may point behind the buffer;
    // clamping it makes the reads below stay inside.
    end = std::min(end, r.size());
    std::size_t i = begin;
    while (i < end && *r.u8(i) != VPD_TAG_END && i + 3 <= end) {
        flash::VpdField f{};
        f.keyword[0] = static_cast<char>(*r.u8(i));
        // The remaining characters were zeroed with the field, and later strcmp calls and "%s" log
        // lines rely on that to end the keyword.
        f.keyword[1] = static_cast<char>(*r.u8(i + 1));
        // Counted from the start of the whole VPD, not of the area; verifyVpdChecksum uses it as
        // an index into the buffer.
        f.offset = i;
        f.read_only = read_only;
        const std::size_t n = *r.u8(i + 2);
        // The value is cut at the area's end, but the step below uses the declared length. With
        // end 20, a field at 10 and length 50, the value gets 7 bytes, i becomes 63 and the walk
        // stops.
        f.value = r.bytes().subspan(i + 3, std::min(n, end - (i + 3)));
        out.push_back(f);
        i += 3 + n;
    }
}

// Bytes as text: cut at the first 0 byte and at `max` characters.
std::string as_text(Bytes b, std::size_t max) {
    std::size_t n = 0;
    while (n < b.size() && n < max && b[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(b.data()), n);
}

// Cuts the text to fit and ends it with a 0 byte. The size must be at least 1, since size - 1
// would wrap around at 0.
void put_text(char* dst, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

}  // namespace

namespace flash {

// Splits a VPD into its ID string and keyword fields, read-only ones first. False means a null
// output or a wrong first byte; a VPD that breaks off later still returns true with what was
// found. The values are views into the caller's buffer, which must outlive the layout.
bool vpd_walk(Bytes vpd, VpdLayout* out) {
    ByteReader r(vpd);
    if (!out || r.u8(0) != VPD_TAG_ID_STRING) return false;
    *out = VpdLayout{};
    const std::size_t L = r.u16le(1).value_or(0);
    out->id_string = r.tail(3).first(std::min(L, r.tail(3).size()));
    // Each area has a tag byte and a two-byte length in front. With L = 20 the read-only tag is at
    // 23, its length at 24 and its fields start at 26; a length of 100 makes the area end at 126.
    const std::size_t r_tag = 3 + L;
    auto R = r.u16le(r_tag + 1);
    if (!R) return true;
    const std::size_t r_end = r_tag + 3 + *R;
    walk_area(r, r_tag + 3, r_end, true, out->fields);
    // The read-write area is optional and is taken only if its tag sits right behind the read-only
    // area. A read past the buffer yields no value and so compares unequal.
    if (r.u8(r_end) == VPD_TAG_READ_WRITE)
        if (auto W = r.u16le(r_end + 1)) walk_area(r, r_end + 3, r_end + 3 + *W, false, out->fields);
    return true;
}

// Copies the first field with this keyword as text and returns 0. It returns 5 for bad arguments,
// a VPD that cannot be walked or a keyword that is absent, and leaves out untouched then. On
// duplicates a read-only field wins, because those come first in the layout.
VN_UINT32 vpd_find_keyword(Bytes vpd, const char* keyword, char* out, std::size_t outSize) {
    VpdLayout layout;
    if (!keyword || !out || outSize == 0 || !vpd_walk(vpd, &layout)) return 5;
    for (const VpdField& f : layout.fields) {
        if (f.keyword[0] != keyword[0] || f.keyword[1] != keyword[1]) continue;
        // The text is limited to 79 characters and its 0 byte, or to less if the caller's buffer
        // is smaller.
        put_text(out, std::min<std::size_t>(outSize, 80), as_text(f.value, 79));
        return 0;
    }
    return 5;
}

// Returns string constants, which the caller must not free, and "UNKNOWN" in place of null when
// nothing fits.
const char* vpd_description(const char* keyword) {
    if (!keyword) return "UNKNOWN";
    for (const Description& d : kDescriptions)
        if (std::strncmp(keyword, d.keyword, 2) == 0) return d.text;
    return "UNKNOWN";
}

void vpd_fill_info(Bytes vpd, VNFU_VPD_INFO* info) {
    std::memset(info, 0, sizeof *info);
    VpdLayout layout;
    // The result is not tested: after a failed walk the layout is empty and the record gets just
    // an empty "00" entry. vnfuGetVPDInfoFromBuf checks the start tag beforehand.
    vpd_walk(vpd, &layout);
    auto add = [info](const char* tag, const std::string& text) {
        if (info->NumEntries >= VNFU_VPD_MAX_ENTRIES) return false;
        VNFU_VPD_ENTRY& e = info->Entries[info->NumEntries++];
        // Copies at most one character less than the tag holds; the memset above supplies the
        // closing 0.
        std::strncpy(e.Tag, tag, sizeof e.Tag - 1);
        put_text(e.FieldData, sizeof e.FieldData, text);
        put_text(e.Description, sizeof e.Description, vpd_description(tag));
        return true;
    };
    // The ID string takes entry 0 under the tag "00", even when it is empty, which is why the
    // search for a "V" keyword below starts at entry 1.
    add("00", as_text(layout.id_string.first(std::min<std::size_t>(layout.id_string.size(), 255)), 127));
    bool has_rm = false;
    for (const VpdField& f : layout.fields) {
        if (!f.read_only) continue;  // the parse covers the read-only area
        const std::string value = as_text(f.value, 127);
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetVPDInfoFromBuf: i=%zu len=%zu Tag:%s, Field:%s", f.offset,
                       f.value.size(), f.keyword, value.c_str());
        if (!add(f.keyword, value)) break;
        if (!std::strcmp(f.keyword, "RM") || !std::strcmp(f.keyword, "V9")) has_rm = true;
    }
    // Without an "RM" or "V9" entry one is derived, so that a reader looking for those tags still
    // finds a version.
    if (!has_rm) {
        // A "V" keyword holding FFVaa.bb.cc names the flash image version.
        for (VN_UINT32 k = 1; k < info->NumEntries; ++k) {
            const VNFU_VPD_ENTRY& e = info->Entries[k];
            // 11 characters is the length of "FFVaa.bb.cc", so the three substr calls below stay
            // inside the text.
            if (e.Tag[0] != 'V' || std::strncmp(e.FieldData, "FFV", 3) != 0 || std::strlen(e.FieldData) < 11) continue;
            const std::string v = e.FieldData;
            // Drops the prefix and the dots: "FFV02.01.05" becomes "020105", the form that
            // vnfuGetFlashVersions splits into pairs. In a full table nothing is added.
            add("RM", v.substr(3, 2) + v.substr(6, 2) + v.substr(9, 2));
            break;
        }
    }
    for (VN_UINT32 k = 0; k < info->NumEntries; ++k)
        vnfuLogMessage(VNFU_LOG_DEBUG, "Tag: %.3s=Descripion: %sData: %s \n", info->Entries[k].Tag,
                       info->Entries[k].Description, info->Entries[k].FieldData);
}

}  // namespace flash

const char* vnfuGetVPDFieldDescripton(const char* keyword) { return flash::vpd_description(keyword); }

VNFU_STATUS vnfuVerifyVpdStartTag(Bytes vpd) {
    return ByteReader(vpd).u8(0) == VPD_TAG_ID_STRING ? 0 : VNFU_STATUS_VPD_PARSE;
}

// A plain byte search that does not follow the field structure: it shows that an end tag value is
// present, while walk_area finds for itself where an area stops. The position may be null and is
// written only on success.
VNFU_STATUS vnfuVerifyVpdEndTag(Bytes vpd, std::size_t* position) {
    auto it = std::find(vpd.begin(), vpd.end(), VPD_TAG_END);
    if (it == vpd.end()) return VNFU_STATUS_VPD_PARSE;
    if (position) *position = static_cast<std::size_t>(it - vpd.begin());
    return 0;
}

bool vnfuIsVPDTagAlreadyDiscovered(const VNFU_VPD_INFO* info, const char* tag) {
    if (!info || !tag) return false;
    // Clamped so that a count larger than the table cannot lead the loop past its last entry.
    const VN_UINT32 n = std::min<VN_UINT32>(info->NumEntries, VNFU_VPD_MAX_ENTRIES);
    for (VN_UINT32 k = 0; k < n; ++k)
        if (std::strncmp(info->Entries[k].Tag, tag, 4) == 0) return true;
    return false;
}

// Checks both tags before it touches the record, so info is unchanged when VNFU_STATUS_VPD_PARSE
// comes back.
VNFU_STATUS vnfuGetVPDInfoFromBuf(Bytes vpd, VNFU_VPD_INFO* info) {
    if (!vpd.data() || !info) return VNFU_STATUS_VPD_PARSE;
    if (vnfuVerifyVpdStartTag(vpd) != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetVPDInfoFromBuf() : No start tag found");
        return VNFU_STATUS_VPD_PARSE;
    }
    std::size_t end = 0;
    if (vnfuVerifyVpdEndTag(vpd, &end) != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuGetVPDInfoFromBuf() : No end tag found");
        return VNFU_STATUS_VPD_PARSE;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetVPDInfoFromBuf() : endData @ %zu", end);
    flash::vpd_fill_info(vpd, info);
    return 0;
}

// Blank means that all bytes are equal and are 0xFF or 0x00. A mix of the two is not blank, and
// neither is an empty buffer, which vpdsum::blank would report as blank.
bool vnfuIsBlankVpd(Bytes vpd) {
    vnfuLogMessage(VNFU_LOG_DEBUG, "IsBlankVpd: Enter");
    const bool blank = !vpd.empty() && (vpd[0] == 0xFF || vpd[0] == 0x00) &&
                       std::all_of(vpd.begin(), vpd.end(), [&](VN_UINT8 b) { return b == vpd[0]; });
    vnfuLogMessage(VNFU_LOG_DEBUG, "IsBlankVpd: Exit, bVpdIsBlank=%d", blank ? 1 : 0);
    return blank;
}

// Applies the same rule as vnfuIsBlankVpd but logs through the other library, so the two
// conditions need to change together.
bool IsBlankVpd(Bytes vpd) {
    const bool blank = !vpd.empty() && (vpd[0] == 0xFF || vpd[0] == 0x00) &&
                       std::all_of(vpd.begin(), vpd.end(), [&](VN_UINT8 b) { return b == vpd[0]; });
    wqmflash::log(WQM_LOG_DEBUG, "IsBlankVpd: Exit, bVpdIsBlank=%d", blank ? 1 : 0);
    return blank;
}

// Returns 0 for a good checksum, 161 when the end tag or a usable "RV" field is absent, and 162
// when the sum is wrong. The first read-only "RV" that has a value counts.
VN_UINT32 verifyVpdChecksum(Bytes vpd) {
    if (vnfuVerifyVpdEndTag(vpd, nullptr) != 0) {
        wqmflash::log(WQM_LOG_DEBUG, "verifyVpdChecksum: No end tag found");
        return 161;
    }
    flash::VpdLayout layout;
    const flash::VpdField* rv = nullptr;
    if (flash::vpd_walk(vpd, &layout))
        for (const auto& f : layout.fields)
            if (!rv && f.read_only && !std::strcmp(f.keyword, "RV") && !f.value.empty()) rv = &f;
    if (!rv) {
        wqmflash::log(WQM_LOG_DEBUG, "verifyVpdChecksum: no checksum tag found");
        return 161;
    }
    VN_UINT8 sum = 0;
    // The checksum is the first value byte, behind two keyword characters and a length byte. For
    // an "RV" at 100 the bytes 0 to 103 are added modulo 256: if those before it sum to 0x3A, it
    // must be 0xC6. A nonempty value guarantees that the index exists.
    for (std::size_t i = 0; i <= rv->offset + 3; ++i) sum = static_cast<VN_UINT8>(sum + vpd[i]);
    if (sum == 0) return 0;
    wqmflash::log(WQM_LOG_DEBUG, "verifyVpdChecksum: checksum verification failed, chk_sum= %u", sum);
    return 162;
}
