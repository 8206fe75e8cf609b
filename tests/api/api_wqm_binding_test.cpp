// The storage-management library binding against the simulated library of
// a simulated host with a converged (Tazmir) adapter.
#include "cna/cna_features.h"
#include "cna/cna_util.h"
#include "cna/wqm_binding.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the wq wrappers of the storage library binding by copying a simulated library into a
// simulated host and comparing what the wrappers return with the host's files. The fixture starts
// each test with no library loaded and a fresh host; a test then opens the library, opens devices
// by instance number and passes the handles on. The load state, library handle and entry pointers
// are globals of the process. A failed load stays failed in its process, so tests that provoke one
// run in a child and report the failing step as its exit code.
std::string built_lib(const char* name) { return testsupport::bin_dir() + "/../lib/" + name; }
const std::string kFull = "libvnwqm_sim.so";
// This build lacks the instance count entry, so the count wrapper gives 0xFFFFFFFF although the
// library is open. That difference also tells which of two placed libraries was loaded.
const std::string kNoCount = "libvnwqm_sim_nocount.so";

// Device handles and the library outlive a single wrapper call, so the fixture owns their cleanup:
// handles gathered in open_ are closed first, then the library they belong to.
class WqmBinding : public ::testing::Test {
protected:
    void SetUp() override {
        // Closing takes an open library back to VNWQM_NOT_TRIED but leaves VNWQM_FAILED as it is,
        // so the assertion below catches a failure that happened in the test process itself.
        wqCloseVNWQMLibrary();
        ASSERT_EQ(VNWQMInitStatus, VNWQM_NOT_TRIED) << "a failed load must not leak out of a child";
        testsupport::reset_sim_host({"--adapters", "tazmir"});
        // Loading depends on a feature bit, so the default set is put back before each test.
        cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
    }
    void TearDown() override {
        // Devices must be closed while the library is still loaded. A test that has closed its
        // handles or the library itself clears open_, so that stale handles are not closed here.
        for (int h : open_) wqWQCloseDevice(h);
        wqCloseVNWQMLibrary();
    }
    // Puts built libraries into the host's library folder under the names
    // given (name -> built file); nothing else stays there.
    void place(const std::map<std::string, std::string>& libs) {
        // The folder is emptied first, otherwise a library from the previous case could satisfy a
        // load that is meant to fail or to find another name.
        std::string dir = testsupport::sim_path("sim/lib");
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [name, file] : libs) fs::copy_file(built_lib(file.c_str()), dir + "/" + name);
    }
    // The expectation does not stop the test, so after a failed open the caller may go on with -1.
    // Handles above zero are remembered for TearDown.
    int open_device(WQ_UINT32 instance) {
        int h = -1;
        EXPECT_EQ(wqWQOpenDevice(instance, &h), 0u) << instance;
        if (h > 0) open_.push_back(h);
        return h;
    }
    // Returns the value of the first "key=" line, or an empty string when there is none. The
    // library lets a later line win, which is how tests override a value by appending; after such
    // an append this helper still gives the old one.
    std::string prop(int instance, const std::string& key) {
        char dir[32];
        // The instance is padded to three digits: instance 1 is read from sim/wqm/001/props.
        std::snprintf(dir, sizeof dir, "sim/wqm/%03d/props", instance);
        for (const std::string& line : testsupport::split_lines(testsupport::sim_read(dir)))
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        return "";
    }
    std::vector<int> open_;
};

// Load outcomes run in a child process: a failed load is never retried in
// the process that saw it.
struct LoadCase {
    const char* what;
    // Maps the file name in the host's library folder to the built library copied there.
    std::map<std::string, std::string> libs;
    // Expected result of wqOpenVNWQMLibrary; zero also means that VNWQMInitStatus must end as
    // VNWQM_OPEN, any other value as VNWQM_FAILED.
    WQ_UINT32 status;
    WQ_UINT32 count;  // instance count through the loaded library
};

