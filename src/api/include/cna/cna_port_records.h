// Port records of the adapter-management API: the identity a port handle
// carries and the fixed-layout records that the per-port calls fill and
// read. Callers own every record; a call keeps no pointer to one. The
// records use the platform's natural alignment, and the static_asserts pin
// the layout that callers and the cache rely on.
#pragma once

#include "cna/cna_types.h"

#include <cstddef>

// ---- access modes: who serves a port (fixed when its handle is made) ----
enum : CNA_UINT8 {
    // Zero stands for no back end, so a zero-filled cna_port_data reads as unclaimed rather than
    // as a demo port.
    CNA_ACCESS_MODE_NONE = 0,  // a maker's interface that neither back end claimed
    CNA_ACCESS_MODE_DEMO = 1,  // the demo store
    CNA_ACCESS_MODE_WQ = 2,    // storage-management library
    CNA_ACCESS_MODE_MK = 3,    // hardware tool library (maker's NIC driver)
};

// ---- offload direction codes (checksum offloads, capability lists) ----
enum : CNA_UINT32 {
    // Because 0 means keep, switching an offload off needs the explicit code 1. A zero-filled
    // CNA_TOE_CFG handed to a set therefore asks for no change.
    CNA_OFFLOAD_KEEP = 0,  // only on a set: leave the current value
    CNA_OFFLOAD_OFF = 1,
    // Code that tests for both directions has to accept 2 as well as 5.
    CNA_OFFLOAD_RX_TX_ALT = 2,  // reads like 5
    // These are codes, not bits: RX is 3 and TX is 4, but both together is 5, while 3 | 4 would
    // give 7, which has no meaning here. Compare for equality and do not mask.
    CNA_OFFLOAD_RX = 3,
    CNA_OFFLOAD_TX = 4,
    CNA_OFFLOAD_RX_TX = 5,
};

// ---- flow-control codes (FlowControl, PriorityFlowControl, caps) ----
enum : CNA_UINT32 {
    // Disabled is 1, not 0, so a nonzero test does not tell whether flow control is on.
    CNA_FLOWCONTROL_DISABLED = 1,
    // Codes 3 to 5 match the offload direction codes above, but 2 does not: here it is automatic,
    // there it is both directions. The two sets cannot be swapped.
    CNA_FLOWCONTROL_AUTO = 2,
    CNA_FLOWCONTROL_RX = 3,
    CNA_FLOWCONTROL_TX = 4,
    CNA_FLOWCONTROL_RX_TX = 5,
};

// ---- large-send-offload bits of LSOEnabled ----
enum : CNA_UINT32 {
    // Unlike the direction codes these are independent bits to be joined with OR: version 2 for
    // IPv4 and IPv6 together is 4 | 8 = 12. They are not the CNA_PARAM_SUPPORTED_LSO bits, where
    // LSO_IPV4_V2 is 1u << 8 = 256 instead of 4.
    CNA_LSO = 1,
    CNA_LSO_IPV4_V1 = 2,
    CNA_LSO_IPV4_V2 = 4,
    CNA_LSO_IPV6_V2 = 8,
};

// ---- parity control bits ----
enum : CNA_UINT32 {
    // Two separate bits, so a setting runs from 0 (neither) to 3 (both), which is why
    // cnaSetParityControl refuses larger numbers.
    CNA_PARITY_INSTRUCTION = 1,
    CNA_PARITY_DATA = 2,
};

// Identity of an open port, copied into its handle when the handle is made.
typedef struct cna_port_data {
    CNA_UINT8 serialNo[32];  // adapter serial number (text)
    CNA_MACADDR portPhysAddr;
    CNA_MACADDR portCurrAddr;
    CNA_WWN wwpn;
    CNA_UINT32 demoAdapterIndex;
    CNA_UINT32 demoPortIndex;
    // The back-end fields below are meaningful according to accessMode: the wq fields on a wq
    // port, netCfgGuid on an mk port. Look at accessMode before using them.
    CNA_UINT32 deviceInstance;  // storage-library instance (wq)
    CNA_UINT32 devicePortNo;
    CNA_UINT16 deviceID;  // 0 unknown: ask the cache by serial number
    CNA_UINT8 accessMode;
    // Fills bytes 75 to 79, after the one-byte accessMode at 74, so that deviceHandle falls on
    // offset 80 without hidden padding.
    char reserved[5];
    int deviceHandle;  // storage-library device handle (wq)
    // Bytes 84 to 143. A new identity field can be carved from here, provided the array shrinks by
    // the same amount and netCfgGuid stays at 144.
    char reserved2[60];
    char netCfgGuid[128];  // interface name of an mk port
} cna_port_data;

// The last member starts at 144 and takes 128 bytes: 144 + 128 = 272, with no tail padding.
// Resizing a member without adjusting a reserved array stops the build here.
static_assert(sizeof(cna_port_data) == 272);
static_assert(offsetof(cna_port_data, portPhysAddr) == 32);
static_assert(offsetof(cna_port_data, wwpn) == 48);
static_assert(offsetof(cna_port_data, deviceID) == 72);
static_assert(offsetof(cna_port_data, accessMode) == 74);
static_assert(offsetof(cna_port_data, deviceHandle) == 80);
static_assert(offsetof(cna_port_data, netCfgGuid) == 144);

