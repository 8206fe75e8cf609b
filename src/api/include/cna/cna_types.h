// Scalar and address types shared by every call of the adapter-management
// API. The records are exchanged with callers by value and through buffers,
// so their sizes and offsets are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t CNA_STATUS;

typedef uint8_t CNA_UINT8;
typedef uint16_t CNA_UINT16;
typedef uint32_t CNA_UINT32;
typedef uint64_t CNA_UINT64;
typedef char CNA_INT8;
typedef int16_t CNA_INT16;
typedef int32_t CNA_INT32;
typedef int64_t CNA_INT64;
typedef uint8_t CNA_BOOLEAN;  // 0 or 1
typedef int64_t CNA_SIZE;     // signed on purpose: callers pass negative sizes by mistake
typedef uint32_t CNA_HANDLE;
typedef CNA_HANDLE* PCNA_HANDLE;

#define CNA_TRUE ((CNA_BOOLEAN)1)
#define CNA_FALSE ((CNA_BOOLEAN)0)

typedef struct CNA_MACADDR {
    CNA_UINT8 Data[6];
    CNA_UINT8 reserved[2];
} CNA_MACADDR;

typedef struct CNA_WWN {
    CNA_UINT8 Data[8];
} CNA_WWN;

typedef struct CNA_FCADDR {
    CNA_UINT8 Data[3];
    CNA_UINT8 reserved[5];
} CNA_FCADDR;

// Address family in CNA_IPADDR::Type.
enum : CNA_UINT8 {
    CNA_IPADDR_TYPE_NONE = 0,
    CNA_IPADDR_TYPE_IPV4 = 1,
    CNA_IPADDR_TYPE_IPV6 = 2,
};

typedef struct CNA_IPADDR {
    CNA_UINT8 Data[16];  // IPv4 in the first four bytes, network order
    CNA_UINT8 Type;
    CNA_UINT8 Prefix;
    CNA_UINT8 reserved[2];
    CNA_UINT32 ScopeID;
} CNA_IPADDR;

static_assert(sizeof(CNA_BOOLEAN) == 1);
static_assert(sizeof(CNA_MACADDR) == 8);
static_assert(sizeof(CNA_WWN) == 8);
static_assert(sizeof(CNA_FCADDR) == 8);
static_assert(sizeof(CNA_IPADDR) == 24);
static_assert(offsetof(CNA_IPADDR, Type) == 16);
static_assert(offsetof(CNA_IPADDR, Prefix) == 17);
static_assert(offsetof(CNA_IPADDR, ScopeID) == 20);
