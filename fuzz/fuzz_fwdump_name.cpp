// Names of saved firmware dumps: the interface a name names, checked against
// the simulated host's adapters.
#include "fuzz_support.h"

#include "fwdump_saved.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    // A directory entry's name: no '/' and no NUL, at most 255 bytes.
    std::string name(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
    name = name.substr(0, name.find('\0'));
    name = name.substr(0, name.find('/'));
    const std::string ifname = vnfwdump::interface_in_name(name);
    lanvora_fuzz::check(ifname.empty() || name.find(ifname) != std::string::npos, "the interface is part of the name");
    lanvora_fuzz::check(ifname.size() <= 15, "an interface name fits IFNAMSIZ");
    return 0;
}
