// The register access layer: transport rows, the binding of one interface
// and CRB / memory transfers through the driver's sysfs files.
#include "driver/vn_read_once.h"
#include "driver/vn_regs.h"
#include "driver/vn_text.h"
#include "vn_handle_io.h"

#include "platform/platform.h"

#include <cassert>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The binding: one interface per process.
struct mksys_diag_struct {
    // Path of the bound device's diag_mode file. A zero first byte marks that nothing is bound,
    // which is what the later checks test.
    char diag_file_name[255];
    // Kept open so that diagnostic mode can be switched off on this device when another one is
    // bound.
    int diag_fd;
    // Serves both the 4-byte CRB transfers and the 8-byte IMB ones.
    int crb_fd;
    int mem_fd;
};
// Descriptors start at -1 because 0 is a valid one; the transfer helpers refuse negative values.
mksys_diag_struct mksys_diag = {{0}, -1, -1, -1};
// The pass (read_once::epoch()) in which the binding was last made or found
// again; 0 when none.
uint64_t mksys_bound_epoch = 0;
// The interface name that binding was made for: its folder's diag_mode is
// diag_file_name, so a later call naming it again builds no path to compare.
char mksys_bound_if[64] = {};

// Index into drvs; -1 until a row is selected and again after a selection that failed.
int drv_id = -1;
int tkr_debug_print = 0;
int tkr_debug_delay = 0;

// A transfer succeeds only when it moved every byte asked for. A read that
// moved some bytes did reach the chip (a register that acts on being read
// has acted): kPartialRead tells it from one that never got there.
constexpr int kPartialRead = -2;
// For a 4-byte read, 4 bytes give 0, 2 bytes give kPartialRead, and 0 bytes or an error give -1.
int whole_pread(int fd, void* buf, uint32_t size, uint64_t off) {
    if (fd < 0) return -1;
    ssize_t n = plat::pread(fd, buf, size, off);
    if (n > 0 && static_cast<uint64_t>(n) < size) return kPartialRead;
    // The sign is tested before the cast, since -1 cast to unsigned would become a huge count.
    return n >= 0 && static_cast<uint64_t>(n) == size ? 0 : -1;
}
// A short write is a plain failure, although some bytes may already have gone out.
int whole_pwrite(int fd, const void* buf, uint32_t size, uint64_t off) {
    if (fd < 0) return -1;
    ssize_t n = plat::pwrite(fd, buf, size, off);
    return n >= 0 && static_cast<uint64_t>(n) == size ? 0 : -1;
}

// ---- the nic transport -------------------------------------------------------

int tkr_ppd_init() { return -1; }  // no character device on this system

// The register address is used directly as the offset in the crb file.
int tkr_nic_read(uint64_t off, uint32_t size, void* buf) { return whole_pread(mksys_diag.crb_fd, buf, size, off); }
int tkr_nic_write(uint64_t off, uint32_t size, void* buf) { return whole_pwrite(mksys_diag.crb_fd, buf, size, off); }
int tkr_nic_mem_read(uint64_t off, uint32_t size, void* buf) { return whole_pread(mksys_diag.mem_fd, buf, size, off); }
int tkr_nic_mem_write(uint64_t off, uint32_t size, void* buf) { return whole_pwrite(mksys_diag.mem_fd, buf, size, off); }
// The port is ignored: the interface name alone selects the device.
int set_nic_if(const char* name, int) { return mksys_is_marlix_interface(name); }
// The driver's private configuration requests are not used: configuration
// space is read through the "config" attribute instead.
int tkr_nic_config_read(uint64_t, uint32_t, void*) { return -1; }
int tkr_nic_config_write(uint64_t, uint32_t, void*) { return -1; }
int tkr_nic_dma_to_card(uint64_t, uint32_t, void*) { return 0; }
int tkr_nic_dma_to_host(uint64_t, uint32_t, void*) { return 0; }
int tkr_nic_wait4work() { return -1; }
uint64_t tkr_nic_dma_base_addr() { return 0; }
uint64_t tkr_nic_dma_phys_base_addr() { return 0; }
void* tkr_nic_mmap() { return nullptr; }

