// Interactive input: the input is what a user types on standard input, read
// line by line into buffers of the sizes the prompts use (the first byte
// picks one) until it ends.
#include "fuzz_support.h"

#include "framework/cfi_menu.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

// A pipe holding the input on descriptor 0 for one run; the descriptor the
// process had comes back afterwards.
class StdinFeed {
public:
    StdinFeed(const uint8_t* data, size_t size) {
        saved_ = ::dup(0);
        int p[2];
        lanvora_fuzz::check(saved_ >= 0 && ::pipe(p) == 0, "a pipe for standard input");
        // The whole input fits the pipe: inputs are cut to its size.
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::write(p[1], data + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(p[1]);
        ::dup2(p[0], 0);
        ::close(p[0]);
    }
    ~StdinFeed() {
        ::dup2(saved_, 0);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

constexpr size_t kPipeRoom = 60000;  // below the smallest pipe size
constexpr int kSizes[] = {1, 2, 8, 32, 64, 128, 256, 512};
constexpr char kGuard = 0x5A;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    if (size == 0) return 0;
    const int room = kSizes[data[0] % std::size(kSizes)];
    StdinFeed feed(data + 1, std::min(size - 1, kPipeRoom));
    cfi_ui_resetInput();
    std::vector<char> buffer(static_cast<size_t>(room) + 16);
    // Each read takes at least one byte of the input (or ends the loop).
    for (size_t reads = 0; reads <= size; ++reads) {
        std::memset(buffer.data(), kGuard, buffer.size());
        const int rc = cfi_ui_readUserInput(buffer.data(), room);
        for (size_t i = static_cast<size_t>(room); i < buffer.size(); ++i)
            lanvora_fuzz::check(buffer[i] == kGuard, "nothing written past the caller's buffer");
        lanvora_fuzz::check(std::memchr(buffer.data(), '\0', static_cast<size_t>(room)) != nullptr,
                            "the line ends within the buffer");
        if (rc != 0) {
            lanvora_fuzz::check(buffer[0] == '\0' || cfi_ui_inputEnded(), "a failed read gives nothing");
            break;
        }
    }
    cfi_ui_resetInput();
    return 0;
}
