// Virtual functions through the driver ("sriov_numvfs", the PCI SR-IOV
// capability) and their settings through the system's `ip` tool.
#include "driver/vn_sriov.h"
#include "driver/vntools.h"
#include "npar_sys.h"
#include "sriov_parse.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Virtual functions are counted and created through the "sriov_numvfs" attribute, while their MAC,
// VLAN, rate and spoof check are read and set by running `ip link`. The four setters meet in
// set_vf, which checks the index against the current count before run_ip starts the tool. Reading
// splits the output of `ip link show` into lines and hands those that begin with "vf" to
// parse_vf_line. Before it creates anything, vn_sriov_create_vfs asks vn_get_sriov_pf_info, which
// looks for the SR-IOV capability in PCI config space.
constexpr VN_UINT32 kConfigSpaceSize = 4096;
constexpr VN_UINT32 kExtCapStart = 0x100;
constexpr VN_UINT32 kSriovCapId = 0x10;
constexpr VN_UINT32 kInitialVfsOffset = 0x0C;
constexpr size_t kMaxLine = 511;

// One path serves both reading and changing the settings, so that the two
// never reach different tools.
const std::string& ip_tool() {
    // The search runs once, at the first call, and its result holds for the life of the process.
    // With no candidate present the first path is used, so the failure shows when the tool is run.
    static const std::string path = [] {
        static const char* const kCandidates[] = {"/sbin/ip", "/usr/sbin/ip", "/bin/ip", "/usr/bin/ip"};
        for (const char* c : kCandidates)
            if (plat::exists(c)) return std::string(c);
        return std::string(kCandidates[0]);
    }();
    return path;
}

