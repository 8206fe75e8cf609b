// Small helpers of the flash tests: the simulated adapters' files.
#pragma once

#include "driver/vn_flash.h"
#include "simhost_fixture.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace flashtest {

// Default host: eth1-eth2 R4V, eth3-eth4 Kestra, eth5-eth8 Vintra.
inline std::string adapter_file(const std::string& adapter, const std::string& name) {
    return "sim/adapters/" + adapter + "/" + name;
}

inline std::string image(const std::string& adapter) { return testsupport::sim_read(adapter_file(adapter, "flash.bin")); }
inline void set_image(const std::string& adapter, const std::string& img) {
    testsupport::sim_write(adapter_file(adapter, "flash.bin"), img);
}

// The flash without what every update stamps anew: the time of the update in
// each copy of the image layout table, and the table's checksum.
inline std::string unstamped(std::string f) {
    for (size_t at = f.find("VFIM"); at != std::string::npos && at + 12 <= f.size(); at = f.find("VFIM", at + 1)) {
        const size_t entries = static_cast<unsigned char>(f[at + 10]) | static_cast<unsigned char>(f[at + 11]) << 8;
        const size_t stamp = at + 32 * entries;  // the last entry
        if (entries == 0 || stamp + 32 > f.size()) continue;
        f[at + 8] = f[at + 9] = '\0';
        std::fill_n(f.begin() + static_cast<std::ptrdiff_t>(stamp + 6), 6, '\0');  // date and time
    }
    return f;
}

inline uint32_t word_at(const std::string& img, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, img.data() + at, 4);
    return v;
}

inline void put_word(std::string& img, uint32_t at, uint32_t v) { std::memcpy(&img[at], &v, 4); }

// Where `region` starts in `port`'s flash, as its layout table says.
inline VN_UINT32 region_start(char* port, VN_UINT32 region) {
    FLASH_LAYOUT_TABLE* flt = nullptr;
    VN_UINT32 flt_size = 0;
    EXPECT_EQ(vn_r4v_get_flt(port, &flt, &flt_size), 0u);
    s_flash_layout_entry e{};
    EXPECT_EQ(VNR4VGetFlashLayoutEntry(port, flt, flt_size, region, &e), 0u);
    vn_r4v_freemem(flt);
    return e.start_addr;
}

// Gives a chip register a fixed value ("crb_regs" of the adapter).
inline void set_reg(const std::string& adapter, uint32_t reg, uint32_t value) {
    char key[16], val[16];
    std::snprintf(key, sizeof key, "0x%08x", reg);
    std::snprintf(val, sizeof val, "0x%08x", value);
    std::istringstream in(testsupport::sim_read(adapter_file(adapter, "crb_regs")));
    std::string out, line;
    bool done = false;
    while (std::getline(in, line)) {
        if (line.rfind(std::string(key) + "=", 0) == 0) {
            line = std::string(key) + "=" + val;
            done = true;
        }
        out += line + "\n";
    }
    if (!done) out += std::string(key) + "=" + val + "\n";
    testsupport::sim_write(adapter_file(adapter, "crb_regs"), out);
}

inline std::string reg_line(uint32_t reg) {
    char key[16];
    std::snprintf(key, sizeof key, "0x%08x=", reg);
    return key;
}

// What the simulated chips recorded against the hardware's rules (commands
// without the flash semaphore, during a write in progress, with wrong
// address or dummy bytes), over every adapter of the host, plus any flash
// semaphore left held. Empty when the driver behaved.
inline std::string violations() {
    std::string out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(testsupport::sim_path("sim/adapters"), ec)) {
        std::string id = e.path().filename().string();
        std::string v = testsupport::sim_read(adapter_file(id, "violations"));
        if (!v.empty()) out += id + ": " + v;
        if (testsupport::sim_read(adapter_file(id, "flash_sem")) == "held\n") out += id + ": flash semaphore left held\n";
    }
    return out;
}

inline void clear_violations() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(testsupport::sim_path("sim/adapters"), ec))
        std::filesystem::remove(e.path() / "violations", ec);
}

}  // namespace flashtest
