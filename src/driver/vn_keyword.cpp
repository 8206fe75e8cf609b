// NIC parameters by keyword: one text keyword selects a setting; reads give
// its answer line, writes take the choice as decimal text.
#include "driver/vn_flash.h"
#include "driver/vntools.h"
#include "vn_handle_io.h"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace {

using Getter = VN_STATUS (*)(VN_ADAPTER_HANDLE, char*);

// Gives vn_get_current_mac_str the two-argument shape of a Getter, so it can stand in the tables.
VN_STATUS get_mac_str(VN_ADAPTER_HANDLE device, char* answer) { return vn_get_current_mac_str(device, answer, 0); }

// A row answers in one of two ways: by calling `get`, or, when that is null, by returning `status`
// without touching the device. `status` is not looked at when a getter is set.
struct ReadRow {
    const char* keyword;
    Getter get;       // null: answered by `status` alone
    VN_STATUS status;
};

// Compared in order; the first match decides. Blanks count.
constexpr ReadRow kReadTable[] = {
    {"LocallyAdministeredAddress", get_mac_str, 0},
    {"Max Ethernet Frame Size", vn_get_mtu, 0},
    {"Max Jumbo Buffers", vn_get_max_jumbo_buffer, 0},
    {"Number of Receive Buffers ", vn_get_rx_buffers, 0},
    {"Number of Transmit Buffers", vn_get_tx_buffers, 0},
    {"Health Monitoring", vn_get_auto_fw_reset, 0},
    {"Receive Side Scaling Rings", vn_get_rss_rings_count, 0},
    {"IPv4ChecksumOffload", vn_get_rx_tx_offload_settings, 0},
    {"Large Send Offload V1 IPv4", vn_get_lso_settings, 0},
    {"Large Send Offload V2 IPv4", vn_get_lso_settings, 0},
    {"rx-checksumming", vn_get_offload_settings_rx_chksum, 0},
    {"tx-checksumming", vn_get_offload_settings_tx_chksum, 0},
    {"scatter-gather", vn_get_offload_settings_scatter_gather, 0},
    {"tcp segmentation offload", vn_get_offload_settings_tso, 0},
    {"udp fragmentation offload", vn_get_offload_settings_ufo, 0},
    {"generic segmentation offload", vn_get_offload_settings_gso, 0},
    {"Large Receive Offload", vn_get_offload_settings_lro, 0},
    {"FlowControl", vn_get_rx_tx_pause_settings, 0},
    {"CompletionQueueSize", nullptr, VN_STATUS_NOT_SUPPORTED_BY_OS},
    {"Chimney Mode", nullptr, VN_STATUS_NOT_SUPPORTED_BY_OS},
    {"TCPChecksumOffloadIPv4", nullptr, VN_STATUS_NOT_SUPPORTED_BY_OS},
    {"TCPChecksumOffloadIPv6", nullptr, VN_STATUS_NOT_SUPPORTED_BY_OS},
    {"TCPConnectionOffloadIPv4 ", nullptr, VN_STATUS_NOT_SUPPORTED_BY_OS},
    {"UDPChecksumOffloadIPv4", nullptr, VN_STATUS_NOT_SUPPORTED_BY_OS},
    {"UDPChecksumOffloadIPv6", nullptr, VN_STATUS_NOT_SUPPORTED_BY_OS},
    {"Large Send Offload V2 IPv6", nullptr, VN_STATUS_NOT_SUPPORTED_BY_OS},
    {"Optimization", nullptr, VN_STATUS_NOT_SUPPORTED},
    {"Interrupt Moderation", nullptr, VN_STATUS_NOT_SUPPORTED},
    {"ReceiveSideScaling", nullptr, VN_STATUS_NOT_SUPPORTED},
    {"VlanID", nullptr, VN_STATUS_NOT_SUPPORTED},
    {"PriorityVLANTag", nullptr, VN_STATUS_NOT_SUPPORTED},
};

// How a written value reaches its setter.
enum class Takes {
    Mac,      // the text itself
    Number,   // the number itself
    Choice,   // an index into `values`, which the setter takes
    Index,    // an index below `count`, passed as it is
    RssText,  // an index into `texts`, passed as a 16-byte text
};

using NumSetter = VN_STATUS (*)(VN_ADAPTER_HANDLE, VN_UINT32);