typedef struct CNA_LINK_PROPERTIES {
    // A 10 Gbit/s link reads 10000.
    CNA_UINT64 Speed;   // Mbit/s; 0 unknown
    // Not a boolean: a link that is down reads 2, so compare with 1 instead of testing for
    // nonzero.
    CNA_UINT32 Status;  // 1 up, 2 down
    CNA_UINT32 Duplex;  // 3 full, 2 half, 1 other
    CNA_BOOLEAN FlowControlEnabled;
    // Spells out the gap between the one-byte flag at 16 and the 64-bit counter that must start at
    // 24.
    CNA_UINT8 reserved1[7];
    CNA_UINT64 rxErrors;
    CNA_UINT64 txErrors;
    CNA_UINT8 ConnectionType;  // connector code; 224 not reported
    // These bytes end at 169. The 8-byte alignment of the counters then rounds the record up to
    // 176, so 7 more bytes of padding follow that have no name.
    CNA_UINT8 reserved2[128];
} CNA_LINK_PROPERTIES;

// Zero is not among these codes, so clearing a link record does not mark its connector as not
// reported; 224 has to be stored for that.
enum : CNA_UINT8 { CNA_CONNECTION_TYPE_NOT_REPORTED = 224, CNA_CONNECTION_TYPE_NONE = 239, CNA_CONNECTION_TYPE_OTHER = 255 };

typedef struct CNA_JUMBOFRAMES_CFG {
    CNA_UINT32 rxMaxSize;
    CNA_UINT32 txMaxSize;
    CNA_BOOLEAN rxEnabled;
    CNA_BOOLEAN txEnabled;
    CNA_BOOLEAN rxTxCombined;
    // Two 4-byte sizes, three flags and these 29 bytes make 40. A new one-byte flag takes its byte
    // from here.
    CNA_UINT8 reserved[29];
} CNA_JUMBOFRAMES_CFG, *PCNA_JUMBOFRAMES_CFG;

// Holds one offload direction code per checksum kind. The same record serves reads and sets, but 0
// has its special meaning of keeping the current value on a set.
typedef struct CNA_TOE_CFG {
    CNA_UINT32 CheckSumOffload;
    CNA_UINT32 IPv4Offload;
    CNA_UINT32 IPv4TCPOffload;
    CNA_UINT32 IPv6TCPOffload;
    CNA_UINT32 IPv4UDPOffload;
    CNA_UINT32 IPv6UDPOffload;
    CNA_UINT32 reserved[8];
} CNA_TOE_CFG;

typedef struct CNA_TOE_CAPABILITIES {
    // The six groups share one shape: up to 31 direction codes, then the number of entries in use.
    // Read just the first count entries; a count of 2 makes slots 0 and 1 valid. Array and count
    // fill 32 words, or 128 bytes, per group.
    CNA_UINT32 CheckSumOffloadValues[31];
    CNA_UINT32 CheckSumOffloadValueCnt;
    CNA_UINT32 IPv4OffloadValues[31];
    CNA_UINT32 IPv4OffloadValueCnt;
    // This list and the IPv4 UDP one below decide whether cnaSetChecksumOffloadConfig accepts a
    // nonzero code for those two fields; a code absent from its list gives 9.
    CNA_UINT32 IPv4TCPOffloadValues[31];
    CNA_UINT32 IPv4TCPOffloadValueCnt;
    CNA_UINT32 IPv6TCPOffloadValues[31];
    CNA_UINT32 IPv6TCPOffloadValueCnt;
    CNA_UINT32 IPv4UDPOffloadValues[31];
    CNA_UINT32 IPv4UDPOffloadValueCnt;
    CNA_UINT32 IPv6UDPOffloadValues[31];
    CNA_UINT32 IPv6UDPOffloadValueCnt;
} CNA_TOE_CAPABILITIES;

typedef struct CNA_WAKEONLAN_CFG {
    CNA_BOOLEAN Enabled;
    // Keeps WakeUpEvents at offset 8, the alignment a 64-bit value has on common 64-bit platforms.
    CNA_UINT8 reserved[7];
    // A bit mask: test the event with & CNA_WOL_MAGIC_PACKET rather than by equality, so that
    // other bits being set does not hide it.
    CNA_UINT64 WakeUpEvents;  // bit value 1: magic packet
    CNA_UINT8 reserved2[256];
} CNA_WAKEONLAN_CFG;

enum : CNA_UINT64 { CNA_WOL_MAGIC_PACKET = 1 };

