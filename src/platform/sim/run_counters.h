// What one process asked of the simulated host, for the benchmarks: a real
// host pays for each register access and each system call in kernel time.
//
// When <root>/sim/counters exists as the process ends, it is replaced by
// "name=N" lines (register_reads, register_writes, seam_calls,
// flash_bytes_read) counting that process's run; without it nothing is
// written.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace plat::sim::counters {

struct Run {
    std::atomic<uint64_t> register_reads{0};
    std::atomic<uint64_t> register_writes{0};
    std::atomic<uint64_t> flash_bytes_read{0};
};

Run& run();

inline void add(std::atomic<uint64_t>& counter, uint64_t n) { counter.fetch_add(n, std::memory_order_relaxed); }

// Writes the counters file of `root` when it exists.
void save(const std::string& root);

}  // namespace plat::sim::counters
