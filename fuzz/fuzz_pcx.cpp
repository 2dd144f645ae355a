// PCX: the memory loader on the raw bytes, then a write and a reload of what loaded.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "text_images/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    Surface s;
    unsigned char palette[1024] = {};
    if (!ReadPcxMemory(&s, data, palette, static_cast<unsigned>(size))) {
        FUZZ_CHECK(s.buffer == nullptr);
        return 0;
    }
    FUZZ_CHECK(s.buffer != nullptr && s.bitsPerPixel == 8);
    // Writing out a surface of a gigabyte takes seconds (and its worst-case file size is past
    // what the writer can describe); smaller ones show the same code.
    if (static_cast<int64_t>(s.width) * s.height > (int64_t{1} << 24)) {
        FreeSurface(&s);
        return 0;
    }
    const int bytes = PcxSize(&s);
    FUZZ_CHECK(bytes > 0);
    std::vector<uint8_t> file(static_cast<size_t>(bytes));
    FUZZ_CHECK(WritePcxMemory(&s, file.data(), palette));
    Surface back;
    unsigned char backPalette[1024] = {};
    FUZZ_CHECK(ReadPcxMemory(&back, file.data(), backPalette, static_cast<unsigned>(file.size())));
    FUZZ_CHECK(back.width == s.width && back.height == s.height);
    for (int y = 0; y < s.height; ++y) {
        FUZZ_CHECK(std::memcmp(s.buffer + static_cast<size_t>(y) * s.bytesPerLine,
                               back.buffer + static_cast<size_t>(y) * back.bytesPerLine,
                               static_cast<size_t>(s.width)) == 0);
    }
    // The PCX table holds three bytes an entry; the fourth byte is not stored.
    for (int i = 0; i < 256; ++i) FUZZ_CHECK(std::memcmp(palette + 4 * i, backPalette + 4 * i, 3) == 0);
    FreeSurface(&back);
    FreeSurface(&s);
    return 0;
}