// Its init refuses every time, so this row is never left selected and its null entries are never
// called.
constexpr drv_if_t kPpdRow = {tkr_ppd_init, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr,      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr,      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// The entries are positional and must follow the member order of drv_if_s. A null entry means the
// operation is absent, and the wrappers below test for it before calling.
constexpr drv_if_t kNicRow = {tkr_nic_init,
                              tkr_nic_read,
                              tkr_nic_write,
                              tkr_nic_mem_read,
                              tkr_nic_mem_write,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              set_nic_if,
                              tkr_nic_config_read,
                              tkr_nic_config_write,
                              tkr_nic_dma_to_card,
                              tkr_nic_dma_to_host,
                              tkr_nic_wait4work,
                              nullptr,
                              nullptr,
                              tkr_nic_dma_base_addr,
                              tkr_nic_dma_phys_base_addr,
                              tkr_nic_mmap,
                              nullptr};

// Tried in order at selection.
constexpr drv_if_t drvs[3] = {kPpdRow, kNicRow, kPpdRow};

// The selected row, selecting one first when none is; null when none can be.
const drv_if_t* row() {
    // The first register access or binding of a process may therefore trigger the whole selection,
    // including a first binding.
    if (drv_id < 0 && tkr_drv_init() != 0) return nullptr;
    return &drvs[drv_id];
}

// The member pointer names the operation to look up in the selected row. kPartialRead is passed
// through here, for the one caller that must know a short read reached the chip.
int rw_raw(drv_rw_fn drv_if_s::*op, uint64_t off, uint32_t size, void* buf) {
    const drv_if_t* r = row();
    if (!r || !(r->*op)) return -1;
    return (r->*op)(off, size, buf);
}
// Folds kPartialRead into -1, so ordinary callers see a single failure value.
int rw(drv_rw_fn drv_if_s::*op, uint64_t off, uint32_t size, void* buf) {
    const int rc = rw_raw(op, off, size, buf);
    return rc == kPartialRead ? -1 : rc;
}

void close_fd(int& fd) {
    if (fd >= 0) plat::close(fd);
    // Resetting to -1 keeps a closed number from being used or closed again after the system has
    // reused it.
    fd = -1;
}

}  // namespace

// ---- row selection and binding ---------------------------------------------------

int tkr_drv_init() {
    // With the present table, row 0 refuses and row 1 is chosen if an interface can be bound.
    // Otherwise all three fail and the result is 1.
    for (int i = 0; i < 3; ++i) {
        drv_id = i;
        if (drvs[i].drv_init && drvs[i].drv_init() == 0) return 0;
    }
    // Undoes the index set in the loop, so that row() tries again at the next call instead of
    // using a row that failed.
    drv_id = -1;
    return 1;
}

int tkr_selected_transport() { return drv_id; }

// Selecting this transport also binds: the first listed interface that passes the check becomes
// the bound one. A set_tkr_interface call for another name then replaces it.
int tkr_nic_init() {
    std::vector<std::string> names;
    if (plat::list_dir("/sys/class/net", names) != 0) return 1;
    for (const auto& n : names)
        if (mksys_is_marlix_interface(n.c_str()) == 0) return 0;
    return 1;
}

// More than a check: on success the interface becomes the process's binding. Everything that can
// fail is done on local descriptors first, so a failure leaves the previous binding in place.
int mksys_is_marlix_interface(const char* if_name) {
    // Within a pass every flash read binds its interface, most often the one
    // bound already: what that binding checked and opened still holds, and
    // its diagnostic mode is on.
    const uint64_t epoch = vn::read_once::epoch();
    // Epoch 0 never takes this shortcut, so calls made then go through the full check and reopen
    // the files.
    if (epoch != 0 && epoch == mksys_bound_epoch && mksys_diag.diag_fd >= 0 && if_name && mksys_bound_if[0] &&
        std::strcmp(if_name, mksys_bound_if) == 0)
        return 0;
    plat::Fd vendor = plat::open_device_attr(if_name, "vendor", O_RDONLY);
    if (!vendor) return -1;
    char buf[8] = {};
    ssize_t n = plat::read(vendor.get(), buf, sizeof buf);
    static const char kMaker[8] = {'0', 'x', '1', '0', '7', '7', '\n', '\0'};
    // The buffer starts zeroed and all 8 bytes are compared, so the text must end right after its
    // newline: "0x1077\n" matches, "0x10770\n" does not.
    if (n < 0 || std::memcmp(buf, kMaker, sizeof kMaker) != 0) return -1;
    std::string diag_path = plat::device_attr_path(if_name, "diag_mode");
    plat::Fd diag = plat::Fd::open(diag_path, O_RDWR);
    if (!diag) return -1;
    plat::Fd crb = plat::open_device_attr(if_name, "crb", O_RDWR);
    if (!crb) return -1;
    plat::Fd mem = plat::open_device_attr(if_name, "mem", O_RDWR);
    if (!mem) return -1;
    // The last step that can fail. It comes before the old binding is touched, so the old
    // descriptors are still usable if it does.
    if (plat::write(diag.get(), "1", 1) != 1) return -1;
    if (mksys_diag.diag_file_name[0]) {
        // Only a different device is switched back to "0". Doing so for the same path would turn
        // off the mode just turned on above.
        if (diag_path != mksys_diag.diag_file_name && mksys_diag.diag_fd >= 0)
            plat::pwrite(mksys_diag.diag_fd, "0", 1, 0);
        // All three are closed before the new ones are stored, or each rebinding would leak
        // descriptors.
        close_fd(mksys_diag.diag_fd);
        close_fd(mksys_diag.crb_fd);
        close_fd(mksys_diag.mem_fd);
    }
    vn::text::copy_cut(mksys_diag.diag_file_name, sizeof mksys_diag.diag_file_name, diag_path.data(),
                       diag_path.size());
    // The binding keeps these open until the next binding or the cleanup.
    mksys_diag.diag_fd = diag.release();
    mksys_diag.crb_fd = crb.release();
    mksys_diag.mem_fd = mem.release();
    mksys_bound_epoch = epoch;
    // A name too long to keep is bound again at every call, as before.
    if (std::strlen(if_name) < sizeof mksys_bound_if) std::strcpy(mksys_bound_if, if_name);
    else mksys_bound_if[0] = '\0';
    return 0;
}

