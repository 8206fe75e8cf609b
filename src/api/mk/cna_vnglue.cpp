// Device handles and MAC addresses through the hardware tool library.
#include "cna/cna_vnglue.h"
#include "cna/cna_log.h"
#include "cna/cna_reply_parse.h"
#include "cna/cna_status.h"

#include "driver/vn_flash.h"
#include "driver/vntools.h"

#include <cstring>

namespace {

// Opens and closes tool-library handles and reads a port's current and permanent MAC address as
// six raw bytes. The library gives an address as text, which is converted pair by pair; a
// character that is no hex digit counts as 0. The permanent address has two sources: the factory
// text is read first, then the CAM-RAM entry of the port's PCI function replaces it unless that
// entry is all zero.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// "xx:xx:xx:xx:xx:xx" into six bytes; a short text leaves the rest zero.
void mac_from_text(const char* text, size_t text_size, VN_UINT8* mac) {
    // The length is bounded, so a text without a terminator is not overrun. Pair i starts at 3 *
    // i: "00:1b" has length 5, which fills bytes 0 and 1 and stops at i = 2, since 7 is not below
    // 5.
    size_t len = strnlen(text, text_size);
    for (size_t i = 0; i < 6 && 3 * i + 1 < len; ++i)
        mac[i] = static_cast<VN_UINT8>(hex_digit(text[3 * i]) << 4 | hex_digit(text[3 * i + 1]));
}

bool all_zero(const VN_UINT8* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

}  // namespace

VN_STATUS cna_open_handle(char* ifName, VN_ADAPTER_HANDLE* handle) { return vn_open_handle(ifName, handle); }

VN_STATUS cna_close_handle(VN_ADAPTER_HANDLE handle) { return vn_close_handle(handle); }

VN_STATUS cna_get_current_mac(VN_ADAPTER_HANDLE handle, VN_UINT8* buf, VN_SIZE size) {
    if (!buf || size < 6) return CNA_STATUS_BUFFER_TOO_SMALL;
    std::memset(buf, 0, static_cast<size_t>(size));
    char text[30] = {};
    VN_STATUS st = vn_get_current_mac(handle, text, sizeof text);
    if (st == 0) mac_from_text(text, sizeof text, buf);
    return st;
}

VN_STATUS cna_get_permanent_mac(VN_ADAPTER_HANDLE handle, VN_UINT8* buf, VN_SIZE size) {
    if (!buf || size < 6) return CNA_STATUS_BUFFER_TOO_SMALL;
    std::memset(buf, 0, static_cast<size_t>(size));
    char text[120] = {};
    VN_STATUS perm_status = vn_get_permanent_mac(handle, text, sizeof text);
    // The status is held back rather than returned, because a CAM-RAM address can still make the
    // call succeed.
    if (perm_status == 0) mac_from_text(text, sizeof text, buf);

    VN_UINT32 function = 0;
    VN_STATUS st = vn_get_functn_id(handle, &function);
    if (st != 0) {
        CNA_LOG_DEBUG("vn_get_functn_id() failed with error %u, try pci_location", st);
        char location[128] = {};
        st = vn_get_pci_location(handle, location, sizeof location);
        if (st == 0) {
            unsigned short bus = 0, device = 0;
            // Terminated by hand before the text is parsed and logged as a string.
            location[sizeof location - 1] = '\0';
            if (!cna::parse_pci_location_text(location, bus, device, function)) {
                CNA_LOG_ERROR("Unable to parse vn_get_pci_location(%s) response [%s]", handle ? handle : "",
                              location);
                st = CNA_STATUS_SYSTEM_ERROR;
            }
        } else {
            CNA_LOG_ERROR("vn_get_pci_location(%s) failed with error %u", handle ? handle : "", st);
        }
    }
    if (st != 0) {
        CNA_LOG_ERROR("vn_get_functn_id(), failed with error %u", st);
        return st;
    }
    if (function <= 7) {
        VN_UINT8 mac_list[96] = {};
        st = vn_get_camram_macaddr(handle, mac_list);
        if (st != 0) {
            CNA_LOG_DEBUG("vn_get_camram_macaddr() failed with error %u", st);
            return st;
        }
        // Six bytes per function: function 7 uses bytes 42 to 47 of the 96. Higher functions skip
        // the list and return the factory result.
        const VN_UINT8* entry = mac_list + 6 * function;
        if (!all_zero(entry, 6)) {
            std::memcpy(buf, entry, 6);
            CNA_MACADDR mac{};
            std::memcpy(mac.Data, entry, 6);
            CNA_LOG_DEBUG("mac_list[%d]=%s overides perm_macaddr", static_cast<int>(function), cnaMACAddrToStr(mac));
            return 0;
        }
    }
    // No CAM-RAM address replaced it: a failed factory read is a failure,
    // not an all-zero address.
    return perm_status;
}