// In the case with two libraries, a count of 0xFFFFFFFF proves that libvnwqm.so was taken, because
// the full library under the third name would have counted 2.
TEST_F(WqmBinding, LibraryNamesTriedInOrder) {
    const LoadCase cases[] = {
        {"only the third name", {{"libvnwqm_adapter_provider.so", kFull}}, 0, 2},
        {"only the first name", {{"libvnwqm.so", kFull}}, 0, 2},
        {"first wins over third", {{"libvnwqm.so", kNoCount}, {"libvnwqm_adapter_provider.so", kFull}}, 0, 0xFFFFFFFF},
        {"none present", {}, 0x20000066, 0xFFFFFFFF},
        {"another name is not tried", {{"libvnwqm_other.so", kFull}}, 0x20000066, 0xFFFFFFFF},
    };
    for (const LoadCase& c : cases) {
        place(c.libs);
        const int ending = testsupport::ending_of([&] {
            // The conditions are evaluated in order, so the load happens before its state and the
            // count are looked at. The exit code names the first mismatch: 1 for the status, 2 for
            // the state, 3 for the count.
            int rc = wqOpenVNWQMLibrary() != c.status                                ? 1
                     : VNWQMInitStatus != (c.status == 0 ? VNWQM_OPEN : VNWQM_FAILED) ? 2
                     : wqWQGetNumberOfAdapters() != c.count                           ? 3
                                                                                      : 0;
            // _exit ends the child at once, without running the exit handlers and destructors it
            // inherited from the test process.
            _exit(rc);
        });
        EXPECT_PRED2(testsupport::exited_with, ending, 0) << c.what;
    }
}

TEST_F(WqmBinding, FailedLoadIsNotRetried) {
    place({});
    // Each check has its own exit code from 1 to 7, so the code the parent sees points at the step
    // that failed.
    const int ending = testsupport::ending_of([&] {
        if (wqOpenVNWQMLibrary() != 0x20000066 || VNWQMInitStatus != VNWQM_FAILED) _exit(1);
        // The library appears later, and the API library is freed and
        // loaded again: still no second attempt in this process.
        fs::copy_file(built_lib(kFull.c_str()), testsupport::sim_path("sim/lib/libvnwqm.so"));
        // Closing after a failed load must not reset the state to VNWQM_NOT_TRIED, or the next
        // open would find the library just copied in.
        wqCloseVNWQMLibrary();
        if (VNWQMInitStatus != VNWQM_FAILED) _exit(2);
        if (wqOpenVNWQMLibrary() != 0x20000066) _exit(3);
        int h = 0;
        // Without a library the wrappers still answer: calls with a status give 0x20000066, the
        // error string is a fixed text, and wqCanResetIt gives 1, as it does for a handle it
        // cannot identify.
        if (wqWQOpenDevice(0, &h) != 0x20000066) _exit(4);
        if (std::strcmp(wqWQGetErrorString(0), "Unable to Resolve Error String") != 0) _exit(5);
        char version[32] = "";
        if (wqWQGetVersion(version, sizeof version) != 0x20000066) _exit(6);
        if (wqCanResetIt(1) != 1) _exit(7);
        _exit(0);
    });
    EXPECT_PRED2(testsupport::exited_with, ending, 0);
}

// The fresh host has a loadable library, so the refusal comes from the feature bit and not from a
// missing file. It counts as a failed load: setting the bit again does not bring a second attempt.
TEST_F(WqmBinding, FeatureBitClearLoadsNothing) {
    const int ending = testsupport::ending_of([&] {
        cnaSetAPIFeatures(CNA_API_FEATURES{0});
        if (wqOpenVNWQMLibrary() != 0x20000066 || VNWQMInitStatus != VNWQM_FAILED) _exit(1);
        if (VNWQMHandle != nullptr) _exit(2);
        cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
        if (wqOpenVNWQMLibrary() != 0x20000066) _exit(3);
        _exit(0);
    });
    EXPECT_PRED2(testsupport::exited_with, ending, 0);
}

// An entry point that cannot be resolved leaves its pointer null without failing the load. The
// count wrapper then gives its error value, while opening a device and reading its chip work as
// usual.
TEST_F(WqmBinding, MissingEntryPointAffectsOnlyItsWrapper) {
    place({{"libvnwqm.so", kNoCount}});
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    EXPECT_EQ(VNWQMInitStatus, VNWQM_OPEN);
    EXPECT_EQ(VNWQM_ptrs.fpWQGetNumberOfAdapters, nullptr);
    EXPECT_NE(VNWQM_ptrs.fpWQOpenDevice, nullptr);
    EXPECT_EQ(VNWQM_ptrs.fpWQSetHBAModel, nullptr);
    EXPECT_EQ(wqWQGetNumberOfAdapters(), 0xFFFFFFFFu);
    int h = open_device(0);
    CHIPPROPERTY chip{};
    EXPECT_EQ(wqWQGetHbaDeviceChipProperty(h, &chip), 0u);
    EXPECT_EQ(chip.DeviceID, 0x8001);
}

