// Firmware mini-dump: capture state, capture mask, forced dumps and the dump
// itself, from the driver's dump attributes or its ethtool dump requests.
// The same command words carry quiescent mode.
#include "driver/vn_sriov.h"
#include "npar_sys.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/ethtool.h>
#include <new>
#include <vector>

namespace {

constexpr size_t kWordSize = 16;        // command words travel in 16 zero-filled bytes
constexpr size_t kPiece = 4096;         // the driver hands the dump out in pieces
// The forced-dump path sleeps this long, 35 seconds, between asking for the dump and reading its
// size.
constexpr uint64_t kForcedDumpMs = 35000;

// A sysfs driver gets these words as text, an ethtool driver as the number vn_generate_u32 parses
// from them, so each has to stay a valid hex literal that fits 32 bits.
const char* const kCaptureOn = "0xaddfeed";
const char* const kCaptureOff = "0xbadfeed";
const char* const kForceDump = "0xdeadfeed";
const char* const kQuiescentOn = "0xadd00010";
const char* const kQuiescentOff = "0xadd00020";

// The sysfs kind of driver offers "fwdump_state"; the ethtool kind does not.
bool sysfs_kind(const char* dev) { return vn_check_minidump_status_node(plat::device_attr_path(dev, "fwdump_state").c_str()) == 0; }

// A command word in its zero-filled 16-byte buffer.
struct Word {
    char text[kWordSize] = {};
    // At most 15 bytes are copied, so the last byte stays zero and the text can also be handed on
    // as a C string. "0xdeadfeed" takes 10 bytes and leaves 6 zeros.
    explicit Word(const char* w) { std::memcpy(text, w, std::min(std::strlen(w), kWordSize - 1)); }
};

// Writes a command word into "fw_dump"; the write's result (bytes or -errno).
ssize_t write_word(int fd, const Word& word) { return plat::pwrite(fd, word.text, sizeof word.text, 0); }

// GET_DUMP_FLAG: 0 and flag/len, or 14.
VN_STATUS dump_flag(const char* dev, ethtool_dump& d) {
    // Callers pass the structure uninitialised, so it is cleared before the command goes in.
    std::memset(&d, 0, sizeof d);
    d.cmd = ETHTOOL_GET_DUMP_FLAG;
    return plat::ethtool(dev, &d) < 0 ? VN_STATUS_SYSCALL_FAILED : VN_STATUS_SUCCESS;
}

// Reads a decimal attribute opened with `flags`; a failed read is passed on
// as its result (-1).
VN_STATUS read_decimal_attr(const char* dev, const char* attr, int flags, long long& value) {
    plat::Fd f(plat::open_device_attr(dev, attr, flags));
    if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
    std::string text;
    if (vnsys::read_upto(f.get(), text, kWordSize) < 0) return VN_STATUS_SYSCALL_RESULT;
    if (!vnsys::parse_leading_int(text, value)) return VN_STATUS_SYSCALL_FAILED;
    return VN_STATUS_SUCCESS;
}

// A dump setting: the sysfs kind's decimal attribute, or the ethtool kind's
// dump flag as `from_flag` reads it.
template <class T, class FromFlag>
VN_STATUS dump_setting(char* dev, const char* attr, T* out, FromFlag from_flag) {
    if (!dev || !out) return VN_STATUS_INVALID_PARAM;
    if (sysfs_kind(dev)) {
        long long v = 0;
        VN_STATUS st = read_decimal_attr(dev, attr, O_RDWR, v);
        // The caller's value changes only on success; after a failed read it keeps what it held.
        if (st == VN_STATUS_SUCCESS) *out = static_cast<T>(v);
        return st;
    }
    ethtool_dump d;
    if (dump_flag(dev, d) != VN_STATUS_SUCCESS) return VN_STATUS_SYSCALL_FAILED;
    *out = from_flag(d.flag);
    return VN_STATUS_SUCCESS;
}

// Reading the dump moves the driver on through it, and a read given up
// midway leaves the driver mid-dump: the read is a change, begun only when
// the run was not told to end, and then read, put at the name and told
// whole before a signal ends the run.
bool dump_read_may_begin() { return plat::change_write_may_begin(); }

}  // namespace

// Parses the whole string as one number no larger than `max`. Null, no digits, trailing text and
// overflow all give 1, which a caller cannot tell from a parsed "1".
unsigned long vn_get_uint_range(char* string, int base, unsigned long max) {
    if (!string) return 1;
    // strtoul sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(string, &end, base);
    if (end == string || *end != '\0' || errno == ERANGE || v > max) return 1;
    return v;
}

// The limit of 0xFFFFFFFF means the narrowing cast loses no bits.
VN_UINT32 vn_generate_u32(char* str, int base) { return static_cast<VN_UINT32>(vn_get_uint_range(str, base, 0xFFFFFFFFul)); }

