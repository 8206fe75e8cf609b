// Tells, without a system call, whether an inotify descriptor may hold
// change notices: a standing poll of it (io_uring) whose completions land in
// memory shared with the kernel. The kernel posts a completion on the thread
// that set the poll up, before that thread returns from whatever system call
// it is in, whenever a notice is queued; so whatever another process (or
// this one) changed before this thread learned of it through any system call
// shows here first. Other threads, and a system without io_uring, read the
// descriptor at every look.
//
// Used by the simulator's file cache and by the simulated storage library,
// which stands for an outside library: plain system calls only.
#pragma once

#include <cstddef>
#include <pthread.h>

struct io_uring_cqe;

namespace plat::sim {

class ChangeBell {
public:
    ChangeBell() = default;
    ~ChangeBell() { forget(); }
    ChangeBell(const ChangeBell&) = delete;
    ChangeBell& operator=(const ChangeBell&) = delete;

    // True when the notices of `inotify_fd` must be read: something rang, or
    // this thread cannot tell. A completion consumed here is taken before
    // the read, so a notice queued after the read rings again. One
    // descriptor per bell until forget; calls are serialised by the caller.
    bool rang(int inotify_fd);

    // Lets the ring go: before the descriptor is closed (its poll would keep
    // the old file alive), and in a child made by fork (the parent's ring is
    // not the child's). The next rang starts afresh.
    void forget();

private:
    bool claim(int inotify_fd);
    bool setup();
    void arm(int inotify_fd);
    void unmap();

    // Everything forget lets go of.
    struct State {
        int ring = -1;
        bool tried = false;
        bool armed = false;
        bool owned = false;  // a thread holds the poll: `owner`
        pthread_t owner{};
        void* sq_map = nullptr;
        void* cq_map = nullptr;
        void* sqes = nullptr;
        size_t sq_len = 0, cq_len = 0, sqes_len = 0;
        unsigned* sq_tail = nullptr;
        unsigned sq_mask = 0;
        unsigned* sq_array = nullptr;
        unsigned* sq_flags = nullptr;
        unsigned* cq_head = nullptr;
        unsigned* cq_tail = nullptr;
        unsigned cq_mask = 0;
        io_uring_cqe* cqes = nullptr;
    } s_;
};

}  // namespace plat::sim