// A close after a successful load allows another load, unlike a close after a failed one. Opens
// are not counted: two opens are undone by one close.
TEST_F(WqmBinding, ClosedLibraryOpensAgain) {
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    EXPECT_EQ(wqOpenVNWQMLibrary(), 0u);  // already open
    EXPECT_EQ(wqCloseVNWQMLibrary(), 0u);
    EXPECT_EQ(VNWQMInitStatus, VNWQM_NOT_TRIED);
    EXPECT_EQ(VNWQMHandle, nullptr);
    // The wrapper must notice that the library is gone instead of calling through a pointer into
    // it.
    EXPECT_EQ(wqWQGetNumberOfAdapters(), 0xFFFFFFFFu);
    EXPECT_EQ(wqOpenVNWQMLibrary(), 0u);
    EXPECT_EQ(wqWQGetNumberOfAdapters(), 2u);
}

TEST_F(WqmBinding, ReadsTheAdapterThroughTheLibrary) {
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    ASSERT_EQ(wqWQGetNumberOfAdapters(), 2u);
    // These two wrappers give the status of an unavailable call even while the library is open.
    EXPECT_EQ(wqWQFindAllInstances(), 0x20000066u);
    EXPECT_EQ(wqWQSetHBAModel(1), 0x20000066u);
    int h0 = open_device(0), h1 = open_device(1);
    int none = -1;
    // Instances count from 0, so with two of them number 2 is the first that does not exist.
    EXPECT_NE(wqWQOpenDevice(2, &none), 0u);

    // The two instances are functions of one adapter: serial number and node WWN must agree
    // between them, while each has a port WWN of its own.
    DEVICENODEPROPERTY n0{}, n1{};
    ASSERT_EQ(wqWQGetHbaDeviceNodeProperty(h0, &n0), 0u);
    ASSERT_EQ(wqWQGetHbaDeviceNodeProperty(h1, &n1), 0u);
    std::string serial = prop(0, "serial");
    ASSERT_FALSE(serial.empty());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(n0.SerialNumber)), serial);
    EXPECT_EQ(std::memcmp(n0.SerialNumber, n1.SerialNumber, 32), 0);  // one adapter
    EXPECT_EQ(std::memcmp(n0.WWN, n1.WWN, 8), 0);
    EXPECT_EQ(n0.NumberOfPorts, 2);
    EXPECT_EQ(n0.InterfaceType, 0);  // the adapter's own function, not FCoE
    EXPECT_STREQ(n0.FirmwareVersion, "5.2.4");

    DEVICEPORTPROPERTY p0{}, p1{};
    ASSERT_EQ(wqWQGetHbaDevicePortProperty(h0, 0, &p0), 0u);
    ASSERT_EQ(wqWQGetHbaDevicePortProperty(h1, 0, &p1), 0u);
    EXPECT_NE(std::memcmp(p0.WWN, p1.WWN, 8), 0);
    EXPECT_NE(std::memcmp(p0.WWN, n0.WWN, 8), 0);
    // The port index counts within one instance. NumberOfPorts says 2 for the adapter, yet the
    // second port is reached as port 0 of instance 1, not as port 1 of instance 0.
    EXPECT_NE(wqWQGetHbaDevicePortProperty(h0, 1, &p1), 0u);  // "NO_HBA_PORT"

    CHIPPROPERTY chip{};
    ASSERT_EQ(wqWQGetHbaDeviceChipProperty(h0, &chip), 0u);
    EXPECT_EQ(chip.VendorID, 0x1077);
    EXPECT_EQ(chip.DeviceID, 0x8001);
    EXPECT_TRUE(isTazmirDevice(chip.DeviceID));
    DRIVERPROPERTY drv{};
    ASSERT_EQ(wqWQGetHbaDeviceDriverProperty(h0, &drv), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(drv.Version), "8.02.14-k");

    WQ_UINT8 initial[512], current[512];
    ASSERT_EQ(wqWQGetNVRam(h0, 0, WQ_NVRAM_INITIAL, initial, sizeof initial), 0u);
    ASSERT_EQ(wqWQGetNVRam(h0, 0, WQ_NVRAM_CURRENT, current, sizeof current), 0u);
    // The variable is looked up in the image passed in, so the NVRAM bytes and the chip property
    // are two separate sources that must agree.
    EXPECT_EQ(wqWQGetVariableValue(h0, current, NVRAMVarSubSystemVendorID1), chip.SubVendorID);
    EXPECT_EQ(wqWQGetVariableValue(h0, current, NVRAMVarSubSystemDeviceID1), chip.SubSystemID);
    // A buffer of 100 bytes cannot take the NVRAM image that was read into 512 above, and the call
    // fails.
    EXPECT_NE(wqWQGetNVRam(h0, 0, WQ_NVRAM_CURRENT, current, 100), 0u);

    WQ_UINT8 vpd[1024] = {};
    // The size goes in as the room in the buffer and comes back as the length of the data.
    WQ_UINT32 size = sizeof vpd;
    ASSERT_EQ(wqWQGetVpd(h0, 0, vpd, &size), 0u);
    ASSERT_GT(size, 8u);
    // In PCI vital product data 0x82 opens the identifier string and 0x78 is the end tag, so both
    // ends of the returned length are checked.
    EXPECT_EQ(vpd[0], 0x82);
    EXPECT_EQ(vpd[size - 1], 0x78);
    std::string text(reinterpret_cast<char*>(vpd), size);
    // A VPD keyword is two letters, one length byte and then the value: a serial number of ten
    // characters appears as "SN", the byte 0x0A and the ten characters.
    EXPECT_NE(text.find("SN" + std::string(1, static_cast<char>(serial.size())) + serial), std::string::npos);
    WQ_UINT32 small = 8;
    // With too little room the call fails but still stores the length needed, so a caller can
    // allocate that much and ask again.
    EXPECT_NE(wqWQGetVpd(h0, 0, vpd, &small), 0u);
    EXPECT_EQ(small, size);

    WQ_SFP_DATA sfp{};
    ASSERT_EQ(wqWQGetSFPData(h0, 0, &sfp, sizeof sfp), 0u);
    EXPECT_EQ(sfp.SFPDataA0[0], 0x03);
    STATISTICS stats{};
    ASSERT_EQ(wqWQGetStatistics(h0, 0, &stats), 0u);
    EXPECT_EQ(stats.IOCount, 1200u);
    // Preset to a value the call does not give here, so the zero below must have been written by
    // it.
    WQ_UINT32 beacon = 99;
    ASSERT_EQ(wqWQGetBeaconControl(h0, &beacon), 0u);
    EXPECT_EQ(beacon, 0u);
    char version[32] = "";
    EXPECT_EQ(wqWQGetVersion(version, sizeof version), 0u);
    EXPECT_EQ(std::string(version).rfind("5.02.01", 0), 0u);
    // With the library open the text comes from the library, so it must differ from the wrapper's
    // fallback.
    EXPECT_STRNE(wqWQGetErrorString(0x20000067), "Unable to Resolve Error String");

    // The device handle is the one field the update needs filled in; the rest starts as zero,
    // which shows what it leaves alone.
    WQMDevice dev{};
    dev.DeviceHandle = h0;
    EXPECT_EQ(UpdateHBADeviceNodeProperty(&dev), 0u);
    EXPECT_STREQ(dev.DeviceNodeProperty.FirmwareVersion, "5.2.4");
    EXPECT_EQ(dev.DeviceNodeProperty.NumberOfPorts, 0);  // only the versions are copied
}

