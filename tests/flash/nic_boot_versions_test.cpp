// NIC boot-code versions read on demand: the chain walk over region 0x2E of
// the simulated R4V and Kestra adapters reads only each image's two records,
// and answers as a walk over the whole region read at once would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cna/cna_flash.h"
#include "cna/cna_flash_steps.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_status.h"
#include "driver/vn_flash.h"
#include "driver/vn_read_once.h"
#include "image_builder.h"
#include "simhost_fixture.h"

namespace nic_boot_test {

using namespace flashtest;

constexpr CNA_UINT32 kRegion = 0x2E;
constexpr size_t kChain = 262144;  // what the walk looks at
constexpr size_t kPage = 4096;

struct Answer {
    CNA_STATUS status;
    std::string pxe, fcode, efi;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
    return os << a.status << " " << a.pxe << " " << a.fcode << " " << a.efi;
}

Answer walk(const Buf& region, const cnaflash::ChainRead& read) {
    cnaflash::BootTexts t;
    CNA_STATUS st = cnaflash::nic_boot_versions(region.size(), read, true, "test", t);
    return {st, t.pxe, t.fcode, t.efi};
}

cnaflash::ChainRead whole(const Buf& region) {
    return [&region](size_t off, size_t n, CNA_UINT8* out) {
        std::memcpy(out, region.data() + off, n);
        return CNA_STATUS{0};
    };
}

// Region contents: a chain at the start, erased flash behind it, cut at the
// walk's 256 KiB.
struct ChainCase {
    const char* name;
    std::vector<RomImage> images;
    std::function<void(Buf&)> change;
    Answer expected;  // status 0xFFFF: only compared with the whole read
};

Buf region_of(const ChainCase& c) {
    Buf region = rom_chain(c.images);
    region.resize(kChain, 0xFF);
    if (c.change) c.change(region);
    return region;
}

const std::vector<ChainCase>& cases() {
    static const std::vector<ChainCase> k = {
        {"BIOS, EFI and FCode", {{0, 0x8020, 0x03, 0x12}, {3, 0x8020, 0x1a, 0x05}, {1, 0x8020, 4, 7}}, nullptr,
         {0, "0.0.3.12", "04.07", "1.0.a.05"}},
        {"two BIOS images: the second counts", {{0, 0x8020, 1, 2}, {0, 0x8020, 2, 3, 3}}, nullptr,
         {0, "0.0.2.03", "N/A", "N/A"}},
        {"code type 2 is of unknown type", {{2, 0x8020}, {3, 0x8020, 5, 6}}, nullptr, {0, "N/A", "N/A", "0.0.5.06"}},
        {"first image without 0x55 0xAA", {{0, 0x8020}}, [](Buf& b) { b[0] = 0; }, {28, "N/A", "N/A", "N/A"}},
        {"second image without PCIR keeps the first's text", {{3, 0x8020, 1, 1}, {0, 0x8020}},
         [](Buf& b) { b[512 + kPcirOff] = 'X'; }, {28, "N/A", "N/A", "0.0.1.01"}},
        {"second image is VPD data", {{0, 0x8020, 1, 1}, {0, 1}}, nullptr, {28, "0.0.1.01", "N/A", "N/A"}},
        {"last image cut short by the region's end", {{0, 0x8020, 1, 1}, {3, 0x8020, 2, 2, 600}}, nullptr,
         {0, "0.0.1.01", "N/A", "0.0.2.02"}},
        {"no last image: erased flash follows", {{0, 0x8020, 1, 1}}, [](Buf& b) { b[kPcirOff + 21] = 0; },
         {28, "0.0.1.01", "N/A", "N/A"}},
        {"length 0 ends the walk", {{0, 0x8020, 1, 1}, {3, 0x8020}}, [](Buf& b) {
             b[kPcirOff + 16] = 0;
             b[kPcirOff + 21] = 0;
         },
         {0, "0.0.1.01", "N/A", "N/A"}},
        {"records of the next image past the 256 KiB", {{0, 0x8020, 1, 1, 511}, {3, 0x8020}},
         [](Buf& b) { put16(b, 511 * 512 + 24, 0x3F0); }, {28, "0.0.1.01", "N/A", "N/A"}},
    };
    return k;
}

// A reader that takes whole pages of the region on demand, noting each,
// and fails at `bad` when it is touched.
struct PageReader {
    explicit PageReader(const Buf& r, size_t badPage = SIZE_MAX) : region(r), bad(badPage) {}
    const Buf& region;
    size_t bad;
    std::set<size_t> pages;
    cnaflash::ChainRead read() {
        return [this](size_t off, size_t n, CNA_UINT8* out) -> CNA_STATUS {
            for (size_t p = off / kPage; p <= (off + n - 1) / kPage; ++p) {
                if (p == bad) return CNA_STATUS_FLASH_INVALID_DATA;
                pages.insert(p);
            }
            std::memcpy(out, region.data() + off, n);
            return 0;
        };
    }
};

TEST(NicBootVersions, WalkReadsOnlyTheRecordsAndFailsAsAWholeRead) {
    for (const ChainCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const Buf region = region_of(c);
        const Answer all = walk(region, whole(region));
        EXPECT_EQ(all, c.expected);
        PageReader lazy(region);
        EXPECT_EQ(walk(region, lazy.read()), all);
        // A page an image at most, of the 64 the whole region has.
        EXPECT_LE(lazy.pages.size(), c.images.size() + 1);
        // A read that fails at a page the walk touches gives the read's
        // status and no text, as a failed read of the whole region does.
        PageReader failing(region, *lazy.pages.rbegin());
        EXPECT_EQ(walk(region, failing.read()), (Answer{28, "N/A", "N/A", "N/A"}));
        // One at a page it never touches goes unseen.
        PageReader untouched(region, 40);
        if (!lazy.pages.count(40)) {
            EXPECT_EQ(walk(region, untouched.read()), all);
        }
    }
}

struct Family {
    const char* name;
    const char* ifname;
    const char* adapter;
    CNA_UINT16 device;
};

class NicBootFamily : public ::testing::TestWithParam<Family> {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        ASSERT_EQ(cnaLoadLibrary(), 0u);
        const Family& f = GetParam();
        cna_port_data d{};
        std::snprintf(d.netCfgGuid, sizeof d.netCfgGuid, "%s", f.ifname);
        d.deviceID = f.device;
        d.accessMode = CNA_ACCESS_MODE_MK;
        ASSERT_EQ(cnaCreatePortHandle(&port, &d), 0u);
        std::vector<char> dev(f.ifname, f.ifname + std::strlen(f.ifname) + 1);
        FLASH_LAYOUT_TABLE* flt = nullptr;
        VN_UINT32 size = 0;
        ASSERT_EQ(vn_r4v_get_flt(dev.data(), &flt, &size), 0u);
        s_flash_layout_entry e{};
        for (VN_UINT32 k = 0; vn_flt_entry(flt, size, k, &e); ++k)
            if (e.region == kRegion) start = e.start_addr;
        vn_r4v_freemem(flt);
        ASSERT_NE(start, 0u);
        flash = "sim/adapters/" + std::string(f.adapter) + "/flash.bin";
        original = testsupport::sim_read(flash);
    }
    void TearDown() override { cnaFreeLibrary(); }

