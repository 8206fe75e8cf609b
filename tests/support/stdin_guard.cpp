// Linked into every test program: when it starts with standard input closed
// (as a CI runner may start it), the first pipe a test makes would land on
// descriptor 0 and the tests that swap standard input would close it under
// themselves. Descriptor 0 is held by /dev/null instead.
#include <fcntl.h>
#include <unistd.h>

namespace {
const bool kStdinHeld = [] {
    if (::fcntl(0, F_GETFD) == -1) return ::open("/dev/null", O_RDONLY) == 0;
    return true;
}();
}  // namespace
