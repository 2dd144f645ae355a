// Open and close soak: every sample is opened, stepped a few frames and closed many times, and
// the resident set is printed before and after, so that a leak per open shows as growth.
// Usage: soak_bench [ROUNDS] [FILE...]   (default 1000 rounds over samples/)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/timer.h"
#include "player/engine.h"

namespace {

long ResidentKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(f);
    return kib;
}

// One open, a few frames with a skip among them, and the close, through the engine's table.
bool OpenStepClose(const char* path) {
    if (OpenVideo(path) != 0) return false;
    const VideoSource& source = VideoSources[PlayerState.kind];
    for (const int skip : {0, 0, 1, 0}) {
        if (!source.nextFrame(skip)) break;
    }
    CloseVideo();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 1000;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (i == 1 && std::strspn(argv[i], "0123456789") == std::strlen(argv[i])) {
            rounds = std::atoi(argv[i]);
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        for (const char* name : {"sample.y4m", "sample-mpeg1.mpg", "sample-mpeg2.ts", "sample-theora.ogg"}) {
            files.push_back(std::string(VORN_SOURCE_DIR) + "/samples/" + name);
        }
    }
    SetTickSource(TickSourceKind::Virtual);
    StartTimer(300);
    int status = 0;
    for (const std::string& file : files) {
        // The first rounds settle the allocator's pools; growth after them is what counts.
        for (int i = 0; i < 10; ++i) OpenStepClose(file.c_str());
        const long start = ResidentKiB();
        int failures = 0;
        for (int i = 0; i < rounds; ++i) {
            if (!OpenStepClose(file.c_str())) ++failures;
        }
        const long end = ResidentKiB();
        std::printf("%-60s rounds %d  failed opens %d  VmRSS start %ld KiB  end %ld KiB  growth %ld KiB\n",
                    file.c_str(), rounds, failures, start, end, end - start);
        if (failures != 0) status = 1;
    }
    StopTimer();
    return status;
}
