// Shared helpers of the image tests: fixture bytes, ImageMagick's decodings of them, and a
// read-back of files we wrote through ImageMagick.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "graphics/surface.h"

inline std::string FixturePath(const std::string& name) {
    return std::string(VORN_SOURCE_DIR) + "/tests/text_images/fixtures/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Fixture(const std::string& name) { return ReadBytes(FixturePath(name)); }

// A copy of good with value written over it from byte at: one damaged field per case.
inline std::vector<uint8_t> Patched(std::vector<uint8_t> good, size_t at, const std::vector<uint8_t>& value) {
    std::copy(value.begin(), value.end(), good.begin() + static_cast<ptrdiff_t>(at));
    return good;
}

inline bool HaveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// ImageMagick's decoding of a file as 8-bit RGB triples, rows from the top.
inline std::vector<uint8_t> DecodeWithImageMagick(const std::string& path) {
    std::vector<uint8_t> rgb;
    const std::string command = "convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return rgb;
    uint8_t block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) rgb.insert(rgb.end(), block, block + got);
    pclose(pipe);
    return rgb;
}

inline std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/vorn_text_images_" + std::to_string(getpid()) + "_" + name;
}

// Pixel (x, y) of a surface, x from the left and y from the top row of the buffer.
inline uint16_t Pixel16(const Surface& s, int x, int y) {
    uint16_t v;
    std::memcpy(&v, s.buffer + static_cast<size_t>(y) * s.bytesPerLine + 2 * x, 2);
    return v;
}
inline uint8_t Pixel8(const Surface& s, int x, int y) { return s.buffer[static_cast<size_t>(y) * s.bytesPerLine + x]; }

inline uint16_t Rgb16(const uint8_t* rgb) {
    return static_cast<uint16_t>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
}

// Owns a surface for the length of a test.
struct SurfaceOwner {
    Surface s;
    ~SurfaceOwner() { FreeSurface(&s); }
};
