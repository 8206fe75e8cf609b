// The R4V chip's SPI flash controller: the hardware semaphores, flash
// commands one 32-bit word at a time, and the flash's protection bits.
// Every register access goes to the interface the caller has bound.
#include "driver/vn_flash.h"
#include "driver/vn_read_once.h"
#include "driver/vn_regs.h"
#include "platform/platform.h"

namespace {

// Semaphores and the lock-holder mark.
constexpr uint32_t kFlashSemLock = 0x611C010;
constexpr uint32_t kFlashSemUnlock = 0x611C014;
constexpr uint32_t kLockHolder = 0x8202100;
constexpr uint32_t kLockHolderId = 0x6A106A1;
constexpr uint32_t kPcieSemLock = 0x61FC140;
constexpr uint32_t kPcieSemUnlock = 0x61FC144;

// Flash controller.
constexpr uint32_t kRomStatus = 0x9300004;
constexpr uint32_t kRomInstr = 0x9310004;
constexpr uint32_t kRomAddr = 0x9310008;
constexpr uint32_t kRomWdata = 0x931000C;
constexpr uint32_t kRomAbyteCnt = 0x9310010;
constexpr uint32_t kRomDummyCnt = 0x9310014;
constexpr uint32_t kRomRdata = 0x9310018;
constexpr uint32_t kRomDirectBase = 0x9310028;
constexpr uint32_t kRomDirectWindow = 0x9350000;

constexpr uint32_t kStatusDone = 0x2;
constexpr uint32_t kStatusBusy = 0x4;

enum : int32_t {
    kOpWrsr = 0x01,
    kOpPp = 0x02,
    kOpWrdi = 0x04,
    kOpRdsr = 0x05,
    kOpWren = 0x06,
    kOpFastRead = 0x0B,
    kOpBulkErase = 0xC7,
    kOpSectorErase = 0xD8,
};

constexpr uint32_t kSrWip = 0x01;
constexpr uint32_t kSrWel = 0x02;
constexpr uint32_t kSrProtect = 0x08;
constexpr uint32_t kSrSrwd = 0x80;

constexpr int kRomPollLimit = 2000000;
constexpr int kFlashSemWaits = 300;
constexpr uint64_t kFlashSemWaitMs = 100;
constexpr int kPcieSemWaits = 10000;
constexpr uint64_t kPcieSemWaitMs = 1;
constexpr int kRomLockedMark = 123;

constexpr uint32_t kPegHalt[] = {0x710003C, 0x720003C, 0x730003C, 0x740003C};
constexpr uint32_t kPegResume[] = {0x7100030, 0x7200030, 0x7300030, 0x7400030};

// Every register access is checked: a failed write must not let the next
// flash command go ahead (it would act on whatever address or data the
// controller held before), and a failed read is never taken as data.
bool put(uint32_t reg, uint32_t value) { return tkr_crb_writelit(reg, static_cast<int32_t>(value)) == 0; }
bool get(uint32_t reg, uint32_t& value) { return tkr_crb_read(reg, &value) == 0; }

// Polls the controller status for `bit`: 0 seen, -1 not seen in time or the
// status unreadable.
int wait_status_bit(uint32_t bit) {
    for (int i = 0; i < kRomPollLimit; ++i) {
        uint32_t v = 0;
        if (!get(kRomStatus, v)) return -1;
        if (v & bit) return 0;
    }
    return -1;
}

// The busy bit may come and go before the first poll, so not seeing it is
// no failure; an unreadable status is.
int wait_busy_seen() {
    for (int i = 0; i < kRomPollLimit; ++i) {
        uint32_t v = 0;
        if (!get(kRomStatus, v)) return -1;
        if (v & kStatusBusy) return 0;
    }
    return 0;
}

// A release whose read did not reach the chip is tried again.
constexpr int kReleaseTries = 3;
int release_semaphore(uint32_t reg) {
    for (int i = 0; i < kReleaseTries; ++i) {
        uint32_t v = 0;
        if (get(reg, v)) return 0;
    }
    return -1;
}

// Both semaphores: a first read of 1 is granted at once; any other value
// costs one wait, after which a non-zero read counts as granted. A read
// that failed counts as a wait; but one that reached the chip short was
// granted when the bytes that came back (the low ones, which carry the
// grant) are not zero, and a grant nobody knows of is never given back: it
// is released first. A zero there is another holder's, left alone. A run
// told to end stops waiting for another holder, unless it is in a write
// sequence that has begun writing: that one keeps the bound, so that the
// rest of its writes and restores are made.
int take_semaphore(uint32_t lock, uint32_t unlock, int max_waits, uint64_t wait_ms) {
    for (int waits = 0;; ++waits) {
        uint32_t v = 0;
        bool reached = false;
        const bool ok = tkr_crb_read_reached(lock, &v, &reached) == 0;
        if (!ok && reached && v != 0) release_semaphore(unlock);
        if (ok && v == 1) return 0;
        if (waits >= max_waits) return -1;
        const bool granted = ok && v != 0;  // once its wait is over
        if (!granted && plat::interrupted()) return -1;
        plat::sleep_ms(wait_ms);
        if (granted) return 0;
    }
}

}  // namespace

