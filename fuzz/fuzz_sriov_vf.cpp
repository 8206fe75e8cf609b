// The lines of `ip link show` that describe virtual functions ("vf <n> MAC
// <addr>, vlan <id>, tx rate <r> (Mbps), spoof checking on, ...").
#include "fuzz_support.h"

#include "sriov_parse.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string out(reinterpret_cast<const char*>(data), size);
    // Lines as the reader of the tool's output cuts them.
    size_t pos = 0;
    while (pos < out.size()) {
        size_t eol = out.find('\n', pos);
        std::string line = out.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? out.size() : eol + 1;
        if (line.size() > 511) line.resize(511);
        for (VN_UINT32 vf : {0u, 1u, 7u}) {
            VN_SRIOV_VF_INFO info;
            std::memset(&info, 0, sizeof info);
            vnsriov::parse_vf_line(line, vf, &info);
            lanvora_fuzz::check(info.anti_mac_spoof <= 1, "spoof checking is on or off");
        }
    }
    return 0;
}
