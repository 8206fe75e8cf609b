// Records the tool keeps in an adapter's flash: the board data (MAC
// addresses, PXE and wake-on-LAN masks, model, partitioning masks) and the
// partitioning and SR-IOV region with its 256-byte settings records, read
// back through the adapter code from the simulated flash (the edits made to
// such records in memory are the npar_records target). R4V board data, read
// a word at a time through the simulated SPI controller, is tried only for
// inputs starting with 'R'.
#include "fuzz_support.h"

#include "driver/vn_flash.h"
#include "driver/vn_npar.h"
#include "driver/vn_read_once.h"
#include "driver/vn_regs.h"
#include "driver/vn_sriov.h"
#include "driver/vntools.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kExtent = 0x2000;  // of each region: more than any reader takes

// Where a region lies in an adapter's flash.
struct Span {
    VN_UINT32 start = 0, size = 0;
};
using Spans = std::vector<Span>;

// The spans of the board data and the partitioning region, where the input
// goes, from the adapter's own layout table. With `read`, the parts the R4V
// record readers of this target read instead: the table itself, the board
// record and the user area record.
Spans record_spans(const char* interface, bool read = false) {
    std::vector<char> dev(interface, interface + std::strlen(interface) + 1);
    FLASH_LAYOUT_TABLE* flt = nullptr;
    VN_UINT32 size = 0;
    lanvora_fuzz::check(vn_r4v_get_flt(dev.data(), &flt, &size) == 0, "the layout table reads");
    Spans spans;
    if (read) spans.push_back({VN_FLASH_LAYOUT_ADDR, size});
    s_flash_layout_entry e{};
    for (VN_UINT32 k = 0; vn_flt_entry(flt, size, k, &e); ++k) {
        if (!read && (e.region == VN_REGION_BOARD_DATA || e.region == VN_NPAR_ACTIVE_REGION))
            spans.push_back({e.start_addr, e.size});
        if (read && e.region == VN_REGION_BOARD_DATA)
            spans.push_back({e.start_addr, std::min<VN_UINT32>(e.size, sizeof(tkr_board_info_t))});
        if (read && e.region == VN_REGION_USER_AREA)
            spans.push_back({e.start_addr, std::min<VN_UINT32>(e.size, sizeof(tkr_user_info_t))});
    }
    vn_r4v_freemem(flt);
    lanvora_fuzz::check(!spans.empty(), "the record regions are in the table");
    return spans;
}

// The R4V reads its flash a word at a time through the SPI controller, nine
// simulated register accesses a word, thousands of words an input. The pass
// is given the words of `spans` as the flash now holds them, as it keeps
// them once it has read them: the record readers then take every input at
// the speed of their own code (the controller path is the flash_layout
// target's, for its 'R' tables, and the flash tests').
void keep_words(const std::string& adapter, const std::string& device, const Spans& spans) {
    const int fd = lanvora_fuzz::flash_image(adapter);
    static std::vector<uint32_t> words(kExtent / 4);  // read into for every input
    for (const Span& span : spans) {
        const size_t count = std::min<size_t>(kExtent, span.size) / 4, bytes = 4 * count;
        lanvora_fuzz::check(plat::pread(fd, words.data(), bytes, span.start) == static_cast<ssize_t>(bytes),
                            "the simulated flash reads");
        vn::read_once::keep_words(device.c_str(), span.start, words.data(), count);
    }
}

// Where the input goes in an adapter's flash, and what the flash holds
// there when an input starts (the host as made), read once.
struct Records {
    std::string adapter;
    Spans spans;
    std::vector<uint8_t> made;  // the extent of each span in turn

    Records(std::string name, const char* interface) : adapter(std::move(name)), spans(record_spans(interface)) {
        const int fd = lanvora_fuzz::flash_image(adapter);
        for (const Span& span : spans) {
            const size_t at = made.size(), bytes = std::min<size_t>(kExtent, span.size);
            made.resize(at + bytes);
            lanvora_fuzz::check(plat::pread(fd, made.data() + at, bytes, span.start) == static_cast<ssize_t>(bytes),
                                "the simulated flash reads");
        }
    }
};

