// Faults injected at every step of a flash write, one trial per step: an I/O
// error or a short transfer, once or from that step on, on the attribute
// that carries the flash (Kestra and Vintra) or the chip's registers (R4V).
// Whatever a trial reports, the flash must agree with it:
//   success (or protection left off)  the whole image is the written one;
//   restore failed                    nothing outside the sectors that hold
//                                     the region changed (they are erased
//                                     whole: what shares them with the region
//                                     is at risk with it);
//   any other failure                 the whole image is as before.
// R4V moves every flash word through several register accesses, so its
// trials are a sample: the steps around the first erase and a spread over
// the rest. Every run sweeps Kestra's region write and flag change and R4V's
// region write; LANVORA_FLASH_SWEEP=full (scripts/flash-integrity) adds
// Vintra, R4V's flag change and widens R4V's sample.
#include "driver/vn_flash.h"
#include "flash_testing.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_path;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

struct Family {
    const char* adapters;  // lanvora-simhost --adapters
    const char* adapter;   // folder under sim/adapters
    const char* attr;      // the attribute the faults strike
    bool sampled;          // too many steps to try each one
    bool in_ci;            // swept in every test run, not only a full sweep
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.adapters; }

const Family kFamilies[] = {
    {"kestra", "kestra0", "flash", false, true},
    {"vintra", "vintra0", "flash", false, false},  // Kestra's code, another layout
    {"r4v", "r4v0", "crb", true, true},
};

char kPort[] = "eth1";

bool full_sweep() {
    const char* v = std::getenv("LANVORA_FLASH_SWEEP");
    return v && std::string(v) == "full";
}

// One flash write path: what it runs and the region it may change.
struct WritePath {
    const char* name;
    VN_UINT32 region;
    std::function<VN_STATUS()> run;
};

struct Span {
    VN_UINT32 start = 0, end = 0;
};

// The sectors that hold the region.
Span sectors_of(VN_UINT32 region) {
    FLASH_LAYOUT_TABLE* flt = nullptr;
    VN_UINT32 size = 0;
    Span s;
    if (vn_r4v_get_flt(kPort, &flt, &size) != 0) return s;
    s_flash_layout_entry e{};
    if (VNR4VGetFlashLayoutEntry(kPort, flt, size, region, &e) == 0) {
        s.start = e.start_addr / VN_FLASH_SECTOR_SIZE * VN_FLASH_SECTOR_SIZE;
        s.end = (e.start_addr + e.size + VN_FLASH_SECTOR_SIZE - 1) / VN_FLASH_SECTOR_SIZE * VN_FLASH_SECTOR_SIZE;
    }
    vn_r4v_freemem(flt);
    return s;
}

// The flash image as it is now, through a read-only shared mapping of its
// file: a trial's compare copies no image. Mapped again whenever the file
// was replaced or changed its length.
class ImageView {
public:
    explicit ImageView(std::string path) : path_(std::move(path)) {}
    ~ImageView() { unmap(); }
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;

    std::string_view now() {
        struct stat st;
        if (::stat(path_.c_str(), &st) != 0) {
            unmap();
            return {};
        }
        own_ = st.st_nlink == 1;
        if (map_ && st.st_ino == ino_ && st.st_dev == dev_ && static_cast<size_t>(st.st_size) == len_)
            return {map_, len_};
        unmap();
        int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        void* m = st.st_size > 0 ? ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0)
                                 : MAP_FAILED;
        ::close(fd);
        if (m == MAP_FAILED) return {};
        map_ = static_cast<const char*>(m);
        len_ = static_cast<size_t>(st.st_size);
        ino_ = st.st_ino;
        dev_ = st.st_dev;
        return {map_, len_};
    }
    // Whether the file last looked at is the host's own (not shared with a
    // pristine host): only then may it be written in place.
    bool own() const { return own_; }

private:
    void unmap() {
        if (map_) ::munmap(const_cast<char*>(map_), len_);
        map_ = nullptr;
        len_ = 0;
    }
    std::string path_;
    const char* map_ = nullptr;
    size_t len_ = 0;
    ino_t ino_ = 0;
    dev_t dev_ = 0;
    bool own_ = false;
};