// Runs `ip` to set something; 0 when it ran and exited with 0. A program
// run is no request the seam can tell a set by: the change begins here.
VN_STATUS run_ip(const std::vector<std::string>& args, std::string* output) {
    if (!plat::change_write_may_begin()) return VN_STATUS_SYSCALL_FAILED;
    std::vector<std::string> argv{ip_tool()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    int exit_status = -1;
    // A failed run ends here. The exit status is judged later, after the output has been handed
    // over, so a caller that asked for it also gets the text of a command that failed.
    if (plat::run(argv, out, exit_status) != 0) return VN_STATUS_SYSCALL_FAILED;
    if (output) *output = std::move(out);
    return exit_status == 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

// The shared first step of the four setters.
VN_STATUS set_vf(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, const std::string& key, const std::string& value) {
    // With a count of 4 the check below admits 0 to 3. With 0 the unsigned subtraction wraps to
    // 4294967295, which no 32-bit index exceeds, so the request goes on to the tool.
    VN_UINT32 count = 0;
    VN_STATUS st = vn_get_number_of_vfs(pf, &count);
    if (st != VN_STATUS_SUCCESS) return st;
    // With no virtual functions the tool's own answer decides.
    if (vf_num > count - 1u) return VN_STATUS_INVALID_PARAM;
    return run_ip({"link", "set", pf, "vf", std::to_string(vf_num), key, value}, nullptr);
}

bool parse_mac(const char* text, VN_UINT8 mac[6]) {
    unsigned b[6];
    char tail = 0;
    // Six fields are enough, and a character after the address is accepted as a seventh. A value
    // such as 1FF passes %x and is caught by the range check below.
    if (std::sscanf(text, "%x:%x:%x:%x:%x:%x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) < 6) return false;
    for (int i = 0; i < 6; ++i) {
        if (b[i] > 0xFF) return false;
        mac[i] = static_cast<VN_UINT8>(b[i]);
    }
    return true;
}

// "<word> <number>" from `from` up to the next ',' (or the line end).
bool word_number(const std::string& line, size_t from, VN_UINT32& value) {
    // Cutting at the comma keeps a number of a later field from being taken: "vlan 100, spoof
    // checking on" is reduced to "vlan 100" and gives 100.
    size_t end = line.find(',', from);
    std::string piece = line.substr(from, end == std::string::npos ? std::string::npos : end - from);
    char word[64];
    unsigned v = 0;
    if (std::sscanf(piece.c_str(), "%63s %u", word, &v) != 2) return false;
    value = v;
    return true;
}

}  // namespace

namespace vnsriov {

bool parse_vf_line(const std::string& line, VN_UINT32 vf_num, PVN_SRIOV_VF_INFO info) {
    size_t comma = line.find(',');
    std::string head = line.substr(0, comma);
    char w1[64], w2[64], addr[64];
    unsigned num = 0;
    // "vf 0 MAC 02:00:00:00:00:01" yields the four fields needed. The width of 63 leaves room for
    // the terminator in the 64-byte arrays.
    if (std::sscanf(head.c_str(), "%63s %u %63s %63s", w1, &num, w2, addr) != 4) return false;
    if (num != vf_num) return true;
    VN_UINT8 mac[6];
    // An address that does not parse leaves both MAC fields as they were, which is zero when
    // vn_get_sriov_vf_info calls. The line carries one address, so it fills both.
    if (parse_mac(addr, mac)) {
        std::memcpy(info->current_mac.mac_address, mac, 6);
        std::memcpy(info->permanent_mac.mac_address, mac, 6);
    }
    if (comma == std::string::npos) return true;
    VN_UINT32 v = 0;
    size_t at = line.find("vlan", comma);
    if (at != std::string::npos && word_number(line, at, v)) info->vlan_id = v;
    // One rate serves as minimum and maximum: "tx rate 1000 (Mbps)" sets both to 1000.
    if (line.find("tx rate") != std::string::npos) {
        at = line.find("rate");
        if (word_number(line, at, v)) info->bandwidth.min_bw = info->bandwidth.max_bw = v;
    }
    if (line.find("spoof checking on") != std::string::npos) info->anti_mac_spoof = 1;
    if (line.find("spoof checking off") != std::string::npos) info->anti_mac_spoof = 0;
    return true;
}

}  // namespace vnsriov

VN_STATUS vn_get_number_of_vfs(char* interface, VN_UINT32* count_vfs) {
    if (!interface || !count_vfs) return VN_STATUS_INVALID_PARAM;
    plat::Fd f(plat::open_device_attr(interface, "sriov_numvfs", O_RDWR));
    if (!f.ok()) return VN_STATUS_NOT_AVAILABLE;
    std::string text;
    if (vnsys::read_upto(f.get(), text, 8) < 0) return VN_STATUS_SYSCALL_FAILED;
    long long v = 0;
    // *count_vfs is written after the text has parsed and fits 32 unsigned bits, so a failure
    // leaves the caller's value alone.
    if (!vnsys::parse_leading_int(text, v) || v < 0 || v > 0xFFFFFFFFll) return VN_STATUS_SYSCALL_FAILED;
    *count_vfs = static_cast<VN_UINT32>(v);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_read_device_pci_cnfg_space(char* interface, VN_UINT8* buffer, VN_UINT32 size) {
    if (!interface || !buffer) return VN_STATUS_INVALID_PARAM;
    plat::Fd f(plat::open_device_attr(interface, "config", O_RDONLY));
    if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
    // Unprivileged readers get only the first 64 bytes; the rest reads as 0.
    std::memset(buffer, 0, size);
    if (plat::pread(f.get(), buffer, size, 0) < 0) return VN_STATUS_SYSCALL_FAILED;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_sriov_pf_info(VN_ADAPTER_HANDLE hDevice, PVN_SRIOV_PF_INFO pfinfo, PVN_UINT64 /*reserved*/) {
    if (!hDevice || !pfinfo) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 family = 0xFFFFFFFFu;
    VN_STATUS st = vn_internal_get_device(hDevice, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    if (family == VN_FAMILY_R4V) return VN_STATUS_NOT_SUPPORTED;

    std::memset(pfinfo, 0, 24);
    std::vector<VN_UINT8> cfg(kConfigSpaceSize, 0);
    st = vn_read_device_pci_cnfg_space(hDevice, cfg.data(), kConfigSpaceSize);
    if (st != VN_STATUS_SUCCESS) return st;

    // The list comes from the device: a next pointer outside the extended
    // space or back to a header already seen ends the walk.
    std::set<VN_UINT32> seen;
    VN_UINT32 off = kExtCapStart;
    bool found = false;
    while (off >= kExtCapStart && off + 4 <= kConfigSpaceSize && seen.insert(off).second) {
        VN_UINT32 header = vnsys::le32(&cfg[off]);
        if ((header & 0xFFFF) == kSriovCapId) {
            // The field read below is two bytes at offset 0x0C of the capability. A header at 4080
            // still fits, its field ending at 4094, while one at 4084 would reach past the buffer.
            found = off + kInitialVfsOffset + 2 <= kConfigSpaceSize;
            break;
        }
        // The top 12 bits of the header point to the next capability, and the mask clears the
        // lowest two of them: header 0x14810001 leads to 0x148. A header that reads as 0, as in
        // the zeroed part a short read leaves, ends the walk with nothing found.
        VN_UINT32 next = (header >> 20) & 0xFFC;
        if (next == 0) break;
        off = next;
    }
    if (!found) return VN_STATUS_NOT_SUPPORTED;

    pfinfo->swCapability.sriov_support = 1;
    pfinfo->swCapability.num_max_vfs = vnsys::le16(&cfg[off + kInitialVfsOffset]);
    return vn_get_number_of_vfs(hDevice, &pfinfo->num_active_vfs);
}

VN_STATUS vn_sriov_create_vfs(VN_ADAPTER_HANDLE hDevice, VN_UINT32 vf_count, PVN_UINT64 /*reserved*/) {
    if (!hDevice) return VN_STATUS_INVALID_PARAM;
    // Seven digits and the terminator fit: 9999999 passes and 10000000 is refused.
    char count_text[8] = {};
    // The driver takes the count as one 8-byte text; a count that does not
    // fit would arrive cut.
    if (std::snprintf(count_text, sizeof count_text, "%u", vf_count) >= static_cast<int>(sizeof count_text))
        return VN_STATUS_INVALID_PARAM;

    VN_SRIOV_PF_INFO pf{};
    VN_STATUS st = vn_get_sriov_pf_info(hDevice, &pf, nullptr);
    if (st != VN_STATUS_SUCCESS) return st;
    if (pf.swCapability.sriov_support != 1) return VN_STATUS_SUCCESS;

    plat::Fd f(plat::open_device_attr(hDevice, "sriov_numvfs", O_RDWR));
    if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
    // The driver refuses a new count while virtual functions exist.
    static const char kZero[2] = {'0', '\0'};
    // Both writes start at offset 0 and have to be taken in full. Since the zero removes the
    // existing virtual functions before the new count goes in, a failure after this step does not
    // bring them back.
    if (plat::pwrite(f.get(), kZero, sizeof kZero, 0) != static_cast<ssize_t>(sizeof kZero))
        return VN_STATUS_SYSCALL_FAILED;
    plat::sleep_ms(1000);
    if (plat::pwrite(f.get(), count_text, sizeof count_text, 0) != static_cast<ssize_t>(sizeof count_text))
        return VN_STATUS_SYSCALL_FAILED;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_sriov_vf_info(VN_ADAPTER_HANDLE hDevice, VN_UINT32 vf_num, PVN_SRIOV_VF_INFO vfInfo,
                               PVN_UINT64 /*reserved*/) {
    if (!hDevice || !vfInfo) return VN_STATUS_INVALID_PARAM;
    // Cleared before the steps that can fail, so that settings the tool does not mention read as 0
    // and nothing of an earlier call remains.
    std::memset(vfInfo, 0, sizeof *vfInfo);
    VN_UINT32 family = 0xFFFFFFFFu;
    VN_STATUS st = vn_internal_get_device(hDevice, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    if (family == VN_FAMILY_R4V) return VN_STATUS_NOT_SUPPORTED;

    VN_UINT32 count = 0;
    st = vn_get_number_of_vfs(hDevice, &count);
    if (st != VN_STATUS_SUCCESS) return st;
    // This also keeps `count - 1` below from wrapping. Unlike set_vf, reading does not leave the
    // case of no virtual functions to the tool.
    if (count == 0) return VN_STATUS_NOT_AVAILABLE;
    if (vf_num > count - 1) return VN_STATUS_INVALID_PARAM;
    vfInfo->vf_id = vf_num;

    std::vector<std::string> argv{ip_tool(), "link", "show", hDevice};
    std::string out;
    int exit_status = -1;
    if (plat::run(argv, out, exit_status) != 0) return VN_STATUS_SYSCALL_FAILED;

    size_t pos = 0;
    while (pos < out.size()) {
        size_t eol = out.find('\n', pos);
        std::string line = out.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? out.size() : eol + 1;
        // pos has already moved past the whole line, so the text beyond 511 characters is dropped
        // and not taken for a new line.
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        // Only the lines that begin with the word "vf" describe one.
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, 3, "vf ") != 0) continue;
        // A malformed "vf" line fails the call even when it may describe another virtual function,
        // since its number cannot be relied on.
        if (!vnsriov::parse_vf_line(line, vf_num, vfInfo)) return VN_STATUS_SYSCALL_FAILED;
    }
    return exit_status == 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

VN_STATUS vn_get_sriov_vport_info(VN_ADAPTER_HANDLE hDevice, VN_SRIOV_GET_VPORT_INFO* vport, PVN_UINT64 reserved) {
    if (!vport) return VN_STATUS_INVALID_PARAM;
    VN_SRIOV_VF_INFO vf{};
    VN_STATUS st = vn_get_sriov_vf_info(hDevice, static_cast<VN_UINT32>(vport->vf_id), &vf, reserved);
    if (st != VN_STATUS_SUCCESS) return st;
    vn_vport_info_t& v = vport->vport_info;
    v.mac_addr = vf.current_mac;
    v.bw = vf.bandwidth;
    v.pvid = vf.vlan_id;
    v.vport_id = vf.vf_id;
    v.num_mac_filter = vf.num_mac_filters;
    // Adds one bit to what the caller left in `enabled`, so the caller has to set that field to a
    // known value beforehand.
    if (vf.anti_mac_spoof == 1) v.enabled |= 0x4;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_set_sriov_vf_mac_address(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, vn_mac_t MAC_address,
                                      PVN_UINT64 /*reserved*/) {
    if (!pf) return VN_STATUS_SYSCALL_FAILED;
    char text[32];
    const VN_UINT8* m = MAC_address.mac_address;
    std::snprintf(text, sizeof text, "%X:%X:%X:%X:%X:%X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return set_vf(pf, vf_num, "mac", text);
}

VN_STATUS vn_set_sriov_vf_port_vlan_id(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, VN_UINT32 vlanId,
                                       PVN_UINT64 /*reserved*/) {
    if (!pf) return VN_STATUS_INVALID_PARAM;
    return set_vf(pf, vf_num, "vlan", std::to_string(vlanId));
}

VN_STATUS vn_set_sriov_vf_bw(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, VN_UINT32 bw, VN_UINT32 /*bw_max*/,
                             PVN_UINT64 /*reserved*/) {
    if (!pf) return VN_STATUS_INVALID_PARAM;
    // The tool is given one rate, so the second bandwidth argument has no effect.
    return set_vf(pf, vf_num, "rate", std::to_string(bw));
}

VN_STATUS vn_set_sriov_vf_anti_mac_spoof_chk(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, VN_UINT32 spoof_chk,
                                             PVN_UINT64 /*reserved*/) {
    if (!pf) return VN_STATUS_INVALID_PARAM;
    return set_vf(pf, vf_num, "spoofchk", spoof_chk ? "on" : "off");
}
