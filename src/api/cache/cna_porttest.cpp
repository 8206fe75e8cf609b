// Port tests: started on a worker thread per test, polled through the test
// handle, reported as event 1 after every loop or pass.
//
// The worker changes a test's status only under gProcessLock, and raises
// the event while it holds that lock; tool-library calls run outside it, so
// tests on different ports run side by side.
#include "cna/cna_events.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_porttest.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnglue.h"
#include "cna/vn_lock.h"
#include "cna/vn_thread.h"
#include "mk_tables.h"

#include "driver/vn_flash.h"
#include "driver/vntools.h"

#include <cstdlib>
#include <cstring>

namespace {

// Runs diagnostic tests on a network port in the background and lets callers start, poll and
// destroy them through a handle. cnaStartPortTest copies the port's identity, and mkStartPortTest
// creates the test handle and has start_worker launch one of three thread functions. A worker
// looks its test up by handle under gProcessLock, records counters and a verdict there, and sets
// done when it has nothing more to run. cnaGetPortTestStatus reads a copy of that record.
// Destroying a test goes through stop_worker first, because the worker's data must outlive the
// worker.
constexpr CNA_STATUS kConflict = 20;  // loop count 0 for a finite internal loopback
constexpr CNA_STATUS kBusy = 17;      // a handler destroying the test it is told about

// Worker data records, allocated zeroed at start, freed with the test.
struct mkNoParamTestThreadData {
    // Kept as a handle and not as a pointer to the record, so that the worker looks the test up
    // again before writing and notices when it has been deleted meanwhile.
    CNA_HANDLE testHandle;
    char netCfgGuid[128];
};
// run_loop is a template over this record and the external one, so both must keep the field names
// testHandle, accessMode and InstanceName.
struct internalLoopbackThreadData {
    CNA_HANDLE testHandle;
    CNA_UINT8 accessMode;
    char InstanceName[256];
};
struct externalLoopbackThreadData {
    CNA_HANDLE testHandle;
    CNA_UINT8 accessMode;
    char InstanceName[128];
};

// Raises event 1 with the test's current status (nothing when the test is
// gone or memory is short).
void raise_test_event(CNA_HANDLE testHandle) {
    // The status is taken from a private copy, so the event holds no pointer into the handle's
    // record.
    cna_test_data copy;
    if (cnaParseTestHandle(testHandle, &copy) != CNA_STATUS_SUCCESS) return;
    CNA_EVENT* e = cnaAllocEvent();
    if (!e) return;
    e->EventID = CNA_EVENT_PORT_TEST;
    e->eventSource = testHandle;
    e->Payload.testStatus = copy.status;
    cnaBroadCastEvent(e);
}

// ---- loopback tests: one loop per call -------------------------------------------

struct LoopbackKind {
    // run and error_code belong together: error_code translates the raw result that this very run
    // function reports, so the two must be replaced as a pair.
    VN_STATUS (*run)(char*, VN_UINT32*);
    CNA_UINT32 (*error_code)(CNA_UINT32);
    unsigned pause_ms;
};
constexpr LoopbackKind kInternal = {vn_ilb_test, mk::ilb_error_code, 2600};
constexpr LoopbackKind kExternal = {vn_elb_test, mk::elb_error_code, 1000};

// Runs one loop and books its outcome. The tool call and the pause come first, without the lock;
// then the test is looked up under the lock and its counters and verdict are updated. Leaving done
// at 0 asks for another loop. A loop that could not be carried out, because the port has another
// access mode, the open failed or the tool call failed, ends the test as NOT_RUN and counts as
// neither passed nor failed.
template <typename Data>
void run_loop(const LoopbackKind& kind, VN_THREAD_T* thread, Data* d, int* done) {
    CNA_UINT32 loop_status = CNA_STATUS_SUCCESS, code = 0;
    bool passed = false;
    if (d->accessMode == CNA_ACCESS_MODE_MK) {
        VN_ADAPTER_HANDLE h = nullptr;
        if (cna_open_handle(d->InstanceName, &h) != 0) {
            loop_status = CNA_STATUS_SYSTEM_ERROR;
        } else {
            VN_UINT32 result = 0;
            if (kind.run(h, &result) != 0) {
                loop_status = CNA_STATUS_SYSTEM_ERROR;
            } else {
                // Two outcomes are kept apart here: the call's return value says whether the loop
                // ran, while result says whether the port passed it.
                passed = result == 0;
                code = passed ? 0 : kind.error_code(result);
            }
            cna_close_handle(h);
            // The pause comes after the tool handle is closed and before the lock is taken, so
            // neither is held while this thread waits.
            vnThreadSleep(thread, kind.pause_ms);
        }
    } else {
        loop_status = CNA_STATUS_NOT_SUPPORTED;
    }

    {
        ProcessLockGuard lock;
        cna_test_data* td = nullptr;
        // The handle may have been deleted while the tool call ran. With no record left to update,
        // the worker ends without raising an event.
        if (!lock.held() || cnaGetTestHandleData(d->testHandle, &td) != CNA_STATUS_SUCCESS) {
            *done = 1;
            return;
        }
        CNA_PORT_TEST_STATUS& s = td->status;
        const auto& cfg = td->portTestConfig.LoopBack;
        if (loop_status != CNA_STATUS_SUCCESS) {
            s.Status = CNA_PORT_TEST_STATUS_NOT_RUN;
            *done = 1;
        } else {
            (passed ? s.Passed : s.Failed) += 1;
            s.Timeouts = 0;
            if (s.Status == CNA_PORT_TEST_STATUS_RUNNING) {
                // The loop count is checked before StopOnError. With LoopCount 5 and StopOnError
                // set, a failure in loop 2 gives 1 + 1 = 2, which is below 5, so the second branch
                // ends the test early. A failure in loop 5 reaches the count and ends as FAILED.
                // With LoopCount 0 and no continuous mode, 1 >= 0 ends the test after one loop.
                if (!cfg.LoopContinuously && s.Passed + s.Failed >= cfg.LoopCount) {
                    s.Status = s.Failed ? CNA_PORT_TEST_STATUS_FAILED : CNA_PORT_TEST_STATUS_PASSED;
                    s.ErrorCode = code;
                    *done = 1;
                } else if (cfg.StopOnError && s.Failed) {
                    s.Status = CNA_PORT_TEST_STATUS_NOT_RUN;
                    s.ErrorCode = code;
                    *done = 1;
                }
            }
        }
    }
    raise_test_event(d->testHandle);
}

void* InternalLoopbackThreadFunction(VN_THREAD_T* thread, void* data, int* done) {
    run_loop(kInternal, thread, static_cast<internalLoopbackThreadData*>(data), done);
    return nullptr;
}

void* ExternalLoopbackThreadFunction(VN_THREAD_T* thread, void* data, int* done) {
    run_loop(kExternal, thread, static_cast<externalLoopbackThreadData*>(data), done);
    return nullptr;
}

// ---- single-pass tests -----------------------------------------------------

// Runs test `id` on an open tool handle: false when the tool call failed
// (the test did not run), else the result code in `code`.
bool run_single(CNA_UINT32 id, VN_ADAPTER_HANDLE h, CNA_UINT32& code) {
    // Some results are used as the tool reports them and others go through an mk:: translation,
    // but the caller relies on one rule for all of them: code 0 is a pass and anything else a
    // failure.
    VN_UINT32 r = 0;
    switch (id) {
    case CNA_PORT_TEST_HARDWARE:
        if (vn_hw_test(h, &r) != 0) return false;
        code = mk::hw_test_code(r);
        return true;
    case CNA_PORT_TEST_REGISTER:
        if (vn_cr_test(h, &r) != 0) return false;
        code = r;
        return true;
    case CNA_PORT_TEST_FLASH: {
        char info[256] = {};
        unsigned int size = sizeof info;
        if (vn_eeprom_test(h, &r, info, &size) != 0) return false;
        // The buffer is logged with %s, so its last byte is forced to zero in case the tool filled
        // it to the end.
        info[sizeof info - 1] = '\0';
        CNA_LOG_INFO("%s", info);
        code = mk::flash_test_code(r);
        return true;
    }
    case CNA_PORT_TEST_INTERRUPT: {
        VN_INT32 v = 0;
        if (vn_int_test(h, &v) != 0) return false;
        // The cast keeps a negative result nonzero, so it still counts as a failure: -1 becomes
        // 4294967295.
        code = static_cast<CNA_UINT32>(v);
        return true;
    }
    case CNA_PORT_TEST_LINK:
        if (vn_link_test(h, &r) != 0) return false;
        code = r;
        return true;
    case CNA_PORT_TEST_LED:
        if (vn_led_test(h, &r) != 0) return false;
        code = mk::led_test_code(r);
        return true;
    default:
        return false;
    }
}

// Does its work in one call, in three steps: read the test ID under the lock, run the tool without
// it, and store the result under it again. Each way out sets done, so the pass is not repeated.
void* mkNoParamTestThreadFunction(VN_THREAD_T*, void* data, int* done) {
    auto* d = static_cast<mkNoParamTestThreadData*>(data);
    CNA_UINT32 id = 0;
    bool locked = false;
    {
        ProcessLockGuard lock;
        cna_test_data* td = nullptr;
        locked = lock.held();
        if (locked && cnaGetTestHandleData(d->testHandle, &td) == CNA_STATUS_SUCCESS) id = td->portTestConfig.TestID;
    }
    if (!locked) *done = 1;

    bool ran = false;
    CNA_UINT32 code = 0;
    VN_ADAPTER_HANDLE h = nullptr;
    // If the first lock attempt failed, the ID was not read, so the tool is not started. ran then
    // stays false and the test is marked NOT_RUN below, provided the second lock attempt succeeds.
    if (locked && cna_open_handle(d->netCfgGuid, &h) == 0) {
        ran = run_single(id, h, code);
        cna_close_handle(h);
    }

    {
        ProcessLockGuard lock;
        cna_test_data* td = nullptr;
        if (!lock.held() || cnaGetTestHandleData(d->testHandle, &td) != CNA_STATUS_SUCCESS) {
            *done = 1;
            return nullptr;
        }
        CNA_PORT_TEST_STATUS& s = td->status;
        if (!ran) {
            s.Status = CNA_PORT_TEST_STATUS_NOT_RUN;
            CNA_LOG_ERROR("mkNoParamTestThreadFunction: Unable to execute test!");
        } else {
            // A single pass has one outcome, so the counters are assigned and not added to: code 0
            // gives Passed 1 and Failed 0, code 7 gives Passed 0 and Failed 1.
            s.Passed = code == 0 ? 1 : 0;
            s.Failed = code == 0 ? 0 : 1;
            s.Timeouts = 0;
            s.ErrorCode = code;
            // The verdict replaces RUNNING and no other status, so one set in the meantime stays.
            if (s.Status == CNA_PORT_TEST_STATUS_RUNNING)
                s.Status = s.Failed ? CNA_PORT_TEST_STATUS_FAILED : CNA_PORT_TEST_STATUS_PASSED;
        }
        s.TestID = id;
        *done = 1;
    }
    raise_test_event(d->testHandle);
    return nullptr;
}

// ---- worker start ----------------------------------------------------------

template <typename Data>
CNA_STATUS start_worker(CNA_HANDLE testHandle, const char* ifName, CNA_UINT8 accessMode, VN_THREADCALLBACK_T fn) {
    // Held until the function returns. A fast worker therefore cannot store a result before
    // testThread and testThreadData are recorded, and no other holder of the lock sees the test
    // half started.
    ProcessLockGuard lock;
    if (!lock.held()) {
        CNA_LOG_ERROR("port test start: error locking gProcessLock");
        return CNA_STATUS_MUTEX_ERROR;
    }
    cna_test_data* td = nullptr;
    CNA_STATUS st = cnaGetTestHandleData(testHandle, &td);
    if (st != CNA_STATUS_SUCCESS) return st;
    td->status.Passed = td->status.Failed = td->status.Timeouts = 0;
    // RUNNING has to be set before the thread exists, because the workers give a final PASSED or
    // FAILED to a test in this state alone.
    td->status.Status = CNA_PORT_TEST_STATUS_RUNNING;
    td->status.TestID = td->portTestConfig.TestID;

    auto* d = static_cast<Data*>(std::calloc(1, sizeof(Data)));
    if (!d) {
        td->status.Status = CNA_PORT_TEST_STATUS_NOT_RUN;
        return CNA_STATUS_MALLOC_ERROR;
    }
    d->testHandle = testHandle;
    // Chosen at compile time by the fields of Data. The branch not taken is dropped, so the record
    // without accessMode still compiles. The name is copied in either case, because the caller's
    // port data is gone once the start call returns.
    if constexpr (requires { d->accessMode; }) {
        d->accessMode = accessMode;
        safeStrCpy(d->InstanceName, ifName, sizeof d->InstanceName);
    } else {
        (void)accessMode;
        safeStrCpy(d->netCfgGuid, ifName, sizeof d->netCfgGuid);
    }
    VN_THREAD_T* thread = nullptr;
    // Until the thread exists, d belongs to this function and is freed here on failure. It is not
    // yet stored in the test, so nothing else can free it a second time.
    if (!vnCreateThread(&thread, fn, d)) {
        td->status.Status = CNA_PORT_TEST_STATUS_NOT_RUN;
        std::free(d);
        return CNA_STATUS_MUTEX_ERROR;
    }
    // The worker waits for this lock before it touches the handle.
    td->testThread = thread;
    // From here on the test owns the record, and stop_worker frees it after the join.
    td->testThreadData = d;
    return CNA_STATUS_SUCCESS;
}

// The same eight IDs appear in the map built by cnaGetPortTestCapabilities. A new test needs an
// entry in both, and a case in run_single unless it has a thread function of its own.
bool is_known_test(CNA_UINT32 id) {
    switch (id) {
    case CNA_PORT_TEST_EXTERNAL_LOOPBACK:
    case CNA_PORT_TEST_INTERNAL_LOOPBACK:
    case CNA_PORT_TEST_HARDWARE:
    case CNA_PORT_TEST_REGISTER:
    case CNA_PORT_TEST_FLASH:
    case CNA_PORT_TEST_INTERRUPT:
    case CNA_PORT_TEST_LINK:
    case CNA_PORT_TEST_LED:
        return true;
    default:
        return false;
    }
}

// Takes the worker out of the test under the lock (so that only one caller
// joins it), then joins it outside the lock: the worker needs the lock to
// finish its loop. 0, 10 unknown test, 17 called from the test's own worker.
CNA_STATUS stop_worker(CNA_HANDLE testHandle) {
    VN_THREAD_T* thread = nullptr;
    void* data = nullptr;
    {
        ProcessLockGuard lock;
        if (!lock.held()) return CNA_STATUS_MUTEX_ERROR;
        cna_test_data* td = nullptr;
        CNA_STATUS st = cnaGetTestHandleData(testHandle, &td);
        if (st != CNA_STATUS_SUCCESS) return st;
        // Joining needs the worker to take the lock once more: refused from
        // the test's own worker (a handler) and from any caller that holds
        // the lock already, which would wait on itself.
        if (td->testThread && (vnThreadIsCurrent(td->testThread) || gProcessLock->count > 1)) return kBusy;
        thread = td->testThread;
        data = td->testThreadData;
        // Clearing both pointers hands thread and data to this caller. A second caller finds null,
        // joins nothing, frees nothing and still gets success.
        td->testThread = nullptr;
        td->testThreadData = nullptr;
    }
    // The record is freed after the join and not before, because the worker reads its handle and
    // port name from it until it ends.
    if (thread) vnDestroyThread(thread);
    std::free(data);
    return CNA_STATUS_SUCCESS;
}

}  // namespace