// Answers 0 for a readable attribute and a plain 1 otherwise; sysfs_kind builds its choice of
// driver kind on that 0.
VN_STATUS vn_check_minidump_status_node(const char* fname) {
    if (!plat::is_device_attr_path(fname)) return 1;
    return vnsys::can_read(fname) ? 0 : 1;
}

// Takes a full attribute path rather than a device name and opens it read-only. Unlike
// read_decimal_attr, it reports a failed read as VN_STATUS_SYSCALL_FAILED.
VN_STATUS vn_get_minidump_status(const char* device_file, VN_INT32* status) {
    if (!device_file || !status) return VN_STATUS_INVALID_PARAM;
    if (!plat::is_device_attr_path(device_file)) return VN_STATUS_SYSCALL_FAILED;
    plat::Fd f = plat::Fd::open(device_file, O_RDONLY);
    if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
    std::string text;
    long long v = 0;
    if (vnsys::read_upto(f.get(), text, kWordSize) < 0 || !vnsys::parse_leading_int(text, v))
        return VN_STATUS_SYSCALL_FAILED;
    *status = static_cast<VN_INT32>(v);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_upstream_set_dump_mode(char* devname, char* dump_flag_str) {
    if (!devname || !dump_flag_str) return VN_STATUS_INVALID_PARAM;
    ethtool_dump d{};
    d.cmd = ETHTOOL_SET_DUMP;
    // Base 0 lets the prefix choose the radix, so "0xbadfeed" is sent as 0x0BADFEED. A string that
    // does not parse is sent as 1.
    d.flag = vn_generate_u32(dump_flag_str, 0);
    return plat::ethtool(devname, &d) < 0 ? VN_STATUS_SYSCALL_FAILED : VN_STATUS_SUCCESS;
}

// `dump->data` must really hold `dump->len` bytes, since the length is taken from the record
// itself; vn_upstream_get_dump_info cuts it to its allocation first.
VN_STATUS vn_writefwdump(ethtool_dump* dump, const char* dump_file) {
    if (!dump || !dump_file) return VN_STATUS_INVALID_PARAM;
    plat::Replacement out;
    if (out.begin(dump_file) != 0) return VN_STATUS_SYSCALL_FAILED;
    const std::string bytes(reinterpret_cast<const char*>(dump->data), dump->len);
    if (out.write(bytes) != 0 || out.commit() != 0) return VN_STATUS_SYSCALL_FAILED;
    return VN_STATUS_SUCCESS;
}

// With a null `file` this is a pure query. Flag and size are stored before any data is fetched, so
// they stay set when a later step fails, and the size is the announced one even if less is
// written.
VN_STATUS vn_upstream_get_dump_info(char* devname, VN_INT32* flag, VN_INT32* size, char* file) {
    if (!devname || !flag || !size) return VN_STATUS_INVALID_PARAM;
    ethtool_dump d;
    if (dump_flag(devname, d) != VN_STATUS_SUCCESS) return VN_STATUS_SYSCALL_FAILED;
    *flag = static_cast<VN_INT32>(d.flag);
    *size = static_cast<VN_INT32>(d.len);
    if (!file) return VN_STATUS_SUCCESS;

    std::vector<VN_UINT8> rec;
    try {
        // The kernel returns the dump directly behind the header, so both share one block: an
        // announced 4096 bytes needs 4096 plus the 16-byte header, 4112 in all.
        rec.assign(sizeof(ethtool_dump) + d.len, 0);
    } catch (const std::bad_alloc&) {
        return VN_STATUS_MALLOC_ERROR;
    }
    auto* data = reinterpret_cast<ethtool_dump*>(rec.data());
    data->cmd = ETHTOOL_GET_DUMP_DATA;
    // On entry the length tells the kernel how much room follows the header.
    data->len = d.len;
    if (!dump_read_may_begin()) return VN_STATUS_SYSCALL_FAILED;
    if (plat::ethtool(devname, data) < 0) return VN_STATUS_SYSCALL_FAILED;
    // The driver may hand back less than it announced, never more.
    data->len = std::min(data->len, d.len);
    return vn_writefwdump(data, file) == VN_STATUS_SUCCESS ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

// The ethtool flag is judged as a signed number: 0x1F gives 1, while 0 and 0x80000000 give 0. The
// sysfs value is passed on as read, not reduced to 0 or 1.
VN_STATUS vn_get_fw_mini_dump_state(char* hDevice, VN_UINT32* dump_state) {
    return dump_setting(hDevice, "fwdump_state", dump_state,
                        [](uint32_t flag) -> VN_UINT32 { return static_cast<VN_INT32>(flag) > 0 ? 1 : 0; });
}

VN_STATUS vn_set_fw_mini_dump_state(char* hDevice, VN_UINT32 dump_state) {
    if (!hDevice || dump_state > 1) return VN_STATUS_INVALID_PARAM;
    Word word(dump_state ? kCaptureOn : kCaptureOff);
    if (sysfs_kind(hDevice)) {
        plat::Fd f(plat::open_device_attr(hDevice, "fw_dump", O_RDWR));
        if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
        return write_word(f.get(), word) == static_cast<ssize_t>(kWordSize) ? VN_STATUS_SUCCESS
                                                                            : VN_STATUS_SYSCALL_FAILED;
    }
    return vn_upstream_set_dump_mode(hDevice, word.text);
}

VN_STATUS vn_get_fw_mini_dump_capture_mask(char* hDevice, VN_INT32* dump_mask) {
    return dump_setting(hDevice, "fwdump_level", dump_mask, [](uint32_t flag) { return static_cast<VN_INT32>(flag); });
}

VN_STATUS vn_set_fw_mini_dump_capture_mask(char* hDevice, VN_INT32 dump_mask) {
    if (!hDevice) return VN_STATUS_INVALID_PARAM;
    char text[kWordSize] = {};
    // The longest result, "0xFFFFFFFF" for -1, is 10 characters and fits the buffer, so `len` is
    // the true text length. A mask of 31 becomes "0x1F" with a length of 4.
    int len = std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(dump_mask));
    if (sysfs_kind(hDevice)) {
        plat::Fd f(plat::open_device_attr(hDevice, "fwdump_level", O_RDWR));
        if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
        // Only the digits and prefix go out, without terminator or padding, unlike the 16-byte
        // command words.
        ssize_t n = plat::pwrite(f.get(), text, static_cast<size_t>(len), 0);
        if (n < 0) return VN_STATUS_SYSCALL_RESULT;
        return n == len ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
    }
    return vn_upstream_set_dump_mode(hDevice, text);
}

VN_STATUS vn_change_quiescent_mode(VN_ADAPTER_HANDLE hDevice, VN_UINT32 status) {
    if (!hDevice || status > 1) return VN_STATUS_INVALID_PARAM;
    Word word(status ? kQuiescentOn : kQuiescentOff);
    // The choice here rests on "fw_dump" being readable, not on "fwdump_state" as in sysfs_kind.
    if (vnsys::can_read(plat::device_attr_path(hDevice, "fw_dump"))) {
        plat::Fd f(plat::open_device_attr(hDevice, "fw_dump", O_RDWR));
        if (!f.ok()) return VN_STATUS_NOT_SUPPORTED;
        ssize_t n = write_word(f.get(), word);
        if (n == -EBUSY) return VN_STATUS_QUIESCENT_WRITE_55;
        if (n == -EINVAL) return VN_STATUS_QUIESCENT_WRITE_56;
        // Other write errors come back as the bare errno number, for example 5 for EIO, so a
        // caller may see values that are not named VN_STATUS codes.
        if (n < 0) return static_cast<VN_STATUS>(-n);
        if (n != static_cast<ssize_t>(kWordSize)) return VN_STATUS_SYSCALL_FAILED;
        return VN_STATUS_SUCCESS;
    }
    return vn_upstream_set_dump_mode(hDevice, word.text) == VN_STATUS_SUCCESS ? VN_STATUS_SUCCESS
                                                                        : VN_STATUS_SYSCALL_FAILED;
}

// Checks that capture is on, forces a dump if `reserved2` points to 1, then reads the size. With
// no dump held it falls back to the saved files; otherwise the data comes through ethtool or,
// where "fw_dump" is readable, piece by piece. `reserved1`, if given, receives the size.
VN_STATUS vn_get_fw_mini_dump(char* hDevice, char* minidump_file, VN_UINT64* reserved1, VN_UINT64* reserved2,
                              VN_UINT64* /*reserved3*/) {
    if (!minidump_file || !hDevice) return VN_STATUS_INVALID_PARAM;
    const bool sysfs = sysfs_kind(hDevice);

    // Capture must be on.
    if (sysfs) {
        VN_INT32 state = 0;
        VN_STATUS st = vn_get_minidump_status(plat::device_attr_path(hDevice, "fwdump_state").c_str(), &state);
        if (st != VN_STATUS_SUCCESS) return st;
        if (state != 1) return VN_STATUS_NOT_AVAILABLE;
    } else {
        VN_INT32 flag = 0, size = 0;
        VN_STATUS st = vn_upstream_get_dump_info(hDevice, &flag, &size, nullptr);
        if (st != VN_STATUS_SUCCESS) return st;
        // Any nonzero flag counts as on, even one with the top bit set, which
        // vn_get_fw_mini_dump_state reports as off.
        if (flag == 0) return VN_STATUS_NOT_AVAILABLE;
    }

    const std::string fw_dump = plat::device_attr_path(hDevice, "fw_dump");
    if (reserved2 && *reserved2 == 1) {
        if (vnsys::can_read(fw_dump)) {
            plat::Fd f = plat::Fd::open(fw_dump, O_RDWR);
            if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
            // This write carries the text and its terminator, 11 bytes, not the zero-filled
            // 16-byte word used for the other commands.
            const size_t len = std::strlen(kForceDump) + 1;
            if (plat::pwrite(f.get(), kForceDump, len, 0) != static_cast<ssize_t>(len)) return VN_STATUS_SYSCALL_FAILED;
        } else {
            Word word(kForceDump);
            VN_STATUS st = vn_upstream_set_dump_mode(hDevice, word.text);
            if (st != VN_STATUS_SUCCESS) return st;
        }
        // The size is read after this wait; read earlier, it could describe the state before the
        // forced dump.
        plat::sleep_ms(kForcedDumpMs);
    }

    long long size = 0;
    if (sysfs) {
        plat::Fd f(plat::open_device_attr(hDevice, "fwdump_size", O_RDONLY));
        if (!f.ok()) return VN_STATUS_SYSCALL_FAILED;
        std::string text;
        if (vnsys::read_upto(f.get(), text, kPiece) <= 0 || !vnsys::parse_leading_int(text, size))
            return VN_STATUS_SYSCALL_FAILED;
    } else {
        ethtool_dump d;
        if (dump_flag(hDevice, d) != VN_STATUS_SUCCESS) return VN_STATUS_SYSCALL_FAILED;
        // The flag is checked again because it was fetched anew, possibly after a forced dump.
        if (d.flag == 0) return VN_STATUS_NOT_AVAILABLE;
        size = d.len;
    }
    if (reserved1) *reserved1 = static_cast<VN_UINT64>(size);

    if (size <= 0) {
        std::vector<std::string> names;
        if (plat::list_dir(VN_FW_DUMP_FOLDER, names) < 0) return VN_STATUS_NOT_AVAILABLE;
        if (names.empty()) return VN_STATUS_NOT_AVAILABLE;
        // The count includes "." and "..", as a directory listing gives them.
        const int count = static_cast<int>(std::min<size_t>(names.size(), INT_MAX - 2)) + 2;
        char folder[] = "/opt/Velnor_Corporation/FW_Dumps";
        VN_UINT32 copied = 0;
        // The callee takes 2 off `count` again, so five names go in as 7 and let it examine five.
        // It may add ".gz" or ".tgz" and writes the final name back with a bound of 256 bytes, so
        // the caller's `minidump_file` buffer must be that large.
        VN_STATUS st = copy_dump_from_file(hDevice, folder, count, minidump_file, &copied);
        // `copied` is set only on success, so a failed copy reports 0.
        if (reserved1) *reserved1 = copied;
        return st;
    }

    if (!vnsys::can_read(fw_dump)) {
        VN_INT32 flag = 0, len = 0;
        // The flag and length are fetched again inside the call and dropped here; `reserved1`
        // keeps the size read above.
        return vn_upstream_get_dump_info(hDevice, &flag, &len, minidump_file);
    }

    plat::Fd in = plat::Fd::open(fw_dump, O_RDONLY);
    if (!in.ok()) return VN_STATUS_SYSCALL_FAILED;
    // The dump file may lie where others write: a name planted there is
    // refused and the file appears only whole.
    plat::Replacement out;
    // The output is prepared before the first read, so an unusable name fails while the driver's
    // dump is still untouched.
    if (out.begin(minidump_file) != 0) return VN_STATUS_SYSCALL_FAILED;
    if (!dump_read_may_begin()) return VN_STATUS_SYSCALL_FAILED;
    // Successive reads at offset 0 hand out successive pieces; the file gets
    // exactly the dump's bytes.
    std::vector<char> buf(kPiece);
    uint64_t remaining = static_cast<uint64_t>(size);
    while (remaining > 0) {
        std::fill(buf.begin(), buf.end(), 0);
        ssize_t n = plat::pread(in.get(), buf.data(), kPiece, 0);
        // Running dry before `remaining` reaches zero is a failure too, and returning here skips
        // the commit.
        if (n <= 0) return VN_STATUS_SYSCALL_FAILED;
        // The last piece is cut to what is still due: a size of 10000 with full reads takes 4096,
        // 4096 and 1808 bytes.
        size_t take = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(n), remaining));
        if (out.write(std::string(buf.data(), take)) != 0) return VN_STATUS_SYSCALL_FAILED;
        remaining -= take;
    }
    if (out.commit() != 0) return VN_STATUS_SYSCALL_FAILED;
    return VN_STATUS_SUCCESS;
}