TEST_F(WqmBinding, OptionRomLayoutAndRegions) {
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    int h0 = open_device(0), h1 = open_device(1);

    // First call: a zeroed 16-byte record learns the count.
    WQ_UINT8 first[16] = {};
    auto* probe = reinterpret_cast<WQM_OPT_ROM_LAYOUT*>(first);
    // The status is not checked, because the record has no room for the regions and the count is
    // what is wanted from this call.
    wqWQGetOptionRomLayout(h0, 0, probe);
    WQ_UINT32 count = probe->NoOfRegions;
    ASSERT_GT(count, 4u);
    std::vector<WQ_UINT8> block(wqm_layout_size(count));
    auto* layout = reinterpret_cast<WQM_OPT_ROM_LAYOUT*>(block.data());
    // On the second call the count is input, telling how many entries the block has room for.
    layout->NoOfRegions = count;
    ASSERT_EQ(wqWQGetOptionRomLayout(h0, 0, layout), 0u);
    // Region sizes are kept by code, because the requests below must give the size of the region
    // they name.
    std::map<WQ_UINT32, WQ_UINT32> sizes;
    for (WQ_UINT32 i = 0; i < count; ++i) sizes[layout->RegionList[i].Region] = layout->RegionList[i].Size;
    for (WQ_UINT32 code : {0x14u, 0x15u, 0x2Eu, 0x40u, 0x41u, 0x46u, 0x47u}) EXPECT_TRUE(sizes.count(code)) << code;

    // Port 0's MAC region holds the MAC of the adapter's first NIC function.
    std::vector<WQ_UINT8> mac_region(sizes[0x46]);
    ASSERT_EQ(wqWQGetOptionRomEx(h0, 0, mac_region.data(), sizes[0x46], 0x46), 0u);
    EXPECT_EQ(mac_region[16], 1);
    std::string ifname = prop(0, "ifname");
    std::string address = testsupport::sim_read("/sys/class/net/" + ifname + "/address");
    char mac_text[18];
    std::snprintf(mac_text, sizeof mac_text, "%02x:%02x:%02x:%02x:%02x:%02x", mac_region[18], mac_region[19],
                  mac_region[20], mac_region[21], mac_region[22], mac_region[23]);
    // The address file ends with a line break, so its first 17 characters are compared with the
    // text made from bytes 18 to 23 of the region.
    EXPECT_EQ(address.substr(0, 17), mac_text);

    // A region written through one function reads back through the other.
    std::vector<WQ_UINT8> cfg(sizes[0x41]);
    ASSERT_EQ(wqWQGetOptionRomEx(h0, 0, cfg.data(), sizes[0x41], 0x41), 0u);
    // Flips one bit at offset 0x53C, so the new contents surely differ from the old and an update
    // that wrote nothing would show.
    cfg[0x520 + 28] ^= 0x10;
    ASSERT_EQ(wqWQUpdateOptionRomEx2(h0, 0, cfg.data(), sizes[0x41], 0x41), 0u);
    std::vector<WQ_UINT8> back(sizes[0x41]);
    ASSERT_EQ(wqWQGetOptionRomEx(h1, 0, back.data(), sizes[0x41], 0x41), 0u);
    EXPECT_EQ(back, cfg);
    // And after the library is closed and opened again.
    wqCloseVNWQMLibrary();
    // The handles went with the closed library, so TearDown must not close them in the one opened
    // next.
    open_.clear();
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    int h = open_device(1);
    // Cleared so that bytes left from the earlier read cannot make the comparison pass.
    std::fill(back.begin(), back.end(), 0);
    ASSERT_EQ(wqWQGetOptionRomEx(h, 0, back.data(), sizes[0x41], 0x41), 0u);
    EXPECT_EQ(back, cfg);

    // Flash reads by offset: an unwritten area reads erased.
    std::vector<WQ_UINT8> flt(4096);
    ASSERT_EQ(wqWQGetOptionRomOffset(h, 0, flt.data(), 4096, 0x3F0000), 0u);
    EXPECT_EQ(flt[0], 0xFF);
    // The flash ends at 0x400000, and 0x3FF800 plus 4096 bytes would reach 0x400800. The read
    // before it ends at 0x3F1000 and fits.
    EXPECT_NE(wqWQGetOptionRomOffset(h, 0, flt.data(), 4096, 0x3FF800), 0u);  // past the flash
    EXPECT_NE(wqWQGetOptionRomEx(h, 0, back.data(), sizes[0x41], 0x99), 0u);  // no such region
}

