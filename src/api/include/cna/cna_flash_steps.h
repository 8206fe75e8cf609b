// Steps of the API's flash calls that hold their rules apart from the
// adapter access around them, so each rule is one function.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cna/cna_flash.h"
#include "cna/cna_types.h"
#include "cna/cna_vnglue.h"

namespace cnaflash {

// A tool-library handle opened on an interface name, closed on every path.
struct ToolHandle {
    VN_ADAPTER_HANDLE h = nullptr;
    VN_STATUS open(const char* ifName) {
        std::string name(ifName);
        return cna_open_handle(name.data(), &h);
    }
    ~ToolHandle() {
        if (h) cna_close_handle(h);
    }
};

// *downgrade becomes whether the image's version (first three numbers of
// "%d.%d.%d") is below the adapter's; untouched when either text does not
// hold three numbers.
void compare_versions(const char* flashVersion, const char* imageVersion, CNA_BOOLEAN* downgrade);

// Waits for every port listed before a chip reset to come back with the same
// permanent MAC: up to `checks` fresh lists, `pauseMs` apart; then `settleMs`
// of settling. 0, or 44 when the ports never all came back (no settling).
using PortList = std::vector<CNA_MACADDR>;
CNA_STATUS wait_for_ports(const PortList& base, const std::function<CNA_STATUS(PortList&)>& take, unsigned checks,
                          unsigned pauseMs, unsigned settleMs);

// Sets a state on ports 0..count-1, all or none: the first failure restores
// every port already changed to its saved state and is the result.
struct PortState {
    std::function<CNA_STATUS(CNA_UINT32 port, CNA_UINT32* state)> get;
    std::function<CNA_STATUS(CNA_UINT32 port, CNA_UINT32 state)> set;
};
CNA_STATUS set_on_every_port(CNA_UINT32 count, CNA_UINT32 state, const PortState& ops);

// Boot information of an adapter from the physical ports given: the last
// port whose iSCSI mode is known gives flags and mode, any port booting from
// SAN sets that flag. 0 when at least one port was read, else the last
// failure (a read of nothing is no answer).
CNA_STATUS collect_boot_info(const CNA_UINT32* ports, size_t count,
                             const std::function<CNA_STATUS(CNA_UINT32 port, VNFU_BOOTINFO_T* info)>& read,
                             CNA_BOOTINFO_T* out);

// The NIC boot-code versions of a chain of `size` bytes at the start of a
// region, each image's two records read through `read` (`n` bytes from
// `off` into `out`: 0, or the status to give). Texts are "N/A" for a type
// the chain does not hold. 0; 28 at an image without valid headers (the
// texts of the images before it kept); a failed read's status with every
// text "N/A", as when the whole region could not be read. `hexForms`: the
// PXE and EFI texts in the hardware library's form, else "%.2d.%.2d";
// `who` names the caller in the log.
struct BootTexts {
    std::string pxe = "N/A", fcode = "N/A", efi = "N/A";
};
using ChainRead = std::function<CNA_STATUS(size_t off, size_t n, CNA_UINT8* out)>;
CNA_STATUS nic_boot_versions(size_t size, const ChainRead& read, bool hexForms, const char* who, BootTexts& texts);

}  // namespace cnaflash
