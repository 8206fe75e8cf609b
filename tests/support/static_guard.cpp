// Linked into the test programs built whole (lanvora_test STATIC): a shared
// library loaded into such a program would run on a C library of its own,
// so the load stops the program at once rather than letting a test fail
// somewhere else, or pass by chance.
#include <cstdio>
#include <cstdlib>

extern "C" void* __wrap_dlopen(const char* file, int /*mode*/) {
    std::fprintf(stderr, "%s: this test program is linked statically and loads no shared library; "
                         "drop STATIC from its lanvora_test\n",
                 file != nullptr ? file : "(main program)");
    std::abort();
}