int g_rom_locked = 0;

int rom_lock() {
    if (take_semaphore(kFlashSemLock, kFlashSemUnlock, kFlashSemWaits, kFlashSemWaitMs) != 0) return -1;
    g_rom_locked = kRomLockedMark;
    // A write the last holder left unfinished (it failed, or died) must end
    // first: until then the flash ignores commands and reads give no data.
    if (!put(kLockHolder, kLockHolderId) || rom_wip_poll() != 0) {
        rom_unlock();
        return -1;
    }
    return 0;
}

int rom_unlock() {
    g_rom_locked = 0;
    return release_semaphore(kFlashSemUnlock);
}

int rom_cleanup_lock() {
    if (g_rom_locked == kRomLockedMark) rom_unlock();
    return 0;
}

VN_STATUS vn_rom_lock() { return rom_lock() == 0 ? VN_STATUS_SUCCESS : VN_STATUS_OUT_OF_RANGE; }

int vn_pcie_sem_lock() { return take_semaphore(kPcieSemLock, kPcieSemUnlock, kPcieSemWaits, kPcieSemWaitMs); }

int vn_pcie_sem_unlock() { return release_semaphore(kPcieSemUnlock); }

int wait_rom_done() { return wait_status_bit(kStatusDone); }
int wait_rom_busy() { return wait_status_bit(kStatusBusy); }

int do_rom_rdsr(VN_UINT32* val) {
    if (!put(kRomInstr, kOpRdsr) || wait_busy_seen() != 0 || wait_rom_done() != 0) return -1;
    uint32_t v = 0;
    if (!get(kRomRdata, v)) return -1;
    *val = v;
    return 0;
}

int rom_wren() {
    if (wait_busy_seen() != 0 || !put(kRomAbyteCnt, 0) || !put(kRomInstr, kOpWren) || wait_busy_seen() != 0 ||
        wait_rom_done() != 0)
        return -1;
    VN_UINT32 sr = 0;
    if (do_rom_rdsr(&sr) != 0) return -1;
    return (sr & kSrWel) ? 0 : -1;
}

int rom_wrdi() {
    if (!put(kRomInstr, kOpWrdi)) return -1;
    return wait_rom_done();
}

int rom_wip_poll() {
    if (!put(kRomAbyteCnt, 0)) return -1;
    for (int i = 0; i < kRomPollLimit; ++i) {
        VN_UINT32 sr = 0;
        int rc = do_rom_rdsr(&sr);
        if (rc != 0) return rc;
        if (!(sr & kSrWip)) return 0;
    }
    return -1;
}

int rom_wrsr(VN_UINT32 data) {
    if (!vn::read_once::flash_changed()) return -1;
    if (rom_wren() != 0 || !put(kRomWdata, data) || !put(kRomInstr, kOpWrsr) || wait_rom_done() != 0) return -1;
    return rom_wip_poll();
}

// An erase that goes ahead without confirmed write enable reports success on
// a flash that ignored it; it is refused instead.
int do_rom_se(VN_UINT32 addr) {
    if (!vn::read_once::flash_changed()) return -1;
    if (rom_wren() != 0 || !put(kRomAddr, addr) || !put(kRomAbyteCnt, 3) || !put(kRomInstr, kOpSectorErase) ||
        wait_rom_done() != 0)
        return -1;
    return rom_wip_poll();
}

int rom_se(VN_UINT32 addr) { return do_rom_se(addr); }

int do_rom_be(VN_UINT32 addr) {
    if (!vn::read_once::flash_changed()) return -1;
    if (rom_wren() != 0 || !put(kRomAddr, addr) || !put(kRomInstr, kOpBulkErase) || wait_rom_done() != 0) return -1;
    return rom_wip_poll();
}

