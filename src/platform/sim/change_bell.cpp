/*
 * Keeps one multishot poll standing in an io_uring, so that a look for news is usually a
 * comparison of two counters in shared memory. The first look makes the ring, arms the poll and
 * makes the calling thread its owner; later looks by that thread consume completions and arm the
 * poll again once it has ended. Without a ring, or on another thread, the answer is true, which
 * sends the caller to the descriptor itself. Everything lives in one state object, which forget
 * resets as a whole.
 */
#include "change_bell.h"

#include <algorithm>
#include <cstring>
#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::sim {

bool ChangeBell::rang(int inotify_fd) {
    if (!s_.tried && claim(inotify_fd)) {
        s_.owned = true;
        s_.owner = ::pthread_self();
    }
    if (!s_.owned || !::pthread_equal(s_.owner, ::pthread_self())) return true;
    const unsigned head = *s_.cq_head;
    const unsigned tail = __atomic_load_n(s_.cq_tail, __ATOMIC_ACQUIRE);
    const bool overflow = __atomic_load_n(s_.sq_flags, __ATOMIC_RELAXED) & IORING_SQ_CQ_OVERFLOW;
    if (head == tail && !overflow && s_.armed) return false;
    // The counters run freely and wrap, so the loop tests for inequality and masks each index:
    // with 1024 entries, completion 1025 lies in slot 1.
    for (unsigned i = head; i != tail; ++i)
        if (!(s_.cqes[i & s_.cq_mask].flags & IORING_CQE_F_MORE)) s_.armed = false;  // the poll ended
    // Released only after the flags were read, since the kernel may then reuse the slots.
    __atomic_store_n(s_.cq_head, tail, __ATOMIC_RELEASE);
    if (overflow) {
        // Completions the ring had no room for: flush them and poll anew.
        ::syscall(__NR_io_uring_enter, s_.ring, 0, 0, IORING_ENTER_GETEVENTS, nullptr, 0);
        s_.armed = false;
    }
    // Armed before the caller reads the descriptor. If arming fails, the next look answers true
    // and tries again.
    if (!s_.armed) arm(inotify_fd);
    return true;
}

void ChangeBell::forget() {
    if (s_.ring >= 0) {
        unmap();
        ::close(s_.ring);
    }
    s_ = State{};
}

// The first thread to ask holds the poll, when one can be set up.
bool ChangeBell::claim(int inotify_fd) {
    s_.tried = true;
    if (!setup()) return false;
    arm(inotify_fd);
    return s_.armed;
}

bool ChangeBell::setup() {
    io_uring_params p{};
    p.flags = IORING_SETUP_CQSIZE | IORING_SETUP_COOP_TASKRUN;
    // By default two submission entries would bring only four completion entries.
    p.cq_entries = 1024;
    const int fd = static_cast<int>(::syscall(__NR_io_uring_setup, 2, &p));
    if (fd < 0) return false;
    s_.sq_len = p.sq_off.array + p.sq_entries * sizeof(unsigned);
    s_.cq_len = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
    const bool single = p.features & IORING_FEAT_SINGLE_MMAP;
    // One mapping then holds both rings, so it must reach the end of the longer one.
    if (single) s_.sq_len = s_.cq_len = std::max(s_.sq_len, s_.cq_len);
    s_.sqes_len = p.sq_entries * sizeof(io_uring_sqe);
    auto map = [fd](size_t len, off_t what) -> void* {
        void* m = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, what);
        return m == MAP_FAILED ? nullptr : m;
    };
    s_.sq_map = map(s_.sq_len, IORING_OFF_SQ_RING);
    s_.cq_map = single ? s_.sq_map : map(s_.cq_len, IORING_OFF_CQ_RING);
    s_.sqes = map(s_.sqes_len, IORING_OFF_SQES);
    if (!s_.sq_map || !s_.cq_map || !s_.sqes) {
        unmap();
        ::close(fd);
        s_ = State{};
        // The reset cleared this too; set again, it keeps later looks from repeating a failed
        // setup until forget.
        s_.tried = true;
        return false;
    }
    s_.ring = fd;
    char* sq = static_cast<char*>(s_.sq_map);
    char* cq = static_cast<char*>(s_.cq_map);
    s_.sq_tail = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
    s_.sq_mask = *reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
    s_.sq_array = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
    s_.sq_flags = reinterpret_cast<unsigned*>(sq + p.sq_off.flags);
    s_.cq_head = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
    s_.cq_tail = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
    s_.cq_mask = *reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
    s_.cqes = reinterpret_cast<io_uring_cqe*>(cq + p.cq_off.cqes);
    return true;
}

// Sets the standing poll up (again).
void ChangeBell::arm(int inotify_fd) {
    if (s_.ring < 0) return;
    const unsigned tail = *s_.sq_tail;
    const unsigned slot = tail & s_.sq_mask;
    io_uring_sqe* sqe = static_cast<io_uring_sqe*>(s_.sqes) + slot;
    std::memset(sqe, 0, sizeof *sqe);
    sqe->opcode = IORING_OP_POLL_ADD;
    sqe->fd = inotify_fd;
    sqe->poll32_events = POLLIN;
    sqe->len = IORING_POLL_ADD_MULTI;
    s_.sq_array[slot] = slot;
    // The entry must be complete before the kernel can see the new tail.
    __atomic_store_n(s_.sq_tail, tail + 1, __ATOMIC_RELEASE);
    s_.armed = ::syscall(__NR_io_uring_enter, s_.ring, 1, 0, 0, nullptr, 0) == 1;
}

void ChangeBell::unmap() {
    if (s_.sq_map) ::munmap(s_.sq_map, s_.sq_len);
    // With a single mapping both pointers are equal, and it is unmapped once.
    if (s_.cq_map && s_.cq_map != s_.sq_map) ::munmap(s_.cq_map, s_.cq_len);
    if (s_.sqes) ::munmap(s_.sqes, s_.sqes_len);
}

}  // namespace plat::sim
