// The event registry and its synchronous broadcast.
#include "cna/cna_events.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/vn_lock.h"

#include <cstdlib>
#include <vector>

// Keeps a doubly linked list of event and handler pairs, and on a broadcast calls the matching
// handlers in order of registration. Registering, unregistering and broadcasting work under
// gProcessLock, and both list ends are null when the list is empty. A broadcast takes ownership of
// its event, which must come from cnaAllocEvent or another malloc-family call.
CNA_EVENT_CONSUMER* gFirstConsumer = nullptr;
CNA_EVENT_CONSUMER* gLastConsumer = nullptr;

namespace {

bool library_loaded() { return cnaCheckLoaded() == CNA_STATUS_SUCCESS; }

// The caller holds the process lock. Both parts must match, so one handler can serve several
// events.
CNA_EVENT_CONSUMER* find_consumer(CNA_UINT32 eventID, CNA_EVENT_HANDLER* handler) {
    for (CNA_EVENT_CONSUMER* c = gFirstConsumer; c; c = c->next)
        if (c->EventID == eventID && c->pHandler == handler) return c;
    return nullptr;
}

// A missing neighbour means the node is an end of the list, so the matching global moves instead.
// The node is freed and must not be used afterwards.
void unlink_consumer(CNA_EVENT_CONSUMER* c) {
    if (c->previous) c->previous->next = c->next;
    else gFirstConsumer = c->next;
    if (c->next) c->next->previous = c->previous;
    else gLastConsumer = c->previous;
    std::free(c);
}

}  // namespace

CNA_STATUS cnaRegisterForEvent(CNA_UINT32 eventID, CNA_EVENT_HANDLER* handler) {
    if (!library_loaded()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    if (!handler) return CNA_STATUS_INVALID_PARAM;
    if (!vnCloseLock(gProcessLock)) {
        CNA_LOG_ERROR("cnaRegisterForEvent: error locking gProcessLock");
        return CNA_STATUS_MUTEX_ERROR;
    }
    CNA_STATUS st = CNA_STATUS_SUCCESS;
    // Registering the same pair again succeeds without a second node, so one unregister is enough
    // to remove it.
    if (!find_consumer(eventID, handler)) {
        // The zeroed memory leaves next null, as the new tail needs.
        auto* c = static_cast<CNA_EVENT_CONSUMER*>(std::calloc(1, sizeof(CNA_EVENT_CONSUMER)));
        if (!c) {
            st = CNA_STATUS_MALLOC_ERROR;
        } else {
            c->EventID = eventID;
            c->pHandler = handler;
            c->previous = gLastConsumer;
            if (gLastConsumer) gLastConsumer->next = c;
            else gFirstConsumer = c;
            gLastConsumer = c;
        }
    }
    vnOpenLock(gProcessLock);
    return st;
}

CNA_STATUS cnaUnRegisterForEvent(CNA_UINT32 eventID, CNA_EVENT_HANDLER* handler) {
    if (!library_loaded()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    if (!vnCloseLock(gProcessLock)) {
        CNA_LOG_ERROR("cnaUnRegisterForEvent: error locking gProcessLock");
        return CNA_STATUS_MUTEX_ERROR;
    }
    CNA_STATUS st = CNA_STATUS_NOT_FOUND;
    if (CNA_EVENT_CONSUMER* c = find_consumer(eventID, handler)) {
        unlink_consumer(c);
        st = CNA_STATUS_SUCCESS;
    }
    vnOpenLock(gProcessLock);
    return st;
}

CNA_EVENT* cnaAllocEvent() { return static_cast<CNA_EVENT*>(std::calloc(1, sizeof(CNA_EVENT))); }

CNA_STATUS cnaBroadCastEvent(CNA_EVENT* event) {
    if (!event) return CNA_STATUS_INVALID_PARAM;
    CNA_STATUS st = CNA_STATUS_SUCCESS;
    if (!gProcessLock || !vnCloseLock(gProcessLock)) {
        CNA_LOG_ERROR("cnaBroadCastEvent: error locking gProcessLock");
        st = CNA_STATUS_MUTEX_ERROR;
    } else {
        // The handlers to call are fixed before the first call: a handler
        // may (un)register while we deliver, and must not pull a list node
        // from under this walk.
        std::vector<CNA_EVENT_HANDLER*> handlers;
        for (CNA_EVENT_CONSUMER* c = gFirstConsumer; c; c = c->next)
            if (c->EventID == event->EventID) handlers.push_back(c->pHandler);
        // Handlers run with the process lock still held, so a slow one holds up other threads that
        // need it. A handler unregistered by an earlier one in this walk is still called.
        for (CNA_EVENT_HANDLER* h : handlers) h(event);
        vnOpenLock(gProcessLock);
    }
    // Freed even when the lock was not taken: the caller must not touch the event after this call,
    // whatever the status.
    std::free(event);
    return st;
}

void cnaFreeEventConsumers() {
    // The list is emptied even without the lock, so this also works after cnaFreeLibrary has set
    // gProcessLock to null.
    bool locked = gProcessLock && vnCloseLock(gProcessLock);
    while (gFirstConsumer) unlink_consumer(gFirstConsumer);
    if (locked) vnOpenLock(gProcessLock);
}
