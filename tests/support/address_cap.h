// Capping a child process's address space to make an allocation fail. The sanitizers reserve
// terabytes of shadow memory up front, so tests that cap the address space skip under them.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define VORN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_UNDER_ASAN 1
#endif
#endif

namespace vorn_test {

// The address space this process has mapped now, in bytes.
inline long MappedBytes() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * sysconf(_SC_PAGESIZE);
}

// Caps this process's address space `headroom` bytes above what it has mapped now; false when
// the cap cannot be set.
inline bool CapAddressSpace(long headroom) {
    const rlim_t cap = static_cast<rlim_t>(MappedBytes() + headroom);
    const rlimit limit{cap, cap};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace vorn_test
