// Boot-code chains of PCI expansion-ROM images: the walk to the boot-code end
// in both generations, the version reader, the chain checks, the patches for
// an adapter and the chip-defaults carry-over, all on exactly the input's bytes.
#include "fuzz_support.h"

#include "flash/vnfu_bios.h"
#include "flash/vnfu_bootcode.h"
#include "flash/vnfu_components.h"
#include "flash/vnfu_rom.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto block = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(block.get(), data, size);
    const flash::Bytes chain(block.get(), size);

    auto end = vnfuGetBootCodeEnd(chain);
    if (end) lanvora_fuzz::check(*end <= size, "the boot-code end lies inside the chain");
    auto older_end = GetBootCodeEnd(chain);
    if (older_end) lanvora_fuzz::check(end == older_end, "the older walk ends where the newer one does");
    MultibootVersions v{};
    for (VN_UINT32 type : {0u, 1u, 2u, 4u}) vnfuGetImageBootVersions(chain, &v, type);
    vnfuValidateFCoEPciHeaders(chain, 0x8021);
    vnfuValidateiSCSIPciHeaders(chain, 0x8022);
    vnfuValidateNICPciHeaders(chain, 0x8020);
    flash::older::ValidateNICPciHeaders(chain, 0x8001);

    // The patches work on copies of exactly the same size.
    auto copy = std::make_unique<uint8_t[]>(size ? size : 1);
    const flash::MutableBytes work(copy.get(), size);
    for (VN_UINT16 device : {VN_UINT16{0x8021}, VN_UINT16{0x8022}, VN_UINT16{0x2031}, VN_UINT16{0x8001}}) {
        if (size) std::memcpy(copy.get(), data, size);
        vnfuUpdateAllPciHeaders(work, 0x1590, 0x0001, device, "FUZZ MODEL TEXT LONGER THAN THE FIELD");
        if (size) std::memcpy(copy.get(), data, size);
        vnfuUpdateiSCSIPciHeaders(work, 0x1590, 0x0001, device, "M");
        if (size) std::memcpy(copy.get(), data, size);
        flash::older::UpdateAllPciHeaders(work, 0x1590, 0x0001, device, "M");
    }
    if (size) std::memcpy(copy.get(), data, size);
    // The input as both the old boot code and the new chain.
    vnfuPreserveCHXDefaults(chain, work, 0x40000);
    return 0;
}
