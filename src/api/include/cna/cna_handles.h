// Handles: the small numbers the API hands out for an open adapter, an open
// port and a running port test. One process-wide list maps each number to a
// private copy of the object's identity, guarded by gProcessLock.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_types.h"

#include <cstddef>
#include <vector>

enum : CNA_UINT32 {
    CNA_HANDLE_TYPE_ADAPTER = 1,
    CNA_HANDLE_TYPE_PORT = 2,
    CNA_HANDLE_TYPE_TEST = 3,
};

// Identity of an open adapter.
typedef struct cna_adapter_data {
    char serialNo[32];
    CNA_UINT32 demoIndex;
    CNA_UINT32 deviceInstance;
    CNA_UINT16 deviceID;  // 0 unknown
    CNA_UINT8 accessMode;
    char reserved[5];
    int deviceHandle;  // storage-library device (access mode 2)
    char reserved2[60];
    char netCfgGuid[128];  // interface of the adapter's first port (access mode 3)
} cna_adapter_data;

static_assert(sizeof(cna_adapter_data) == 240);
static_assert(offsetof(cna_adapter_data, deviceID) == 40);
static_assert(offsetof(cna_adapter_data, deviceHandle) == 48);
static_assert(offsetof(cna_adapter_data, netCfgGuid) == 112);

// ---- port-test records carried by a test handle ----
typedef struct CNA_PORT_TEST_DATA {
    CNA_UINT32 PatternID;
    CNA_UINT32 CustomPattern;
    CNA_UINT32 Size;
    CNA_UINT32 reserved[5];
} CNA_PORT_TEST_DATA;

typedef struct CNA_PORT_TEST_LOOPBACK_CFG {
    CNA_UINT32 TestID;
    CNA_UINT32 LoopCount;
    CNA_PORT_TEST_DATA TestData;
    CNA_BOOLEAN StopOnError;
    CNA_BOOLEAN LoopContinuously;
    CNA_UINT8 reserved[30];
} CNA_PORT_TEST_LOOPBACK_CFG;

typedef struct CNA_PORT_TEST_PING_CFG {
    CNA_UINT32 TestID;
    CNA_UINT32 PingCount;
    CNA_UINT32 PacketSize;
    CNA_UINT32 Timeout;
    CNA_IPADDR TargetAddress;
    CNA_UINT16 TTL;
    CNA_UINT8 reserved2[23];
} CNA_PORT_TEST_PING_CFG;

// Selected by its first field, TestID.
typedef union CNA_PORT_TEST_CFG {
    CNA_UINT32 TestID;
    CNA_PORT_TEST_LOOPBACK_CFG LoopBack;
    CNA_PORT_TEST_PING_CFG Ping;
    CNA_UINT64 reserved[12];
} CNA_PORT_TEST_CFG;

typedef struct CNA_PORT_TEST_STATUS {
    CNA_UINT32 TestID;
    CNA_UINT32 Passed;
    CNA_UINT32 Failed;
    CNA_UINT32 Timeouts;
    CNA_UINT32 Status;  // 1 running, 2 passed, 3 failures, 4 not run / stopped
    CNA_UINT32 ErrorCode;
} CNA_PORT_TEST_STATUS;

struct vn_thread_s;

// Payload of a test handle.
typedef struct cna_test_data {
    CNA_UINT32 index;
    struct vn_thread_s* testThread;  // NULL when no worker was started
    void* testThreadData;
    CNA_PORT_TEST_STATUS status;
    CNA_PORT_TEST_CFG portTestConfig;
    CNA_UINT8 accessMode;
} cna_test_data;

static_assert(sizeof(CNA_PORT_TEST_DATA) == 32);
static_assert(sizeof(CNA_PORT_TEST_LOOPBACK_CFG) == 72);
static_assert(offsetof(CNA_PORT_TEST_PING_CFG, TargetAddress) == 16);
static_assert(offsetof(CNA_PORT_TEST_PING_CFG, TTL) == 40);
static_assert(sizeof(CNA_PORT_TEST_CFG) == 96);
static_assert(sizeof(CNA_PORT_TEST_STATUS) == 24);
static_assert(sizeof(cna_test_data) <= sizeof(cna_port_data));
static_assert(sizeof(cna_adapter_data) <= sizeof(cna_port_data));

// One element of the handle list.
typedef struct cna_handle_data {
    CNA_UINT32 type;  // CNA_HANDLE_TYPE_*
    CNA_UINT32 id;
    union {
        cna_adapter_data adapter;
        cna_port_data port;
        cna_test_data test;
    } data;
} cna_handle_data;

// The number handed out last.
extern CNA_UINT32 gNextID;

// Empties the list and sets gNextID to 1 (takes no lock).
void cnaInitHandles(void);
// 0, 1 NULL record (or NULL handle for port and test), 13 no memory, 21 lock.
CNA_STATUS cnaCreateAdapterHandle(CNA_HANDLE* handle, cna_adapter_data* pAdapterData);
CNA_STATUS cnaCreatePortHandle(CNA_HANDLE* handle, cna_port_data* pPortData);
CNA_STATUS cnaCreateTestHandle(CNA_HANDLE* handle, cna_test_data* pTestData);
// Pointer to the stored payload; 0, 10 no such handle of that type, 21 lock.
// The payload of a deleted handle is kept until the library is freed, so the
// pointer stays readable for a caller that raced with the deletion.
CNA_STATUS cnaParseAdapterHandle(CNA_HANDLE handle, cna_adapter_data** data);
CNA_STATUS cnaParsePortHandle(CNA_HANDLE handle, cna_port_data** data);
// Copies the payload out under the lock.
CNA_STATUS cnaParseTestHandle(CNA_HANDLE handle, cna_test_data* data);
CNA_STATUS cnaCopyPortHandleData(CNA_HANDLE handle, cna_port_data* data);
// No lock: the caller holds gProcessLock. 0 or 10.
CNA_STATUS cnaGetTestHandleData(CNA_HANDLE handle, cna_test_data** ppData);
// Any type; 0, 10, 21.
CNA_STATUS cnaDeleteHandle(CNA_HANDLE handle);
// Deletes every handle; 10 when the list is empty afterwards, 21 lock.
CNA_STATUS cnaDeleteCacheHandles(void);

namespace cna {
// Ids in list (creation) order.
std::vector<CNA_HANDLE> handle_ids();
// Frees the payloads of deleted handles; only at a point where no other
// thread is inside an API call (the library's free).
void release_retired_handles();
}  // namespace cna
