// The keys of System V sets: root's are the program's own; an ordinary
// user's are his own, so that a set another user left under the key cannot
// shut him out.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SemaphoreKeys, AnOrdinaryUserIsNotShutOutByASetRootLeft) {
    constexpr int kKey = 0x4C56A11;
    ASSERT_FALSE(plat::is_simulated());
    if (::geteuid() != 0) {
        EXPECT_NE(plat::sem_system_key(kKey), kKey);
        GTEST_SKIP() << "a set of root's needs root";
    }
    EXPECT_EQ(plat::sem_system_key(kKey), kKey);
    const int roots = plat::sem_get(kKey, 2, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(roots, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kUser = 54321;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0)
            ::_exit(9);
        const int key = plat::sem_system_key(kKey);
        if (key == kKey || key == IPC_PRIVATE) ::_exit(10);
        const int his = plat::sem_get(kKey, 2, IPC_CREAT | IPC_EXCL | 0600);
        if (his < 0) ::_exit(11);
        const bool found_again = plat::sem_get(kKey, 0, 0600) == his;
        plat::sem_remove(his);
        ::_exit(found_again ? 0 : 12);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(plat::sem_remove(roots), 0);
}
