// The flash layout table as the adapters hold it: the input is written over
// the table's place in the simulated Kestra and R4V adapters' flash, then the
// regions it names are looked up and read (VPD fields, firmware versions,
// region sizes) through the adapter code.
#include "fuzz_support.h"

#include "driver/vn_flash.h"
#include "driver/vn_read_once.h"
#include "driver/vn_regs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr VN_UINT32 kFlashSize = 4u << 20;

// Puts the input at the table's address, followed by erased flash to the end
// of the table's room (the host is put back before each input, so every run
// starts from the same flash).
void write_table(const std::string& adapter, const uint8_t* data, size_t size) {
    constexpr size_t kTableRoom = 0x1000;
    const size_t room = kFlashSize - VN_FLASH_LAYOUT_ADDR;
    // One buffer for the run: a fresh block an input costs more than the write.
    static std::vector<uint8_t> area;
    area.assign(std::min(room, std::max(size, kTableRoom)), 0xFF);
    std::memcpy(area.data(), data, std::min(size, area.size()));
    lanvora_fuzz::check(plat::pwrite(lanvora_fuzz::flash_image(adapter), area.data(), area.size(),
                                     VN_FLASH_LAYOUT_ADDR) == static_cast<ssize_t>(area.size()),
                        "the simulated flash takes the table");
}

// The words of an R4V table of `declared` bytes after its header, from the
// simulated flash into the pass.
void keep_table_body(VN_UINT32 declared) {
    static const std::string device = [] {
        char r4v[] = "eth1";
        FLASH_LAYOUT_TABLE* flt = nullptr;
        VN_UINT32 size = 0;
        if (vn_r4v_get_flt(r4v, &flt, &size) == VN_STATUS_SUCCESS) vn_r4v_freemem(flt);
        const char* bound = tkr_bound_device();  // as the readers bind it
        return std::string(bound ? bound : "");
    }();
    constexpr VN_UINT32 kHeader = 8;
    if (device.empty() || declared <= kHeader) return;
    std::vector<uint32_t> words((declared - kHeader + 3) / 4);
    const size_t bytes = 4 * words.size();
    lanvora_fuzz::check(plat::pread(lanvora_fuzz::flash_image("r4v0"), words.data(), bytes,
                                    VN_FLASH_LAYOUT_ADDR + kHeader) == static_cast<ssize_t>(bytes),
                        "the simulated flash reads");
    vn::read_once::keep_words(device.c_str(), VN_FLASH_LAYOUT_ADDR + kHeader, words.data(), words.size());
}

void check_text(const char* text, size_t size) {
    lanvora_fuzz::check(std::memchr(text, '\0', size) != nullptr, "text ends within its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::Input input;
    write_table("kestra0", data, size);
    write_table("r4v0", data, size);
    // One pass over the adapters, as the tool makes when it lists ports:
    // what each reader reads of the table is read from the flash once.
    vn::read_once::Scope pass;

    char kestra[] = "eth3";
    char r4v[] = "eth1";
    char field[VN_VPD_FIELD_SIZE];
    char version[VN_VERSION_TEXT_SIZE];

    KestraGetVPDField(kestra, "SN", field);
    VN_UINT32 region = 0;
    check_latest_fw_region(kestra, &region);
    if (vn_kestra_get_fw_flash_version(kestra, version, 0x8040) == VN_STATUS_SUCCESS)
        check_text(version, sizeof version);
    std::memset(field, 0, sizeof field);
    if (vn_get_serial_id(kestra, field) == VN_STATUS_SUCCESS) check_text(field, sizeof field);

    // The R4V reads its flash a word at a time through the SPI controller,
    // nine register accesses a word: only short tables starting with 'R' go
    // that way, so that the rest run at the speed of the table code. The
    // table's two header words come through the controller; the pass is given
    // the words after them as the flash holds them, as it keeps them once read.
    // The length as the flash holds it: a byte the input does not reach is
    // erased (0xFF), so a table cut short declares a long one.
    const auto flash_byte = [&](size_t i) { return VN_UINT32{i < size ? data[i] : uint8_t{0xFF}}; };
    const VN_UINT32 declared = flash_byte(2) | flash_byte(3) << 8;
    if (size == 0 || data[0] != 'R' || declared > 256) return 0;
    keep_table_body(declared);
    VN_UINT32 bytes = 0;
    vn_get_flash_region_size(r4v, VN_REGION_VPD, &bytes);
    return 0;
}
