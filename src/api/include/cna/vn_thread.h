// Worker threads, signals, relative time and the millisecond sleep of the
// API's threading layer. Results are 1 for success and 0 for failure; a NULL
// record gives 0.
#pragma once

#include <ctime>
#include <pthread.h>

typedef struct vn_signal_t {
    int waitCount;  // not used
    pthread_cond_t signal;
    pthread_mutex_t signalLock;
} VN_SIGNAL_T;

struct vn_thread_s;
// Called in a loop on the worker; sets *done non-zero to end the thread.
typedef void* (*VN_THREADCALLBACK_T)(struct vn_thread_s* thread, void* data, int* done);

typedef struct vn_thread_s {
    void* pData;
    VN_THREADCALLBACK_T pFunc;
    pthread_t threadHandle;
    VN_SIGNAL_T* threadCancelled;  // wakes the worker's timed waits on destroy
    int cancelRequested;           // set by vnDestroyThread (atomic access)
} VN_THREAD_T;

typedef struct timespec VN_REALTIME_T;

inline constexpr unsigned kVnWaitForever = 0xFFFFFFFFu;

int vnCreateThread(VN_THREAD_T** thread, VN_THREADCALLBACK_T callback, void* data);
// Wakes the worker's waits, cancels it between two callback calls, joins it
// and frees the record.
int vnDestroyThread(VN_THREAD_T* thread);
int vnThreadWait(VN_THREAD_T* thread, unsigned timeout);
// From inside a callback: ends the worker here when it is being destroyed.
void vnThreadTestCancelled(VN_THREAD_T* thread);
// From inside a callback: sleeps as vnmsleep, cut short when the worker is
// being destroyed, so that its destroy does not wait out the pause.
void vnThreadSleep(VN_THREAD_T* thread, unsigned ms);
int vnThreadIsCurrent(VN_THREAD_T* thread);
unsigned long vnCurrentThreadID(void);

int vnCreateSignal(VN_SIGNAL_T** signal);
int vnLockSignalData(VN_SIGNAL_T* signal);
int vnUnlockSignalData(VN_SIGNAL_T* signal);
// The caller holds the signal's mutex. 1 whether woken or timed out.
int vnWaitForSignal(VN_SIGNAL_T* signal, unsigned timeout);
int vnBroadCastSignal(VN_SIGNAL_T* signal);
int vnDestroySignal(VN_SIGNAL_T* signal);

// Time of day (platform clock) cut to whole milliseconds.
int vnRTime(VN_REALTIME_T* t);
// Adds a signed number of milliseconds.
int vnIncRTime(VN_REALTIME_T* t, int ms);
int vnCompRTime(const VN_REALTIME_T* a, const VN_REALTIME_T* b);
unsigned vnMSDiffRTime(const VN_REALTIME_T* a, const VN_REALTIME_T* b);
// Sleeps through the platform's clock (a simulated host does not wait).
void vnmsleep(unsigned ms);
