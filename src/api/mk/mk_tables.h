// Tables of the mk back end (ports of the maker's NIC driver, served through
// the hardware tool library): keyword texts, the value maps of the driver's
// choice keywords, and the small value translations of link state, test
// results, capture masks and flash regions. Kept free of handles and
// records so that they can be read (and tested) as tables.
#pragma once

#include "cna/cna_types.h"

#include <cstddef>
#include <span>

namespace mk {

// ---- keyword texts: exact, including the trailing blank of two of them ----
inline constexpr const char kKwLocalAdminAddress[] = "LocallyAdministeredAddress";
inline constexpr const char kKwFrameSize[] = "Max Ethernet Frame Size";
inline constexpr const char kKwLsoV1[] = "Large Send Offload V1 IPv4";
inline constexpr const char kKwLro[] = "Large Receive Offload";
inline constexpr const char kKwIpv4Checksum[] = "IPv4ChecksumOffload";
inline constexpr const char kKwRxChecksum[] = "rx-checksumming";
inline constexpr const char kKwTxChecksum[] = "tx-checksumming";
inline constexpr const char kKwTcpConnOffload[] = "TCPConnectionOffloadIPv4 ";
inline constexpr const char kKwFlowControl[] = "FlowControl";
inline constexpr const char kKwPriorityVlanTag[] = "PriorityVLANTag";
inline constexpr const char kKwRssMode[] = "ReceiveSideScaling";
inline constexpr const char kKwRssRings[] = "Receive Side Scaling Rings";
inline constexpr const char kKwInterruptModeration[] = "Interrupt Moderation";
inline constexpr const char kKwCompletionQueue[] = "CompletionQueueSize";
inline constexpr const char kKwChimneyMode[] = "Chimney Mode";
inline constexpr const char kKwHealthMonitoring[] = "Health Monitoring";
inline constexpr const char kKwMaxJumboBuffers[] = "Max Jumbo Buffers";
inline constexpr const char kKwRxBuffers[] = "Number of Receive Buffers ";
inline constexpr const char kKwTxBuffers[] = "Number of Transmit Buffers";
inline constexpr const char kKwOptimization[] = "Optimization";
inline constexpr const char kKwVlanId[] = "VlanID";

// The reset word handed with every write.
inline const char* reset_word(CNA_BOOLEAN needReset) { return needReset == 1 ? "Reset" : "NoReset"; }

// ---- choice keywords: the driver's index i stands for the API value values[i] ----
struct ChoiceMap {
    const char* keyword;
    CNA_UINT32 values[8];
    CNA_UINT32 count;

    std::span<const CNA_UINT32> list() const { return {values, count}; }
    // The API value of driver index `index`; false outside the list.
    bool value_of(CNA_UINT32 index, CNA_UINT32& value) const;
    // The driver index of API value `value`; false when it is not listed.
    bool index_of(CNA_UINT32 value, CNA_UINT32& index) const;
};

enum class Choice : size_t {
    FlowControl,
    RssRings,
    CompletionQueue,
    ChimneyMode,
    MaxJumboBuffers,
    RxBuffers,
    TxBuffers,
    Optimization,
    Count,
};

inline constexpr ChoiceMap kChoiceMaps[] = {
    {kKwFlowControl, {1, 4, 3, 5}, 4},
    {kKwRssRings, {1, 2, 4}, 3},
    {kKwCompletionQueue, {1024, 2048, 4096, 8192, 16384, 32768}, 6},
    {kKwChimneyMode, {1, 2}, 2},
    {kKwMaxJumboBuffers, {32, 64, 128, 256, 512, 1024}, 6},
    {kKwRxBuffers, {64, 128, 256, 512, 1024, 2048, 4096, 8192}, 8},
    {kKwTxBuffers, {64, 128, 256, 512, 1024}, 5},
    {kKwOptimization, {1, 2}, 2},
};
static_assert(std::size(kChoiceMaps) == static_cast<size_t>(Choice::Count));

inline const ChoiceMap& choice(Choice c) { return kChoiceMaps[static_cast<size_t>(c)]; }

// R4V ports take only receive pause (3) and both (5) as flow control; the
// index written is the one of the common map.
inline constexpr CNA_UINT32 kR4VFlowControlValues[] = {3, 5};

// Receive-buffer counts offered on an adapter that runs NIC partitioning.
inline constexpr CNA_UINT32 kNparRxBufferCount = 6;

// ---- answers -------------------------------------------------------------------

// A whole decimal number (blanks around it allowed) that fits 32 bits;
// false for an empty text, a sign, any other character or an overflow.
bool parse_decimal(const char* text, CNA_UINT32& value);

// A 0/1 answer: false for anything else.
bool parse_flag(const char* text, CNA_BOOLEAN& value);

// ---- link --------------------------------------------------------------------

// The connector byte the API reports: 0..5, 0xEF and 0xFF pass, any other
// byte gives 0xFF, a failed read 0xE0.
CNA_UINT8 connector_type(bool read_ok, CNA_UINT8 byte);
inline CNA_UINT32 link_status(CNA_UINT32 tool_status) { return tool_status == 0 ? 1 : 2; }
inline CNA_UINT32 link_duplex(CNA_UINT32 tool_duplex) { return tool_duplex == 0 ? 2 : 3; }
inline CNA_UINT64 link_speed_mbps(CNA_UINT32 tool_speed) { return tool_speed / 10000; }

// ---- beacon -------------------------------------------------------------------

// The tool library's state (1 on, 0 off) as the API's beacon status (1 on,
// 2 off); false for any other state.
bool beacon_status(CNA_UINT32 tool_state, CNA_UINT32& api_status);

// ---- firmware mini-dump capture mask ----------------------------------------------

inline constexpr CNA_INT32 kCaptureMaskAll = 0xFFFF;
// 3, 7, 15, 31, 63, 127, 255 and 0xFFFF.
bool capture_mask_valid(CNA_INT32 mask);

// ---- port-test result codes -----------------------------------------------------

CNA_UINT32 hw_test_code(CNA_UINT32 tool_code);      // 1..31 kept, else 0
CNA_UINT32 flash_test_code(CNA_UINT32 tool_code);   // 26->1, 27->2, 32->3, else 0
CNA_UINT32 led_test_code(CNA_UINT32 tool_code);     // 0, 1..3 kept, else 1
CNA_UINT32 ilb_error_code(CNA_UINT32 driver_code);  // 1..9, 12..14 kept, 11->10, else 0
CNA_UINT32 elb_error_code(CNA_UINT32 driver_code);  // 1..9 kept, 10<->11, else 0

// ---- DCBX flash regions ------------------------------------------------------

inline constexpr CNA_UINT32 kDcbxRegionMinSize = 1024;
// The DCBX region of port `portNo` of a chip; 0 for a chip of no known
// family.
CNA_UINT32 dcbx_region(CNA_UINT16 deviceID, CNA_UINT32 portNo);

}  // namespace mk

// The value inside the first pair of square brackets, in place: the first
// ']' becomes the terminator. A text of 0 or 1 characters, or one without
// '[', gives the empty string at its end. NULL gives NULL.
char* mkStripParamStr(char* text);
