// A simulated host with converged adapters, the API loaded on it, and the
// means to read and change what its storage library and NIC driver keep.
#pragma once

#include "cna/cna_features.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_wq.h"

#include "simhost_fixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace wqtest {

using Bytes = std::vector<CNA_UINT8>;

inline CNA_UINT32 le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<CNA_UINT32>(b[at + 3]) << 24;
}
inline void put32(Bytes& b, size_t at, CNA_UINT32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<CNA_UINT8>(v >> (8 * i));
}
// Wrap-around sum of the words of `bytes` bytes from `start`.
inline CNA_UINT32 word_sum(const Bytes& b, size_t start, size_t bytes) {
    CNA_UINT32 s = 0;
    // The loop also stops at the last whole word of the buffer, so a size field read from a
    // damaged region gives a partial sum instead of a read past the end.
    for (size_t i = 0; i < bytes / 4 && start + 4 * i + 4 <= b.size(); ++i) s += le32(b, start + 4 * i);
    return s;
}

// The number is padded to three digits, so instance 7 is sim/wqm/007.
inline std::string instance_dir(unsigned instance) {
    char name[32];
    std::snprintf(name, sizeof name, "sim/wqm/%03u", instance);
    return testsupport::sim_path(name);
}

// One "key=value" line of a state file set (or added).
inline void set_key(const std::string& path, const std::string& key, const std::string& value) {
    std::string out;
    bool done = false;
    // The whole file is read, rebuilt and written back. Every line of the key is replaced, other
    // lines keep their order, and empty lines are dropped.
    for (const std::string& line : testsupport::split_lines(testsupport::read_text(path))) {
        // rfind with position 0 is a starts-with test. The "=" belongs to the prefix, so a key
        // does not match a longer key that begins with it.
        if (line.rfind(key + "=", 0) == 0) {
            out += key + "=" + value + "\n";
            done = true;
        } else if (!line.empty()) {
            out += line + "\n";
        }
    }
    if (!done) out += key + "=" + value + "\n";
    testsupport::write_text(path, out);
}