int mksys_has_sysfs_diag() { return mksys_diag.diag_file_name[0] ? 0 : -1; }

// The flash word cache uses this path as the device's identity. It points into the binding itself,
// so the text changes with the next binding; copy it to keep it.
const char* tkr_bound_device() { return mksys_diag.diag_file_name[0] ? mksys_diag.diag_file_name : nullptr; }

// Any non-zero result is failure: 1 when no transport can be selected, -1 when the row cannot bind
// or refuses the name.
int set_tkr_interface(const char* name, int port) {
    const drv_if_t* r = row();
    if (!r) return 1;
    if (!r->set_if) return -1;
    return r->set_if(name, port);
}

// ---- transfers ---------------------------------------------------------------------

namespace {

// One trace line per CRB read that answered, the semaphore reads included.
void trace_crb_read(int rc, uint32_t reg, uint32_t value) {
    if (tkr_debug_print && rc == 0) plat::console_printf(1, "CRB:  0x%08x == 0x%08x\n", reg, value);
}

}  // namespace

// Returns 0 only when all four bytes arrived; *value is not to be used otherwise.
int tkr_crb_read(uint32_t reg, uint32_t* value) {
    if (!value) return -1;
    int rc = rw(&drv_if_s::crb_read, reg, 4, value);
    trace_crb_read(rc, reg, *value);
    return rc;
}

// Lets the semaphore code tell two failures apart. A 2-byte answer returns -1 with *reached true,
// so a grant may have been made; a read that moved nothing returns -1 with *reached false.
int tkr_crb_read_reached(uint32_t reg, uint32_t* value, bool* reached) {
    if (!value || !reached) return -1;
    const int rc = rw_raw(&drv_if_s::crb_read, reg, 4, value);
    *reached = rc == 0 || rc == kPartialRead;
    trace_crb_read(rc, reg, *value);
    return rc == 0 ? 0 : -1;
}

// A failure gives 0xFFFFFFFF, which looks the same as a register holding that value. Use
// tkr_crb_read where the difference matters.
uint32_t tkr_crb_read_val(uint32_t reg) {
    uint32_t v = 0;
    return tkr_crb_read(reg, &v) == 0 ? v : 0xFFFFFFFFu;
}

int tkr_crb_write(uint32_t reg, const uint32_t* value) {
    if (!value) return -1;
    // Printed before the transfer, so a write that then fails is traced too; reads are traced only
    // after they succeed.
    if (tkr_debug_print) plat::console_printf(1, "CRB:  0x%08x <- 0x%08x\n", reg, *value);
    // The row's functions share one signature with a non-const buffer, so a copy is handed over
    // instead of the caller's value.
    uint32_t v = *value;
    return rw(&drv_if_s::crb_write, reg, 4, &v);
}

// The signed value keeps its bit pattern: -1 is written as 0xFFFFFFFF. With tracing on, it prints
// its own line and then the one from tkr_crb_write.
int tkr_crb_writelit(uint32_t reg, int32_t value) {
    if (tkr_debug_print) plat::console_printf(1, "LINE =%d FILE=%s\n", __LINE__, __FILE__);
    uint32_t v = static_cast<uint32_t>(value);
    return tkr_crb_write(reg, &v);
}

