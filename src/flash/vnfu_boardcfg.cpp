// Board-configuration description parsing and region patching.
#include "flash/vnfu_boardcfg.h"

#include "flash/byte_reader.h"
#include "flash/vnfu_ilt.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Only space and tab count as blank here. A carriage return is ordinary text to the parser.
bool blank(char c) { return c == ' ' || c == '\t'; }

void copy_text(char (&dst)[64], std::string_view s) {
    // The length is capped at 63 so that the terminator always has a place. A longer ID or range
    // is cut without any error.
    const std::size_t n = std::min<std::size_t>(s.size(), sizeof dst - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

// Width in bits of an upper bound written as hexadecimal digits 1, 3, 7, F;
// false (each wrong digit reported) for any other digit.
bool width_of(std::string_view digits, const std::string& item, VN_UINT32* bits) {
    // A wrong digit clears this flag but does not stop the loop, so one pass reports every bad
    // digit of the item.
    bool ok = true;
    *bits = 0;
    // Each digit adds the number of bits it has set, so "FF" gives 8 and "FFFF" gives 16. Only the
    // capital F is accepted.
    for (char c : digits) {
        switch (c) {
            case '1': *bits += 1; break;
            case '3': *bits += 2; break;
            case '7': *bits += 3; break;
            case 'F': *bits += 4; break;
            default:
                vnfuLogMessage(VNFU_LOG_ERROR,
                               "parseBoardConfigBuffer() - unexpected char in upper range [%1.1s] for item '%s'", &c,
                               item.c_str());
                ok = false;
        }
    }
    return ok;
}

// The value behind "=": hexadecimal digits, "0x" allowed in front, read up
// to the first character that is none; a sign is no digit ("-1" is 0).
VN_UINT32 hex_value(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    VN_UINT32 value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) break;
        const int lower = std::tolower(static_cast<unsigned char>(c));
        // Each digit shifts the value up by four bits: "1A" gives 1, then 1 * 16 + 10 = 26. The
        // arithmetic is unsigned, so with more than eight digits just the low 32 bits remain.
        value = value * 16 + static_cast<VN_UINT32>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
    }
    return value;
}

// One item line into `e`; false (logged) on a syntax error.
bool parse_item(std::string_view line, DATFILE_ENTRY_T* e) {
    // The log calls print with %s and need a terminated string, which a string_view into the
    // middle of the buffer is not.
    const std::string item(line);
    // Logs the message with the item's text and gives back false, so each check below can report
    // and leave in one statement.
    auto fail = [&item](const char* fmt) {
        vnfuLogMessage(VNFU_LOG_ERROR, fmt, item.c_str());
        return false;
    };
    const std::size_t open = line.find('[');
    if (open == std::string_view::npos) return fail("parseBoardConfigBuffer() - missing '[' marker for item '%s'");
    if (open == 0) return fail("parseBoardConfigBuffer() - missing missing ID");
    std::string_view id = line.substr(0, open);
    while (!id.empty() && blank(id.back())) id.remove_suffix(1);
    if (id.empty()) return fail("parseBoardConfigBuffer() - blank ID");
    // The search starts at the '[', so a ']' inside the ID is not taken for the end of the range.
    const std::size_t close = line.find(']', open);
    if (close == std::string_view::npos) return fail("parseBoardConfigBuffer() - missing ']' marker for item '%s'");
    // The text between the brackets, without them: "[0-FFFFh]" gives "0-FFFFh".
    const std::string_view range = line.substr(open + 1, close - open - 1);
    if (range.substr(0, 2) != "0-")
        return fail("parseBoardConfigBuffer() - invalid range, expected 0-xxxxx for item '%s'");
    std::string upper(range.substr(2));
    // A trailing 'h' marks the bound as hexadecimal already. It has to go before the digits are
    // measured, since width_of would reject it.
    if (!range.empty() && range.back() == 'h') {
        upper.pop_back();
    } else {
        // A decimal bound, taken as its hexadecimal digits.
        char hex[16];
        // A bound of 255 becomes "FF" and so 8 bits; 65535 becomes "FFFF" and 16 bits. A bound
        // such as 100 becomes "64" and is refused by width_of. The mask limits the result to eight
        // digits, which fit the buffer, and %lX prints the capitals width_of expects.
        std::snprintf(hex, sizeof hex, "%lX", std::strtoul(upper.c_str(), nullptr, 10) & 0xFFFFFFFFul);
        upper = hex;
    }
    if (!width_of(upper, item, &e->bits)) return false;
    // Searching from the ']' keeps an '=' in the ID or range from being taken as the separator.
    const std::size_t eq = line.find('=', close);
    if (eq == std::string_view::npos) return fail("parseBoardConfigBuffer() - missing '=' marker for item '%s'");
    std::size_t v = eq + 1;
    while (v < line.size() && blank(line[v])) ++v;
    if (v == line.size()) return fail("parseBoardConfigBuffer() - missing VALUE for item '%s'");
    // The value is not compared with the declared width. For narrower items the surplus high bits
    // are dropped later, when place() casts or masks the value.
    e->value = hex_value(line.substr(v));
    copy_text(e->ID, id);
    copy_text(e->range, range);
    return true;
}

}  // namespace