CNA_STATUS mkStartPortTest(CNA_HANDLE /*portHandle*/, cna_port_data* pd, CNA_PORT_TEST_CFG cfg, CNA_HANDLE* testHandle) {
    *testHandle = 0;
    const CNA_UINT32 id = cfg.TestID;
    // Applies to internal loopback alone: LoopCount 0 is refused unless LoopContinuously is set.
    // The check comes before the handle is created, so there is nothing to undo.
    if (id == CNA_PORT_TEST_INTERNAL_LOOPBACK && cfg.LoopBack.LoopCount == 0 && !cfg.LoopBack.LoopContinuously)
        return kConflict;
    if (!is_known_test(id)) {
        CNA_LOG_ERROR("mkStartPortTest: testCfg.TestID not supported %u", id);
        return CNA_STATUS_NOT_SUPPORTED;
    }
    cna_test_data data;
    std::memset(&data, 0, sizeof data);
    data.portTestConfig = cfg;
    data.accessMode = pd->accessMode;
    CNA_HANDLE h = 0;
    // The handle has to exist before the worker starts, since the worker's record carries it and
    // uses it to find the test.
    CNA_STATUS st = cnaCreateTestHandle(&h, &data);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("mkStartPortTest: cnaCreateTestHandle failed with error %u", st);
        return st;
    }
    if (id == CNA_PORT_TEST_EXTERNAL_LOOPBACK)
        st = start_worker<externalLoopbackThreadData>(h, pd->netCfgGuid, pd->accessMode, ExternalLoopbackThreadFunction);
    else if (id == CNA_PORT_TEST_INTERNAL_LOOPBACK)
        st = start_worker<internalLoopbackThreadData>(h, pd->netCfgGuid, pd->accessMode, InternalLoopbackThreadFunction);
    else
        st = start_worker<mkNoParamTestThreadData>(h, pd->netCfgGuid, pd->accessMode, mkNoParamTestThreadFunction);
    // A test whose worker did not start is deleted again, and the caller's handle stays 0.
    if (st != CNA_STATUS_SUCCESS) {
        cnaDeleteHandle(h);
        return st;
    }
    *testHandle = h;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaStartPortTest(CNA_HANDLE portHandle, CNA_PORT_TEST_CFG testCfg, CNA_HANDLE* testHandle) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!testHandle) return CNA_STATUS_INVALID_PARAM;
    cna_port_data pd;
    CNA_STATUS st = cnaCopyPortHandleData(portHandle, &pd);
    // Whatever made the lookup fail, the caller sees INVALID_HANDLE.
    if (st != CNA_STATUS_SUCCESS) return CNA_STATUS_INVALID_HANDLE;
    // Every free stops the tests still running before the handles go.
    cnaSetPortTestStopHook(cnaStopAllPortTests);
    *testHandle = 0;
    // pd is a local copy. start_worker copies the name and access mode it needs, so passing its
    // address is enough for the length of this call.
    if (pd.accessMode == CNA_ACCESS_MODE_MK) return mkStartPortTest(portHandle, &pd, testCfg, testHandle);
    return CNA_STATUS_NOT_SUPPORTED;  // storage-library and demo ports run no tests
}