// However the reads fall on what the library keeps of the flash (within a
// block, across blocks, more than it keeps, partly kept, across the end of
// the file, in another order the second time), each gives the file's
// bytes, and erased flash past its end.
TEST_F(WqmBinding, FlashReadsGiveTheFileWhateverWasReadBefore) {
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    int h = open_device(0);
    std::string image = testsupport::sim_read("sim/adapters/tazmir0/wqm/flash.bin");
    const size_t end = image.size();
    ASSERT_GT(end, 0x20000u);
    // Each byte is mixed with a value that follows its offset (1 for byte 0, 8 for byte 1), so a
    // read shifted by one byte differs even where the flash was uniform.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(image[i] ^ (i * 7 + 1));
    testsupport::sim_write("sim/adapters/tazmir0/wqm/flash.bin", image);
    // The expected image is extended after the file was written, so the file stays short and the
    // added 0xFF bytes stand for the erased flash behind it.
    image.resize(0x400000, '\xFF');
    struct Read {
        size_t offset, size;
    };
    // Blocks are 0x4000 bytes: 0x93FF0 plus 0x20 crosses the boundary at 0x94000, and 0x8C000 plus
    // 0x10000 covers exactly four blocks.
    const Read reads[] = {
        {0x90000, 0x400},          {0x90400, 0x200},       {0x93FF0, 0x20},  // within a block, across two
        {0x8C000, 0x10000},        {0x96000, 0x40000},     {0x90010, 1},     // four blocks, more than kept
        {0x9BFF0, 0x20},  // a kept block and one not kept while every block kept is taken
        {end - 0x30, 0x100},       {end + 0x10, 0x40},     {end - 0x8000, 0x4000},  // the file's end
        {0x0, 0x4000},             {0x3FF000, 0x1000},     {0x90000, 0x10000},
    };
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < std::size(reads); ++k) {
            // The second round runs the list backwards, so each read meets other leftovers than in
            // the first: it begins with the 0x10000 bytes at 0x90000.
            const Read& r = reads[round == 0 ? k : std::size(reads) - 1 - k];
            SCOPED_TRACE(testing::Message() << "round " << round << " offset 0x" << std::hex << r.offset);
            // Prefilled with a marker, so that bytes the call did not write do not pass as zero or
            // erased flash.
            std::vector<WQ_UINT8> got(r.size, 0x5A);
            ASSERT_EQ(wqWQGetOptionRomOffset(h, 0, got.data(), static_cast<WQ_UINT32>(r.size),
                                             static_cast<WQ_UINT32>(r.offset)),
                      0u);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin() + static_cast<long>(r.offset),
                                   [](WQ_UINT8 a, char b) { return a == static_cast<WQ_UINT8>(b); }));
        }
    }
}