// Every setting and identity of one port.
typedef struct CNA_PORT_PROPERTIES {
    // Three address fields of the same type stand next to each other, so a mix-up compiles without
    // complaint; this one is the address in use, not the configured one in ConfigLocalAdminAddr.
    CNA_MACADDR LocalAdminAddr;  // current address
    CNA_MACADDR PhysicalAddr;    // permanent (flash) address
    CNA_MACADDR ConfigLocalAdminAddr;
    // Room for 31 characters and the terminator, in line with cnaSetPortAlias refusing 32 or more.
    char Alias[32];
    // Has the same 128-byte width as netCfgGuid in cna_port_data.
    char IfName[128];
    CNA_UINT32 PortID;
    CNA_UINT32 PortIndex;
    CNA_UINT32 PhysPortNo;
    CNA_UINT32 FunctionID;
    // Embedded by value at offset 200, so growing CNA_LINK_PROPERTIES moves each field after it
    // and breaks the pins below. The same holds for the other nested records.
    CNA_LINK_PROPERTIES Link;
    CNA_JUMBOFRAMES_CFG JumboFrames;
    // A mask of the CNA_LSO bits, not a boolean: 6 means version 1 and version 2 for IPv4.
    CNA_UINT32 LSOEnabled;
    CNA_UINT32 GSOEnabled;
    CNA_TOE_CFG ToeConfig;
    // Twelve one-byte flags run from offset 480 to 491, and the 4 reserved bytes after them bring
    // FlowControl to 496. A further flag belongs in reserved1, which then shrinks by one.
    CNA_BOOLEAN TCPConnectionOffloadIPv4Enabled;
    CNA_BOOLEAN FlowControlEnabled;
    CNA_BOOLEAN RateControlEnabled;
    CNA_BOOLEAN PromiscuousModeEnabled;
    CNA_BOOLEAN RSSModeEnabled;
    CNA_BOOLEAN HeaderDataSplitEnabled;
    CNA_BOOLEAN InterruptModerationEnabled;
    CNA_BOOLEAN VLANTaggingEnabled;
    CNA_BOOLEAN LROEnabled;
    CNA_BOOLEAN isReconstructedFCoEPort;
    CNA_BOOLEAN HealthMonitoringEnabled;
    CNA_BOOLEAN PXEEnabled;
    CNA_UINT8 reserved1[4];
    // Takes a CNA_FLOWCONTROL code, unlike the boolean FlowControlEnabled above.
    CNA_UINT32 FlowControl;
    CNA_UINT32 PriorityFlowControl;
    CNA_UINT32 PhysicalPortVLANID;
    CNA_UINT32 TxWorkQueueSize;
    CNA_UINT32 RxCompletionQueueSize;
    CNA_UINT32 RSSRingCount;
    CNA_WAKEONLAN_CFG WolConfig;
    // Zero says that the mode is not known, so it must not be shown as one of the two modes.
    CNA_UINT32 ChimneyMode;  // 1 CPU, 2 throughput, 0 unknown
    CNA_UINT32 MaxJumboBuffers;
    CNA_UINT32 MaxOffloadConnections;
    CNA_UINT32 ReceiveBufferCount;
    CNA_UINT32 TransmitBufferCount;
    CNA_UINT32 PortOptimizationMode;  // 1 default, 2 IP forwarding, 0 unknown
    CNA_MACADDR DefaultPhysicalAddr;
    // Room for growth: 824 + 14 * 4 = 880. A new 32-bit setting should take one of these words so
    // that the earlier offsets and the size stay as pinned.
    CNA_UINT32 reserved2[14];
} CNA_PORT_PROPERTIES, *PCNA_PORT_PROPERTIES;

// A tagged description of the values a property may take. Read type first, since it decides
// whether the range or the list applies.
typedef struct CNA_PROPERTY_CAPS {
    CNA_UINT32 type;  // 1 one of options, 2 min..max, 3 list of mask values
    // The bounds apply to type 2. For the list types the values stand in options.
    CNA_UINT32 min;
    CNA_UINT32 max;
    // Number of entries in use at the front of options, at most 32. Slots past it carry no
    // meaning.
    CNA_UINT32 optionCount;
    CNA_UINT32 options[32];
} CNA_PROPERTY_CAPS;

enum : CNA_UINT32 { CNA_PROPERTY_CAPS_OPTIONS = 1, CNA_PROPERTY_CAPS_RANGE = 2, CNA_PROPERTY_CAPS_MASK_LIST = 3 };

// Reading and setting are reported separately, so a parameter may be readable without being
// settable. Test the Get mask before a read and the Set mask before a write.
typedef struct CNA_PARAM_SUPPORT {
    CNA_UINT32 GetSupportedMask;
    CNA_UINT32 SetSupportedMask;
    // The second pair of words exists because the first pair has a name for each of its 32 bits.
    CNA_UINT32 GetSupportedMask2;
    CNA_UINT32 SetSupportedMask2;
} CNA_PARAM_SUPPORT;

