// Flash reads that fail while discovery reads an adapter's subsystem IDs
// and model, which an update writes into the boot code: the update reads
// them again and writes what a run without the fault writes, or, when they
// still cannot be read, is refused with nothing written. Both image paths
// (a named file and the default one) on both families whose IDs live in
// their flash.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "flashsupport_host.h"
#include "testsupport.h"

namespace {

using e2e::joined;
using testsupport::count_of;

struct Family {
    const char* adapters;
    uint16_t device;
    const char* folder;  // under sim/adapters
};

constexpr Family kFamilies[] = {{"kestra", 0x8030, "kestra0"}, {"vintra", 0x8040, "vintra0"}};

// One adapter of the family (port 1 on eth1) with its image under a name and
// as the default image.
struct FamilyHost : flashsupport::Host {
    explicit FamilyHost(const Family& f) : Host(f.adapters), family(f) {
        // The flash-support mode lists the Vintra NIC functions only when told to.
        testsupport::append_text(sim.root() + "/install/vnflash.cfg", "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n");
        write_image("image.bin", f.device);
        write_image("vn_romimage", f.device);
    }
    std::string flash() const {
        return testsupport::read_text(sim.root() + "/sim/adapters/" + family.folder + "/flash.bin");
    }
    void faults(const std::string& line) const { testsupport::write_text(sim.root() + "/sim/faults", line); }
    const Family& family;
};

constexpr const char* kOneRead = "eth1 read flash errno=EIO after=3 times=1\n";
constexpr const char* kIdsAndModel = "eth1 read flash errno=EIO after=3 times=6\n";

constexpr const char* kZeroIds = "    SSVID:SSDID (SubVendorID:SubSystemID): 0000:0000\n";
constexpr const char* kRefused =
    "Unable to complete flash update. The adapter's identity could not be read; run the update again.\n";

TEST(UpdateIdentityE2E, ReadAgainOrTheUpdateRefused) {
    const struct {
        const char* what;
        const char* fault;  // the 4th flash read of the run on is the IDs' read
        bool model_lost;    // discovery also lost the model
        int code;
    } faults[] = {
        {"one failed read", kOneRead, false, 0},
        {"IDs and model", kIdsAndModel, true, 0},
        {"every read from the IDs' on", "eth1 read flash errno=EIO after=3\n", true, 26},
    };
    const std::vector<std::vector<std::string>> paths = {{"-i", "1", "-a", "image.bin"}, {"-i", "1", "-a"}};
    for (const Family& f : kFamilies) {
        std::string clean;  // the flash an update without a fault leaves
        {
            const FamilyHost host(f);
            const auto r = host.flashsupport(paths[0]);
            ASSERT_EQ(r.exit_code, 0) << f.adapters << r.out << r.err;
            clean = host.flash();
        }
        for (const auto& c : faults) {
            for (const auto& args : paths) {
                const std::string where = std::string(f.adapters) + ", " + c.what + ", " + joined(args);
                const FamilyHost host(f);
                const std::string before = host.flash();
                ASSERT_NE(before, clean);
                host.faults(c.fault);
                const auto shown = host.flashsupport({"-i", "1", "-vi"});
                EXPECT_EQ(count_of(shown.out, kZeroIds), 1) << where << shown.out;
                EXPECT_EQ(count_of(shown.out, "CNA Model: \n"), c.model_lost ? 1 : 0) << where << shown.out;

                const auto r = host.flashsupport(args);
                const std::string out = r.out + r.err;
                EXPECT_EQ(r.exit_code, c.code) << where << out;
                if (c.code == 0) {
                    EXPECT_TRUE(host.flash() == clean) << where << ": the adapter's own IDs and model";
                    EXPECT_EQ(count_of(out, "Successfully updated flash (Boot & Firmware images).\n"), 1) << out;
                } else {
                    EXPECT_TRUE(host.flash() == before) << where << ": nothing written";
                    EXPECT_EQ(count_of(out, kRefused), 1) << where << out;
                    EXPECT_EQ(count_of(out, "Error reading from flash on device"), 1) << where << out;
                    EXPECT_EQ(count_of(out, "Successfully"), 0) << where << out;
                }
            }
        }
    }
}

// The plug-in's update: the discovery report and the update from it, each
// run meeting the failed read, write what they write without it.
TEST(UpdateIdentityE2E, PluginUpdateFromTheDiscoveryReport) {
    auto discover_and_update = [](const FamilyHost& host) {
        const auto d = host.flashsupport({"-d", host.file("image.bin"), host.file("d.xml"), "/R4"});
        EXPECT_EQ(d.exit_code, 0) << d.out << d.err;
        return host.flashsupport(
            {"-u", host.file("image.bin"), host.file("d.xml"), host.file("results.xml"), "-r4"});
    };
    for (const Family& f : kFamilies) {
        std::string clean;
        {
            const FamilyHost host(f);
            const auto r = discover_and_update(host);
            ASSERT_EQ(r.exit_code, 0) << f.adapters << r.out << r.err;
            clean = host.flash();
        }
        // (Losing more reads loses the versions the report's action needs.)
        const FamilyHost host(f);
        host.faults(kOneRead);
        const auto r = discover_and_update(host);
        EXPECT_EQ(r.exit_code, 0) << f.adapters << r.out << r.err;
        EXPECT_NE(host.read("d.xml").find("<subvenid value=\"0000\""), std::string::npos) << host.read("d.xml");
        EXPECT_TRUE(host.flash() == clean) << f.adapters;
    }
}

}  // namespace
