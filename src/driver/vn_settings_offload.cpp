// Offload, ring, flow-control, MTU, RSS and health-monitoring settings. Each
// getter writes one answer line: the label, the current choice in brackets
// and the list of choices.
#include "driver/vn_read_once.h"
#include "driver/vntools.h"
#include "vn_handle_io.h"

#include "platform/platform.h"
#include "vn_reply_parse.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string>

namespace {

// ---- value requests --------------------------------------------------------------

VN_STATUS get_value(VN_ADAPTER_HANDLE device, uint32_t cmd, uint32_t& data) {
    // Shared by the getters whose reply is a single number. data is assigned only on success, so
    // after a failure the caller still has its own initial value.
    ethtool_value v{};
    v.cmd = cmd;
    if (vn::ethtool(device, &v) != 0) return VN_STATUS_SYSCALL_FAILED;
    data = v.data;
    return VN_STATUS_SUCCESS;
}

// Passes data on unchanged; callers that accept only 0 or 1 must reduce it first, as
// vn_set_lso_settings does.
VN_STATUS set_value(VN_ADAPTER_HANDLE device, uint32_t cmd, uint32_t data) {
    ethtool_value v{};
    v.cmd = cmd;
    v.data = data;
    return vn::ethtool(device, &v) == 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

// ---- on/off offloads -----------------------------------------------------------------

// One offload: its get and set requests and its answer line.
struct OffloadSwitch {
    // Requests and text sit together so that get_switch and set_switch serve all the offloads; a
    // further one needs a constant and two thin wrappers.
    uint32_t get;
    uint32_t set;
    // Must contain exactly one %u, because get_switch passes a single number.
    const char* fmt;
};
constexpr OffloadSwitch kRxChksum = {ETHTOOL_GRXCSUM, ETHTOOL_SRXCSUM, "rx-checksumming     [%u] {0=Disabled, 1=Rx}"};
constexpr OffloadSwitch kTxChksum = {ETHTOOL_GTXCSUM, ETHTOOL_STXCSUM, "tx-checksumming     [%u] {0=Disabled, 1=Tx}"};
constexpr OffloadSwitch kSg = {ETHTOOL_GSG, ETHTOOL_SSG, "scatter-gather     [%u] {0=Disabled, 1=sg}"};
constexpr OffloadSwitch kTso = {ETHTOOL_GTSO, ETHTOOL_STSO, "tcp segmentation offload     [%u] {0=Disabled, 1=tso}"};
constexpr OffloadSwitch kUfo = {ETHTOOL_GUFO, ETHTOOL_SUFO, "udp fragmentation offload     [%u] {0=Disabled, 1=ufo}"};
constexpr OffloadSwitch kGso = {ETHTOOL_GGSO, ETHTOOL_SGSO,
                                 "generic segmentation offload     [%u] {0=Disabled, 1=gso}"};
constexpr OffloadSwitch kLro = {ETHTOOL_GFLAGS, ETHTOOL_SFLAGS, "Large Receive Offload     [%u] {0=Disabled, 1=lro}"};

// Reduces the driver's number to 0 or 1 to match the choices named in the text. The answer is
// written only after the request has succeeded.
VN_STATUS get_switch(VN_ADAPTER_HANDLE device, char* answer, const OffloadSwitch& s) {
    if (!answer) return VN_STATUS_INVALID_PARAM;
    uint32_t data = 0;
    VN_STATUS st = get_value(device, s.get, data);
    if (st == VN_STATUS_SUCCESS) vn::answer(answer, s.fmt, data != 0 ? 1 : 0);
    return st;
}

// Hands the caller's value to the driver as it is, without reducing it to 0 or 1.
VN_STATUS set_switch(VN_ADAPTER_HANDLE device, VN_UINT32 value, const OffloadSwitch& s) {
    return set_value(device, s.set, value);
}

// ---- ring sizes ---------------------------------------------------------------------

struct RingChoice {
    // The list in this text and values below describe the same choices: the position of a size in
    // values is the number printed for it. Change one and the other must follow.
    const char* fmt;
    // A pointer to member lets one getter and one setter work on any of the three rings.
    uint32_t ethtool_ringparam::*field;
    uint32_t values[8];
    // Number of entries in use. Unused places in values are zero, so a scan of all eight would
    // take a ring size of 0 for a listed choice in the shorter tables.
    unsigned count;
};
constexpr RingChoice kJumbo = {"Max Jumbo Buffers   [%u] { 0=32, 1=64, 2=128, 3=256, 4=512, 5=1024 }",
                               &ethtool_ringparam::rx_jumbo_pending, {32, 64, 128, 256, 512, 1024}, 6};
constexpr RingChoice kRx = {"RX Buffers          [%u] { 0=64, 1=128, 2=256, 3=512, 4=1024, 5=2048, 6=4096, 7=8192 }",
                            &ethtool_ringparam::rx_pending, {64, 128, 256, 512, 1024, 2048, 4096, 8192}, 8};
constexpr RingChoice kTx = {"TX Buffers          [%u] { 0=64, 1=128, 2=256, 3=512, 4=1024 }",
                            &ethtool_ringparam::tx_pending, {64, 128, 256, 512, 1024}, 5};

// The record travels in a zero-filled buffer larger than itself.
union RingBuf {
    ethtool_ringparam r;
    unsigned char bytes[100];
};

// Reads the current ring size and reports its position in the list: an RX ring of 512 is answered
// as 3.
VN_STATUS get_ring(VN_ADAPTER_HANDLE device, char* answer, const RingChoice& c) {
    if (!answer) return VN_STATUS_INVALID_PARAM;
    RingBuf b;
    // Clears the whole union, not just the record, so the bytes beyond it are zero as well.
    std::memset(&b, 0, sizeof b);
    b.r.cmd = ETHTOOL_GRINGPARAM;
    if (vn::ethtool(device, &b.r) != 0) return VN_STATUS_SYSCALL_FAILED;
    for (unsigned i = 0; i < c.count; ++i) {
        // The answer line is written at the match, and the listed sizes are distinct, so at most
        // one line results.
        if (b.r.*c.field == c.values[i]) {
            vn::answer(answer, c.fmt, i);
            break;
        }
    }
    return VN_STATUS_SUCCESS;
}

// Takes the number of buffers itself, not the list position that get_ring prints: 512 for an RX
// ring, not 3. The value is not compared with the list; the driver decides whether to accept it.
VN_STATUS set_ring(VN_ADAPTER_HANDLE device, uint32_t count, const RingChoice& c) {
    RingBuf b;
    std::memset(&b, 0, sizeof b);
    b.r.cmd = ETHTOOL_GRINGPARAM;
    // The set request carries the sizes of all rings at once. Reading them first keeps the other
    // rings at their present size; without it they would be sent as zero.
    if (vn::ethtool(device, &b.r) != 0) return VN_STATUS_SYSCALL_FAILED;
    // The same buffer is reused, so the command has to be switched from get to set before the
    // second call.
    b.r.cmd = ETHTOOL_SRINGPARAM;
    b.r.*c.field = count;
    return vn::ethtool(device, &b.r) == 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

// Same arrangement as RingBuf, for the pause record: a larger buffer that its users clear in full
// before each request.
union PauseBuf {
    ethtool_pauseparam p;
    unsigned char bytes[48];
};

// Shared by every caller of the flow-control setter (see its header).
ethtool_pauseparam epause;

// Two names under which the module may offer the same switch. The getter and the setter both try
// them in this order, so they settle on the same file when both can open it.
constexpr const char* kAutoFwReset[] = {"/sys/module/vncnic/parameters/auto_fw_reset",
                                        "/sys/module/vncnic/parameters/vncnic_auto_fw_reset"};

}  // namespace

// ---- offloads ---------------------------------------------------------------------

VN_STATUS vn_get_offload_settings_rx_chksum(VN_ADAPTER_HANDLE device, char* answer) {
    return get_switch(device, answer, kRxChksum);
}
VN_STATUS vn_set_offload_settings_rx_chksum(VN_ADAPTER_HANDLE device, VN_UINT32 value) {
    return set_switch(device, value, kRxChksum);
}
VN_STATUS vn_get_offload_settings_tx_chksum(VN_ADAPTER_HANDLE device, char* answer) {
    return get_switch(device, answer, kTxChksum);
}
VN_STATUS vn_set_offload_settings_tx_chksum(VN_ADAPTER_HANDLE device, VN_UINT32 value) {
    return set_switch(device, value, kTxChksum);
}
VN_STATUS vn_get_offload_settings_scatter_gather(VN_ADAPTER_HANDLE device, char* answer) {
    return get_switch(device, answer, kSg);
}
VN_STATUS vn_set_offload_settings_scatter_gather(VN_ADAPTER_HANDLE device, VN_UINT32 value) {
    return set_switch(device, value, kSg);
}
VN_STATUS vn_get_offload_settings_tso(VN_ADAPTER_HANDLE device, char* answer) {
    return get_switch(device, answer, kTso);
}
VN_STATUS vn_set_offload_settings_tso(VN_ADAPTER_HANDLE device, VN_UINT32 value) {
    return set_switch(device, value, kTso);
}
VN_STATUS vn_get_offload_settings_ufo(VN_ADAPTER_HANDLE device, char* answer) {
    return get_switch(device, answer, kUfo);
}
VN_STATUS vn_set_offload_settings_ufo(VN_ADAPTER_HANDLE device, VN_UINT32 value) {
    return set_switch(device, value, kUfo);
}
VN_STATUS vn_get_offload_settings_gso(VN_ADAPTER_HANDLE device, char* answer) {
    return get_switch(device, answer, kGso);
}
VN_STATUS vn_set_offload_settings_gso(VN_ADAPTER_HANDLE device, VN_UINT32 value) {
    return set_switch(device, value, kGso);
}
VN_STATUS vn_get_offload_settings_lro(VN_ADAPTER_HANDLE device, char* answer) {
    return get_switch(device, answer, kLro);
}
VN_STATUS vn_set_offload_settings_lro(VN_ADAPTER_HANDLE device, VN_UINT32 value) {
    return set_switch(device, value, kLro);
}

// Combines the two checksum switches into one number. Both must be readable: if either request
// fails, nothing is written and the status is OBJECT_NOT_FOUND rather than that of the failed
// call.
VN_STATUS vn_get_rx_tx_offload_settings(VN_ADAPTER_HANDLE device, char* answer) {
    if (!answer) return VN_STATUS_INVALID_PARAM;
    uint32_t rx = 0, tx = 0;
    if (get_value(device, ETHTOOL_GRXCSUM, rx) != VN_STATUS_SUCCESS ||
        get_value(device, ETHTOOL_GTXCSUM, tx) != VN_STATUS_SUCCESS)
        return VN_STATUS_OBJECT_NOT_FOUND;
    // Receive counts 2 and transmit 1, so receive alone gives 2 and both together give 3, as the
    // text lists them.
    vn::answer(answer, "TCPChecksumOffload     [%u] {0=Disabled, 1=Tx, 2=Rx, 3=Rx&Tx}",
               (rx ? 2u : 0u) + (tx ? 1u : 0u));
    return VN_STATUS_SUCCESS;
}

// Reads the same driver switch as vn_get_offload_settings_tso, under another label.
VN_STATUS vn_get_lso_settings(VN_ADAPTER_HANDLE device, char* answer) {
    if (!answer) return VN_STATUS_INVALID_PARAM;
    uint32_t data = 0;
    VN_STATUS st = get_value(device, ETHTOOL_GTSO, data);
    // The number is printed as it came, so only the two values named in the text are let through.
    if (st == VN_STATUS_SUCCESS && data <= 1)
        vn::answer(answer, "Large Send Offload  [%u] { 1 = Enabled, 0 = Disabled }", data);
    return st;
}

// Any nonzero value is sent as 1, while vn_set_offload_settings_tso sends the value unchanged. A
// failure has its own status here, so callers can tell which setting was refused.
VN_STATUS vn_set_lso_settings(VN_ADAPTER_HANDLE device, VN_UINT32 value) {
    return set_value(device, ETHTOOL_STSO, value ? 1 : 0) == VN_STATUS_SUCCESS ? VN_STATUS_SUCCESS
                                                                              : VN_STATUS_SET_TSO_FAILED;
}

// ---- flow control --------------------------------------------------------------------

VN_STATUS vn_get_rx_tx_pause_settings(VN_ADAPTER_HANDLE device, char* answer) {
    // Numbers the directions as vn_get_rx_tx_offload_settings does, receive as 2 and transmit as
    // 1; vn_set_rx_tx_pause_settings takes the same numbers.
    if (!answer) return VN_STATUS_INVALID_PARAM;
    PauseBuf b;
    std::memset(&b, 0, sizeof b);
    b.p.cmd = ETHTOOL_GPAUSEPARAM;
    if (vn::ethtool(device, &b.p) != 0) return VN_STATUS_OBJECT_NOT_FOUND;
    vn::answer(answer, "FlowControl   [%u] { 0=Disabled, 1=Tx, 2=Rx, 3=Rx&Tx }",
               (b.p.rx_pause ? 2u : 0u) + (b.p.tx_pause ? 1u : 0u));
    return VN_STATUS_SUCCESS;
}

// Reads the present pause settings, changes the requested directions and writes the whole record
// back. An action above 3 changes nothing but still sends the record as it was read.
VN_STATUS vn_set_rx_tx_pause_settings(VN_ADAPTER_HANDLE device, VN_UINT32 action) {
    PauseBuf b;
    std::memset(&b, 0, sizeof b);
    b.p.cmd = ETHTOOL_GPAUSEPARAM;
    // Needed before any change, because the set request also carries autonegotiation, which would
    // otherwise be overwritten with zero.
    if (vn::ethtool(device, &b.p) != 0) return VN_STATUS_SET_PAUSE_FAILED;
    // From here on the changes are made in the shared record, so two overlapping calls would work
    // on the same data.
    epause = b.p;
    VN_UINT32 family = 0;
    // The family is needed before the receive direction can be decided; if it cannot be found, the
    // call ends with the device unchanged.
    VN_STATUS st = vn_internal_get_device(device, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    if (action <= 3) {
        // Bit 0 is the transmit direction and values from 2 up include receive: action 2 gives
        // transmit 0 and receive 1, action 3 gives both.
        epause.tx_pause = action & 1;
        // The R4V keeps its receive pause as it is.
        if (family > VN_FAMILY_R4V) epause.rx_pause = action >= 2 ? 1 : 0;
    }
    // The copied record still holds the get command from the first request.
    epause.cmd = ETHTOOL_SPAUSEPARAM;
    // The buffer has held the driver's reply, so it is cleared again before the new record goes
    // in, which leaves the bytes after it zero.
    std::memset(&b, 0, sizeof b);
    b.p = epause;
    if (vn::ethtool(device, &b.p) != 0) return VN_STATUS_SET_PAUSE_FAILED;
    return VN_STATUS_SUCCESS;
}

// ---- rings ------------------------------------------------------------------------------

VN_STATUS vn_get_max_jumbo_buffer(VN_ADAPTER_HANDLE device, char* answer) { return get_ring(device, answer, kJumbo); }
// The ring setters take a buffer count, while the getters beside them print a list position, so an
// answer cannot be passed back as it is.
VN_STATUS vn_set_max_jumbo_buffer(VN_ADAPTER_HANDLE device, VN_UINT32 count) { return set_ring(device, count, kJumbo); }
VN_STATUS vn_get_rx_buffers(VN_ADAPTER_HANDLE device, char* answer) { return get_ring(device, answer, kRx); }
VN_STATUS vn_set_rx_buffers(VN_ADAPTER_HANDLE device, VN_UINT32 count) { return set_ring(device, count, kRx); }
VN_STATUS vn_get_tx_buffers(VN_ADAPTER_HANDLE device, char* answer) { return get_ring(device, answer, kTx); }
VN_STATUS vn_set_tx_buffers(VN_ADAPTER_HANDLE device, VN_UINT32 count) { return set_ring(device, count, kTx); }

// ---- MTU ----------------------------------------------------------------------------------

VN_STATUS vn_get_mtu(VN_ADAPTER_HANDLE device, char* answer) {
    if (!answer) return VN_STATUS_INVALID_PARAM;
    ifreq ifr{};
    if (vn::if_request(device, SIOCGIFMTU, ifr) != 0) return VN_STATUS_SYSCALL_FAILED;
    // The range is part of the text only; the value printed is whatever the interface reports.
    vn::answer(answer, "Max Ethernet Frame Size    [%u] { 576 - 9600 }", static_cast<unsigned>(ifr.ifr_mtu));
    return VN_STATUS_SUCCESS;
}

// The value is not checked against the range that vn_get_mtu prints; the result of the request
// alone tells whether it was accepted.
VN_STATUS vn_set_mtu(VN_ADAPTER_HANDLE device, VN_UINT32 mtu) {
    ifreq ifr{};
    ifr.ifr_mtu = static_cast<int>(mtu);
    return vn::if_request(device, SIOCSIFMTU, ifr) == 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

// ---- RSS rings ------------------------------------------------------------------------------

VN_STATUS vn_get_rss_rings_count(VN_ADAPTER_HANDLE device, char* answer) {
    if (!answer) return VN_STATUS_INVALID_PARAM;
    // Opened for writing as well, although it is only read here, so an attribute that cannot be
    // written makes the getter fail too.
    plat::Fd fd = plat::open_device_attr(device, "max_rss", O_RDWR);
    if (!fd) return VN_STATUS_SYSCALL_FAILED;
    // One byte more than is read, so that the text stays terminated for rss_rings_index, which
    // relies on a NUL.
    char buf[33] = {};
    ssize_t n = plat::pread(fd.get(), buf, 32, 0);
    if (n < 0) return VN_STATUS_SYSCALL_RESULT;
    int index = vn::reply::rss_rings_index(buf);
    // Covers counts other than 2, 4 and 8. An empty read ends here too, because text without
    // digits converts to 0.
    if (index < 0) return VN_STATUS_OUT_OF_RANGE;
    vn::answer(answer, "Receive Side Scaling Rings  [%u] { 0=2, 1=4,  2=8 }", static_cast<unsigned>(index));
    return VN_STATUS_SUCCESS;
}

// Writes the caller's text as given, exactly size_of_count bytes and without looking for a
// terminator, so the size must match the text.
VN_STATUS vn_set_rss_rings_count(VN_ADAPTER_HANDLE device, char* count, int size_of_count) {
    if (!count || size_of_count <= 0) return VN_STATUS_INVALID_PARAM;
    // The setter uses the attribute that vn_get_rss_rings_count reads, where the ring count itself
    // is stored, not the position 0 to 2 of the answer line.
    plat::Fd fd = plat::open_device_attr(device, "max_rss", O_RDWR);
    if (!fd) return VN_STATUS_SYSCALL_FAILED;
    ssize_t n = plat::pwrite(fd.get(), count, static_cast<size_t>(size_of_count), 0);
    // A store that took only part of the text did not take the setting.
    return n == size_of_count ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_RESULT;
}

// ---- health monitoring ------------------------------------------------------------------------

VN_STATUS vn_get_auto_fw_reset(VN_ADAPTER_HANDLE, char* answer) {
    if (!answer) return VN_STATUS_INVALID_PARAM;
    // A setting of the driver module, the same for every port: within a pass
    // over the adapters it is read once.
    // A module without the switch (neither name there) is as telling.
    struct Read {
        // The record is kept and restored as plain bytes, so it must not gain members that own
        // memory, such as a string; that is why the text sits in a fixed array.
        bool absent = false;
        ssize_t n = 0;
        char buf[33] = {};
    } r;
    // Contains no device name, so all ports share one entry.
    static const std::string kKey = "module/auto_fw_reset";
    if (!vn::read_once::kept(kKey, &r, sizeof r)) {
        plat::Fd fd = plat::Fd::open(kAutoFwReset[0], O_RDONLY);
        // Saved now because fd is replaced by the second attempt, and both errors are needed
        // below.
        const int first = fd.error();
        if (!fd) fd = plat::Fd::open(kAutoFwReset[1], O_RDONLY);
        if (!fd) {
            // Absence is kept only when both names are truly missing. Another error, such as
            // denied permission, may pass, so it is not remembered and the next call tries again.
            if (first == -ENOENT && fd.error() == -ENOENT) {
                r.absent = true;
                vn::read_once::keep(kKey, &r, sizeof r);
            }
            return VN_STATUS_SYSCALL_FAILED;
        }
        r.n = plat::read(fd.get(), r.buf, 32);
        // A failed read is not kept either, so the next call reads the file anew.
        if (r.n < 0) return VN_STATUS_SYSCALL_FAILED;
        vn::read_once::keep(kKey, &r, sizeof r);
    }
    // A remembered absence gives the same status as the call that discovered it.
    if (r.absent) return VN_STATUS_SYSCALL_FAILED;
    // Built from the stored length, which the checks above guarantee is not negative; a read of no
    // bytes gives an empty text.
    std::string text(r.buf, static_cast<size_t>(r.n));
    if (!text.empty()) text.pop_back();  // the line end
    // Only a plain "0" counts as disabled: "0\n" loses its line end and gives 0, while "1\n" gives
    // 1.
    vn::answer(answer, "Health Monitoring          [%u] { 1=Enabled, 0=Disabled }", text == "0" ? 0 : 1);
    return VN_STATUS_SUCCESS;
}

// Writes the module parameter, so the change applies to every port and not just to the one named
// by the handle.
VN_STATUS vn_set_auto_fw_reset(VN_ADAPTER_HANDLE, VN_UINT32 value) {
    if (value > 1) return VN_STATUS_INVALID_PARAM;
    bool readable = false;
    // At least one of the names must open for reading before a write is attempted.
    for (const char* p : kAutoFwReset) {
        if (plat::Fd::open(p, O_RDONLY)) {
            readable = true;
            break;
        }
    }
    if (!readable) return VN_STATUS_SYSCALL_FAILED;
    // Tries the names again in the same order, this time for writing; the first that opens is
    // used, which need not be the one found readable above.
    plat::Fd fd = plat::Fd::open(kAutoFwReset[0], O_RDWR);
    if (!fd) fd = plat::Fd::open(kAutoFwReset[1], O_RDWR);
    if (!fd) return VN_STATUS_SYSCALL_FAILED;
    // The value is sent as one digit without a line end, so a complete write is exactly 1 byte.
    ssize_t n = plat::write(fd.get(), value ? "1" : "0", 1);
    // Called after the write whether or not it succeeded, because vn_get_auto_fw_reset answers
    // from a kept copy that may no longer match the module.
    vn::read_once::setting_changed();
    return n == 1 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}