// Turns the description into a list of items laid end to end. No line states its own offset: it
// follows from the widths of the items before it, so adding, removing or reordering a line moves
// everything behind it. The result is all or nothing, as one bad line empties the list. A text
// without items succeeds with an empty list.
VNFU_STATUS parseBoardConfigBuffer(VN_UINT32 bufSize, const char* datBuf, std::vector<DATFILE_ENTRY_T>* entries) {
    if (!datBuf || !entries) return VNFU_STATUS_MISSING_OUTPUT;
    entries->clear();
    std::string_view text(datBuf, bufSize);
    // The text ends at the first zero byte or, if there is none, at bufSize, so the buffer may be
    // zero-padded but needs no terminator.
    text = text.substr(0, text.find('\0'));
    VN_UINT32 byte = 0, bit = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // A last line without a newline is still parsed; the text then becomes empty and ends the
        // loop.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        std::size_t first = 0;
        while (first < line.size() && blank(line[first])) ++first;
        // Blank lines and lines starting with ';' take no room in the region, so they leave the
        // running offsets alone.
        if (first == line.size() || line[first] == ';') continue;
        DATFILE_ENTRY_T e{};
        if (!parse_item(line, &e)) {
            entries->clear();
            return VNFU_STATUS_VALIDATION_FAILED;
        }
        e.byteOffset = byte;
        e.bitOffset = bit;
        entries->push_back(e);
        // Whole bytes move the byte offset and the remainder moves the bit offset. A 32-bit item
        // adds 4 bytes. Two 4-bit items share a byte: the first sits at bit 0, the second at bit
        // 4, then the bit count reaches 8 and the next item starts at the following byte.
        byte += e.bits / 8;
        bit += e.bits % 8;
        if (bit > 7) {
            ++byte;
            bit = 0;
        }
    }
    return VNFU_STATUS_SUCCESS;
}

