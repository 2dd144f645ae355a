// Whole-file reads and writes over POSIX descriptors and stdio.
#include "text_images/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

std::FILE* OpenRegularFile(const char* fileName, uint64_t* size) {
    if (fileName == nullptr) return nullptr;
    // Non-blocking, so that opening a FIFO without a writer returns at once; the type is then
    // checked on what was opened, not on a name that could change in between.
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    if (size != nullptr) *size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return file;
}

WholeFile::~WholeFile() { Clear(); }

void WholeFile::Clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

bool ReadWholeFile(const char* fileName, WholeFile* out, uint64_t maxBytes) {
    out->Clear();
    uint64_t size = 0;
    std::FILE* file = OpenRegularFile(fileName, &size);
    if (file == nullptr) return false;
    if (size > maxBytes) {
        std::fclose(file);
        return false;
    }
    // The size is a first guess only: a file that grows while it is read is still capped.
    size_t capacity = static_cast<size_t>(size < maxBytes ? size : maxBytes) + 1;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(capacity));
    size_t got = 0;
    bool ok = data != nullptr;
    while (ok) {
        if (got == capacity) {
            if (capacity > maxBytes) {
                ok = false;  // more than maxBytes
                break;
            }
            const size_t grown = capacity * 2 > maxBytes + 1 ? static_cast<size_t>(maxBytes) + 1 : capacity * 2;
            auto* bigger = static_cast<uint8_t*>(std::realloc(data, grown));
            if (bigger == nullptr) {
                ok = false;
                break;
            }
            data = bigger;
            capacity = grown;
        }
        const size_t n = std::fread(data + got, 1, capacity - got, file);
        got += n;
        if (n == 0) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (!ok || got > maxBytes) {
        std::free(data);
        return false;
    }
    out->data_ = data;
    out->size_ = got;
    return true;
}

bool WriteWholeFile(const char* fileName, const void* data, size_t size) {
    if (fileName == nullptr) return false;
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool ImageSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide &&
           width * height <= kImageMaxPixels;
}
