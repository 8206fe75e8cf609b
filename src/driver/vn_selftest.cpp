// The driver's self-tests, link and LED tests, and the external loopback.
#include "driver/vntools.h"
#include "vn_handle_io.h"

#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <new>
#include <string>
#include <vector>

namespace {

// Selects how map_result turns a test's nonzero value into a status; zero is a pass under every
// choice.
enum class Map { Zero50, Zero49, Elb, Zero3 };

// Which driver test answers which keyword, and how its value reads.
struct TestRule {
    const char* keyword;
    const char* test;
    Map map;
};
// A keyword may have several rows, as ILoopbackTest does, because the test can be listed under
// either name. The driver's own order of tests, not the order here, decides which one answers.
constexpr TestRule kRules[] = {
    {"InterruptTest", "Interrupt_Test_offline", Map::Zero50},
    {"ILoopbackTest", "Loopback_Test_offline", Map::Zero49},
    {"ILoopbackTest", "Internal_Loopback_offline", Map::Zero49},
    {"ELoopbackTest", "External_Loopback_offline", Map::Elb},
    {"RegisterTest", "Register_Test_on_offline", Map::Zero3},
};

struct ElbCode {
    VN_UINT32 driver;
    VN_UINT32 result;
};
// Driver loopback codes that mean one of the library's results.
constexpr ElbCode kElbCodes[] = {{54, 10}, {52, 11}, {51, 7}, {53, 10}};
// The attribute path knows only these two.
constexpr ElbCode kElbAttrCodes[] = {{54, 10}, {52, 11}};

// Looks up the magnitude of a loopback value in the given table: -54 and 54 both give 10. A code
// without a row comes back as its magnitude, so 60 stays 60.
template <size_t N>
VN_UINT32 elb_result(int32_t value, const ElbCode (&codes)[N]) {
    // Widening to 64 bits before the negation keeps the most negative 32-bit value from
    // overflowing.
    VN_UINT32 v = static_cast<VN_UINT32>(value < 0 ? -static_cast<int64_t>(value) : value);
    for (const auto& c : codes)
        if (c.driver == v) return c.result;
    return v;
}

VN_UINT32 map_result(Map m, int32_t value) {
    if (value == 0) return 0;
    switch (m) {
    case Map::Zero50: return VN_STATUS_INTERRUPT_FAILED;
    case Map::Zero49: return VN_STATUS_LOOPBACK_FAILED;
    case Map::Zero3: return VN_STATUS_NOT_SUPPORTED_BY_OS;
    case Map::Elb: return elb_result(value, kElbCodes);
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enumeration.
    return VN_STATUS_NOT_SUPPORTED;
}

// Zero-filled, 8-aligned room for a request of `bytes`; false when memory is short.
bool alloc_words(std::vector<uint64_t>& v, size_t bytes) {
    try {
        // Rounds up to whole 8-byte words, so 12 bytes take 2 words. The uint64_t elements give
        // the alignment that the 64-bit results in ethtool_test need.
        v.assign((bytes + 7) / 8, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Upper bound on the test count the driver reports, since that count sizes both request buffers.
constexpr uint32_t kMaxTests = 1024;
// The loopback attribute refused the start.
constexpr VN_UINT32 kElbWriteFailed = 10;

}  // namespace

// Runs the driver's whole offline self-test, then fetches the test names and returns the mapped
// result of the first test whose name belongs to the keyword. Results and names are matched by
// index alone, so both requests must use the same count n.
VN_STATUS vn_nic_test(char* devname, char* vn_diag_test) {
    if (!vn_diag_test) return VN_STATUS_INVALID_PARAM;
    ethtool_drvinfo d;
    if (vn::drvinfo(devname, d) != 0) return VN_STATUS_TEST_DRVINFO_FAILED;
    uint32_t n = d.testinfo_len;
    // A driver without self-tests cannot have passed one.
    if (n == 0) return VN_STATUS_NOT_SUPPORTED;
    if (n > kMaxTests) return VN_STATUS_TEST_NO_MEMORY;
    std::vector<uint64_t> test_buf, names_buf;
    if (!alloc_words(test_buf, sizeof(ethtool_test) + size_t{n} * 8)) return VN_STATUS_TEST_NO_MEMORY;
    auto* test = reinterpret_cast<ethtool_test*>(test_buf.data());
    test->cmd = ETHTOOL_TEST;
    test->len = n;
    // Offline mode lets the driver run tests that interrupt normal traffic, so the port may stop
    // passing data meanwhile.
    test->flags = ETH_TEST_FL_OFFLINE;
    // The external loopback is asked for only under its own keyword; the other keywords run
    // without it.
    if (std::strcmp(vn_diag_test, "ELoopbackTest") == 0) test->flags |= ETH_TEST_FL_EXTERNAL_LB;
    if (vn::ethtool(devname, test) != 0) return VN_STATUS_SYSCALL_FAILED;
    if (!alloc_words(names_buf, sizeof(ethtool_gstrings) + size_t{n} * ETH_GSTRING_LEN))
        return VN_STATUS_SYSCALL_FAILED;
    auto* names = reinterpret_cast<ethtool_gstrings*>(names_buf.data());
    names->cmd = ETHTOOL_GSTRINGS;
    names->string_set = ETH_SS_TEST;
    names->len = n;
    if (vn::ethtool(devname, names) != 0) return VN_STATUS_SYSCALL_FAILED;

    // Remains the answer when the keyword is unknown or the driver lists no test for it.
    VN_UINT32 result = VN_STATUS_NOT_SUPPORTED;
    for (uint32_t i = 0; i < n; ++i) {
        const char* slot = reinterpret_cast<const char*>(names->data) + size_t{i} * ETH_GSTRING_LEN;
        // A name that fills its whole slot has no terminating NUL, hence the bounded length.
        std::string name(slot, ::strnlen(slot, ETH_GSTRING_LEN));
        for (const auto& r : kRules) {
            // Results are 64 bits wide, but only the low 32 are used and read as signed:
            // 0xFFFFFFCA becomes -54, which elb_result can then look up.
            if (std::strcmp(vn_diag_test, r.keyword) == 0 && name == r.test)
                return map_result(r.map, static_cast<int32_t>(static_cast<uint32_t>(test->data[i])));
        }
    }
    return result;
}

namespace {

// Runs the driver self-test answering `keyword`; its result goes to *status.
template <class T>
VN_STATUS keyword_test(char* device, const char* keyword, T* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    // vn_nic_test takes a writable char*, so the literal is copied into a string first.
    std::string kw = keyword;
    *status = static_cast<T>(vn_nic_test(device, kw.data()));
    // Success here means only that *status was filled in; the outcome of the test, including a
    // failed request, is in *status.
    return VN_STATUS_SUCCESS;
}

}  // namespace

VN_STATUS vn_int_test(char* hDevice, VN_INT32* status) { return keyword_test(hDevice, "InterruptTest", status); }

VN_STATUS vn_ilb_test(char* hDevice, VN_UINT32* status) { return keyword_test(hDevice, "ILoopbackTest", status); }

VN_STATUS vn_63xx_reg_test(char* hDevice, VN_UINT32* status) { return keyword_test(hDevice, "RegisterTest", status); }

// A failed request is reported through *status while the function itself returns success, unlike
// vn_get_link_status, which returns the failure.
VN_STATUS vn_link_test(char* device, VN_UINT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    ethtool_value v{};
    v.cmd = ETHTOOL_GLINK;
    if (vn::ethtool(device, &v) != 0) *status = VN_STATUS_SYSCALL_FAILED;
    else if (v.data == 1) *status = 0;
    else if (v.data == 0) *status = VN_STATUS_LINK_DOWN;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_led_test(char* hDevice, VN_UINT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    ethtool_value v{};
    // This call blocks the calling thread for as long as the port's LED is blinking.
    v.cmd = ETHTOOL_PHYS_ID;
    v.data = 4;  // seconds; the request returns when the blinking is done
    *status = vn::ethtool(hDevice, &v) == 0 ? 0 : VN_STATUS_SYSCALL_FAILED;
    return VN_STATUS_SUCCESS;
}

VN_UINT32 check_drver_version_for_elb_test(char* driver_version) {
    if (!driver_version) return 1;
    int dots = 0;
    for (const char* p = driver_version; *p; ++p) dots += *p == '.';
    // Three or four parts are accepted, which also keeps the index below within part[4].
    if (dots != 2 && dots != 3) return 0;
    long part[4] = {};
    const char* p = driver_version;
    for (int i = 0; i <= dots; ++i) {
        // strtol stops at the next dot by itself; strchr then finds that dot so the following part
        // starts just after it.
        part[i] = std::strtol(p, nullptr, 10);
        p = std::strchr(p, '.');
        if (!p) break;
        ++p;
    }
    if (part[0] != 5 || part[1] != 0) return 0;
    if (dots == 2) return part[2] < 25 ? 1 : 0;
    return part[2] <= 23 || (part[2] == 24 && part[3] < 2) ? 1 : 0;
}

// Prefers the driver's elb_mode attribute and falls back to the ethtool self-test when it cannot
// be opened. The version is read first, so a failure there ends the call before any loopback
// starts and leaves *status untouched.
VN_STATUS vn_elb_test(char* hDevice, VN_UINT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    char version[32] = {};
    VN_STATUS st = vn_get_driver_version(hDevice, version);
    if (st != VN_STATUS_SUCCESS) return st;
    // Opened for both directions because the version decides only later whether it is read or
    // written.
    plat::Fd fd = plat::open_device_attr(hDevice, "elb_mode", O_RDWR);
    if (!fd) return keyword_test(hDevice, "ELoopbackTest", status);
    if (check_drver_version_for_elb_test(version)) {
        // Older drivers run the loopback when the attribute is read.
        char buf[17] = {};
        // Reading at most 16 of the 17 zeroed bytes leaves a NUL for strtol.
        ssize_t n = plat::read(fd.get(), buf, 16);
        if (n <= 0) *status = VN_STATUS_SYSCALL_FAILED;
        else *status = elb_result(static_cast<int32_t>(std::strtol(buf, nullptr, 10)), kElbAttrCodes);
    } else {
        // Here 0 means that the driver took the one-byte start; a refused write and a write of no
        // bytes get different codes.
        ssize_t n = plat::write(fd.get(), "1", 1);
        *status = n == 1 ? 0 : n < 0 ? kElbWriteFailed : VN_STATUS_SYSCALL_FAILED;
    }
    return VN_STATUS_SUCCESS;
}
