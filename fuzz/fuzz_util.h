// Helpers shared by the fuzz targets: a private scratch directory for the parsers that only read
// named files, and a reader that splits an input into a few control bytes and the rest.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A directory of our own under /tmp, made on first use; the process works from it so that
// files named without a directory land there too.
inline const std::string& FuzzScratchDir() {
    static const std::string dir = [] {
        char name[] = "/tmp/vorn-fuzz-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        return std::string(name);
    }();
    return dir;
}

// Writes the input as dir/name and returns the path; aborts when the disk refuses, since every
// later result would be meaningless.
inline std::string WriteFuzzFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// A failed check inside a target: the sanitizers report crashes, this reports wrong results.
#define FUZZ_CHECK(cond)                                                                \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                               \
        }                                                                               \
    } while (0)
