// The process-wide handle list.
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/vn_lock.h"

#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

CNA_UINT32 gNextID = 1;

namespace {

// In creation order. Elements are held by pointer so that a payload never
// moves while its handle exists.
std::vector<std::unique_ptr<cna_handle_data>> gHandleDataList;
// Payloads of deleted handles: a parse call's pointer that another thread
// still reads must not dangle, so they are freed only when the library is.
std::vector<std::unique_ptr<cna_handle_data>> gRetiredHandles;
// The listed elements by id (ids are unique in the list): a listing parses
// handles thousands of times.
std::unordered_map<CNA_UINT32, cna_handle_data*> gHandleIndex;

// The process lock over the handle list; a lock not taken is logged.
struct ListLock : ProcessLockGuard {
    ListLock() {
        if (!held()) CNA_LOG_ERROR("error locking gProcessLock");
    }
};

cna_handle_data* find(CNA_HANDLE id, CNA_UINT32 type) {
    auto it = gHandleIndex.find(id);
    if (it == gHandleIndex.end()) return nullptr;
    return type == 0 || it->second->type == type ? it->second : nullptr;
}

// Keeps a deleted element's payload until the library is freed; with no
// room to keep it, freeing it now is the lesser harm.
void retire(std::unique_ptr<cna_handle_data>& e) {
    try {
        gRetiredHandles.push_back(std::move(e));
    } catch (const std::bad_alloc&) {
    }
}

void retire_all() {
    for (auto& e : gHandleDataList) retire(e);
    gHandleDataList.clear();
    gHandleIndex.clear();
}

bool id_in_use(CNA_UINT32 id) { return find(id, 0) != nullptr; }

CNA_STATUS create(CNA_HANDLE* handle, CNA_UINT32 type, const void* payload, size_t size) {
    ListLock lock;
    if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
    std::unique_ptr<cna_handle_data> e;
    try {
        e = std::make_unique<cna_handle_data>();
    } catch (const std::bad_alloc&) {
        return CNA_STATUS_MALLOC_ERROR;
    }
    if (gHandleDataList.empty()) {
        gNextID = 1;
    } else {
        ++gNextID;
        while (id_in_use(gNextID)) ++gNextID;  // unsigned: wraps
    }
    e->type = type;
    e->id = gNextID;
    std::memcpy(&e->data, payload, size);
    try {
        gHandleIndex.emplace(gNextID, e.get());  // the id is not in use
        gHandleDataList.push_back(std::move(e));
    } catch (const std::bad_alloc&) {
        gHandleIndex.erase(gNextID);
        return CNA_STATUS_MALLOC_ERROR;
    }
    if (handle) *handle = gNextID;
    return CNA_STATUS_SUCCESS;
}


// Runs `use` on the element under the lock; 0, 10 or 21.
template <typename Use>
CNA_STATUS with_element(CNA_HANDLE handle, CNA_UINT32 type, Use use) {
    ListLock lock;
    if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
    cna_handle_data* e = find(handle, type);
    if (!e) return CNA_STATUS_INVALID_HANDLE;
    use(*e);
    return CNA_STATUS_SUCCESS;
}

}  // namespace

void cnaInitHandles(void) {
    retire_all();
    gNextID = 1;
}

CNA_STATUS cnaCreateAdapterHandle(CNA_HANDLE* handle, cna_adapter_data* pAdapterData) {
    if (!pAdapterData) return CNA_STATUS_INVALID_PARAM;
    return create(handle, CNA_HANDLE_TYPE_ADAPTER, pAdapterData, sizeof *pAdapterData);
}

CNA_STATUS cnaCreatePortHandle(CNA_HANDLE* handle, cna_port_data* pPortData) {
    if (!handle || !pPortData) return CNA_STATUS_INVALID_PARAM;
    return create(handle, CNA_HANDLE_TYPE_PORT, pPortData, sizeof *pPortData);
}

CNA_STATUS cnaCreateTestHandle(CNA_HANDLE* handle, cna_test_data* pTestData) {
    if (!handle || !pTestData) return CNA_STATUS_INVALID_PARAM;
    return create(handle, CNA_HANDLE_TYPE_TEST, pTestData, sizeof *pTestData);
}

CNA_STATUS cnaParseAdapterHandle(CNA_HANDLE handle, cna_adapter_data** data) {
    return with_element(handle, CNA_HANDLE_TYPE_ADAPTER, [&](cna_handle_data& e) {
        if (data) *data = &e.data.adapter;
    });
}

CNA_STATUS cnaParsePortHandle(CNA_HANDLE handle, cna_port_data** data) {
    return with_element(handle, CNA_HANDLE_TYPE_PORT, [&](cna_handle_data& e) {
        if (data) *data = &e.data.port;
    });
}

CNA_STATUS cnaCopyPortHandleData(CNA_HANDLE handle, cna_port_data* data) {
    return with_element(handle, CNA_HANDLE_TYPE_PORT, [&](cna_handle_data& e) {
        if (data) *data = e.data.port;
    });
}

CNA_STATUS cnaParseTestHandle(CNA_HANDLE handle, cna_test_data* data) {
    return with_element(handle, CNA_HANDLE_TYPE_TEST, [&](cna_handle_data& e) {
        if (data) *data = e.data.test;
    });
}

CNA_STATUS cnaGetTestHandleData(CNA_HANDLE handle, cna_test_data** ppData) {
    cna_handle_data* e = find(handle, CNA_HANDLE_TYPE_TEST);
    if (!e) return CNA_STATUS_INVALID_HANDLE;
    if (ppData) *ppData = &e->data.test;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaDeleteHandle(CNA_HANDLE handle) {
    ListLock lock;
    if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
    if (!gHandleIndex.erase(handle)) return CNA_STATUS_INVALID_HANDLE;
    for (auto it = gHandleDataList.begin(); it != gHandleDataList.end(); ++it) {
        if ((*it)->id != handle) continue;
        retire(*it);
        gHandleDataList.erase(it);
        break;
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaDeleteCacheHandles(void) {
    // A test handle must not go while its worker still runs; the workers are
    // joined before the list lock is taken, since they take it themselves.
    cnaStopPortTestsForDeletion();
    ListLock lock;
    if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
    retire_all();
    return CNA_STATUS_INVALID_HANDLE;
}

namespace cna {

std::vector<CNA_HANDLE> handle_ids() {
    std::vector<CNA_HANDLE> ids;
    ListLock lock;
    for (const auto& e : gHandleDataList) ids.push_back(e->id);
    return ids;
}

void release_retired_handles() {
    gRetiredHandles.clear();
    gRetiredHandles.shrink_to_fit();
}

}  // namespace cna
