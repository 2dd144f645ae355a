// vornplay: the command-line entry point.
#include <cstdio>
#include <cstring>

#include "player/version.h"

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("%s\n", kBaseTitle);
        return 0;
    }
    std::printf("%s: playback is not built yet\n", kBaseTitle);
    return 0;
}
