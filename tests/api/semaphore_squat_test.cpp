// A semaphore set another user made first, or of another shape, is never
// used; a run as another user is told whose lock it is.
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"

#include "platform/platform.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kOtherUid = 54321;

int key_of(const std::string& name) {
    return static_cast<int>(cnaAccessMutexKey(name.data(), static_cast<unsigned>(name.size())));
}

CNA_UINT32 open_named(const std::string& name) {
    return cnaCreateNetWQMAccessMutex(name.data(), static_cast<unsigned>(name.size()));
}

// Runs `body` in a child process (the user is told once per process) and
// gives back what it wrote to standard error; the child's exit status must
// be 0.
template <class Body>
std::string in_child(Body body) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 2);
        const bool ok = body();
        plat::console_flush();
        ::_exit(ok ? 0 : 1);
    }
    ::close(out[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << said;
    return said;
}

TEST(SquattedSemaphore, ASetOfAnotherOwnerOrShapeIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a set owned by another user needs root";
    testsupport::sim_host();
    struct Case {
        const char* what;
        int nsems;
        bool other_owner;
    } const cases[] = {
        {"another user's set, left held", 2, true},
        {"one semaphore", 1, false},
        {"three semaphores", 3, false},
    };
    std::vector<int> raws;
    for (const Case& c : cases) {
        const std::string name = std::string("lanvora-squat-") + std::to_string(c.nsems) + (c.other_owner ? "o" : "");
        const int raw = plat::sem_get(key_of(name), c.nsems, IPC_CREAT | IPC_EXCL | 0666);
        ASSERT_GE(raw, 0) << c.what;
        raws.push_back(raw);
        // Left at 0 with a semop time: it looks made and held.
        ASSERT_EQ(plat::sem_op(raw, 0, 1, 0), 0);
        ASSERT_EQ(plat::sem_op(raw, 0, -1, 0), 0);
        if (c.other_owner) {
            struct semid_ds ds {};
            ASSERT_EQ(::semctl(raw, 0, IPC_STAT, &ds), 0);
            ds.sem_perm.uid = kOtherUid;
            ASSERT_EQ(::semctl(raw, 0, IPC_SET, &ds), 0);
        }
    }
    const std::string said = in_child([&] {
        bool refused = true;
        for (const Case& c : cases) {
            const std::string name =
                std::string("lanvora-squat-") + std::to_string(c.nsems) + (c.other_owner ? "o" : "");
            refused = refused && open_named(name) == 0;
        }
        return refused;
    });
    EXPECT_EQ(testsupport::count_of(said, "was made by another user or has the wrong shape"), 1) << said;
    for (int raw : raws) EXPECT_EQ(plat::sem_remove(raw), 0);
}

TEST(SquattedSemaphore, AnotherUserIsToldTheLockIsRoots) {
    if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
    testsupport::sim_host();
    const std::string name = "lanvora-squat-roots";
    const CNA_UINT32 roots = open_named(name);
    ASSERT_NE(roots, 0u);
    const std::string said = in_child([&] {
        if (::setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 || ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
            return false;
        // Asked twice, told once.
        return open_named(name) == 0 && open_named(name) == 0;
    });
    EXPECT_EQ(testsupport::count_of(said, "belongs to another user; run as root. (21)"), 1) << said;
    // The key the line names is the set's own, the one ipcrm takes.
    const int key = plat::sem_system_key(key_of(name));
    char text[32];
    std::snprintf(text, sizeof text, "(key 0x%08x)", static_cast<unsigned>(key));
    EXPECT_NE(said.find(text), std::string::npos) << said;
    EXPECT_GE(::semget(static_cast<key_t>(key), 0, 0), 0);
    cnaDestroyNetWQMAccessMutex(static_cast<int>(roots));
    freeAccessMutexMemory();
}

}  // namespace