// The adapter's state files, put back before every trial.
class AdapterState {
public:
    explicit AdapterState(const std::string& adapter)
        : dir_("sim/adapters/" + adapter), image_(sim_path(dir_ + "/flash.bin")) {
        // Logs (flash_ops, flash_counters, violations) start empty instead.
        const std::set<std::string> logs = {"flash_ops", "flash_counters", "violations"};
        for (const auto& e : std::filesystem::directory_iterator(sim_path(dir_))) {
            std::string name = e.path().filename().string();
            if (e.is_regular_file() && !logs.count(name)) files_[name] = sim_read(dir_ + "/" + name);
        }
    }
    void put_back() {
        for (const auto& e : std::filesystem::directory_iterator(sim_path(dir_))) {
            std::string name = e.path().filename().string();
            if (e.is_regular_file() && !files_.count(name)) std::filesystem::remove(e.path());
        }
        // Written in place: the simulator keeps some of them open.
        for (const auto& [name, text] : files_)
            if (name != "flash.bin" || !restore_image(text)) testsupport::sim_restore(dir_ + "/" + name, text);
    }
    std::string_view image() { return image_.now(); }

private:
    // Writes back only the blocks of the image that differ from `text`;
    // false when it cannot be written in place.
    bool restore_image(const std::string& text) {
        std::string_view now = image_.now();
        if (now.size() != text.size() || !image_.own()) return false;
        constexpr size_t kBlock = 4096;
        int fd = -1;
        bool ok = true;
        for (size_t at = 0; ok && at < text.size(); at += kBlock) {
            size_t n = std::min(kBlock, text.size() - at);
            if (std::memcmp(now.data() + at, text.data() + at, n) == 0) continue;
            if (fd < 0) fd = ::open(sim_path(dir_ + "/flash.bin").c_str(), O_WRONLY | O_CLOEXEC);
            ok = fd >= 0 && ::pwrite(fd, text.data() + at, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
        }
        if (fd >= 0) ::close(fd);
        return ok;
    }

    std::string dir_;
    std::map<std::string, std::string> files_;
    ImageView image_;
};

struct Fault {
    const char* op;
    const char* effect;
    bool once;
};
const Fault kFaults[] = {
    {"write", "errno=EIO", false}, {"write", "errno=EIO", true}, {"write", "short", false},
    {"write", "short", true},      {"read", "errno=EIO", false}, {"read", "errno=EIO", true},
    {"read", "short", false},      {"read", "short", true},      {"open", "errno=EIO", true},
};

class FlashSweep : public testing::TestWithParam<Family> {
protected:
    void SetUp() override {
        if (!GetParam().in_ci && !full_sweep()) GTEST_SKIP() << "swept with LANVORA_FLASH_SWEEP=full";
        reset_sim_host({"--adapters", GetParam().adapters});
    }

    // Runs `path` with the fault at step `step`; its status.
    VN_STATUS trial(AdapterState& state, const WritePath& path, const Fault& f, uint64_t step) {
        state.put_back();
        // Sizes differ from one trial to the next, so the simulator reloads
        // the file and counts from zero.
        std::string pad(1 + (++trials_ % 2), '#');
        testsupport::sim_set_faults(std::string("eth1 ") + f.op + " " + GetParam().attr + " " + f.effect +
                                    " after=" + std::to_string(step) + (f.once ? " times=1" : "") + " " + pad + "\n");
        VN_STATUS st = path.run();
        testsupport::sim_set_faults("");
        return st;
    }

    // The first step at which a lasting write fault no longer strikes: the
    // number of writes the path makes (found by doubling, then halving).
    uint64_t steps(AdapterState& state, const WritePath& path, const char* op) {
        const Fault lasting{op, "errno=EIO", false};
        uint64_t hi = 1;
        while (hi < (uint64_t{1} << 24) && trial(state, path, lasting, hi) != 0) hi *= 2;
        uint64_t lo = hi / 2;  // strikes at lo (or lo is 0)
        while (hi - lo > 1) {
            uint64_t mid = lo + (hi - lo) / 2;
            (trial(state, path, lasting, mid) == 0 ? hi : lo) = mid;
        }
        return hi;
    }

    // The first step of `op` that a lasting fault must reach for the first
    // erase to be issued (found by doubling, then halving).
    uint64_t first_erase(AdapterState& state, const WritePath& path, const char* op) {
        const Fault lasting{op, "errno=EIO", false};
        auto erased = [&](uint64_t step) {
            trial(state, path, lasting, step);
            return sim_read(std::string("sim/adapters/") + GetParam().adapter + "/flash_ops").find("erase") !=
                   std::string::npos;
        };
        uint64_t hi = 1;
        while (hi < (uint64_t{1} << 24) && !erased(hi)) hi *= 2;
        uint64_t lo = hi / 2;
        while (hi - lo > 1) {
            uint64_t mid = lo + (hi - lo) / 2;
            (erased(mid) ? hi : lo) = mid;
        }
        return hi;
    }