// Bits of GetSupportedMask / SetSupportedMask.
enum : CNA_UINT32 {
    // To test a parameter, AND its bit with the mask: a GetSupportedMask of 0x402 has bits 1 and
    // 10 set, so LSO and RSS can be read.
    CNA_PARAM_SUPPORTED_CHECKSUM_OFFLOAD = 1u << 0,
    CNA_PARAM_SUPPORTED_LSO = 1u << 1,
    CNA_PARAM_SUPPORTED_IPV4_OFFLOAD = 1u << 2,
    CNA_PARAM_SUPPORTED_IPV4_TCP_OFFLOAD = 1u << 3,
    CNA_PARAM_SUPPORTED_IPV6_TCP_OFFLOAD = 1u << 4,
    CNA_PARAM_SUPPORTED_IPV4_UDP_OFFLOAD = 1u << 5,
    CNA_PARAM_SUPPORTED_IPV6_UDP_OFFLOAD = 1u << 6,
    CNA_PARAM_SUPPORTED_LSO_IPV4_V1 = 1u << 7,
    CNA_PARAM_SUPPORTED_LSO_IPV4_V2 = 1u << 8,
    CNA_PARAM_SUPPORTED_LSO_IPV6_V2 = 1u << 9,
    CNA_PARAM_SUPPORTED_RSS = 1u << 10,
    CNA_PARAM_SUPPORTED_HEADER_DATA_SPLIT = 1u << 11,
    CNA_PARAM_SUPPORTED_JUMBO_FRAMES = 1u << 12,
    CNA_PARAM_SUPPORTED_JUMBO_RX = 1u << 13,
    CNA_PARAM_SUPPORTED_JUMBO_TX = 1u << 14,
    CNA_PARAM_SUPPORTED_WOL = 1u << 15,
    CNA_PARAM_SUPPORTED_LOCAL_ADMIN_ADDRESS = 1u << 16,
    CNA_PARAM_SUPPORTED_PORT_VLAN_ID = 1u << 17,
    CNA_PARAM_SUPPORTED_CHIMNEY_MODE = 1u << 18,
    CNA_PARAM_SUPPORTED_LRO = 1u << 19,
    CNA_PARAM_SUPPORTED_PRIORITY_FLOW_CONTROL = 1u << 20,
    CNA_PARAM_SUPPORTED_VLAN_TAGGING = 1u << 21,
    CNA_PARAM_SUPPORTED_RSS_RING_COUNT = 1u << 22,
    CNA_PARAM_SUPPORTED_HEALTH_MONITORING = 1u << 23,
    CNA_PARAM_SUPPORTED_MAX_JUMBO_BUFFERS = 1u << 24,
    CNA_PARAM_SUPPORTED_MAX_OFFLOAD_CONNECTIONS = 1u << 25,
    CNA_PARAM_SUPPORTED_RECEIVE_BUFFER_COUNT = 1u << 26,
    CNA_PARAM_SUPPORTED_TRANSMIT_BUFFER_COUNT = 1u << 27,
    CNA_PARAM_SUPPORTED_PORT_OPTIMIZATION_MODE = 1u << 28,
    CNA_PARAM_SUPPORTED_TCP_CONNECTION_OFFLOAD_IPV4 = 1u << 29,
    CNA_PARAM_SUPPORTED_RX_COMPLETION_QUEUE_SIZE = 1u << 30,
    // The last free bit, 0x80000000. The u suffix matters, because a signed 1 shifted by 31 does
    // not fit a positive int. Further parameters go into the second set.
    CNA_PARAM_SUPPORTED_INTERRUPT_MODERATION = 1u << 31,
};
// Bits of GetSupportedMask2 / SetSupportedMask2.
enum : CNA_UINT32 {
    // Numbering starts again at bit 0, so this has the same value as
    // CNA_PARAM_SUPPORTED_CHECKSUM_OFFLOAD. Tested against the first word it would compile and
    // answer for the wrong parameter.
    CNA_PARAM_SUPPORTED2_PXE = 1u << 0,
    // Plain flow control is in the second word, while priority flow control is bit 20 of the
    // first, so asking about both takes two words.
    CNA_PARAM_SUPPORTED2_FLOW_CONTROL = 1u << 1,
};

typedef struct CNA_FLOWCONTROL_CAPABILITIES {
    // Entries are CNA_FLOWCONTROL codes, and the count after each array tells how many of its 31
    // slots are filled.
    CNA_UINT32 GenericFlowControlValues[31];
    CNA_UINT32 GenericFlowControlValueCnt;
    CNA_UINT32 PriorityFlowControlValues[31];
    CNA_UINT32 PriorityFlowControlValueCnt;
    // The two lists take 256 bytes and this flag one more; 4-byte alignment then rounds the record
    // to 260.
    CNA_BOOLEAN PriorityFlowControlIsExclusive;
} CNA_FLOWCONTROL_CAPABILITIES;

