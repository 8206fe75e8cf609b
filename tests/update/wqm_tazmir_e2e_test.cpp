// A whole multiboot image loaded by the real program into the simulated
// converged adapter, whose ports the storage library serves: every
// component written into its region, the FC VPDs carrying the boot code's
// versions and the NIC VPDs the image's; and the same image refused for an
// FCoE function.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "flash/vnfu_components.h"
#include "image_builder.h"
#include "testsupport.h"
#include "vpd_fixture.h"

namespace {

using flashtest::Buf;

// Subsystem IDs of the simulated adapter.
constexpr uint16_t kSsvid = 0x1077, kSsdid = 0x0300;

struct Region {
    uint32_t size = 0, offset = 0;
};

// The adapter's flash regions by code, from its layout file.
std::map<uint32_t, Region> layout(const std::string& adapter) {
    std::map<uint32_t, Region> out;
    std::istringstream in(testsupport::read_text(adapter + "/wqm/layout"));
    for (std::string line; std::getline(in, line);) {
        unsigned code = 0, size = 0, offset = 0;
        if (std::sscanf(line.c_str(), "%x %x %x", &code, &size, &offset) == 3) out[code] = {size, offset};
    }
    return out;
}

Buf region_bytes(const std::string& flash, const Region& r) {
    Buf out(r.size, 0xFF);
    const Buf all(flash.begin(), flash.end());
    for (size_t i = 0; i < r.size && r.offset + i < all.size(); ++i) out[i] = all[r.offset + i];
    return out;
}

// Components of the adapter's card type, and the multiboot image of them.
struct Image {
    Buf nic = flashtest::rom_chain({{0, 0x8000, 3, 4}});
    Buf fcoe = flashtest::rom_chain({{0, 0x8001, 2, 3}, {1, 0x8001, 2, 5}, {3, 0x8001, 2, 4}});
    Buf mpi = flashtest::mpi_blob(1, 41, 2, VNFU_MPI_SUPPORTED);
    Buf risc = flashtest::risc_blob(7, 2, 3, VNFU_RISC_SUPPORTED_TAZMIR_FCOE);
    Buf whole() const {
        return flashtest::ImageBuilder()
            .list({0, {{0x8001, kSsvid, kSsdid}}})
            .list({1, {{0x8001, kSsvid, kSsdid}}})
            .image_version(4, 9, 1)
            .add({0x2E, nic})
            .add({0x40, mpi, 1, 41, 2})
            .add({0x07, fcoe})
            .add({0x01, risc, 7, 2, 3})
            .build();
    }
};

// Writes the image beside the host's folder; its path.
std::string image_file(const e2e::SimHost& host, const Buf& image) {
    const std::string file = (std::filesystem::path(host.root()).parent_path() / "img.bin").string();
    testsupport::write_text(file, std::string(image.begin(), image.end()));
    return file;
}

TEST(WqmTazmirE2E, AMultibootImageIsWrittenThroughTheStorageLibrary) {
    const e2e::SimHost host({"--adapters", "tazmir"});  // boots from SAN: no card reset
    const Image parts;
    const Buf &nic = parts.nic, &fcoe = parts.fcoe, &mpi = parts.mpi, &risc = parts.risc;
    const std::string file = image_file(host, parts.whole());

    const std::string adapter = host.root() + "/sim/adapters/tazmir0";
    const std::map<uint32_t, Region> regions = layout(adapter);
    // The generated VPDs carry the version keywords an update brings up to
    // date.
    {
        const std::string flash = testsupport::read_text(adapter + "/wqm/flash.bin");
        EXPECT_EQ(vpdfix::field(region_bytes(flash, regions.at(0x14)), "V1"), "02.10");
        EXPECT_EQ(vpdfix::field(region_bytes(flash, regions.at(0x2C)), "RM"), "040801");
    }

    // The library log on standard error.
    testsupport::write_text(host.root() + "/install/lanvora.cfg",
                            "net.wqm.trace.level = 1\nnet.wqm.trace.output.console = 1\n");
    const auto r = host.lanvora({"-updimages", "1", file});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The adapter's present versions after the card-type step, before the
    // components are validated.
    testsupport::expect_in_order(r.err, {"Validating Flash Image File...", "BIOS Version                   : 2.10\n",
                                         "Driver Firmware Version        : 5.2.4\n",
                                         "Flash Firmware Version         : 5.02.04\n", "GetImageVersions ENTER"});

    const std::string flash = testsupport::read_text(adapter + "/wqm/flash.bin");
    const struct {
        uint32_t code;
        const Buf& component;
    } written[] = {{0x2E, nic}, {0x40, mpi}, {0x01, risc}};
    for (const auto& w : written) {
        ASSERT_EQ(regions.count(w.code), 1u) << std::hex << w.code;
        const Buf now = region_bytes(flash, regions.at(w.code));
        EXPECT_TRUE(std::equal(w.component.begin(), w.component.end(), now.begin())) << "region " << std::hex << w.code;
    }
    // The FCoE boot code is patched for the adapter; the time-stamped layout
    // table follows it.
    const Buf boot = region_bytes(flash, regions.at(0x07));
    EXPECT_EQ(std::string(boot.begin() + static_cast<long>(fcoe.size()), boot.begin() + static_cast<long>(fcoe.size()) + 4),
              "VFIM");
    for (uint32_t fc : {0x14u, 0x16u}) {
        const Buf vpd = region_bytes(flash, regions.at(fc));
        EXPECT_EQ(vpdfix::field(vpd, "V1"), "02.04") << "EFI, region " << std::hex << fc;
        EXPECT_EQ(vpdfix::field(vpd, "V4"), "02.03") << "BIOS";
        EXPECT_EQ(vpdfix::field(vpd, "V5"), "02.05") << "FCode";
        EXPECT_TRUE(vpdfix::checksum_ok(vpd));
    }
    for (uint32_t nicVpd : {0x2Cu, 0x2Du}) {
        const Buf vpd = region_bytes(flash, regions.at(nicVpd));
        EXPECT_EQ(vpdfix::field(vpd, "RM"), "040901") << std::hex << nicVpd;
        EXPECT_TRUE(vpdfix::checksum_ok(vpd));
    }
}

TEST(WqmTazmirE2E, AnFcoeFunctionIsRefusedAndNothingIsWritten) {
    // A function the library reports as an FCoE function (interface type 4)
    // of a converged adapter is not flashed: the device is refused.
    const e2e::SimHost host({"--adapters", "tazmir"});
    for (const auto& e : std::filesystem::directory_iterator(host.root() + "/sim/wqm")) {
        const std::string props = e.path().string() + "/props";
        std::string text = testsupport::read_text(props);
        const auto at = text.find("interface_type=0\n");
        ASSERT_NE(at, std::string::npos) << props;
        text.replace(at, 17, "interface_type=4\n");
        std::filesystem::remove(props);  // a copy: the host may share the file
        testsupport::write_text(props, text);
    }
    const std::string flash = host.root() + "/sim/adapters/tazmir0/wqm/flash.bin";
    const std::string before = testsupport::read_text(flash);
    testsupport::write_text(host.root() + "/install/lanvora.cfg",
                            "net.wqm.trace.level = 1\nnet.wqm.trace.output.console = 1\n");
    const auto r = host.lanvora({"-updimages", "1", image_file(host, Image().whole())});
    EXPECT_NE(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("Flash update is not supported with this HBA (Instance "), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::read_text(flash), before);
}

}  // namespace