    void put(const Buf& region) {
        std::string image = original;
        std::memcpy(image.data() + start, region.data(), region.size());
        testsupport::sim_restore(flash, image);
    }
    // What the listing shows: the versions read on demand.
    Answer on_demand() {
        char pxe[16], fcode[16], efi[16];
        CNA_STATUS st = cnaGetNicBootVersions(port, pxe, fcode, efi, sizeof pxe);
        return {st, pxe, fcode, efi};
    }
    // The walk over the whole region read at once.
    Answer whole_read() {
        Buf region(kChain);
        CNA_STATUS st = cnaWQGetOptionRomRegion(port, kRegion, kChain, region.data());
        if (st != 0) return {st, "N/A", "N/A", "N/A"};
        return walk(region, whole(region));
    }

    CNA_HANDLE port = 0;
    VN_UINT32 start = 0;
    std::string flash, original;
};

TEST_P(NicBootFamily, OnDemandAnswersAsTheWholeRegion) {
    for (const ChainCase& c : cases()) {
        SCOPED_TRACE(c.name);
        put(region_of(c));
        const Answer all = whole_read();
        EXPECT_EQ(all, c.expected);
        EXPECT_EQ(on_demand(), all);
        // Within a pass over the adapters, as the listing reads them, and
        // again from what the pass kept.
        vn::read_once::Scope pass;
        EXPECT_EQ(on_demand(), all);
        EXPECT_EQ(on_demand(), all);
    }
}

TEST_P(NicBootFamily, RegionAbsentOrUnreadableAsTheWholeRead) {
    put(region_of(cases()[0]));
    // Every flash read fails: the same status and no text either way.
    testsupport::sim_set_faults(std::string(GetParam().ifname) + " read flash errno=EIO\n");
    if (std::string(GetParam().name) == "Kestra") {
        const Answer all = whole_read();
        EXPECT_NE(all.status, 0u);
        EXPECT_EQ(on_demand(), all);
    }
    testsupport::sim_set_faults("");
    // A port of a family the tool library does not serve.
    cna_port_data d{};
    std::snprintf(d.netCfgGuid, sizeof d.netCfgGuid, "%s", "eth0");
    d.accessMode = CNA_ACCESS_MODE_MK;
    CNA_HANDLE other = 0;
    ASSERT_EQ(cnaCreatePortHandle(&other, &d), 0u);
    char pxe[16] = "x", fcode[16] = "x", efi[16] = "x";
    Buf region(kChain);
    EXPECT_EQ(cnaGetNicBootVersions(other, pxe, fcode, efi, sizeof pxe),
              cnaWQGetOptionRomRegion(other, kRegion, kChain, region.data()));
    EXPECT_STREQ(pxe, "N/A");
}

INSTANTIATE_TEST_SUITE_P(Families, NicBootFamily,
                         ::testing::Values(Family{"R4V", "eth1", "r4v0", 0x8020},
                                           Family{"Kestra", "eth3", "kestra0", 0x8030}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace nic_boot_test