// Mac and RssText rows leave `set` null because vn_write_nic_param calls their setters by name; a
// row of another kind must have one, as it is called unchecked.
struct WriteRow {
    const char* keyword;
    Takes takes;
    NumSetter set;
    // Number of valid indexes, from 0 to count - 1; Mac and Number rows do not use it.
    unsigned count;
    // Read for Choice rows only. `count` must not exceed the entries filled in, or a index past
    // them would send 0 to the setter.
    VN_UINT32 values[8];
};

// The keyword must match to the letter, blanks and case included, and should be spelled as in
// kReadTable so that one keyword both reads and writes a setting.
constexpr WriteRow kWriteTable[] = {
    {"LocallyAdministeredAddress", Takes::Mac, nullptr, 0, {}},
    {"Max Ethernet Frame Size", Takes::Number, vn_set_mtu, 0, {}},
    {"Max Jumbo Buffers", Takes::Choice, vn_set_max_jumbo_buffer, 6, {32, 64, 128, 256, 512, 1024}},
    {"Number of Receive Buffers ", Takes::Choice, vn_set_rx_buffers, 8, {64, 128, 256, 512, 1024, 2048, 4096, 8192}},
    {"Number of Transmit Buffers", Takes::Choice, vn_set_tx_buffers, 5, {64, 128, 256, 512, 1024}},
    {"FlowControl", Takes::Index, vn_set_rx_tx_pause_settings, 4, {}},
    {"rx-checksumming", Takes::Index, vn_set_offload_settings_rx_chksum, 2, {}},
    {"tx-checksumming", Takes::Index, vn_set_offload_settings_tx_chksum, 2, {}},
    {"scatter-gather", Takes::Index, vn_set_offload_settings_scatter_gather, 2, {}},
    {"tcp segmentation offload", Takes::Index, vn_set_offload_settings_tso, 2, {}},
    {"udp fragmentation offload", Takes::Index, vn_set_offload_settings_ufo, 2, {}},
    {"generic segmentation offload", Takes::Index, vn_set_offload_settings_gso, 2, {}},
    {"Large Receive Offload", Takes::Index, vn_set_offload_settings_lro, 2, {}},
    {"Health Monitoring", Takes::Index, vn_set_auto_fw_reset, 2, {}},
    {"Receive Side Scaling Rings", Takes::RssText, nullptr, 3, {}},
};

// Indexed by the written number, so the RssText row's count must equal the entries here; each text
// must be shorter than 16 characters to stay terminated when copied.
constexpr const char* kRssTexts[] = {"2", "4", "8"};

// Decimal text, blanks around it allowed; false for anything else, so that
// a typing error never reaches the driver as 0.
bool parse_decimal(const char* text, VN_UINT32& out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    // strtoull would take a sign and turn "-1" into a huge number; asking for a digit first
    // rejects signs and empty text.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like a new one.
    errno = 0;
    unsigned long long v = std::strtoull(p, &end, 10);
    // errno catches what overflows 64 bits, the comparison what overflows 32: 4294967295 passes,
    // 4294967296 does not.
    if (errno != 0 || v > 0xFFFFFFFFull) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n') ++end;
    // Text left after the number rejects the whole value: "1500\n" gives 1500, "1500x" fails.
    // `out` is written only on success.
    if (*end != '\0') return false;
    out = static_cast<VN_UINT32>(v);
    return true;
}


}  // namespace

// Looks the keyword up in kReadTable and lets the row's getter write into a local buffer first, so
// to_user stays untouched unless the getter succeeds.
VN_STATUS vn_read_nic_param(PVN_PINT8 Netcfgid, PVN_PINT8 params, PVN_PINT8 to_user) {
    if (!Netcfgid || !params || !to_user) return VN_STATUS_INVALID_PARAM;
    for (const auto& row : kReadTable) {
        if (std::strcmp(params, row.keyword) != 0) continue;
        if (!row.get) return row.status;
        char buf[vn::kAnswerSize] = {};
        VN_STATUS st = row.get(Netcfgid, buf);
        if (st == VN_STATUS_SUCCESS) {
            buf[sizeof buf - 1] = '\0';
            // Copies only the text and its terminator, not the whole 256 bytes, so the caller's
            // buffer must hold just the answer's length plus one.
            std::memcpy(to_user, buf, std::strlen(buf) + 1);
        }
        return st;
    }
    return VN_STATUS_NOT_SUPPORTED;
}