int tkr_imb_read(uint32_t off, uint64_t* value) {
    if (!value) return -1;
    // IMB transfers use the CRB operation with 8 bytes, hence the same file. The trace shows the
    // low half first.
    int rc = rw(&drv_if_s::crb_read, off, 8, value);
    if (tkr_debug_print && rc == 0)
        plat::console_printf(1, "IMB:  0x%08x/0x%08x == 0x%08x/0x%08x\n", off, 0u, static_cast<uint32_t>(*value),
                    static_cast<uint32_t>(*value >> 32));
    return rc;
}

int tkr_imb_write(uint32_t off, const uint64_t* value) {
    if (!value) return -1;
    if (tkr_debug_print)
        plat::console_printf(1, "IMB:  0x%08x/0x%08x <- 0x%08x/0x%08x\n", off, 0u, static_cast<uint32_t>(*value),
                    static_cast<uint32_t>(*value >> 32));
    uint64_t v = *value;
    return rw(&drv_if_s::crb_write, off, 8, &v);
}

int tkr_imb_block_read(uint32_t off, uint64_t* buf, uint32_t n) {
    // The limit keeps 8 * n within 32 bits: 0x1FFFFFFF gives 0xFFFFFFF8, while 0x20000000 would
    // wrap to 0.
    if (!buf || n > 0x1FFFFFFFu) return -1;
    return rw(&drv_if_s::crb_read, off, 8 * n, buf);
}

int tkr_imb_block_write(uint32_t off, const uint64_t* buf, uint32_t n) {
    if (!buf || n > 0x1FFFFFFFu) return -1;
    // The cast only satisfies the shared signature; the nic write passes the buffer on as const.
    return rw(&drv_if_s::crb_write, off, 8 * n, const_cast<uint64_t*>(buf));
}

int tkr_imb_writelit64(uint32_t off, uint64_t value) { return tkr_imb_write(off, &value); }

// Goes through the mem file rather than crb, with a 64-bit address.
int tkr_data_read(uint64_t addr, uint64_t* value) {
    if (!value) return -1;
    int rc = rw(&drv_if_s::mem_read, addr, 8, value);
    if (tkr_debug_print && rc == 0)
        plat::console_printf(1, "DATA: 0x%09llx == 0x%016llx\n", static_cast<unsigned long long>(addr),
                    static_cast<unsigned long long>(*value));
    return rc;
}

int tkr_data_write(uint64_t addr, const uint64_t* value) {
    if (!value) return -1;
    if (tkr_debug_print)
        plat::console_printf(1, "DATA: 0x%09llx <= 0x%016llx\n", static_cast<unsigned long long>(addr),
                    static_cast<unsigned long long>(*value));
    uint64_t v = *value;
    return rw(&drv_if_s::mem_write, addr, 8, &v);
}

int tkr_data_writelit64(uint64_t addr, uint64_t value) {
    if (tkr_debug_print)
        plat::console_printf(1, "DATA: 0x%09llx <- 0x%016llx\n", static_cast<unsigned long long>(addr),
                    static_cast<unsigned long long>(value));
    // Calls the transport directly instead of tkr_data_write, so one write leaves one trace line,
    // marked "<-" rather than "<=".
    return rw(&drv_if_s::mem_write, addr, 8, &value);
}

// The nic row refuses configuration requests, so this returns -1 with it.
int tkr_pci_config_read(uint32_t off, uint32_t size, void* buf) {
    return rw(&drv_if_s::config_read, off, size, buf);
}
int tkr_pci_config_write(uint32_t off, uint32_t size, const void* buf) {
    return rw(&drv_if_s::config_write, off, size, const_cast<void*>(buf));
}

int tkr_db_read(uint64_t addr, uint32_t size, void* buf) {
    // Only 1, 2, 4 and 8 bytes are accepted; a size of 3 is reported and refused before a
    // transport is looked up. The nic row supplies no doorbell-style entry for db_read, so valid
    // sizes also end in -1 there.
    if (size != 1 && size != 2 && size != 4 && size != 8) {
        plat::console_printf(1, "DB: invalid size: 0x%x\n", size);
        return -1;
    }
    return rw(&drv_if_s::db_read, addr, size, buf);
}
int tkr_db_write(uint64_t, uint32_t, const void*) { return -1; }
int tkr_io_read(uint64_t, uint32_t, void*) { return -1; }
int tkr_io_write(uint64_t, uint32_t, const void*) { return -1; }
int tkr_dma_to_card(uint64_t off, uint32_t size, void* buf) { return rw(&drv_if_s::dma_to_card, off, size, buf); }
int tkr_dma_to_host(uint64_t off, uint32_t size, void* buf) { return rw(&drv_if_s::dma_to_host, off, size, buf); }