    std::set<uint64_t> steps_to_try(AdapterState& state, const WritePath& path, const char* op) {
        std::set<uint64_t> out;
        if (!GetParam().sampled) {
            for (uint64_t s = 0, total = steps(state, path, op); s < total; ++s) out.insert(s);
            return out;
        }
        // The steps that set up the first erase (write enable, address,
        // byte count, opcode) and, in a full sweep, a spread over the rest.
        uint64_t erase = first_erase(state, path, op);
        uint64_t window = full_sweep() ? 64 : 4;
        for (uint64_t s = erase > window ? erase - window : 0; s < erase + window; ++s) out.insert(s);
        if (full_sweep()) {
            constexpr uint64_t kSpread = 200;
            uint64_t total = steps(state, path, op);
            for (uint64_t k = 0; k < kSpread; ++k) out.insert(total * k / kSpread);
            out.insert(total - 1);
        }
        return out;
    }

    void sweep(const WritePath& path) {
        AdapterState state(GetParam().adapter);
        const std::string before(state.image());
        VN_STATUS clean = path.run();
        ASSERT_EQ(clean, 0u) << "the path fails without faults";
        const std::string after(state.image());
        ASSERT_NE(after, before) << "the path changes nothing";
        Span span = sectors_of(path.region);
        ASSERT_LT(span.start, span.end);

        std::map<std::string, std::set<uint64_t>> plan;
        // Register reads are mostly status polls; a plain sample of them
        // takes a full sweep.
        plan["write"] = steps_to_try(state, path, "write");
        if (!GetParam().sampled || full_sweep()) plan["read"] = steps_to_try(state, path, "read");
        if (!GetParam().sampled) plan["open"] = steps_to_try(state, path, "open");

        std::map<VN_STATUS, int> outcomes;
        int tried = 0;
        for (const Fault& f : kFaults) {
            for (uint64_t step : plan[f.op]) {
                VN_STATUS st = trial(state, path, f, step);
                ++tried;
                ++outcomes[st];
                std::string_view img = state.image();
                SCOPED_TRACE(testing::Message() << path.name << ": " << f.op << " " << f.effect
                                                << (f.once ? " once" : "") << " at step " << step << " -> " << st);
                ASSERT_EQ(img.size(), before.size());
                if (st == 0 || st == VN_STATUS_FLASH_PROTECTION_OFF) {
                    ASSERT_TRUE(img == after) << "reported success, but the flash is not what was written";
                } else if (st == VN_STATUS_FLASH_RESTORE_FAILED) {
                    ASSERT_TRUE(img.compare(0, span.start, before, 0, span.start) == 0 &&
                                img.compare(span.end, std::string::npos, before, span.end, std::string::npos) == 0)
                        << "flash outside the region's sectors changed";
                } else {
                    ASSERT_TRUE(img == before) << "reported failure, but the flash changed";
                }
                if (st == 0 && GetParam().sampled) {
                    ASSERT_EQ(sim_read(std::string("sim/adapters/") + GetParam().adapter + "/flash_sr"), "0x08\n")
                        << "write protection left off after a success";
                }
            }
        }
        state.put_back();
        std::string summary;
        for (const auto& [st, n] : outcomes) summary += " " + std::to_string(st) + "x" + std::to_string(n);
        std::printf("%s %s: %d trials, outcomes%s\n", GetParam().adapters, path.name, tried, summary.c_str());
    }

    unsigned trials_ = 0;
};

}  // namespace

TEST_P(FlashSweep, RegionWrite) {
    VN_UINT32 size = 0;
    ASSERT_EQ(vn_get_flash_region_size(kPort, VN_REGION_FLASH_TEST, &size), 0u);
    std::vector<VN_UINT32> data(size / 4);
    for (size_t i = 0; i < data.size(); ++i) data[i] = ~(0x5AA50000u + static_cast<VN_UINT32>(i));
    // Content first, so that a sector erased and not put back shows.
    ASSERT_EQ(vn_r4v_write_flash_region(kPort, VN_REGION_FLASH_TEST, static_cast<VN_SIZE>(size), data.data()), 0u);
    for (VN_UINT32& v : data) v = ~v;
    sweep({"region write", VN_REGION_FLASH_TEST, [&] {
               return vn_r4v_write_flash_region(kPort, VN_REGION_FLASH_TEST, static_cast<VN_SIZE>(size), data.data());
           }});
}

// The read-modify-write of one flag in the board record (Kestra, Vintra) or
// the user area (R4V).
TEST_P(FlashSweep, PxeFlagChange) {
    if (GetParam().sampled && !full_sweep()) GTEST_SKIP() << "swept with LANVORA_FLASH_SWEEP=full";
    VN_UINT32 now = 0;
    ASSERT_EQ(vn_check_pxe_status(kPort, &now), 0u);
    VN_UINT32 region = GetParam().sampled ? VN_REGION_USER_AREA : VN_REGION_BOARD_DATA;
    sweep({"PXE flag", region, [&] { return vn_change_pxe_status(kPort, now ? 0 : 1); }});
}

INSTANTIATE_TEST_SUITE_P(Families, FlashSweep, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family>& i) { return std::string(i.param.adapters); });
