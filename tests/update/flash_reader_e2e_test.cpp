// A whole-image update of an R4V adapter while another process reads the
// adapter's flash, end to end: the real lanvora flashes port 1 while a
// process of this test asks the tool library for the port's PXE setting (a
// flash read under the flash semaphore) in a loop. The reader may neither
// make the update fail nor change what it writes; and what discovery could
// not read for the images is read again, or nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "../driver/flash_testing.h"
#include "driver/vn_flash.h"
#include "image_builder.h"
#include "simhost_fixture.h"
#include "testsupport.h"

namespace {

const std::vector<std::string> kHost = {"--adapters", "r4v", "--boot", "0,0"};

std::string flash() { return flashtest::image("r4v0"); }

// Where two flash contents first differ, for a failure message.
std::string first_difference(const std::string& a, const std::string& b) {
    const auto d = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (d.first == a.end() && d.second == b.end()) return "none";
    char at[32];
    std::snprintf(at, sizeof at, "0x%06zx", static_cast<size_t>(d.first - a.begin()));
    return at;
}

uint64_t real_ms() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// A process of its own that reads `port`'s PXE setting through the tool
// library again and again, `gap_us` apart, until stopped (at most a minute).
class Reader {
public:
    Reader(const char* port, unsigned gap_us) {
        if (::pipe(stop_) != 0 || ::pipe(count_) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::close(stop_[1]);
        ::close(count_[0]);
        ::fcntl(stop_[0], F_SETFL, O_NONBLOCK);
        char name[16] = {};
        std::strncpy(name, port, sizeof name - 1);
        unsigned long answers = 0;
        const uint64_t until = real_ms() + 60000;
        char c = 0;
        while (::read(stop_[0], &c, 1) < 0 && errno == EAGAIN && real_ms() < until) {
            VN_UINT32 on = 0;
            if (vn_check_pxe_status(name, &on) == VN_STATUS_SUCCESS) ++answers;
            if (gap_us) ::usleep(gap_us);
        }
        const bool told = ::write(count_[1], &answers, sizeof answers) == static_cast<ssize_t>(sizeof answers);
        ::_exit(told ? 0 : 1);
    }
    ~Reader() { stop(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The answers the reader got; it has ended.
    unsigned long stop() {
        if (pid_ > 0) {
            ::close(stop_[1]);
            ::close(count_[1]);
            if (::read(count_[0], &answers_, sizeof answers_) != static_cast<ssize_t>(sizeof answers_)) answers_ = 0;
            ::close(count_[0]);
            ::close(stop_[0]);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return answers_;
    }

private:
    int stop_[2] = {-1, -1}, count_[2] = {-1, -1};
    pid_t pid_ = -1;
    unsigned long answers_ = 0;
};

// Every core kept busy by a process spinning, for the object's life (and
// never past its test process or two minutes).
class BusyMachine {
public:
    BusyMachine() {
        const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::alarm(120);
                for (volatile unsigned long n = 0; n != ~0UL;) {
                }
                ::_exit(0);
            }
            if (pid > 0) spinners_.push_back(pid);
        }
    }
    ~BusyMachine() {
        for (pid_t pid : spinners_) ::kill(pid, SIGKILL);
        for (pid_t pid : spinners_) ::waitpid(pid, nullptr, 0);
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::vector<pid_t> spinners_;
};

// The runs' working folder, with the image as the default file and by name.
class Images {
public:
    Images() {
        const auto bytes = flashtest::host_image(0x8020, 4, 10, 12);
        const std::string text(bytes.begin(), bytes.end());
        testsupport::write_text(dir_.file("vn_romimage"), text);
        testsupport::write_text(dir_.file("img.bin"), text);
    }
    // `lanvora -flashsupport -i 1 -a` with the default image, or with it named.
    testsupport::RunResult update(bool named) const {
        std::vector<std::string> args = {"-flashsupport", "-i", "1", "-a"};
        if (named) args.push_back("img.bin");
        return testsupport::run_program("lanvora", args, testsupport::sim_host(), "", dir_.path());
    }
    // What the update writes on a fresh host while nothing else runs
    // (unstamped).
    std::string written_alone() const {
        testsupport::reset_sim_host(kHost);
        const auto r = update(false);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        return flashtest::unstamped(flash());
    }

private:
    testsupport::TempDir dir_;
};

TEST(FlashReaderE2E, AnUpdateEndsNewWhileAnotherProcessReadsTheFlash) {
    const Images images;
    const std::string updated = images.written_alone();

    const struct Case {
        const char* what;
        const char* port;  // the reader's
        unsigned gap_us;   // between its reads
        const char* faults;
        bool busy;
        int rounds;
    } cases[] = {
        {"a reader in a loop", "eth1", 0, "", false, 4},
        // Each of the reader's takes stalls just after the semaphore shows
        // as taken: the update must wait for it rather than give up.
        {"a reader stalled in its takes", "eth2", 5000, "eth2 take flash_sem pause=40\n", false, 2},
        {"a reader in a loop on a busy machine", "eth1", 0, "", true, 3},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < c.rounds; ++round) {
            const bool named = round % 2 == 1;
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round << (named ? ", named image" : ""));
            testsupport::reset_sim_host(kHost);
            const std::string before = flash();
            testsupport::sim_set_faults(c.faults);
            testsupport::RunResult r;
            unsigned long answers = 0;
            {
                std::optional<BusyMachine> busy;
                if (c.busy) busy.emplace();
                Reader reader(c.port, c.gap_us);
                r = images.update(named);
                answers = reader.stop();
            }
            testsupport::sim_set_faults("");
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_GT(answers, 0u);
            const std::string now = flashtest::unstamped(flash());
            EXPECT_TRUE(now == updated) << "first difference at " << first_difference(now, updated)
                                        << (now == flashtest::unstamped(before) ? " (the old content)" : "");
            EXPECT_EQ(flashtest::violations(), "");
        }
    }
}

// The model text the boot-code images get is the adapter's own. A read of it
// refused while the port cache was built (the flash semaphore held by another
// process throughout) leaves it empty in the cache: the update reads it
// again, or refuses to write.
TEST(FlashReaderE2E, AModelDiscoveryCouldNotReadIsReadAgainBeforeTheImagesGetIt) {
    const Images images;
    const std::string updated = images.written_alone();

    // The sixth take of the run is the model's read; each take that fails
    // is 301 reads of the semaphore.
    testsupport::reset_sim_host(kHost);
    testsupport::sim_set_faults("eth1 take flash_sem held after=5 times=301\n");
    auto r = images.update(false);
    testsupport::sim_set_faults("");
    EXPECT_NE(r.out.find("CNA Model: \n"), std::string::npos) << "the model was read after all\n" << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string now = flashtest::unstamped(flash());
    EXPECT_TRUE(now == updated) << "first difference at " << first_difference(now, updated);

    // Never granted again: nothing is written.
    testsupport::reset_sim_host(kHost);
    const std::string before = flash();
    testsupport::sim_set_faults("eth1 take flash_sem held after=5\n");
    r = images.update(false);
    testsupport::sim_set_faults("");
    EXPECT_EQ(r.exit_code, 26) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Error reading from flash on device"), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(flash() == before) << "first difference at " << first_difference(flash(), before);
    EXPECT_EQ(flashtest::violations(), "");
}

}  // namespace
