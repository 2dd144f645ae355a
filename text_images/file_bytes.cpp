// Whole-file reads and writes over stdio.
#include "text_images/file_bytes.h"

#include <cstdio>

bool ReadWholeFile(const char* fileName, std::vector<uint8_t>* out) {
    out->clear();
    if (fileName == nullptr) return false;
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return false;
    // Read in blocks rather than trusting a seek-reported size: pipes and growing files work.
    uint8_t block[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file);
        out->insert(out->end(), block, block + got);
        if (got < sizeof block) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (!ok) out->clear();
    return ok;
}

bool WriteWholeFile(const char* fileName, const void* data, size_t size) {
    if (fileName == nullptr) return false;
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
