#include "cna/wq_pass.h"

#include "driver/vn_read_once.h"

#include <map>
#include <mutex>
#include <utility>

namespace cna::wq_pass {

namespace {

// One store for the process (handles are opened and closed on any thread);
// it holds the answers of one pass at a time (a pass on another thread
// starts it afresh).
struct Kept {
    std::mutex mu;
    std::map<int, uint32_t> instances;  // of the open handles
    uint64_t epoch = 0;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> answers;  // by instance and what
};
Kept g_kept;

// Under g_kept.mu: the instance of `device` when this thread's pass may use
// the store (emptied first when it held another pass's answers).
const uint32_t* usable(int device) {
    const uint64_t epoch = vn::read_once::epoch();
    if (g_kept.epoch != epoch) {
        g_kept.answers.clear();
        g_kept.epoch = epoch;
    }
    if (epoch == 0) return nullptr;
    auto it = g_kept.instances.find(device);
    return it == g_kept.instances.end() ? nullptr : &it->second;
}

}  // namespace

bool kept(int device, uint32_t what, std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> g(g_kept.mu);
    const uint32_t* instance = usable(device);
    if (!instance) return false;
    auto it = g_kept.answers.find({*instance, what});
    if (it == g_kept.answers.end()) return false;
    bytes = it->second;
    return true;
}

void keep(int device, uint32_t what, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(g_kept.mu);
    const uint32_t* instance = usable(device);
    if (!instance) return;
    g_kept.answers[{*instance, what}].assign(data, data + size);
}

void device_opened(int device, uint32_t instance) {
    std::lock_guard<std::mutex> g(g_kept.mu);
    g_kept.instances[device] = instance;
}

void device_closed(int device) {
    std::lock_guard<std::mutex> g(g_kept.mu);
    g_kept.instances.erase(device);
}

void library_closed() {
    std::lock_guard<std::mutex> g(g_kept.mu);
    g_kept.instances.clear();
    g_kept.answers.clear();
}

}  // namespace cna::wq_pass