int tkr_xport_wait4work() {
    const drv_if_t* r = row();
    return r && r->wait4work ? r->wait4work() : -1;
}
uint64_t tkr_dma_base_addr() {
    const drv_if_t* r = row();
    // 0 stands both for no transport and for a row without a base address.
    return r && r->dma_base_addr ? r->dma_base_addr() : 0;
}
uint64_t tkr_dma_phys_base_addr() {
    const drv_if_t* r = row();
    return r && r->dma_phys_base_addr ? r->dma_phys_base_addr() : 0;
}
uint64_t tkr_dma_buff_size() {
    const drv_if_t* r = row();
    return r && r->dma_buff_size ? r->dma_buff_size() : 0;
}
void* my_mmap() {
    const drv_if_t* r = row();
    return r && r->my_mmap ? r->my_mmap() : nullptr;
}

// ---- trace switch, transport lock, shadow area ---------------------------------------

int tkr_crb_debug(int prints, int) {
    // The previous setting is returned so that a caller can put it back afterwards.
    int old = tkr_debug_print;
    tkr_debug_print = prints;
    tkr_debug_delay = 0;
    return old;
}

namespace {
// A lock that its holder may take again. The mutex guards only this bookkeeping and is free while
// the transport lock is held; count is the nesting depth, and holder means something only while
// count is above 0.
struct g_lock_s {
    std::mutex xport;
    std::condition_variable cond;
    uint32_t count = 0;
    std::thread::id holder;
};
g_lock_s g_lock_t;
}  // namespace

unsigned long tkr_xport_lock() {
    std::unique_lock<std::mutex> l(g_lock_t.xport);
    auto me = std::this_thread::get_id();
    // Without this test a nested call would wait for a count that its own thread is keeping above
    // 0.
    if (g_lock_t.count > 0 && g_lock_t.holder == me) {
        ++g_lock_t.count;
        return 0;
    }
    // The wait gives up the mutex while it sleeps, so the holder can get in to unlock. The
    // condition is tested again after each wake-up.
    g_lock_t.cond.wait(l, [] { return g_lock_t.count == 0; });
    g_lock_t.count = 1;
    g_lock_t.holder = me;
    return 0;
}

void tkr_xport_unlock(unsigned long) {
    std::unique_lock<std::mutex> l(g_lock_t.xport);
    // Unlocking a lock this thread does not hold is a programming error.
    if (g_lock_t.count == 0 || g_lock_t.holder != std::this_thread::get_id()) panic("tkr_xport_unlock: not held");
    // After two locks by one thread, the first unlock leaves count at 1 and others keep waiting;
    // the second frees it. Waking one waiter is enough, as only one can take the lock.
    if (--g_lock_t.count == 0) {
        g_lock_t.holder = std::thread::id();
        g_lock_t.cond.notify_one();
    }
}

void* tkr_epg_shadow_init() {
    // Static, so the returned address stays valid between calls and the caller must not free it.
    static std::vector<unsigned char> block;
    constexpr size_t kBlock = 3966976;
    constexpr size_t kShadow = 0x3C8000;
    if (block.empty()) block.resize(kBlock);
    auto start = reinterpret_cast<uintptr_t>(block.data());
    // Rounds down to a 2048-byte boundary, then steps one up: 0x1234 becomes 0x1800, and an
    // already aligned 0x1000 also becomes 0x1800.
    uintptr_t aligned = (start & ~static_cast<uintptr_t>(0x7FF)) + 0x800;
    // The block is exactly 2048 bytes larger than the shadow area, so even the largest step, from
    // an aligned start, just fits.
    assert(aligned + kShadow <= start + kBlock);
    // Every call refills the area, wiping what earlier users stored in it.
    std::memset(reinterpret_cast<void*>(aligned), 0xEF, kShadow);
    return reinterpret_cast<void*>(aligned);
}

// Never returns. tkr_xport_unlock relies on this: going on would decrement a count that may be 0
// or belong to another thread.
void panic(const char* errstr) {
    plat::console_printf(2, "%s\n", errstr ? errstr : "panic");
    std::abort();
}
