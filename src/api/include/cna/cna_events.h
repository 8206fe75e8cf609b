// Events of the API and the handlers registered for them. Delivery is
// synchronous: the thread that raises an event calls every handler
// registered for its id, in registration order, while it holds the API's
// process lock.
#pragma once

#include "cna/cna_porttest.h"
#include "cna/cna_types.h"

#include <cstddef>

enum : CNA_UINT32 {
    CNA_EVENT_PORT_TEST = 1,      // progress of a port test; payload testStatus
    CNA_EVENT_PING_RESPONSE = 3,  // payload pingResponse
};

typedef struct CNA_PING_RESPONSE {
    CNA_UINT32 Counter;
    CNA_UINT32 TimeMS;
    CNA_UINT32 Hops;
    CNA_UINT32 ResponseCode;
} CNA_PING_RESPONSE;

typedef struct CNA_EVENT {
    CNA_UINT32 EventID;
    CNA_HANDLE eventSource;
    union {
        CNA_UINT32 linkState;
        CNA_PING_RESPONSE pingResponse;
        CNA_PORT_TEST_STATUS testStatus;
    } Payload;
} CNA_EVENT;

static_assert(sizeof(CNA_PING_RESPONSE) == 16);
static_assert(sizeof(CNA_EVENT) == 32);
static_assert(offsetof(CNA_EVENT, Payload) == 8);

// A handler reads the event during the call and keeps no pointer to it; its
// result is ignored.
typedef CNA_STATUS CNA_EVENT_HANDLER(CNA_EVENT* event);

typedef struct CNA_EVENT_CONSUMER {
    CNA_UINT32 EventID;
    CNA_EVENT_HANDLER* pHandler;
    struct CNA_EVENT_CONSUMER* next;
    struct CNA_EVENT_CONSUMER* previous;
} CNA_EVENT_CONSUMER;

// 0; an identical (id, handler) pair already registered adds nothing; 1 NULL
// handler, 11 library not loaded, 13 no memory, 21 lock not obtained.
CNA_STATUS cnaRegisterForEvent(CNA_UINT32 eventID, CNA_EVENT_HANDLER* handler);
// Removes the first matching registration; 5 when there is none.
CNA_STATUS cnaUnRegisterForEvent(CNA_UINT32 eventID, CNA_EVENT_HANDLER* handler);
// Delivers a heap event made with cnaAllocEvent and frees it; 1 for NULL,
// 21 when the process lock is not obtained (no handler called, the event
// still freed).
CNA_STATUS cnaBroadCastEvent(CNA_EVENT* event);

// A zeroed event for cnaBroadCastEvent; NULL when memory is short.
CNA_EVENT* cnaAllocEvent();

// Frees every registration (library free). Takes the process lock when it
// exists.
void cnaFreeEventConsumers();