// MAC statistics: 104 counters, then 16 reserved. A counter whose bytes are
// all 0xFF is not available.
typedef struct CNA_XGMAC_STATISTICS {
    // Slots 0 to 15 are the transmit counters. The order of declaration is the layout, so
    // inserting a name in the middle shifts each counter after it, even where the total size still
    // fits.
    CNA_UINT64 txPkts, txOctets, txMulticastPkts, txBroadcastPkts, txUnicastPkts, txControlPkts, txPausePkts,
        txPkts64Octets, txPkts65to127Octets, txPkts128to255Octets, txPkts256to511Octets, txPkts512to1023Octets,
        txPkts1024to1518Octets, txPkts1519toMaxOctets, txUndersizePkts, txOversizePkts;
    // Twenty-six receive counters, slots 16 to 41.
    CNA_UINT64 rxOctets, rxOctetsOK, rxPkts, rxPktsOK, rxBroadcastPkts, rxMulticastPkts, rxUnicastPkts,
        rxUndersizePkts, rxOversizePkts, rxJabberPkts, rxUndersizeFCSerrorPkts, rxDropEvents, rxFCSerrorPkts,
        rxAlignError, rxLengthError, rxSymbolError, rxInternalMACError, rxPkts64Octets, rxPkts65to127Octets,
        rxPkts128to255Octets, rxPkts256to511Octets, rxPkts512to1023Octets, rxPkts1024to1518Octets,
        rxPkts1519toMaxOctets, rxControlPkts, rxPausePkts;
    // Per-priority counters are eight separate members rather than an array; the digit at the end
    // of the name is the priority.
    CNA_UINT64 txCBFCPauseFrames0, txCBFCPauseFrames1, txCBFCPauseFrames2, txCBFCPauseFrames3, txCBFCPauseFrames4,
        txCBFCPauseFrames5, txCBFCPauseFrames6, txCBFCPauseFrames7;
    CNA_UINT64 txFCoEPkts, txMgmtPkts;
    CNA_UINT64 rxCBFCPauseFrames0, rxCBFCPauseFrames1, rxCBFCPauseFrames2, rxCBFCPauseFrames3, rxCBFCPauseFrames4,
        rxCBFCPauseFrames5, rxCBFCPauseFrames6, rxCBFCPauseFrames7;
    CNA_UINT64 rxFCoEPkts, rxMgmtPkts, rxNICfifoDrop, rxFCoEfifoDrop, rxMgmtfifoDrop;
    CNA_UINT64 rxPktsPriority0, rxPktsPriority1, rxPktsPriority2, rxPktsPriority3, rxPktsPriority4, rxPktsPriority5,
        rxPktsPriority6, rxPktsPriority7;
    CNA_UINT64 txPktsPriority0, txPktsPriority1, txPktsPriority2, txPktsPriority3, txPktsPriority4, txPktsPriority5,
        txPktsPriority6, txPktsPriority7;
    CNA_UINT64 rxPktsDiscardPriority0, rxPktsDiscardPriority1, rxPktsDiscardPriority2, rxPktsDiscardPriority3,
        rxPktsDiscardPriority4, rxPktsDiscardPriority5, rxPktsDiscardPriority6, rxPktsDiscardPriority7;
    // Slots 89 to 103, the last counters before the reserved tail. A new counter goes after
    // txDmaMapError and takes one entry from reserved, which leaves the total at 120 slots.
    CNA_UINT64 txCalled, rxError, txError, csummed, rxLroFrames, rxBytes, txBytes, rxLroBytes, lsoTxOk, xmitOn,
        xmitOff, skbAllocFailure, nullRxBuf, rxDmaMapError, txDmaMapError;
    CNA_UINT64 reserved[16];
} CNA_XGMAC_STATISTICS;

// The names ipCsumError and IpCsumError differ by the case of one letter yet are two counters in
// different slots, so check the spelling when reading or filling them.
typedef struct cna_vnNicCounters_t {
    CNA_UINT64 lroSessions, lsoTxOk, skbAllocFailure, csummed, ipCsumError, RE1FBQError, invalidMacAddress,
        SwitchPktCnt, IpCsumError, pktsDroppedUnknown;
    CNA_UINT64 reserved, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6, reserved7, reserved8,
        reserved9;
} cna_vnNicCounters_t;

typedef struct cna_vnNicTxStats_t {
    CNA_UINT64 txFramesUcast, txFramesMcast, txFramesBcast, txBytesUcast, txBytesMcast, txBytesBcast, txOk,
        txErrorCnt, AvgTxBF, txCalled, txBytes, txDmaMapError, xmitOn, xmitOff, ctxTxBytes, ctxTxPkts, txErrors,
        txDroppedPkts, txSwitchPktCnt, txNumBuffers;
    CNA_UINT64 reserved, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6, reserved7, reserved8,
        reserved9;
} cna_vnNicTxStats_t;

// Thirty-three counters and ten reserved slots. Member names are part of the interface to callers,
// so odd spellings such as rxRdsRingPrimAttemoted have to be used as they stand.
typedef struct cna_vnNicRxStats_t {
    CNA_UINT64 rxFramesUcast, rxFramesMcast, rxFramesBcast, rxBytesUcast, rxBytesMcast, rxBytesBcast, rxOk,
        rxErrorCnt, AvgRxBF, rxErrorResource, rxLroFrames, rxLroBytes, AvgLroBF, rxBytes, rxDmaMapError, nullRxBuf,
        rxCrcErrors, rxShortLengthError, rxLongLengthError, rxMACErrors, ctxRxBytes, ctxRxPkts, lroPktCnt,
        rxPktsWoCtx, rxPktsDroppedWoSts, rxOsizedPkts, rxPktsDroppedWoRds, rxUnexpectedMcastPkts,
        rxRdsRingPrimAttemoted, rxRdsRingPrimSuccess, numLroFlowsAdded, numLroFlowsRemoved, numLroFlowsActive;
    CNA_UINT64 reserved, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6, reserved7, reserved8,
        reserved9;
} cna_vnNicRxStats_t;

typedef struct cna_vnNicMacStats_t {
    CNA_UINT64 macTxFrames, macTxBytes, macTxMcastPkts, macTxBcastPkts, macTxPauseCnt, macTxCtrlPkt, macTxLt64bPkts,
        macTxLt127bPkts, macTxLt255bPkts, macTxLt511bPkts, macTxLt1023bPkts, macTxLt1518bPkts, macTxGt1518bPkts,
        macRxFrames, macRxBytes, macRxMcastPkts, macRxBcastPkts, macRxPauseCnt, macRxCtrlPkt, macRxLt64bPkts,
        macRxLt127bPkts, macRxLt255bPkts, macRxLt511bPkts, macRxLt1023bPkts, macRxLt1518bPkts, macRxGt1518bPkts,
        macRxLengthError, macRxLengthSmall, macRxLengthLarge, macRxJabber, macRxDropped, macFCSError, macAlignError;
    CNA_UINT64 reserved0, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6, reserved7, reserved8,
        reserved9;
} cna_vnNicMacStats_t;

