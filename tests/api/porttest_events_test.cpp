// The event registry and its synchronous broadcast.
#include "cna/cna_events.h"
#include "cna/cna_library.h"
#include "cna/vn_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> g_calls;

CNA_STATUS handler_a(CNA_EVENT* e) {
    g_calls.push_back(100 + static_cast<int>(e->Payload.testStatus.Passed));
    return 0;
}
CNA_STATUS handler_b(CNA_EVENT*) {
    g_calls.push_back(2);
    return 0;
}
// Unregisters itself and the handler after it while being delivered.
CNA_STATUS handler_unregistering(CNA_EVENT*) {
    g_calls.push_back(3);
    cnaUnRegisterForEvent(CNA_EVENT_PORT_TEST, handler_unregistering);
    cnaUnRegisterForEvent(CNA_EVENT_PORT_TEST, handler_b);
    return 0;
}

CNA_EVENT* test_event(CNA_UINT32 id, CNA_UINT32 passed) {
    CNA_EVENT* e = cnaAllocEvent();
    e->EventID = id;
    e->Payload.testStatus.Passed = passed;
    return e;
}

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        cnaLoadLibrary();
        g_calls.clear();
    }
    void TearDown() override {
        cnaFreeEventConsumers();
        cnaFreeLibrary();
    }
};

TEST_F(Events, RegistrationOrderAndDuplicates) {
    EXPECT_EQ(cnaRegisterForEvent(CNA_EVENT_PORT_TEST, handler_a), 0u);
    EXPECT_EQ(cnaRegisterForEvent(CNA_EVENT_PORT_TEST, handler_b), 0u);
    EXPECT_EQ(cnaRegisterForEvent(CNA_EVENT_PORT_TEST, handler_a), 0u);  // kept once
    EXPECT_EQ(cnaRegisterForEvent(CNA_EVENT_PING_RESPONSE, handler_b), 0u);
    EXPECT_EQ(cnaBroadCastEvent(test_event(CNA_EVENT_PORT_TEST, 7)), 0u);
    EXPECT_EQ(g_calls, (std::vector<int>{107, 2}));

    EXPECT_EQ(cnaUnRegisterForEvent(CNA_EVENT_PORT_TEST, handler_a), 0u);
    EXPECT_EQ(cnaUnRegisterForEvent(CNA_EVENT_PORT_TEST, handler_a), 5u);
    g_calls.clear();
    EXPECT_EQ(cnaBroadCastEvent(test_event(CNA_EVENT_PORT_TEST, 1)), 0u);
    EXPECT_EQ(g_calls, (std::vector<int>{2}));

    EXPECT_EQ(cnaBroadCastEvent(nullptr), 1u);
    EXPECT_EQ(cnaRegisterForEvent(CNA_EVENT_PORT_TEST, nullptr), 1u);
}

TEST_F(Events, HandlerMayUnregisterDuringDelivery) {
    cnaRegisterForEvent(CNA_EVENT_PORT_TEST, handler_unregistering);
    cnaRegisterForEvent(CNA_EVENT_PORT_TEST, handler_b);
    EXPECT_EQ(cnaBroadCastEvent(test_event(CNA_EVENT_PORT_TEST, 0)), 0u);
    // The delivery in progress still reaches every handler it started with.
    EXPECT_EQ(g_calls, (std::vector<int>{3, 2}));
    g_calls.clear();
    EXPECT_EQ(cnaBroadCastEvent(test_event(CNA_EVENT_PORT_TEST, 0)), 0u);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Events, LockFailureIsReported) {
    cnaRegisterForEvent(CNA_EVENT_PORT_TEST, handler_b);
    // Another thread holds the process lock forever: a broken lock stands
    // in as one whose mutex cannot be taken.
    VN_DATALOCK_T* kept = gProcessLock;
    VN_DATALOCK_T broken{};
    broken.lockedByThread = 0;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&broken.mutex, &attr);
    pthread_mutex_lock(&broken.mutex);  // held by this thread...
    gProcessLock = &broken;             // ...but not recorded as the owner
    EXPECT_EQ(cnaBroadCastEvent(test_event(CNA_EVENT_PORT_TEST, 0)), 21u);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(cnaRegisterForEvent(CNA_EVENT_PORT_TEST, handler_a), 21u);
    pthread_mutex_unlock(&broken.mutex);
    pthread_mutex_destroy(&broken.mutex);
    gProcessLock = kept;
}

TEST(EventsUnloaded, AnswerLibraryNotLoaded) {
    ASSERT_EQ(cnaCheckLoaded(), 11u);
    EXPECT_EQ(cnaRegisterForEvent(CNA_EVENT_PORT_TEST, handler_a), 11u);
    EXPECT_EQ(cnaUnRegisterForEvent(CNA_EVENT_PORT_TEST, handler_a), 11u);
}

}  // namespace
