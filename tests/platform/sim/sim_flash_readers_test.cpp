// A flash image only read stays shared with the pristine host (reading an
// adapter copies none of its 4 MB image), yet a reader sees at once what
// another process writes into the host's own copy.
#include "platform/device_path.h"
#include "platform/platform.h"
#include "run_at_once.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace testsupport;

namespace {

constexpr uint64_t kSector = 0x3B0000;  // a Kestra sector holding records
constexpr size_t kSectorSize = 0x10000;
const std::string kImage = "sim/adapters/kestra0/flash.bin";

bool shared(const std::string& host_path) {
    struct stat st;
    return ::stat(sim_path(host_path).c_str(), &st) == 0 && st.st_nlink > 1;
}

std::string read_sector(const plat::Fd& f) {
    std::string got(kSectorSize, '\0');
    return plat::pread(f.get(), got.data(), got.size(), kSector) == static_cast<ssize_t>(kSectorSize) ? got : "";
}

}  // namespace

TEST(SimFlashReaders, AReaderCopiesNothingYetSeesAnotherProcessWriteAtOnce) {
    reset_sim_host();
    const std::string pristine = sim_read(kImage).substr(kSector, kSectorSize);
    ASSERT_NE(pristine, std::string(kSectorSize, '\xFF'));
    plat::Fd f = plat::open_device_attr("eth3", "flash", O_RDONLY);
    ASSERT_TRUE(f);
    EXPECT_EQ(read_sector(f), pristine);
    EXPECT_TRUE(shared(kImage)) << "reading the flash copied the image";

    // Another process erases the sector: the first write makes the host's
    // own copy of the image.
    const auto codes = run_at_once({[] {
        plat::Fd w = plat::open_device_attr("eth3", "flash", O_RDWR);
        char erase[16] = "0xdeadbeef";
        return w && plat::pwrite(w.get(), erase, sizeof erase, kSector) == 16 ? 0 : 1;
    }});
    ASSERT_EQ(codes, std::vector<int>{0});
    EXPECT_FALSE(shared(kImage));

    // Through the handle opened before the write.
    EXPECT_EQ(read_sector(f), std::string(kSectorSize, '\xFF'));
}
