// The POSIX entry of a console program: the arguments are UTF-8 already.
#include "romwright/platform/console.hpp"

// After a C library header: that defines __GLIBC__.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // A run's buffers stay in the heap until the exit, which frees every
    // page in one sweep; handing each large one back on its own costs more
    // than the work done in it.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    return romwright::ConsoleMain(argc, argv);
}
