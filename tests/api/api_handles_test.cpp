// The handle list: id choice, types, deletion and the payload pointers.
#include "cna/cna_handles.h"
#include "cna/cna_status.h"
#include "cna/vn_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The handle list, gNextID and gProcessLock are globals, so each test starts with a new lock and
// an empty list and has to leave neither behind.
class Handles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(vnCreateLock(&gProcessLock, 0), 1);
        cnaInitHandles();
    }
    void TearDown() override {
        // Emptying the list does not by itself end the life of payloads that were handed out, so
        // the retired ones are released separately. Both steps run while the lock still exists.
        cnaInitHandles();
        cna::release_retired_handles();
        vnDestroyLock(gProcessLock);
        // With a null pointer, later handle calls answer CNA_STATUS_MUTEX_ERROR and do not touch a
        // destroyed lock.
        gProcessLock = nullptr;
    }
    static cna_port_data port(const char* serial) {
        cna_port_data d{};
        // The structure is zeroed first and strncpy leaves the last byte alone, so a serial number
        // that is too long is cut but stays terminated.
        std::strncpy(reinterpret_cast<char*>(d.serialNo), serial, sizeof d.serialNo - 1);
        d.accessMode = CNA_ACCESS_MODE_MK;
        return d;
    }
    // The payload is a local here, so the list has to hold its own copy: tests read the serial
    // number through the handle after this function has returned.
    CNA_HANDLE open_port(const char* serial = "SN") {
        cna_port_data d = port(serial);
        CNA_HANDLE h = 0;
        EXPECT_EQ(cnaCreatePortHandle(&h, &d), 0u);
        return h;
    }
};

TEST_F(Handles, IdChoice) {
    struct Case {
        const char* what;
        std::vector<CNA_HANDLE> open;  // made in this order, then every id not listed in `keep` deleted
        std::vector<CNA_HANDLE> keep;
        CNA_UINT32 next_id;  // gNextID before the new handle
        CNA_HANDLE expected;
    };
    // An empty list restarts at 1 whatever gNextID says, which is why 77 still gives 1. Otherwise
    // the search begins at gNextID + 1 and steps over open ids: from 1 with 2 and 3 open it
    // reaches 4, and from 0 with 1 and 2 open it reaches 3.
    const Case cases[] = {
        {"empty list", {}, {}, 77, 1},
        {"after every handle was deleted", {1, 2, 3}, {}, 3, 1},
        {"ids 2 and 3 open, next at 1", {1, 2, 3}, {2, 3}, 1, 4},
        {"counts on from the last", {1, 2}, {1, 2}, 2, 3},
        {"skips taken ids", {1, 2}, {1, 2}, 0, 3},
    };
    for (const Case& c : cases) {
        cnaInitHandles();
        for (CNA_HANDLE want : c.open) ASSERT_EQ(open_port(), want) << c.what;
        for (CNA_HANDLE h : c.open) {
            if (std::find(c.keep.begin(), c.keep.end(), h) == c.keep.end()) {
                ASSERT_EQ(cnaDeleteHandle(h), 0u);
            }
        }
        // Set after the deletions, directly on the global, so that the outcome depends on this
        // value and the open ids alone.
        gNextID = c.next_id;
        EXPECT_EQ(open_port(), c.expected) << c.what;
    }
}

TEST_F(Handles, ParseChecksTheType) {
    CNA_HANDLE p = open_port("PORTSN");
    cna_adapter_data a{};
    std::strcpy(a.serialNo, "ADAPTERSN");
    CNA_HANDLE ah = 0;
    ASSERT_EQ(cnaCreateAdapterHandle(&ah, &a), 0u);
    EXPECT_EQ(cnaCreateAdapterHandle(nullptr, &a), 0u) << "a NULL handle pointer still creates";
    // The third id belongs to the adapter handle created with a null pointer. Its caller never
    // learns the id, but the handle is in the list. A test handle differs: the same call is
    // refused with CNA_STATUS_INVALID_PARAM.
    EXPECT_EQ(cna::handle_ids().size(), 3u);

    cna_adapter_data* ad = nullptr;
    cna_port_data* pd = nullptr;
    EXPECT_EQ(cnaParseAdapterHandle(p, &ad), CNA_STATUS_INVALID_HANDLE);
    EXPECT_EQ(cnaParsePortHandle(ah, &pd), CNA_STATUS_INVALID_HANDLE);
    cna_test_data td{};
    EXPECT_EQ(cnaParseTestHandle(p, &td), CNA_STATUS_INVALID_HANDLE);
    ASSERT_EQ(cnaParseAdapterHandle(ah, &ad), 0u);
    EXPECT_STREQ(ad->serialNo, "ADAPTERSN");
    ASSERT_EQ(cnaParsePortHandle(p, &pd), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(pd->serialNo), "PORTSN");
    // A null result pointer turns the parse into a plain check that the handle exists and has the
    // right type.
    EXPECT_EQ(cnaParsePortHandle(p, nullptr), 0u);

    // Updated in place through the pointer, seen by the next parse.
    pd->deviceHandle = 42;
    cna_port_data copy{};
    ASSERT_EQ(cnaCopyPortHandleData(p, &copy), 0u);
    EXPECT_EQ(copy.deviceHandle, 42);

    // Deletion takes any type.
    EXPECT_EQ(cnaDeleteHandle(p), 0u);
    EXPECT_EQ(cnaDeleteHandle(p), CNA_STATUS_INVALID_HANDLE);

    cna_test_data t{};
    t.status.Status = 1;
    t.portTestConfig.TestID = 8;
    CNA_HANDLE th = 0;
    ASSERT_EQ(cnaCreateTestHandle(&th, &t), 0u);
    EXPECT_EQ(cnaCreateTestHandle(nullptr, &t), CNA_STATUS_INVALID_PARAM);
    // Parsing a test handle fills the caller's structure with a copy, unlike the port and adapter
    // parses, which hand out a pointer. A change made through the live pointer below therefore
    // shows in td only after another parse.
    ASSERT_EQ(cnaParseTestHandle(th, &td), 0u);
    EXPECT_EQ(td.portTestConfig.TestID, 8u);
    cna_test_data* live = nullptr;
    ASSERT_EQ(cnaGetTestHandleData(th, &live), 0u);
    live->status.Passed = 3;
    ASSERT_EQ(cnaParseTestHandle(th, &td), 0u);
    EXPECT_EQ(td.status.Passed, 3u);
}