// wqCanResetIt gives 0 for the converged chip and 1 otherwise, also when the handle is unknown.
TEST_F(WqmBinding, TazmirChipsTakeRegionRequestsOnPort1) {
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    int h0 = open_device(0);
    EXPECT_EQ(wqCanResetIt(h0), 0);
    EXPECT_EQ(wqCanResetIt(60), 1);  // no such handle
    std::vector<WQ_UINT8> buf(0x100);
    // The library itself refuses port 0 of a converged chip; the wrappers
    // address port 1 whatever the caller names.
    EXPECT_NE(VNWQM_ptrs.fpWQGetOptionRomEx(h0, 0, buf.data(), 0x100, 0x46), 0u);
    EXPECT_EQ(VNWQM_ptrs.fpWQGetOptionRomEx(h0, 1, buf.data(), 0x100, 0x46), 0u);
    EXPECT_EQ(wqWQGetOptionRomEx(h0, 0, buf.data(), 0x100, 0x46), 0u);
    EXPECT_EQ(wqWQUpdateOptionRomEx(h0, 0, buf.data(), 0x100, 0x46), 0u);

    // Another chip keeps the caller's port.
    std::string props = testsupport::sim_read("sim/wqm/000/props");
    // The appended line overrides the device id for the handle already open, and the wrappers then
    // see a chip that is not a Tazmir one.
    testsupport::sim_write("sim/wqm/000/props", props + "device_id=0x2532\n");
    EXPECT_EQ(wqCanResetIt(h0), 1);
    EXPECT_EQ(wqWQGetOptionRomEx(h0, 0, buf.data(), 0x100, 0x46), 0u);
    // Port 5 is refused by the library, which shows that the wrapper passed it on; rewritten to
    // port 1 the request would not get this status.
    EXPECT_EQ(wqWQGetOptionRomEx(h0, 5, buf.data(), 0x100, 0x46), 0x2000006Bu);
}

// The busy file holds the number of updates still to be refused. Both update calls draw on it:
// with 2 the first two give 0x20000067 and the third writes.
TEST_F(WqmBinding, ResettingAdapterAsksForRetries) {
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    int h0 = open_device(0);
    testsupport::sim_write("sim/adapters/tazmir0/wqm/busy", "2\n");
    std::vector<WQ_UINT8> region(0x100, 0xA5);
    EXPECT_EQ(wqWQUpdateOptionRomEx(h0, 0, region.data(), 0x100, 0x47), 0x20000067u);
    EXPECT_EQ(wqWQUpdateOptionRomEx2(h0, 0, region.data(), 0x100, 0x47), 0x20000067u);
    EXPECT_EQ(wqWQUpdateOptionRomEx(h0, 0, region.data(), 0x100, 0x47), 0u);
    std::vector<WQ_UINT8> back(0x100);
    ASSERT_EQ(wqWQGetOptionRomEx(h0, 0, back.data(), 0x100, 0x47), 0u);
    EXPECT_EQ(back, region);
}