// Four groups laid end to end, made of 64-bit values throughout, so there is no padding: they
// start at bytes 0, 160, 400 and 744 and end at 1088.
typedef struct CNA_VN_NIC_STATISTICS {
    cna_vnNicCounters_t ctrs;
    cna_vnNicTxStats_t txs;
    cna_vnNicRxStats_t rxs;
    cna_vnNicMacStats_t macs;
} CNA_VN_NIC_STATISTICS;

// Has 0xFF in all eight bytes, so filling a statistics record with 0xFF marks its counters as
// unavailable. Check for it before adding or subtracting: one more than this value wraps to 0. A
// counter of 0 is a real count.
inline constexpr CNA_UINT64 kCnaCounterUnavailable = ~CNA_UINT64{0};

typedef struct CNA_PORT_PARITY {
    CNA_UINT32 ControlSetting;  // CNA_PARITY_* bits
    CNA_UINT32 ErrorCount;
    CNA_UINT32 reserved[12];
} CNA_PORT_PARITY, *PCNA_PORT_PARITY;

typedef struct CNA_DCBX_CAPABILITIES {
    CNA_BOOLEAN GetDCBXEnabled;
    CNA_BOOLEAN SetDCBXEnabled;
    CNA_BOOLEAN GetBandwidthConfig;
    CNA_BOOLEAN SetBandwidthConfig;
    CNA_BOOLEAN GetOperBandwidthConfig;
    CNA_BOOLEAN GetRawDCBXTLVParams;
    CNA_BOOLEAN GetDCBXTLVParams;
    CNA_BOOLEAN GetDCBXConfig;
    CNA_BOOLEAN SetDCBXConfig;
    CNA_BOOLEAN DCBXConfigIeeeExt;
    CNA_UINT8 reserved1[6];
} CNA_DCBX_CAPABILITIES;

typedef struct CNA_DCBX_PORT_CONFIG {
    CNA_BOOLEAN IsDCBXEnabled;
    CNA_BOOLEAN IsWilling;
    CNA_UINT8 reserved[6];
    CNA_UINT32 Port_Pause_Type;
    CNA_UINT32 SAN_Priority_CoS;
    CNA_UINT32 LAN_Bandwidth_Percentage;
    CNA_UINT32 SAN_Bandwidth_Percentage;
    CNA_BOOLEAN LAN_BW_to_SAN;
    CNA_BOOLEAN SAN_BW_to_LAN;
    CNA_UINT8 reserved2[6];
    // One byte per group, indexed by group number 0 to 7.
    CNA_UINT8 GroupPercentages[8];
    CNA_UINT32 FCoE_Priority_CoS;
    CNA_UINT32 PriorityTXMode;
    CNA_BOOLEAN IsIEEEDCBXEnabled;
    CNA_BOOLEAN ETSConfigWilling;
    CNA_BOOLEAN PFCConfigWilling;
    CNA_BOOLEAN MakeRecommendation;
    CNA_UINT8 reserved3[4];
} CNA_DCBX_PORT_CONFIG;

typedef struct CNA_TLV_PRIORITY {
    CNA_UINT8 Priority;
    CNA_UINT8 GroupID;
    CNA_BOOLEAN EnablePFC;
    CNA_BOOLEAN StrictPriority;
    CNA_UINT8 reserved[4];
} CNA_TLV_PRIORITY;

typedef struct CNA_TLV_PRIORITY_GROUP {
    CNA_UINT8 GroupID;
    CNA_UINT8 Bandwidth;
    CNA_UINT8 PriorityBits;
    CNA_UINT8 SelectionAlg;
    CNA_UINT8 reserved[4];
} CNA_TLV_PRIORITY_GROUP;

typedef struct CNA_TLV_APPLICATION {
    CNA_UINT8 AppProtoIndex;
    CNA_UINT8 UserPriority8021Q;
    // Sits at offset 2 after two single bytes. The widest member is 16 bits, so the record is 10
    // bytes long with 2-byte alignment.
    CNA_UINT16 OUI_ID;
    CNA_UINT16 AppProtocolID;
    CNA_UINT8 SelectorField;
    CNA_UINT8 Reserved[3];
} CNA_TLV_APPLICATION;

typedef struct CNA_TLV_PARAMS {
    CNA_TLV_PRIORITY Priorities[8];
    CNA_TLV_PRIORITY_GROUP Groups[8];
    // Has eight slots, while AppProtoCount is a byte that can hold larger numbers, so a loop over
    // the entries must also stop at eight.
    CNA_TLV_APPLICATION app[8];
    CNA_UINT32 NumPFC_TCs;
    CNA_UINT32 NumPG_TCs;
    CNA_UINT32 PFCTlvType;
    CNA_UINT32 PFCTlvLength;
    CNA_UINT32 PGTlvType;
    CNA_UINT32 PGTlvLength;
    CNA_UINT32 AppTlvType;
    CNA_UINT32 AppTlvLength;
    CNA_UINT32 AreTLVsValid;
    CNA_UINT8 AppProtoCount;
    CNA_UINT8 AppSubTLV0;
    CNA_UINT8 AppSubTLV1;
    CNA_UINT8 AppSubTLV2;
    CNA_UINT8 AppSubTLV3;
} CNA_TLV_PARAMS;

// The same decoded parameter set three times, so one routine working on a CNA_TLV_PARAMS can serve
// each side. AreTLVsValid is kept per set: one side being valid says nothing about the others.
typedef struct CNA_DCBX_TLV {
    CNA_TLV_PARAMS Current;
    CNA_TLV_PARAMS Remote;
    CNA_TLV_PARAMS Local;
} CNA_DCBX_TLV;