// The keyword is matched before the value is parsed, so an unknown keyword is reported as such
// even when the value is malformed. The last parameter is ignored.
VN_STATUS vn_write_nic_param(PVN_PINT8 Netcfgid, PVN_PINT8 params, PVN_PINT8 val, PVN_PINT8) {
    if (!val || !Netcfgid || !params) return VN_STATUS_INVALID_PARAM;
    for (const auto& row : kWriteTable) {
        if (std::strcmp(params, row.keyword) != 0) continue;
        if (row.takes == Takes::Mac) {
            // Only twelve zeros without separators match; other text goes to vn_change_mac_address
            // as it came.
            if (std::strcmp(val, "000000000000") != 0) return vn_change_mac_address(Netcfgid, val);
            // All zeros stands for the factory address.
            char mac[32] = {};
            VN_STATUS st = vn_get_permanent_mac(Netcfgid, mac, 0);
            if (st != VN_STATUS_SUCCESS) return st;
            mac[sizeof mac - 1] = '\0';
            return vn_change_mac_address(Netcfgid, mac);
        }
        VN_UINT32 n = 0;
        // From here on each kind of row takes a decimal number, whether a value or an index.
        if (!parse_decimal(val, n)) return VN_STATUS_INVALID_PARAM;
        switch (row.takes) {
        case Takes::Number:
            // No range is checked here; the setter gets whatever fits 32 bits.
            return row.set(Netcfgid, n);
        case Takes::Choice:
            if (n >= row.count) return VN_STATUS_INVALID_PARAM;
            // The caller writes the position, not the value: "3" for "Max Jumbo Buffers" sets 256,
            // while "256" is refused because the row has 6 choices.
            return row.set(Netcfgid, row.values[n]);
        case Takes::Index:
            if (n >= row.count) return VN_STATUS_INVALID_PARAM;
            return row.set(Netcfgid, n);
        case Takes::RssText: {
            if (n >= row.count) return VN_STATUS_INVALID_PARAM;
            char text[16] = {};
            // Index 2 becomes "8" followed by zeros; the setter is told the full 16 bytes, not the
            // text's length.
            std::memcpy(text, kRssTexts[n], std::strlen(kRssTexts[n]));
            return vn_set_rss_rings_count(Netcfgid, text, sizeof text);
        }
        // Mac rows have returned before the switch.
        case Takes::Mac:
            break;
        }
    }
    return VN_STATUS_NOT_SUPPORTED_BY_OS;
}

// Appends the getters' answers to what outBuffer already holds, so the caller must pass it
// terminated, with an empty string to start afresh. `size` is the whole buffer, not the space
// left.
VN_STATUS vn_showall_nic_param(PVN_PINT8 Netcfgid, PVN_PINT8 outBuffer, VN_INT32 size) {
    if (!Netcfgid || !outBuffer || size <= 0) return VN_STATUS_INVALID_PARAM;
    // The order here is the order of the text. A getter listed more than once adds its answer that
    // many times.
    const Getter order[] = {get_mac_str,
                            vn_get_mtu,
                            vn_get_max_jumbo_buffer,
                            vn_get_rx_buffers,
                            vn_get_tx_buffers,
                            vn_get_rx_tx_offload_settings,
                            vn_get_rx_tx_offload_settings,
                            vn_get_rx_tx_offload_settings,
                            vn_get_lso_settings,
                            vn_get_lso_settings};
    VN_STATUS result = VN_STATUS_INVALID_PARAM;
    auto cap = static_cast<size_t>(size);
    for (Getter g : order) {
        char work[vn::kAnswerSize] = {};
        result = g(Netcfgid, work);
        // A failed getter adds no text and does not stop those after it.
        if (result != VN_STATUS_SUCCESS) continue;
        work[vn::kAnswerSize - 1] = '\0';
        size_t have = ::strnlen(outBuffer, cap);
        // No terminator within `size` bytes means there is no end to append to, so the buffer is
        // left alone.
        if (have >= cap) continue;
        // Cuts the answer to the space left, less one byte for the terminator: with size 10 and 6
        // characters held, a 5-character answer adds 3, and the terminator goes to index 9.
        size_t add = std::min(std::strlen(work), cap - 1 - have);
        std::memcpy(outBuffer + have, work, add);
        outBuffer[have + add] = '\0';
    }
    return result;
}