// The library keeps what it read of the host from call to call; whatever
// is changed before a call, in place or by replacing files and folders, by
// this process or another, shows in that call.
TEST_F(WqmBinding, ChangesShowAtTheNextCall) {
    const std::string props = "sim/wqm/000/props", wqm = "sim/adapters/tazmir0/wqm";
    const std::string flash = wqm + "/flash.bin";
    constexpr size_t kRegion47 = 0x129000;  // region 0x47 (0x100 bytes) in the flash
    auto region47 = [](int h) {
        std::vector<WQ_UINT8> r(0x100);
        EXPECT_EQ(wqWQGetOptionRomEx(h, 0, r.data(), 0x100, 0x47), 0u);
        return r;
    };
    auto serial = [](int h) {
        DEVICENODEPROPERTY n{};
        EXPECT_EQ(wqWQGetHbaDeviceNodeProperty(h, &n), 0u);
        return std::string(reinterpret_cast<char*>(n.SerialNumber));
    };
    // Takes the image by value, so the caller's copy stays unchanged. The image must reach at
    // least 0x129100, the end of the region.
    auto with_region47 = [&](std::string image, char fill) {
        std::fill_n(image.begin() + kRegion47, 0x100, fill);
        return image;
    };
    // The path is handed to the shell as $0, so scripts refer to the file by that name without
    // building it into their text.
    auto other_process = [](const std::string& script, const std::string& path) {
        auto r = testsupport::run_program("/bin/sh", {"-c", script, testsupport::sim_path(path)}, "");
        EXPECT_EQ(r.exit_code, 0) << r.err;
    };
    // Writes a new file beside the old one and renames it over, so the path leads to a different
    // file instead of the same file with new contents.
    auto replace = [](const std::string& path, const std::string& text) {
        testsupport::write_text(testsupport::sim_path(path + ".new"), text);
        fs::rename(testsupport::sim_path(path + ".new"), testsupport::sim_path(path));
    };
    // The check receives a handle opened before the change, so it tests what an open device shows
    // and not what a new open would find.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void(int h)> check;
    };
    const Case cases[] = {
        {"props rewritten in place",
         [&] { testsupport::sim_write(props, testsupport::sim_read(props) + "serial=INPLACE\n"); },
         [&](int h) { EXPECT_EQ(serial(h), "INPLACE"); }},
        {"props replaced by a rename",
         [&] { replace(props, testsupport::sim_read(props) + "fail_WQGetHbaDeviceNodeProperty=0x20000070\n"); },
         [&](int h) {
             DEVICENODEPROPERTY n{};
             EXPECT_EQ(wqWQGetHbaDeviceNodeProperty(h, &n), 0x20000070u);
         }},
        {"props changed by another process",
         [&] { other_process("sed -i 's/^serial=.*/serial=OTHER/' \"$0\"", props); },
         [&](int h) { EXPECT_EQ(serial(h), "OTHER"); }},
        {"instance folders swapped",
         [&] {
             // The folders trade names through a third one. The handle stays with the name
             // sim/wqm/000, so it then reports port 1.
             const std::string i0 = testsupport::sim_path("sim/wqm/000"), i1 = testsupport::sim_path("sim/wqm/001");
             fs::rename(i0, i0 + ".x");
             fs::rename(i1, i0);
             fs::rename(i0 + ".x", i1);
         },
         [&](int h) {
             CHIPPROPERTY chip{};
             EXPECT_EQ(wqWQGetHbaDeviceChipProperty(h, &chip), 0u);
             EXPECT_EQ(chip.PortNumber, 1);
         }},
        {"layout without the region", [&] { replace(wqm + "/layout", "14 400 90000\n"); },
         [&](int h) {
             std::vector<WQ_UINT8> r(0x100);
             EXPECT_EQ(wqWQGetOptionRomEx(h, 0, r.data(), 0x100, 0x47), 0x2000006Au);
         }},
        {"flash changed in place",
         [&] { testsupport::sim_write(flash, with_region47(testsupport::sim_read(flash), 0x11)); },
         [&](int h) { EXPECT_EQ(region47(h), std::vector<WQ_UINT8>(0x100, 0x11)); }},
        {"flash written in place by another process",
         [&] { other_process("printf 'DDDD' | dd of=\"$0\" bs=1 seek=" + std::to_string(kRegion47 + 0x80) +
                             " conv=notrunc 2>/dev/null", flash); },
         [&](int h) {
             // The region was zeroed before the change, so four letters at 0x80 are the one
             // difference. The script keeps the rest of the file through conv=notrunc.
             std::vector<WQ_UINT8> want(0x100, 0);
             std::fill_n(want.begin() + 0x80, 4, 'D');
             EXPECT_EQ(region47(h), want);
         }},
        {"flash cut short by another process",
         [&] { other_process("truncate -s " + std::to_string(kRegion47 + 0x80) + " \"$0\"", flash); },
         [&](int h) {
             // The file now ends in the middle of the region: the first 0x80 bytes are still the
             // zeros written before, the rest reads as erased.
             std::vector<WQ_UINT8> want(0x100, 0xFF);
             std::fill_n(want.begin(), 0x80, 0);
             EXPECT_EQ(region47(h), want);
         }},
        {"flash replaced by a rename", [&] { replace(flash, with_region47(testsupport::sim_read(flash), 0x22)); },
         [&](int h) { EXPECT_EQ(region47(h), std::vector<WQ_UINT8>(0x100, 0x22)); }},
        {"flash removed", [&] { fs::remove(testsupport::sim_path(flash)); },
         [&](int h) { EXPECT_EQ(region47(h), std::vector<WQ_UINT8>(0x100, 0xFF)); }},
        {"adapter folder replaced",
         [&] {
             const std::string dir = testsupport::sim_path(wqm);
             // The image is read before the folder is renamed, since afterwards the path no longer
             // leads to it. The layout is copied too, because without it the region could not be
             // found.
             const std::string image = with_region47(testsupport::sim_read(flash), 0x33);
             fs::rename(dir, dir + ".old");
             fs::create_directory(dir);
             fs::copy_file(dir + ".old/layout", dir + "/layout");
             testsupport::write_text(dir + "/flash.bin", image);
         },
         [&](int h) { EXPECT_EQ(region47(h), std::vector<WQ_UINT8>(0x100, 0x33)); }},
        {"transceiver removed", [&] { fs::remove(testsupport::sim_path("sim/wqm/000/sfp.bin")); },
         [&](int h) {
             WQ_SFP_DATA sfp{};
             EXPECT_EQ(wqWQGetSFPData(h, 0, &sfp, sizeof sfp), 0x2000006Cu);
         }},
        {"busy count set", [&] { testsupport::sim_write(wqm + "/busy", "1\n"); },
         [&](int h) {
             std::vector<WQ_UINT8> r(0x100);
             EXPECT_EQ(wqWQUpdateOptionRomEx(h, 0, r.data(), 0x100, 0x47), 0x20000067u);
             EXPECT_EQ(wqWQUpdateOptionRomEx(h, 0, r.data(), 0x100, 0x47), 0u);
         }},
    };
    // The library is opened once and stays open while the host is rebuilt for each case, so what
    // it kept from the previous host must give way as well.
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::reset_sim_host({"--adapters", "tazmir"});
        // Files of the host's own, so that a change in place is one.
        testsupport::sim_write(props, testsupport::sim_read(props));
        testsupport::sim_write(flash, testsupport::sim_read(flash));
        int h = open_device(0);
        // Everything the cases change is read once before.
        std::vector<WQ_UINT8> zeros(0x100);
        // Sets a known start for the flash cases and shows that no refusals are pending, which the
        // busy case relies on.
        EXPECT_EQ(wqWQUpdateOptionRomEx(h, 0, zeros.data(), 0x100, 0x47), 0u);  // no busy count
        EXPECT_EQ(region47(h), zeros);
        EXPECT_EQ(serial(h), prop(0, "serial"));
        CHIPPROPERTY chip{};
        EXPECT_EQ(wqWQGetHbaDeviceChipProperty(h, &chip), 0u);
        EXPECT_EQ(chip.PortNumber, 0);
        WQ_SFP_DATA sfp{};
        EXPECT_EQ(wqWQGetSFPData(h, 0, &sfp, sizeof sfp), 0u);
        // The change must come after the reads above: had the library read nothing yet, the check
        // could not tell fresh data from kept data.
        c.change();
        c.check(h);
    }
}

TEST_F(WqmBinding, InjectedFailuresAndMissingTransceiver) {
    ASSERT_EQ(wqOpenVNWQMLibrary(), 0u);
    int h0 = open_device(0);
    fs::remove(testsupport::sim_path("sim/wqm/000/sfp.bin"));
    WQ_SFP_DATA sfp{};
    EXPECT_NE(wqWQGetSFPData(h0, 0, &sfp, sizeof sfp), 0u);
    std::string props = testsupport::sim_read("sim/wqm/000/props");
    // A line "fail_" plus the entry name makes that call return the given status, here 0x20000070,
    // on a device that is already open.
    testsupport::sim_write("sim/wqm/000/props", props + "fail_WQGetHbaDeviceNodeProperty=0x20000070\n");
    DEVICENODEPROPERTY node{};
    EXPECT_EQ(wqWQGetHbaDeviceNodeProperty(h0, &node), 0x20000070u);
    EXPECT_EQ(wqWQCloseDevice(h0), 0u);
    // The handle is closed, so it is dropped from the list before TearDown would close it again.
    open_.clear();
    EXPECT_NE(wqWQCloseDevice(h0), 0u);  // already closed
}

}  // namespace
