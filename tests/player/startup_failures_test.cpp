// Start-up failures that only a failing host can cause: the player, started in a child process
// on a backend made to fail in one place, prints the one line for it and ends with -1. (The
// timer and the keyboard cannot fail to start here: the host clock and its key events are
// always there.)
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/video_mode.h"
#include "player/startup.h"
#include "tests/support/address_cap.h"


namespace {

// One 16-bit page of this mode is 32 MiB; surfaces have at most 2048 rows.
constexpr int kWidth = 8192, kHeight = 2048;
constexpr uint32_t kPageBytes = uint32_t{kWidth} * kHeight * 2;

int NoDisplay(int, int, int) { return 0; }

int OneHugeMode(std::vector<VideoModeInfo>* modes, uint32_t* videoMemBytes, int* switchableDac) {
    AddVideoMode(modes, kWidth, kHeight, 16);
    *videoMemBytes = 2 * kPageBytes;
    *switchableDac = 1;
    return 1;
}

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs the player's program in a child, in a scratch directory holding `config` as its settings
// file, on `backend`; addressLimit > 0 caps the child's address space that much above what it
// holds when the program starts.
Outcome RunPlayer(const HostBackend& backend, const std::string& config, long addressLimit) {
    // A plain directory, not a scoped one: the child ends through exit(), which would run the
    // scope's destructor in the child and remove the directory before the parent reads it.
    char pattern[] = "/tmp/vorn_startup_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return Outcome{};
    const std::string dir = pattern;
    std::ofstream(dir + "/VORNPLAY.CFG") << config;
    const std::string out = dir + "/stdout.txt";
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(3);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(3);
        UseHostBackend(&backend);
        if (addressLimit > 0 && !vorn_test::CapAddressSpace(addressLimit)) _exit(3);
        char name[] = "vornplay";
        char* argv[] = {name, nullptr};
        _exit(PlayerMain(1, argv) == 0 ? 4 : 5);
    }
    Outcome r;
    waitpid(child, &r.status, 0);
    std::ifstream in(out, std::ios::binary);
    r.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

int NoModes(std::vector<VideoModeInfo>*, uint32_t*, int*) { return 0; }

TEST(StartUpFailures, AFailingDisplayIsNamed) {
    HostBackend noProbe = HeadlessBackend;
    noProbe.probeModes = NoModes;
    HostBackend noDisplay = HeadlessBackend;
    noDisplay.openDisplay = NoDisplay;
    const struct {
        const HostBackend* backend;
        const char* line;
    } cases[] = {
        {&noProbe, "VORN init error\n"},     // the controller cannot be asked for its modes
        {&noDisplay, "VESA mode error\n"},   // neither the configured mode nor 640 x 480 opens
    };
    for (const auto& c : cases) {
        const Outcome r = RunPlayer(*c.backend, "", 0);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 255);
        EXPECT_EQ(r.output, c.line);
    }
}

// Video memory for the pages fits under the cap, the back buffer and the smoothing buffer do not.
TEST(StartUpFailures, NoMemoryForTheScreenBuffersIsNoMem) {
#ifdef VORN_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not live under an address-space cap";
#endif
    HostBackend huge = HeadlessBackend;
    huge.probeModes = OneHugeMode;
    const std::string config = "[VideoMode]\n" + std::to_string(kWidth) + "," + std::to_string(kHeight) + "\n";
    const Outcome r = RunPlayer(huge, config, 2L * kPageBytes + kPageBytes / 2 + (16L << 20));
    ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
    EXPECT_EQ(WEXITSTATUS(r.status), 255);
    EXPECT_EQ(r.output, "no mem\n");
}

}  // namespace
