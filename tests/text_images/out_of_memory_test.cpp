// When memory runs out an operation fails and returns; it never ends the program. Each case runs
// in a child process whose address space is capped just above what it already holds, so the
// operation's own buffer cannot be had.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "graphics/smooth.h"
#include "graphics/surface.h"
#include "text_images/bmp.h"
#include "text_images/pcx.h"
#include "tests/support/address_cap.h"


namespace {

// Runs prepare, caps the address space at what is mapped then plus headroom, runs operation;
// the child's status is 0 when the operation reported failure and returned, 1 when it claimed
// success, 2 when it threw.
int StatusUnderCap(const std::function<void()>& prepare, const std::function<bool()>& operationFailed) {
    const pid_t child = fork();
    if (child == 0) {
        prepare();
        if (!vorn_test::CapAddressSpace(32L << 20)) _exit(3);
        // An exception must not unwind into the test framework's copy in this child.
        try {
            _exit(operationFailed() ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

TEST(OutOfMemory, ImageWritersAndSmoothingFailQuietly) {
#ifdef VORN_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not live under an address-space cap";
#endif
    const std::string dir = testing::TempDir();
    // 128 MB surfaces; each operation needs at least as much again.
    struct Case {
        const char* what;
        int width, bits;
        std::function<bool(Surface*)> failed;
    };
    static const unsigned char grey[1024] = {};
    const Case cases[] = {
        {"BMP screenshot", 8000, 16, [&](Surface* s) { return WriteBmpFile16(s, (dir + "/oom.bmp").c_str()) == 0; }},
        {"PCX screenshot", 16000, 8, [&](Surface* s) { return WritePcxFile(s, (dir + "/oom.pcx").c_str(), grey) == 0; }},
        {"smoothing in place", 8000, 16, [](Surface* s) {
             const uint16_t before = reinterpret_cast<uint16_t*>(s->buffer)[8001];
             SmoothSurface16(s, s);
             return reinterpret_cast<uint16_t*>(s->buffer)[8001] == before;
         }},
    };
    for (const Case& c : cases) {
        Surface s{};
        const int status = StatusUnderCap(
            [&] {
                if (NewSurface(&s, c.width, 8000, static_cast<signed char>(c.bits)) != 1) _exit(4);
                // A pattern that smoothing would change, so an unsmoothed picture shows; the
                // writes also make the pixels resident before the cap is taken.
                for (long i = 0; i < 8000L * s.bytesPerLine; ++i) s.buffer[i] = (i & 2) ? 0xFF : 0;
            },
            [&] { return c.failed(&s); });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.what << ": status " << status << (WIFSIGNALED(status) ? " (killed by a signal)" : "");
    }
}