int do_rom_indirect_read(VN_UINT32 addr, VN_UINT32* data) {
    if (!put(kRomAddr, addr) || !put(kRomAbyteCnt, 3) || !put(kRomDummyCnt, 0) || !put(kRomInstr, kOpFastRead) ||
        wait_busy_seen() != 0 || wait_rom_done() != 0 || !put(kRomAbyteCnt, 0) || !put(kRomDummyCnt, 0))
        return -1;
    uint32_t v = 0;
    if (!get(kRomRdata, v)) return -1;
    *data = v;
    return 0;
}

int do_rom_fast_read_inline(VN_UINT32 addr, VN_UINT32* data) { return do_rom_indirect_read(addr, data); }
// Within a pass over the adapters a word of the bound device's flash is read
// from the chip once.
int do_rom_fast_read(VN_UINT32 addr, VN_UINT32* data) {
    const char* device = tkr_bound_device();
    if (vn::read_once::kept_word(device, addr, *data)) return 0;
    int rc = do_rom_fast_read_inline(addr, data);
    if (rc == 0) vn::read_once::keep_word(device, addr, *data);
    return rc;
}

int do_rom_direct_read(VN_UINT32 addr, VN_UINT32* data) {
    uint32_t v = 0;
    if (!put(kRomDirectBase, addr & 0xFFFF0000u) || !get(kRomDirectWindow + (addr & 0xFFFF), v)) return -1;
    *data = v;
    return 0;
}

int do_rom_fast_write(VN_UINT32 addr, VN_UINT32 data) {
    if (!vn::read_once::flash_changed()) return -1;
    if (rom_wren() != 0 || !put(kRomWdata, data) || !put(kRomAddr, addr) || !put(kRomAbyteCnt, 3) ||
        !put(kRomInstr, kOpPp) || wait_busy_seen() != 0 || wait_rom_done() != 0)
        return -1;
    return rom_wip_poll();
}

int rom_rdsr(VN_UINT32* val) {
    if (rom_lock() != 0) return -1;
    int rc = do_rom_rdsr(val);
    rom_unlock();
    return rc;
}

int rom_be(VN_UINT32 addr) {
    if (rom_lock() != 0) return -1;
    int rc = do_rom_be(addr);
    rom_unlock();
    return rc;
}

int rom_fast_read(VN_UINT32 addr, VN_UINT32* data) {
    if (rom_lock() != 0) return -1;
    int rc = do_rom_fast_read(addr, data);
    rom_unlock();
    return rc;
}

int rom_direct_read(VN_UINT32 addr, VN_UINT32* data) {
    if (rom_lock() != 0) return -1;
    int rc = do_rom_direct_read(addr, data);
    rom_unlock();
    return rc;
}

int rom_fast_write(VN_UINT32 addr, VN_UINT32 data) {
    if (rom_lock() != 0) return -1;
    int rc = do_rom_fast_write(addr, data);
    rom_unlock();
    return rc;
}

VN_STATUS flash_unlock() {
    int rc1 = rom_wrsr(0);
    int rc2 = rom_wren();
    return (rc1 != 0 || rc2 != 0) ? VN_STATUS_NOT_APPLICABLE_PORT_TYPE : VN_STATUS_SUCCESS;
}

VN_STATUS flash_lock() {
    VN_UINT32 sr = 0;
    int rc = rom_rdsr(&sr);
    if (rc != 0) return static_cast<VN_STATUS>(rc);
    if (rom_wrsr(sr | kSrProtect) == 0) rom_wip_poll();
    return rom_wrdi() != 0 ? VN_STATUS_OUT_OF_RANGE : VN_STATUS_SUCCESS;
}

VN_STATUS check_flash_lock(char*) {
    VN_UINT32 sr = 0;
    int rc = rom_rdsr(&sr);
    if (rc != 0) return static_cast<VN_STATUS>(rc);
    if (!(sr & kSrSrwd)) return VN_STATUS_SUCCESS;
    if (rom_wrsr(sr & 0x7F) == 0) rom_wip_poll();
    rom_wrdi();
    rc = rom_rdsr(&sr);
    if (rc != 0) return static_cast<VN_STATUS>(rc);
    return (sr & kSrSrwd) ? VN_STATUS_DRIVER_NOT_INSTALLED : VN_STATUS_SUCCESS;
}

void halt_pegs() {
    for (uint32_t reg : kPegHalt) tkr_crb_writelit(reg, 1);
}

void resume_pegs() {
    for (uint32_t reg : kPegResume) tkr_crb_writelit(reg, static_cast<int32_t>(tkr_crb_read_val(reg)));
}