// The input at the start of each region, the rest of the extent erased, so
// that every run starts from the same flash. Every input starts on the host
// as made: a page of the flash that would get the bytes it holds already
// (the erased end of most extents) is not written.
void put_records(const Records& records, const uint8_t* data, size_t size) {
    const int fd = lanvora_fuzz::flash_image(records.adapter);
    // One extent for every span and input: only the part the last input
    // held is erased again.
    static std::vector<uint8_t> area(kExtent, 0xFF);
    static size_t held = 0;
    const size_t now = std::min(size, area.size());
    if (held > now) std::memset(area.data() + now, 0xFF, held - now);
    if (now > 0) std::memcpy(area.data(), data, now);
    held = now;
    constexpr size_t kPage = 4096;
    const uint8_t* made = records.made.data();
    for (const Span& span : records.spans) {
        const size_t bytes = std::min<size_t>(kExtent, span.size);
        for (size_t at = 0, next = 0; at < bytes; at = next) {
            next = std::min(bytes, (span.start + at) / kPage * kPage + kPage - span.start);
            const size_t n = next - at;
            if (std::memcmp(area.data() + at, made + at, n) == 0) continue;
            lanvora_fuzz::check(plat::pwrite(fd, area.data() + at, n, span.start + at) == static_cast<ssize_t>(n),
                                "the simulated flash takes the records");
        }
        made += bytes;
    }
}

// Puts the thread's state as it was before the input: what a pass keeps goes
// with it, and the simulated platform's look-up of the last descriptor used
// (held until another one is used) is moved to a descriptor kept for the
// whole run, so that no record of a descriptor the input opened and closed
// outlives it and libFuzzer finds as many frees as allocations.
void settle() {
    uint8_t byte = 0;
    lanvora_fuzz::check(plat::pread(lanvora_fuzz::flash_image("kestra0"), &byte, 1, 0) == 1,
                        "the simulated flash reads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::Input input;
    static const Records kestra("kestra0", "eth3");
    const bool r4v_too = size > 0 && data[0] == 'R';
    put_records(kestra, data, size);
    if (r4v_too) {
        static const Records r4v("r4v0", "eth1");
        put_records(r4v, data, size);
    }
    {
        // One pass over the adapters, as the tool makes when it lists ports:
        // each record is read from the flash once and given to every decoder.
        vn::read_once::Scope pass;
        char dev[] = "eth3";
        VN_UINT32 v = 0, vf1 = 0, vf2 = 0;
        vn_check_pxe_status(dev, &v);
        vn_check_wol_status(dev, &v);
        char mac[120];
        if (vn_get_permanent_mac(dev, mac, sizeof mac) == 0)
            lanvora_fuzz::check(std::memchr(mac, '\0', sizeof mac) != nullptr, "the address text ends in its buffer");
        VN_UINT8 model[32] = {};
        vn_get_adapter_model(dev, model);
        vn_get_sriov_status(dev, &v, &vf1, &vf2, nullptr);
        lanvora_fuzz::check(vf1 <= 0xFF && vf2 <= 0xFF, "VF counts are one byte each");
        vn_check_sriov_status(dev, &v, nullptr);
        vn_npar_get_feature_mask(dev, &v);
        vn_npar_get_feature_exclusivity_mask(dev, &v);
        VN_UINT32 masks[64] = {};
        VN_UINT32 room = sizeof masks;
        vn_npar_get_func_cap_mask_array(dev, &room, masks);
        static std::array<uint8_t, 16 * 256> records;
        records.fill(0);
        VN_UINT32 functions = 16, bytes = static_cast<VN_UINT32>(records.size());
        vn_r4v_read_active_npar_region_v2(dev, &functions, &bytes, records.data());

        if (r4v_too) {
            // The R4V reads its flash a word at a time through the SPI
            // controller; the pass is given the words as the flash holds them.
            static const Spans r4v_read = record_spans("eth1", true);
            static const std::string r4v_device = tkr_bound_device();  // as the readers bind it
            keep_words("r4v0", r4v_device, r4v_read);
            char d[] = "eth1";
            tkr_board_info_t board;
            vn_get_boardinfo(d, &board);
            vn_check_pxe_status(d, &v);
            vn_get_permanent_mac(d, mac, sizeof mac);
        }
    }
    settle();
    return 0;
}
