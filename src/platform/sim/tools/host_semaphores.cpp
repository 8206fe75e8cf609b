// Removing the System V semaphore sets a host's processes made.
#include "simhost.h"

#include <cstdlib>
#include <fstream>
#include <sys/ipc.h>
#include <sys/sem.h>

namespace plat::sim {

std::vector<int> remove_host_semaphore_sets(const std::string& root) {
    // The list is on the disk, also for a host held in memory.
    std::vector<int> removed;
    std::ifstream in(root + "/sim/sem_keys");
    for (std::string line; std::getline(in, line);) {
        char* end = nullptr;
        long key = std::strtol(line.c_str(), &end, 16);
        if (end == line.c_str() || key <= 0) continue;
        int id = ::semget(static_cast<key_t>(key), 0, 0);
        if (id >= 0 && ::semctl(id, 0, IPC_RMID) == 0) removed.push_back(static_cast<int>(key));
    }
    return removed;
}

}  // namespace plat::sim