// Deleting the head, a middle entry or the tail must relink the list without reordering it. The
// next handle is 5 in all three cases: even when 4 was the one deleted, its id is not given out
// again while other handles remain.
TEST_F(Handles, DeletionKeepsCreationOrder) {
    struct Case {
        const char* where;
        CNA_HANDLE deleted;
        std::vector<CNA_HANDLE> left;
    };
    const Case cases[] = {
        {"head", 1, {2, 3, 4}},
        {"middle", 3, {1, 2, 4}},
        {"tail", 4, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        cnaInitHandles();
        for (int i = 0; i < 4; ++i) open_port();
        ASSERT_EQ(cnaDeleteHandle(c.deleted), 0u) << c.where;
        EXPECT_EQ(cna::handle_ids(), c.left) << c.where;
        EXPECT_EQ(open_port(), 5u) << c.where;
    }
}

TEST_F(Handles, DeleteAllAnswersInvalidHandle) {
    // The answer is the same for an empty list and for one whose three handles were just deleted,
    // so callers cannot read success or failure from it.
    EXPECT_EQ(cnaDeleteCacheHandles(), CNA_STATUS_INVALID_HANDLE);
    for (int i = 0; i < 3; ++i) open_port();
    EXPECT_EQ(cnaDeleteCacheHandles(), CNA_STATUS_INVALID_HANDLE);
    EXPECT_TRUE(cna::handle_ids().empty());
    for (CNA_HANDLE gone : {1u, 2u, 3u}) EXPECT_EQ(cnaParsePortHandle(gone, nullptr), CNA_STATUS_INVALID_HANDLE);
    // Ids restart once the list is empty, so an old id 1 now names a different handle, while 2
    // stays invalid until it is given out again.
    EXPECT_EQ(open_port(), 1u);
    EXPECT_EQ(cnaParsePortHandle(2, nullptr), CNA_STATUS_INVALID_HANDLE);
    cnaInitHandles();
    EXPECT_EQ(cnaParsePortHandle(1, nullptr), CNA_STATUS_INVALID_HANDLE);
}

// Deletion takes the handle out of the list but keeps its payload readable, because another caller
// may still hold the pointer. The memory goes in release_retired_handles, which TearDown calls.
TEST_F(Handles, ParsedPayloadOutlivesADeletionByAnotherCaller) {
    CNA_HANDLE h = open_port("KEEPME");
    cna_port_data* pd = nullptr;
    ASSERT_EQ(cnaParsePortHandle(h, &pd), 0u);
    ASSERT_EQ(cnaDeleteHandle(h), 0u);
    for (int i = 0; i < 50; ++i) open_port("OTHER");  // would reuse freed memory
    EXPECT_STREQ(reinterpret_cast<char*>(pd->serialNo), "KEEPME");
}

TEST_F(Handles, NoLockNoChange) {
    CNA_HANDLE h = open_port();
    // The lock is kept aside and put back before the end, so that the list can be examined and
    // TearDown has the real lock to destroy.
    VN_DATALOCK_T* lock = gProcessLock;
    gProcessLock = nullptr;  // library not loaded
    cna_port_data d = port("X");
    CNA_HANDLE h2 = 0;
    EXPECT_EQ(cnaCreatePortHandle(&h2, &d), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(cnaParsePortHandle(h, nullptr), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(cnaDeleteHandle(h), CNA_STATUS_MUTEX_ERROR);
    EXPECT_EQ(cnaDeleteCacheHandles(), CNA_STATUS_MUTEX_ERROR);
    gProcessLock = lock;
    // The one handle opened before the lock went is still there: the refused calls neither added
    // nor removed anything.
    EXPECT_EQ(cna::handle_ids(), std::vector<CNA_HANDLE>{h});
}

}  // namespace