// The FCoE half starts at 0 and the NIC half at 32, with matching priority lists at 8 and 40. It
// is passed by value to cnaSetBandwidthConfig, so the caller's copy is not changed by that call.
typedef struct CNA_BANDWIDTH_CONFIG {
    CNA_BOOLEAN StrictPriority;
    CNA_UINT8 FCoEStrictCOS;
    CNA_UINT8 FCoEGroupID;
    CNA_UINT8 FCoEBandwidthPercent;
    CNA_BOOLEAN FCoEBandwidthRefresh;
    CNA_BOOLEAN FCoEPFCEnabled;
    CNA_UINT8 reserved0[2];
    CNA_UINT8 FCoEPriorityList[24];
    CNA_UINT8 NICGroupID;
    CNA_UINT8 NICBandwidthPercent;
    CNA_BOOLEAN NICBandwidthRefresh;
    CNA_UINT8 reserved1[5];
    CNA_UINT8 NICPriorityList[24];
    CNA_UINT8 reserved[32];
} CNA_BANDWIDTH_CONFIG;

typedef struct CNA_FCOE_LINKAGE {
    CNA_WWN FCPortWWN;
    CNA_WWN FCNodeWWN;
    char Alias[32];
    CNA_FCADDR FCAddr;
    CNA_MACADDR MACAddr;
    CNA_UINT16 VLAN_ID;
    CNA_BOOLEAN IsTagged;
    // A mask, so class 3 is stored as 1 << 3 = 8. FCoEStrictCOS in CNA_BANDWIDTH_CONFIG, by
    // contrast, holds a class number from 0 to 7.
    CNA_UINT8 COS;  // class-of-service bit mask (bit n for class n)
    CNA_BOOLEAN IsVirtualFCPort;
    CNA_UINT8 reserved[19];
} CNA_FCOE_LINKAGE;

// One entry of an adapter's list of port MAC addresses.
typedef struct port_mac_addr_entry {
    char serialNo[32];
    CNA_MACADDR MacAddr;
} port_mac_addr_entry;

// The DCBX block of a wq port as the adapter's firmware keeps it in flash:
// 12 little-endian 32-bit words. Decode it from bytes with
// cnaParseDcbxFlashConfig; never overlay this record on a buffer.
typedef struct mpi_dcbx_flash_config {
    // Word values are in the host's byte order once parsed. On a little-endian host an overlay
    // would happen to give the same numbers, but it would break on a big-endian one and could be
    // misaligned.
    CNA_UINT32 word[12];
} mpi_dcbx_flash_config;

// Field views of the words (bit 0 the least significant bit of its word).
struct cna_dcbx_flash_fields {
    bool DCBXProtocol_v1_01;
    bool willing;
    bool allowNICToExceedETSBW;
    bool allowFCoEToExceedETSBW;
    // The share of a class is found in two steps: PriGroupForCoS gives its group, and that group
    // indexes this array. If PriGroupForCoS[3] is 1 and BWPercentGroup[1] is 50, class 3 is in a
    // group with 50 percent. Check that the group is below 8 before indexing.
    CNA_UINT8 BWPercentGroup[8];   // index = group number
    CNA_UINT8 PriGroupForCoS[8];   // index = class of service
    CNA_UINT8 numTCClasses;
    // Priority 3 alone is 0x08; priorities 3 and 4 together are 0x18.
    CNA_UINT8 FcoeEnablePri;       // bit n: priority n carries FCoE
    CNA_UINT8 PFCEnablePri;        // bit n: priority flow control on for priority n
    CNA_UINT8 Num_TC_PFCs;
};

// Twelve words of 4 bytes. The last assert in this header ties it to the record's size, so the two
// cannot drift apart.
inline constexpr size_t kDcbxFlashConfigSize = 48;
// 0 on success; 9 when fewer than 48 bytes are given.
CNA_STATUS cnaParseDcbxFlashConfig(const CNA_UINT8* bytes, size_t size, mpi_dcbx_flash_config* out);
// Returns a separate copy of the fields, so editing the result leaves the words unchanged. To
// alter a block, parse the bytes, take the fields, edit them, store them with
// cnaDcbxFlashSetFields in the same parsed config, then turn that into bytes. Starting from a
// zeroed config would lose the reserved bits.
cna_dcbx_flash_fields cnaDcbxFlashFields(const mpi_dcbx_flash_config& config);
// Writes back the fields into the words, leaving reserved bits as they are.
void cnaDcbxFlashSetFields(mpi_dcbx_flash_config& config, const cna_dcbx_flash_fields& fields);
// The 48 in the parameter is not enforced, because an array parameter is a plain pointer in C++.
// The caller must supply a buffer of at least 48 bytes.
void cnaDcbxFlashToBytes(const mpi_dcbx_flash_config& config, CNA_UINT8 bytes[48]);

