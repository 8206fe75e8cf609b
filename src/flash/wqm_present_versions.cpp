// The adapter's present boot-code and firmware versions, written to the
// library log before an image is validated against it.
#include <cstdio>
#include <cstring>
#include <string>

#include "wqm_internal.h"

namespace {

using wqmflash::log;

// Logs the versions a device node already holds: option ROM and driver firmware for any device,
// then the flash versions for adapters that pass a type test. Text fields go through the cleaner,
// byte fields through the two small formatters. The result is 0 on every path, so the log lines
// are the only outcome to look for.
constexpr size_t kText = 32;

// The node's text cleaned of control characters; as read when the API
// handed over no cleaner.
std::string cleaned(const WQ_INT8* text, size_t size) {
    // strnlen bounds the read, so a field filled to its last byte without a terminator is read no
    // further than its size.
    std::string raw(text, strnlen(text, size));
    char out[kText] = {};
    if (wqmFlashOps().CleanStr) {
        if (wqmFlashOps().CleanStr(raw.c_str(), out, sizeof out) != 0) return {};
        return out;
    }
    return raw;
}

std::string two_parts(const WQ_UINT8* v) { return wqmflash::format("%d.%02d", v[0], v[1]); }
std::string three_parts(const WQ_UINT8* v) { return wqmflash::format("%d.%02d.%02d", v[0], v[1], v[2]); }

}  // namespace

int32_t GetHBAOptionROMimageVersions(WQMDevice* pDeviceIter, flash::older::MultibootVersions*) {
    if (!pDeviceIter) return 0;
    const WQM_FLASH_OPS& ops = wqmFlashOps();
    const DEVICENODEPROPERTY& node = pDeviceIter->DeviceNodeProperty;

    char rom[kText] = {};
    std::snprintf(rom, sizeof rom, "%s", cleaned(node.OptionRomVersion, sizeof node.OptionRomVersion).c_str());
    if (ops.getVersion) ops.getVersion(rom);
    const bool fcode = ops.isFcodeVersion && ops.isFcodeVersion(rom);
    log(WQM_LOG_INFO, fcode ? "FCode Version                  : %s" : "BIOS Version                   : %s", rom);
    log(WQM_LOG_INFO, "Driver Firmware Version        : %s",
        cleaned(node.FirmwareVersion, sizeof node.FirmwareVersion).c_str());

    const int chx = wqmflash::chx_type(pDeviceIter);
    const int gen = ops.Get4GbAnd8GbCHXType ? ops.Get4GbAnd8GbCHXType(pDeviceIter) : 0;
    if (!(chx == 5 || chx == 7 || gen > 0)) return 0;
    const WQ_UINT32 valid = node.BIValid;
    log(WQM_LOG_INFO, "Flash BIOS Version             : %s", rom);
    // Bits of BIValid tell which version fields are filled: 4 for FCode, 2 for EFI, 1 for
    // firmware; a clear bit logs N/A. With gen above 0 the bytes 3, 7, 1 print as 3.07, otherwise
    // as 3.07.01.
    const std::string fc = !(valid & 0x4) ? "N/A" : gen > 0 ? two_parts(node.BIFCodeVersion) : three_parts(node.BIFCodeVersion);
    log(WQM_LOG_INFO, "Flash FCode Version            : %s", fc.c_str());
    log(WQM_LOG_INFO, "Flash EFI Version              : %s",
        (valid & 0x2) ? two_parts(node.BIEfiVersion).c_str() : "N/A");
    if (chx > 7)
        log(WQM_LOG_INFO, "Flash Firmware Version         : %s",
            (valid & 0x1) ? three_parts(node.BIFwVersion).c_str() : "N/A");
    return 0;
}
