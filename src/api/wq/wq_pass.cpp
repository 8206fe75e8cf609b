#include "cna/wq_pass.h"

#include "driver/vn_read_once.h"

#include <map>
#include <mutex>
#include <string>

namespace cna::wq_pass {

namespace {

// The instance each open handle stands for (handles are opened and closed
// on any thread), and how many times the library was unloaded: a library
// loaded again numbers its own instances and handles.
std::mutex g_mu;
std::map<int, uint32_t> g_instances;
uint64_t g_loads = 0;

// The pass's key for `what` of the adapter behind `device`; false for a
// handle not opened through the binding.
bool key_of(int device, uint32_t what, std::string& key) {
    std::lock_guard<std::mutex> g(g_mu);
    auto it = g_instances.find(device);
    if (it == g_instances.end()) return false;
    key = "wq:" + std::to_string(g_loads) + ":" + std::to_string(it->second) + ":" + std::to_string(what);
    return true;
}

}  // namespace

bool kept(int device, uint32_t what, std::vector<uint8_t>& bytes) {
    std::string key;
    return key_of(device, what, key) && vn::read_once::kept(key, bytes);
}

bool kept(int device, uint32_t what, void* buf, size_t size) {
    std::string key;
    return key_of(device, what, key) && vn::read_once::kept(key, buf, size);
}

void keep(int device, uint32_t what, const void* data, size_t size) {
    std::string key;
    if (key_of(device, what, key)) vn::read_once::keep(key, data, size);
}

void device_opened(int device, uint32_t instance) {
    std::lock_guard<std::mutex> g(g_mu);
    g_instances[device] = instance;
}

void device_closed(int device) {
    std::lock_guard<std::mutex> g(g_mu);
    g_instances.erase(device);
}

void library_closed() {
    std::lock_guard<std::mutex> g(g_mu);
    g_instances.clear();
    ++g_loads;
}

}  // namespace cna::wq_pass