// Returns the value of the first matching line. A missing key and a key with an empty value both
// give "".
inline std::string get_key(const std::string& path, const std::string& key) {
    for (const std::string& line : testsupport::split_lines(testsupport::read_text(path)))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// The NIC driver state of an interface.
inline void set_driver(const std::string& ifname, const std::string& key, const std::string& value) {
    set_key(testsupport::sim_path("sim/if/" + ifname + "/driver"), key, value);
}
inline std::string driver(const std::string& ifname, const std::string& key) {
    return get_key(testsupport::sim_path("sim/if/" + ifname + "/driver"), key);
}

// The current MAC address of a host interface.
inline CNA_MACADDR mac_of(const std::string& ifname) {
    CNA_MACADDR m{};
    // sscanf's %x needs unsigned targets, so the bytes are parsed here and narrowed afterwards.
    // Bytes that were not parsed stay 0, so an unreadable address file yields an all-zero address.
    unsigned b[6] = {};
    std::string text = testsupport::read_text(testsupport::sim_path("/sys/class/net/" + ifname + "/address"));
    std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    for (int i = 0; i < 6; ++i) m.Data[i] = static_cast<CNA_UINT8>(b[i]);
    return m;
}

// Moves library instances: what sat at `from[i]` sits at `to[i]` after.
inline void move_instances(const std::vector<unsigned>& from, const std::vector<unsigned>& to) {
    namespace fs = std::filesystem;
    // Every directory is first parked under a temporary name, because a target may still be
    // occupied. Swapping {0, 1} to {1, 0} directly would rename 000 onto the existing 001. Both
    // lists need the same length and must name each instance once.
    std::vector<std::string> parked;
    for (size_t i = 0; i < from.size(); ++i) {
        parked.push_back(instance_dir(from[i]) + ".moving");
        fs::rename(instance_dir(from[i]), parked.back());
    }
    for (size_t i = 0; i < to.size(); ++i) fs::rename(parked[i], instance_dir(to[i]));
}

// Gives each test a fresh simulated host with the API loaded. Port handles obtained through open()
// are collected and closed in TearDown before the library is freed, so tests should not close them
// themselves.
class WqHost : public ::testing::Test {
protected:
    void SetUp() override { load({"--adapters", "tazmir"}); }
    void TearDown() override {
        for (CNA_HANDLE h : handles_) wqClosePort(h);
        cnaFreeLibrary();
    }
    // The host is rebuilt before cnaLoadLibrary, so the library loads against the new one. Its
    // ASSERT leaves only this function; a calling test goes on unless it checks for the failure.
    void load(const std::vector<std::string>& options) {
        testsupport::reset_sim_host(options);
        cnaSetAPIFeatures(CNA_API_FEATURES{CNA_API_FEATURES_DEFAULT});
        ASSERT_EQ(cnaLoadLibrary(), 0u);
    }
    CNA_HANDLE open(const std::string& ifname) {
        CNA_HANDLE h = 0;
        EXPECT_EQ(wqOpenPortByPhysMACAddr(mac_of(ifname), &h), 0u) << ifname;
        // A failed open is reported but does not stop the test, and a zero handle is not kept for
        // TearDown.
        if (h) handles_.push_back(h);
        return h;
    }
    cna_port_data identity(CNA_HANDLE h) {
        cna_port_data d{};
        EXPECT_EQ(cnaCopyPortHandleData(h, &d), 0u);
        return d;
    }
    // Region 65 as the adapter of instance 0 holds it.
    Bytes region(CNA_UINT32 code = WQ_REGION_MPI_PORT_CONFIG) {
        int dev = 0;
        EXPECT_EQ(wqWQOpenDevice(0, &dev), 0u);
        Bytes r;
        // EXPECT rather than ASSERT, so the device is closed even when the read fails.
        EXPECT_EQ(cna::wq::read_region(dev, code, r), 0u);
        wqWQCloseDevice(dev);
        return r;
    }
    // Writes the bytes exactly as given and updates no checksum. A test that changes a field runs
    // updateMPICheckSums first, unless it wants a region with wrong sums.
    void write(const Bytes& r, CNA_UINT32 code = WQ_REGION_MPI_PORT_CONFIG) {
        int dev = 0;
        ASSERT_EQ(wqWQOpenDevice(0, &dev), 0u);
        EXPECT_EQ(cna::wq::write_region(dev, code, r.data(), static_cast<CNA_UINT32>(r.size())), 0u);
        wqWQCloseDevice(dev);
    }
    // Every library write of the adapter fails while set.
    void fail_writes(bool on) {
        // Instances without a props file are skipped, since set_key would otherwise write one.
        // Turning the failure off sets the key to "0" and leaves the line in place.
        for (unsigned i : {0u, 1u}) {
            std::string props = instance_dir(i) + "/props";
            if (std::filesystem::exists(props))
                set_key(props, "fail_WQUpdateOptionRomEx2", on ? "0x2000006F" : "0");
        }
    }
    // Sets the size of one region in the adapter's option-ROM layout.
    void resize_region(CNA_UINT32 code, CNA_UINT32 size) {
        std::string path = testsupport::sim_path("sim/adapters");
        // The change applies to every adapter of the host, not just the first.
        for (const auto& e : std::filesystem::directory_iterator(path)) {
            std::string layout = e.path().string() + "/wqm/layout", out;
            for (const std::string& line : testsupport::split_lines(testsupport::read_text(layout))) {
                unsigned c = 0, s = 0, o = 0;
                // A layout line is code, size and offset in hexadecimal. Only the size is
                // replaced; the offsets of this and the other regions stay, so a larger size makes
                // room for nothing. Lines that do not parse are copied through.
                if (std::sscanf(line.c_str(), "%x %x %x", &c, &s, &o) == 3 && c == code) {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%x %x %x", c, size, o);
                    out += std::string(buf) + "\n";
                } else if (!line.empty()) {
                    out += line + "\n";
                }
            }
            testsupport::write_text(layout, out);
        }
    }
    std::vector<CNA_HANDLE> handles_;
};

}  // namespace wqtest
