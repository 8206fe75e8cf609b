// A take of a semaphore that must not wait, on a simulated host: refused
// for as long as another process holds the semaphore, granted once it is
// given back, never both at once.
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SimSemaphoreWait, ATakeIsRefusedWhileAnotherProcessHoldsTheSemaphore) {
    testsupport::reset_sim_host();
    const int id = plat::sem_get(0x5EA7, 1, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    ASSERT_EQ(plat::sem_ctl_setval(id, 0, 1), 0);
    int taken[2], release[2];
    ASSERT_EQ(::pipe(taken), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = 0;
        bool ok = plat::sem_op(id, 0, -1, SEM_UNDO) == 0 && ::write(taken[1], "t", 1) == 1 &&
                  ::read(release[0], &c, 1) == 1;
        ::_exit(ok ? 0 : 1);  // the undo gives the semaphore back
    }
    char c = 0;
    ASSERT_EQ(::read(taken[0], &c, 1), 1);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(plat::sem_op(id, 0, -1, SEM_UNDO | IPC_NOWAIT), -EAGAIN) << i;
    ASSERT_EQ(::write(release[1], "r", 1), 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(plat::sem_op(id, 0, -1, SEM_UNDO | IPC_NOWAIT), 0);
    EXPECT_EQ(plat::sem_ctl_getval(id, 0), 0);
    for (int fd : {taken[0], taken[1], release[0], release[1]}) ::close(fd);
    plat::sem_remove(id);
}