// ---- layout pins ----
static_assert(sizeof(CNA_LINK_PROPERTIES) == 176);
static_assert(offsetof(CNA_LINK_PROPERTIES, rxErrors) == 24);
static_assert(offsetof(CNA_LINK_PROPERTIES, ConnectionType) == 40);
static_assert(sizeof(CNA_JUMBOFRAMES_CFG) == 40);
static_assert(sizeof(CNA_TOE_CFG) == 56);
static_assert(sizeof(CNA_TOE_CAPABILITIES) == 6 * 32 * 4);
static_assert(sizeof(CNA_WAKEONLAN_CFG) == 272);
static_assert(offsetof(CNA_WAKEONLAN_CFG, WakeUpEvents) == 8);
// The compiler checks these pins in each source that includes the header, so a change of layout,
// type width or packing fails the build instead of shifting fields between caller and library.
static_assert(sizeof(CNA_PORT_PROPERTIES) == 880);
static_assert(offsetof(CNA_PORT_PROPERTIES, Alias) == 24);
static_assert(offsetof(CNA_PORT_PROPERTIES, IfName) == 56);
static_assert(offsetof(CNA_PORT_PROPERTIES, PortID) == 184);
static_assert(offsetof(CNA_PORT_PROPERTIES, Link) == 200);
static_assert(offsetof(CNA_PORT_PROPERTIES, JumboFrames) == 376);
static_assert(offsetof(CNA_PORT_PROPERTIES, LSOEnabled) == 416);
static_assert(offsetof(CNA_PORT_PROPERTIES, ToeConfig) == 424);
static_assert(offsetof(CNA_PORT_PROPERTIES, TCPConnectionOffloadIPv4Enabled) == 480);
static_assert(offsetof(CNA_PORT_PROPERTIES, PXEEnabled) == 491);
static_assert(offsetof(CNA_PORT_PROPERTIES, FlowControl) == 496);
static_assert(offsetof(CNA_PORT_PROPERTIES, WolConfig) == 520);
static_assert(offsetof(CNA_PORT_PROPERTIES, ChimneyMode) == 792);
static_assert(offsetof(CNA_PORT_PROPERTIES, DefaultPhysicalAddr) == 816);
static_assert(sizeof(CNA_PROPERTY_CAPS) == 144);
static_assert(sizeof(CNA_PARAM_SUPPORT) == 16);
static_assert(sizeof(CNA_FLOWCONTROL_CAPABILITIES) == 260);
static_assert(sizeof(CNA_XGMAC_STATISTICS) == (104 + 16) * 8);
static_assert(offsetof(CNA_XGMAC_STATISTICS, rxOctets) == 16 * 8);
// 89 is the sum of the groups before it: 16 + 26 + 8 + 2 + 8 + 5 + 8 + 8 + 8.
static_assert(offsetof(CNA_XGMAC_STATISTICS, txCalled) == 89 * 8);
static_assert(offsetof(CNA_XGMAC_STATISTICS, reserved) == 104 * 8);
static_assert(sizeof(cna_vnNicCounters_t) == 20 * 8);
static_assert(sizeof(cna_vnNicTxStats_t) == 30 * 8);
static_assert(sizeof(cna_vnNicRxStats_t) == 43 * 8);
static_assert(sizeof(cna_vnNicMacStats_t) == 43 * 8);
static_assert(sizeof(CNA_VN_NIC_STATISTICS) == 136 * 8);
static_assert(sizeof(CNA_PORT_PARITY) == 56);
static_assert(sizeof(CNA_DCBX_CAPABILITIES) == 16);
static_assert(sizeof(CNA_DCBX_PORT_CONFIG) == 56);
static_assert(offsetof(CNA_DCBX_PORT_CONFIG, Port_Pause_Type) == 8);
static_assert(offsetof(CNA_DCBX_PORT_CONFIG, GroupPercentages) == 32);
static_assert(offsetof(CNA_DCBX_PORT_CONFIG, IsIEEEDCBXEnabled) == 48);
static_assert(sizeof(CNA_TLV_PRIORITY) == 8);
static_assert(sizeof(CNA_TLV_PRIORITY_GROUP) == 8);
static_assert(sizeof(CNA_TLV_APPLICATION) == 10);
// The terms are three arrays of eight, nine 32-bit words, five single bytes and 3 bytes of tail
// padding: 64 + 64 + 80 + 36 + 5 + 3 = 252.
static_assert(sizeof(CNA_TLV_PARAMS) == 8 * 8 + 8 * 8 + 8 * 10 + 9 * 4 + 5 + 3);
static_assert(offsetof(CNA_TLV_PARAMS, NumPFC_TCs) == 208);
static_assert(sizeof(CNA_DCBX_TLV) == 3 * sizeof(CNA_TLV_PARAMS));
static_assert(sizeof(CNA_BANDWIDTH_CONFIG) == 96);
static_assert(offsetof(CNA_BANDWIDTH_CONFIG, FCoEPriorityList) == 8);
static_assert(offsetof(CNA_BANDWIDTH_CONFIG, NICGroupID) == 32);
static_assert(offsetof(CNA_BANDWIDTH_CONFIG, NICPriorityList) == 40);
// The members end at 69 + 19 = 88, already a multiple of 8, so consecutive records in the array
// from cnaGetFCoELinkage lie 88 bytes apart.
static_assert(sizeof(CNA_FCOE_LINKAGE) == 88);
static_assert(offsetof(CNA_FCOE_LINKAGE, FCAddr) == 48);
static_assert(offsetof(CNA_FCOE_LINKAGE, VLAN_ID) == 64);
static_assert(sizeof(port_mac_addr_entry) == 40);
static_assert(sizeof(mpi_dcbx_flash_config) == kDcbxFlashConfigSize);