namespace {

// Compares just the leading characters, so IDs that differ in what follows the prefix are treated
// as one kind.
bool starts(const DATFILE_ENTRY_T& e, const char* prefix) { return std::strncmp(e.ID, prefix, std::strlen(prefix)) == 0; }

// The names and differences of the two entry points.
struct Edit {
    // Put in front of shared log lines so that they show which entry point was running.
    const char* name;  // "vnfuUpdateBoardConfigData"
    // When set, the description must name this device and subsystem before the flash is read or
    // written.
    bool match_ids;
    bool only_words;  // replace: 32-bit items at bit 0 only
};

// Writes one item into the region; false when it cannot be placed.
bool place(const Edit& how, const DATFILE_ENTRY_T& e, flash::MutableBytes region) {
    const VN_UINT32 w = e.bits, at = e.byteOffset, bit = e.bitOffset;
    // In this mode narrower or unaligned items are refused, not masked in.
    if (how.only_words) return w == 32 && bit == 0 && flash::put_u32le(region, at, e.value);
    if (bit == 0 && w == 32) return flash::put_u32le(region, at, e.value);
    if (bit == 0 && w == 16) return flash::put_u16le(region, at, static_cast<VN_UINT16>(e.value));
    if (bit == 0 && w == 8) return flash::put_u8(region, at, static_cast<VN_UINT8>(e.value));
    // A narrow field must lie within a single byte. Widths of 5 to 7 bits, other odd widths, and
    // wide items that do not start at bit 0 fall through to the false below.
    if (w >= 1 && w <= 4 && bit + w <= 8 && at < region.size()) {
        // For a 4-bit item at bit 4 the mask is 0xF0. A value of 5 then sets the high half to 5
        // and keeps the low half of the byte.
        const VN_UINT8 mask = static_cast<VN_UINT8>(((1u << w) - 1) << bit);
        region[at] = static_cast<VN_UINT8>((region[at] & ~mask) | ((e.value << bit) & mask));
        return true;
    }
    return false;
}

// Common body of both entry points: parse, optionally match the IDs, read the region, patch the
// copy in memory, renew the checksum, write it back. The write comes last and each failure before
// it returns early, so a refused description leaves the flash as it was.
VNFU_STATUS edit_board_config(const Edit& how, void* portID, VN_UINT32 deviceID, VN_UINT32 ssdid, VN_UINT32 ssvid,
                              VN_UINT32 bufSize, const char* datBuf) {
    if (!portID || !datBuf) return VNFU_STATUS_MISSING_OUTPUT;
    const DEVICE_UPDATE_FUNCTIONS* row = flash::find_device(deviceID);
    if (!row) {
        if (!how.match_ids)
            vnfuLogMessage(VNFU_LOG_ERROR, "vnfuReplaceBoardConfigData: deviceID %4.4x not found in VNFU", deviceID);
        return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    }
    std::vector<DATFILE_ENTRY_T> items;
    VNFU_STATUS st = parseBoardConfigBuffer(bufSize, datBuf, &items);
    if (st != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "%s() parseBoardConfigBuffer() failed with error %u", how.name,
                       static_cast<unsigned>(st));
        return st;
    }
    // A description with comments or blank lines alone parses well but gives nothing to patch, so
    // it is refused here.
    if (items.empty()) return VNFU_STATUS_VALIDATION_FAILED;
    vnfuLogMessage(VNFU_LOG_INFO, "ID                            Range           Bits  ByteOffset  BitOffset  Value");
    vnfuLogMessage(VNFU_LOG_INFO, "============================  ==============  ====  ==========  =========  ================");
    for (const auto& e : items) {
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%X", e.byteOffset);
        vnfuLogMessage(VNFU_LOG_INFO, "%-28.28s  %-14.14s  %4u  %10s        0x%1X  %16X", e.ID, e.range, e.bits, offset,
                       e.bitOffset, e.value);
    }
    if (how.match_ids) {
        // The subsystem device ID takes the high 16 bits and the vendor ID the low 16: 0x1234 and
        // 0x5678 give 0x12345678, the form the SUBVEND_SUBDEV_ items are compared in.
        const VN_UINT32 ssidsvid = ssdid * 65536 + ssvid;
        // One match of each kind is enough. A description may list several IDs, so a mismatch is
        // logged and the search goes on.
        bool ss = false, dev = false;
        for (const auto& e : items) {
            if (ss && dev) break;
            if (starts(e, "SUBVEND_SUBDEV_")) {
                if (e.value == ssidsvid) {
                    ss = true;
                    vnfuLogMessage(VNFU_LOG_INFO, "vnfuUpdateBoardConfigData() - match ssidsvid 0x%X for %s", ssidsvid,
                                   e.ID);
                } else {
                    vnfuLogMessage(VNFU_LOG_INFO, "vnfuUpdateBoardConfigData() - mismatch ssidsvid 0x%X for %s entry=0x%X",
                                   ssidsvid, e.ID, e.value);
                }
            } else if (starts(e, "DEVICE_ID_")) {
                if (e.value == deviceID) {
                    dev = true;
                    vnfuLogMessage(VNFU_LOG_INFO, "vnfuUpdateBoardConfigData() - match deviceID 0x%4X for %s", deviceID,
                                   e.ID);
                } else {
                    vnfuLogMessage(VNFU_LOG_INFO, "vnfuUpdateBoardConfigData() - mismatch deviceID 0x%X for %s entry=0x%X",
                                   deviceID, e.ID, e.value);
                }
            }
        }
        if (!ss || !dev) {
            vnfuLogMessage(VNFU_LOG_ERROR, "vnfuUpdateBoardConfigData() ssid/svid/deviceid match failed");
            return VNFU_STATUS_IMAGE_MISMATCH;
        }
    }
    VN_UINT32 len = 0;
    std::vector<VN_UINT8> region;
    st = vnfuMakeFlashRegionBuffer(portID, deviceID, ILT_REGION_BOARD_CFG, &len, &region);
    if (st != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "%s: vnfuMakeFlashRegionBuffer(BOARD_CONFIG) failed with error %u", how.name,
                       static_cast<unsigned>(st));
        return st;
    }
    // The device row may lack a read function; that counts as a failed read with status 1.
    st = row->vnfuReadFlashRegion ? row->vnfuReadFlashRegion(portID, ILT_REGION_BOARD_CFG, len, region.data()) : 1;
    if (st != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "%s() vnfuReadFlashRegion( 0x71 ) failed with status=%u", how.name,
                       static_cast<unsigned>(st));
        return st;
    }
    // Remembers a failed placement without leaving the loop, so that all items that do not fit are
    // logged. It is tested just before the write.
    VNFU_STATUS result = 0;
    bool have_checksum = false;
    VN_UINT32 checksum_at = 0;
    for (auto& e : items) {
        // These items were needed for the layout and the ID match, but they are not written. The
        // adapter keeps the MAC addresses and IDs read from its own flash.
        if (starts(e, "MAC_ADDRESS_") || starts(e, "SUBVEND_SUBDEV_") || starts(e, "DEVICE_ID_")) continue;
        // The checksum given in the description is ignored and zero is placed instead. If several
        // items start with CHECKSUM, the last one sets the position.
        if (starts(e, "CHECKSUM")) {
            have_checksum = true;
            checksum_at = e.byteOffset;
            e.value = 0;
        }
        if (!place(how, e, region)) {
            vnfuLogMessage(VNFU_LOG_ERROR, "%s: skip overwrite past end of region buffer", how.name);
            result = VNFU_STATUS_VALIDATION_FAILED;
        }
    }
    // The checksum word must lie in the region, at a word the sum covers.
    if (!have_checksum || checksum_at % 4 != 0 || std::size_t{checksum_at} + 4 > region.size()) {
        vnfuLogMessage(VNFU_LOG_ERROR, "%s: CHECKSUM entry not found", how.name);
        return VNFU_STATUS_VALIDATION_FAILED;
    }
    // The word must be zero while the sum is taken, or the old checksum would become part of the
    // new one.
    flash::put_u32le(region, checksum_at, 0);
    flash::put_u32le(region, checksum_at, vnfuHLPR_Sum32(region));
    // A region with even one misplaced item is not written at all.
    if (result != 0) return result;
    // The whole region goes back, not just the changed bytes, so what was read and left alone is
    // written again unchanged.
    st = row->vnfuWriteFlashRegion ? row->vnfuWriteFlashRegion(portID, ILT_REGION_BOARD_CFG, len, region.data()) : 1;
    if (st != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "%s() vnfuWriteFlashRegion( 0x71 ) failed with status=%u", how.name,
                       static_cast<unsigned>(st));
        return st;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "%s() vnfuWriteFlashRegion sucess", how.name);
    return 0;
}

}  // namespace

VNFU_STATUS vnfuUpdateBoardConfigData(void* portID, VN_UINT32 deviceID, VN_UINT32 subsysDeviceID,
                                      VN_UINT32 subsysVendorID, VN_UINT32 bufSize, const char* datBuf) {
    // Matches the IDs first and accepts items of 1 to 4, 8, 16 and 32 bits.
    return edit_board_config({"vnfuUpdateBoardConfigData", true, false}, portID, deviceID, subsysDeviceID,
                             subsysVendorID, bufSize, datBuf);
}

VNFU_STATUS vnfuReplaceBoardConfigData(void* portID, VN_UINT32 deviceID, VN_UINT32 bufSize, const char* datBuf) {
    // The two zeros fill the subsystem IDs, which are not looked at when ID matching is off.
    return edit_board_config({"vnfuReplaceBoardConfigData", false, true}, portID, deviceID, 0, 0, bufSize, datBuf);
}
