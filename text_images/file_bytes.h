// Whole-file reads and writes for the loaders and writers of this folder, and the one way every
// file is opened for reading: only regular files, so a FIFO or a device can neither block nor
// stream without end, and whole-file reads are capped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The largest file read whole; data files (fonts, images, key maps) are far smaller.
inline constexpr uint64_t kWholeFileMaxBytes = 64u << 20;
// Images the loaders accept: each side, and the pixel count (a 16-bit surface of 32 MB).
inline constexpr int64_t kImageMaxSide = 16384;
inline constexpr int64_t kImageMaxPixels = int64_t{1} << 24;

// Opens an existing regular file for reading ("rb"); null for anything else, without blocking
// on a FIFO. *size, when given, receives the file's size.
std::FILE* OpenRegularFile(const char* fileName, uint64_t* size = nullptr);

// A file's bytes in one block from malloc, released with the owner.
class WholeFile {
public:
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile();
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    friend bool ReadWholeFile(const char*, WholeFile*, uint64_t);
    void Clear();
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Reads a regular file of at most maxBytes bytes; false (and out empty) for anything else, a
// read error or memory that runs out.
bool ReadWholeFile(const char* fileName, WholeFile* out, uint64_t maxBytes = kWholeFileMaxBytes);
bool WriteWholeFile(const char* fileName, const void* data, size_t size);

// Whether an image of this size may be allocated: both sides positive and within the caps.
bool ImageSizeAllowed(int64_t width, int64_t height);