// Ends no test: a running worker is stopped through cnaDestroyPortTest.
CNA_STATUS cnaStopPortTest(CNA_HANDLE /*testHandle*/) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaDestroyPortTest(CNA_HANDLE testHandle) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    // The worker is stopped before the handle is deleted. If stopping is refused, for instance
    // because a handler running on the test's own worker made the call, the handle is left in
    // place and the call can be repeated from another thread.
    CNA_STATUS st = stop_worker(testHandle);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("cnaDestroyPortTest(%u) failed with error %u", testHandle, st);
        return st;
    }
    return cnaDeleteHandle(testHandle);
}

void cnaStopAllPortTests() {
    for (CNA_HANDLE h : cna::handle_ids()) {
        cna_test_data copy;
        // handle_ids may list handles of other kinds, so those that do not parse as tests are
        // skipped. Stopping a worker leaves its test handle in place.
        if (cnaParseTestHandle(h, &copy) == CNA_STATUS_SUCCESS) stop_worker(h);
    }
}

CNA_STATUS cnaGetPortTestStatus(CNA_HANDLE testHandle, CNA_PORT_TEST_STATUS* status) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!status) return CNA_STATUS_INVALID_PARAM;
    cna_test_data copy;
    // While the test is running, the copy holds the counters reached so far.
    CNA_STATUS st = cnaParseTestHandle(testHandle, &copy);
    if (st != CNA_STATUS_SUCCESS) return st;
    *status = copy.status;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetPortTestCapabilities(CNA_HANDLE portHandle, CNA_PORT_TEST_CAPABILITIES* caps) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    // Cleared before the port is looked up, so a bad handle leaves zeros behind, and a port of
    // another access mode gets success with an empty test map.
    std::memset(caps, 0, sizeof *caps);
    cna_port_data pd;
    if (cnaCopyPortHandleData(portHandle, &pd) != CNA_STATUS_SUCCESS) return CNA_STATUS_INVALID_HANDLE;
    if (pd.accessMode == CNA_ACCESS_MODE_MK) {
        caps->SupportedTestIDMap = CNA_PORT_TEST_EXTERNAL_LOOPBACK | CNA_PORT_TEST_INTERNAL_LOOPBACK |
                                   CNA_PORT_TEST_HARDWARE | CNA_PORT_TEST_REGISTER | CNA_PORT_TEST_FLASH |
                                   CNA_PORT_TEST_INTERRUPT | CNA_PORT_TEST_LINK | CNA_PORT_TEST_LED;
        caps->FramesPerLoop = 16;
        caps->LoopCountSupported = CNA_TRUE;
        caps->TestDataSupported = CNA_TRUE;
    }
    return CNA_STATUS_SUCCESS;
}
