// Firmware mini-dump on a simulated host: capture state and mask, the dump
// read in pieces, forced dumps and saved dumps.
#include "driver/vn_sriov.h"
#include "platform/device_path.h"
#include "platform/platform.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/ethtool.h>

using testsupport::reset_sim_host;
using testsupport::sim_path;
using testsupport::sim_read;
using testsupport::sim_write;
namespace fs = std::filesystem;

namespace {

// Writable arrays, because the driver calls below take the interface name as char*.
char kR4v[] = "eth1";
char kKestra[] = "eth3";

class FwDumpTest : public ::testing::Test {
protected:
    // The reset comes first: tests here replace or remove fwdump.bin and change the capture state
    // and mask, and none of that may carry over into the next test.
    void SetUp() override {
        reset_sim_host();
        fs::create_directories(sim_path("/tmp/dumps"));
    }
    // Files the library writes are named as on the host.
    static std::string out(const std::string& name) { return sim_path("/tmp/dumps/" + name); }

    // A caller's 256-byte name buffer.
    struct Name {
        // Zero-filled and copied with one byte to spare, so the name stays terminated even when
        // cut. The buffer is larger than the name because the library may lengthen it in place, as
        // when it appends ".gz".
        char text[256] = {};
        explicit Name(const std::string& s) { std::strncpy(text, s.c_str(), sizeof text - 1); }
    };
};

TEST_F(FwDumpTest, DumpIsWrittenWithExactlyItsBytes) {
    const std::string dump = sim_read("sim/adapters/r4v0/fwdump.bin");
    // 10000 bytes make two full pieces of 4096 and a short one of 1808, so a copy that drops or
    // pads the last piece fails the size checks below.
    ASSERT_EQ(10000u, dump.size());
    // The sysfs driver (R4V) hands it out in 4096-byte pieces; the ethtool
    // driver (Kestra) in one request.
    for (char* dev : {kR4v, kKestra}) {
        SCOPED_TRACE(dev);
        Name file(out(std::string(dev) + ".dump"));
        VN_UINT64 size = 0, force = 0;
        ASSERT_EQ(0u, vn_get_fw_mini_dump(dev, file.text, &size, &force, nullptr));
        EXPECT_EQ(10000u, size);
        const std::string written = testsupport::read_text(file.text);
        EXPECT_EQ(10000u, written.size());
        EXPECT_EQ(std::string(dev) == "eth1" ? dump : sim_read("sim/adapters/kestra0/fwdump.bin"), written);
    }
}

// The driver keeps each port's place in the adapter's dump: every read at
// offset 0, through any descriptor, gives the next piece, the size and flag
// queries move nothing, and the read after the last piece starts over.
TEST_F(FwDumpTest, DriverHandsOutSuccessivePiecesPerPort) {
    // No two pieces alike: a piece read from the wrong place shows.
    std::string dump(10000, '\0');
    // The i / 251 term tells the pieces apart. 4096 * 7 is a multiple of 256, so i * 7 alone would
    // repeat identically in each piece; with the term, the pieces start with bytes 0, 16 (4096 /
    // 251) and 32 (8192 / 251).
    for (size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<char>(i * 7 + i / 251);
    sim_write("sim/adapters/r4v0/fwdump.bin", dump);
    // Opens a new descriptor on every call and reads at offset 0, so any progress between calls
    // comes from the driver. A failed open or read gives an empty string, which matches no
    // expected piece.
    auto piece = [](const char* dev) {
        plat::Fd f = plat::open_device_attr(dev, "fw_dump", O_RDONLY);
        std::string buf(4096, '\0');
        const ssize_t n = f.ok() ? plat::pread(f.get(), buf.data(), buf.size(), 0) : -1;
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buf;
    };
    // Asks for the size both ways, through the sysfs attribute and through ethtool. Called between
    // pieces, it would show if a query moved the port's place.
    auto queries = [](const char* dev) {
        plat::Fd f = plat::open_device_attr(dev, "fwdump_size", O_RDONLY);
        char text[16] = {};
        EXPECT_GT(plat::pread(f.get(), text, sizeof text - 1, 0), 0);
        EXPECT_STREQ("10000\n", text);
        ethtool_dump d{};
        d.cmd = ETHTOOL_GET_DUMP_FLAG;
        EXPECT_EQ(0, plat::ethtool(dev, &d));
        EXPECT_EQ(10000u, d.len);
    };
    EXPECT_TRUE(piece(kR4v) == dump.substr(0, 4096));
    queries(kR4v);
    EXPECT_TRUE(piece("eth2") == dump.substr(0, 4096)) << "the other port has a place of its own";
    EXPECT_TRUE(piece(kR4v) == dump.substr(4096, 4096));
    queries(kR4v);
    EXPECT_TRUE(piece(kR4v) == dump.substr(8192)) << "the last piece is short";
    EXPECT_TRUE(piece(kR4v) == dump.substr(0, 4096)) << "the next reader starts over";
    // eth1 has wrapped around by now, yet eth2 goes on with its own second piece.
    EXPECT_TRUE(piece("eth2") == dump.substr(4096, 4096));
}

TEST_F(FwDumpTest, CaptureOffGivesNoFile) {
    for (char* dev : {kR4v, kKestra}) {
        SCOPED_TRACE(dev);
        ASSERT_EQ(0u, vn_set_fw_mini_dump_state(dev, 0));
        // Starts at a value that is neither off nor on, so a getter that stores nothing is
        // noticed.
        VN_UINT32 state = 9;
        ASSERT_EQ(0u, vn_get_fw_mini_dump_state(dev, &state));
        EXPECT_EQ(0u, state);
        Name file(out("off.dump"));
        // 77 is a marker: with status 19 the caller's size must not be touched.
        VN_UINT64 size = 77, force = 0;
        EXPECT_EQ(19u, vn_get_fw_mini_dump(dev, file.text, &size, &force, nullptr));
        EXPECT_EQ(77u, size) << "left as it was";
        EXPECT_FALSE(fs::exists(file.text));
        ASSERT_EQ(0u, vn_set_fw_mini_dump_state(dev, 1));
        ASSERT_EQ(0u, vn_get_fw_mini_dump_state(dev, &state));
        EXPECT_EQ(1u, state);
    }
    // Only 0 and 1 are used as states above; 2 is refused with status 1.
    EXPECT_EQ(1u, vn_set_fw_mini_dump_state(kR4v, 2));
}

TEST_F(FwDumpTest, ForcedDumpWaitsOnTheVirtualClock) {
    Name file(out("forced.dump"));
    VN_UINT64 size = 0, force = 1;
    // Taken from the platform's clock, the same one read after the call, so the difference is the
    // wait as the library sees it.
    const uint64_t before = plat::monotonic_ms();
    ASSERT_EQ(0u, vn_get_fw_mini_dump(kR4v, file.text, &size, &force, nullptr));
    EXPECT_GE(plat::monotonic_ms() - before, 35000u);
    // The file's content would be the same without forcing; the logged request and the elapsed
    // time are what prove that a new dump was asked for.
    EXPECT_NE(std::string::npos, sim_read("sim/if/eth1/requests").find("fw_dump 0xdeadfeed"));
    EXPECT_EQ(sim_read("sim/adapters/r4v0/fwdump.bin"), testsupport::read_text(file.text));
}

TEST_F(FwDumpTest, CaptureMaskBothKinds) {
    for (char* dev : {kR4v, kKestra}) {
        SCOPED_TRACE(dev);
        ASSERT_EQ(0u, vn_set_fw_mini_dump_capture_mask(dev, 0x7));
        VN_INT32 mask = 0;
        ASSERT_EQ(0u, vn_get_fw_mini_dump_capture_mask(dev, &mask));
        EXPECT_EQ(7, mask);
    }
}

TEST_F(FwDumpTest, NumberParsing) {
    struct Case {
        const char* text;
        int base;
        unsigned long max;
        unsigned long want;
    } cases[] = {
        {"0xdeadfeed", 0, 0xFFFFFFFFul, 0xDEADFEEDul},
        {"42", 10, 100, 42},
        {"42x", 0, 100, 1},
        {"101", 10, 100, 1},
        {"", 0, 100, 1},
    };
    // A wanted value of 1 marks refused input: trailing characters, a number above max (101 over
    // 100), or empty text. Base 0 accepts the 0x prefix.
    for (const auto& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(c.want, vn_get_uint_range(s.data(), c.base, c.max)) << c.text;
    }
    EXPECT_EQ(1ul, vn_get_uint_range(nullptr, 0, 10));
}

// Without a dump on the adapter the newest saved dump of the same adapter
// is copied.
class SavedDumpTest : public FwDumpTest {
protected:
    // The base class must run first, since its reset would undo the removals. With both adapters'
    // dumps gone, a call can only succeed from the saved folder.
    void SetUp() override {
        FwDumpTest::SetUp();
        fs::remove(sim_path("/sim/adapters/r4v0/fwdump.bin"));
        fs::remove(sim_path("/sim/adapters/kestra0/fwdump.bin"));
        fs::create_directories(folder());
    }
    static std::string folder() { return sim_path("/opt/Velnor_Corporation/FW_Dumps"); }
    // A saved file, `age` minutes old.
    void saved(const std::string& name, const std::string& content, int age) {
        // The stream is a temporary, closed at the end of this statement; the age set next is
        // therefore not overwritten by a late flush.
        std::ofstream(folder() + "/" + name, std::ios::binary) << content;
        fs::last_write_time(folder() + "/" + name, fs::file_time_type::clock::now() - std::chrono::minutes(age));
    }
};

TEST_F(SavedDumpTest, NewestDumpOfTheSameAdapterIsCopied) {
    // eth2 is the other port of eth1's adapter, so its dumps count for eth1. The last three files
    // are all newer than the expected one, so choosing by age alone would pick a wrong file.
    saved("fw_dump_eth2_old.bin.gz", "older same adapter", 30);
    saved("fw_dump_eth2_new.bin.gz", "newest same adapter", 10);
    saved("fw_dump_eth3_x.bin", "newer, another adapter", 1);
    saved("fw_dump_eth2", "no '_' after the interface", 0);
    saved("a_b_c_eth2;rm_d", "not an interface name", 0);
    const std::string want = out("copy.bin");
    Name file(want);
    VN_UINT64 size = 0, force = 0;
    ASSERT_EQ(0u, vn_get_fw_mini_dump(kR4v, file.text, &size, &force, nullptr));
    EXPECT_EQ(want + ".gz", file.text) << "the saved ending is kept";
    EXPECT_EQ("newest same adapter", testsupport::read_text(want + ".gz"));
    // Here 19 is the length of the copied text, not the status 19 that other tests expect when
    // there is no dump.
    EXPECT_EQ(19u, size);
}

TEST_F(SavedDumpTest, DumpOfAnotherAdapterIsRefused) {
    saved("fw_dump_eth3_x.bin", "kestra's", 5);
    Name file(out("copy.bin"));
    VN_UINT64 size = 0, force = 0;
    // A saved dump exists, but the result is the same status 19 as for an empty folder.
    EXPECT_EQ(19u, vn_get_fw_mini_dump(kR4v, file.text, &size, &force, nullptr));
    EXPECT_FALSE(fs::exists(out("copy.bin")));
    // The adapter's other port names a dump of the same adapter.
    saved("host_1_eth4_fw_dump", "kestra's other port", 1);
    // Both saved files now belong to Kestra's adapter; the eth4 one is newer (1 minute against 5)
    // and wins, though its interface name stands mid-name.
    EXPECT_EQ(0u, vn_get_fw_mini_dump(kKestra, file.text, &size, &force, nullptr));
    EXPECT_EQ("kestra's other port", testsupport::read_text(file.text));
}

TEST_F(SavedDumpTest, EmptyFolderAndFailedCopy) {
    Name file(out("copy.bin"));
    VN_UINT64 size = 0, force = 0;
    EXPECT_EQ(19u, vn_get_fw_mini_dump(kR4v, file.text, &size, &force, nullptr));
    saved("fw_dump_eth1_a.bin", "dump", 1);
    // The target's folder does not exist, so a dump is found but cannot be written: status 14,
    // distinct from 19 for no dump.
    Name bad(out("no/such/dir/copy.bin"));
    EXPECT_EQ(14u, vn_get_fw_mini_dump(kR4v, bad.text, &size, &force, nullptr)) << "a failed copy is reported";
}

}  // namespace
