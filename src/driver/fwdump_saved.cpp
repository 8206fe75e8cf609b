// Saved firmware dumps: the newest dump of the same adapter in the saved-dump
// folder, copied to the file the caller names.
#include "driver/vn_flash.h"
#include "driver/vn_sriov.h"
#include "fwdump_saved.h"
#include "npar_sys.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kFilenameBuffer = 256;
constexpr size_t kMaxIfName = 15;
constexpr size_t kPieceCut = 63;
constexpr size_t kSerialSize = VN_VPD_FIELD_SIZE;

// Interface names as Linux allows them; a piece of a file name is taken for
// one only when it could be one.
bool plausible_ifname(const std::string& s) {
    if (s.empty() || s.size() > kMaxIfName || s == "." || s == "..") return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

bool serial_of(const std::string& ifname, std::string& serial) {
    std::vector<char> name(ifname.begin(), ifname.end());
    name.push_back('\0');
    char buf[kSerialSize] = {};
    if (vn_get_serial_id(name.data(), buf) != VN_STATUS_SUCCESS) return false;
    buf[kSerialSize - 1] = '\0';
    serial = buf;
    return true;
}

}  // namespace

namespace vnfwdump {

std::string interface_in_name(const std::string& name) {
    size_t eth = name.find("eth");
    if (eth != std::string::npos) {
        size_t us = name.find('_', eth);
        if (us == std::string::npos) return "";
        std::string ifname = name.substr(eth, us - eth);
        return plausible_ifname(ifname) ? ifname : "";
    }
    if (std::count(name.begin(), name.end(), '_') <= 3) return "";
    size_t start = 0;
    for (;;) {
        size_t us = name.find('_', start);
        std::string piece = name.substr(start, us == std::string::npos ? std::string::npos : us - start);
        if (piece.size() > kPieceCut) piece.resize(kPieceCut);
        std::string serial;
        if (plausible_ifname(piece) && serial_of(piece, serial)) return piece;
        if (us == std::string::npos) return "";
        start = us + 1;
    }
}

}  // namespace vnfwdump

namespace {

// Copies a saved dump with the platform's file calls; false when any step
// fails. Only a plain file is read, opened without waiting, so a FIFO put
// among the dumps cannot hold the run; nobody named it, so one another user
// owns or may write passes nothing on. A new copy gets the dump's permission
// bits less the umask, as cp gives them, and a file kept at the name no more
// than those: a dump only root may read stays so. A dump may run to
// gigabytes: told to end, the copy is given up before its next piece and
// nothing is put at the name (unless a forced dump began a change, which
// runs to its end).
bool copy_file(const std::string& from, const std::string& to, uint64_t& copied) {
    plat::Fd in(plat::open_input_file(from));
    unsigned mode = 0;
    if (!in.ok() || plat::distrust_of(in.get(), 0002, mode) != nullptr) return false;
    plat::Replacement out;
    if (out.begin(to, mode & 0777u, mode & 0777u) != 0) return false;
    std::vector<char> buf(65536);
    copied = 0;
    for (;;) {
        if (plat::interrupted()) return false;
        ssize_t n = plat::read(in.get(), buf.data(), buf.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (out.write(std::string(buf.data(), static_cast<size_t>(n))) != 0) return false;
        copied += static_cast<uint64_t>(n);
    }
    return !plat::interrupted() && out.commit() == 0;
}

}  // namespace

VN_STATUS copy_dump_from_file(char* hDevice, char* directory, int count, char* filename, VN_UINT32* size) {
    if (!directory || !filename || !hDevice) return VN_STATUS_INVALID_PARAM;
    const std::string dir = directory;

    std::vector<std::string> names;
    if (plat::list_dir(dir, names) < 0) return VN_STATUS_NOT_AVAILABLE;
    // Newest first.
    std::vector<std::pair<int64_t, std::string>> by_time;
    for (const auto& n : names) {
        std::string path = dir + "/" + n;
        int64_t mtime = 0;
        if (plat::is_dir(path) || plat::file_mtime(path, mtime) != 0) continue;
        by_time.emplace_back(mtime, n);
    }
    std::stable_sort(by_time.begin(), by_time.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    std::string own_serial;
    if (!serial_of(hDevice, own_serial)) return VN_STATUS_NOT_AVAILABLE;

    const size_t limit = count > 2 ? static_cast<size_t>(count - 2) : 0;
    std::string chosen;
    for (size_t i = 0; i < by_time.size() && i < limit; ++i) {
        std::string ifname = vnfwdump::interface_in_name(by_time[i].second);
        std::string serial;
        if (ifname.empty() || !serial_of(ifname, serial)) continue;
        if (serial == own_serial) {
            chosen = by_time[i].second;
            break;
        }
    }
    if (chosen.empty()) return VN_STATUS_NOT_AVAILABLE;

    std::string dest = filename;
    if (chosen.find(".gz") != std::string::npos && dest.find(".gz") == std::string::npos) dest += ".gz";
    if (chosen.find(".tgz") != std::string::npos && dest.find(".tgz") == std::string::npos) dest += ".tgz";
    if (dest.size() >= kFilenameBuffer) return VN_STATUS_INVALID_PARAM;

    const std::string source = dir + "/" + chosen;
    uint64_t bytes = 0;
    if (plat::file_size(source, bytes) != 0) return VN_STATUS_SYSCALL_RESULT;
    if (!copy_file(source, dest, bytes)) return VN_STATUS_SYSCALL_FAILED;
    // The size of what was copied, not of what the name may stand for now.
    if (size) *size = static_cast<VN_UINT32>(bytes);

    vnsys::copy_text(filename, kFilenameBuffer, dest);
    return VN_STATUS_SUCCESS;
}
