// BMP: both memory loaders (24-bit into RGB16, 8-bit with its palette) on the raw bytes, then a
// write and a reload of what each loaded.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "text_images/bmp.h"

namespace {

void CheckSame(const Surface& a, const Surface& b, int pixelBytes) {
    FUZZ_CHECK(a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel);
    for (int y = 0; y < a.height; ++y) {
        FUZZ_CHECK(std::memcmp(a.buffer + static_cast<size_t>(y) * a.bytesPerLine,
                               b.buffer + static_cast<size_t>(y) * b.bytesPerLine,
                               static_cast<size_t>(a.width) * pixelBytes) == 0);
    }
}

int32_t HeaderI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    // A header may ask for a surface of up to 2 GiB, which the loader then clears; that is
    // accepted behaviour, but it would slow every run to a crawl, so such inputs are left out.
    if (size >= 26 && static_cast<int64_t>(HeaderI32(data + 18)) * HeaderI32(data + 22) > (int64_t{1} << 24)) {
        return -1;
    }
    Surface s;
    if (ReadBmpMemory16(&s, data, static_cast<unsigned>(size))) {
        FUZZ_CHECK(s.buffer != nullptr && s.bitsPerPixel == 16);
        const int bytes = BmpSize16(&s);
        if (bytes > 0) {
            std::vector<uint8_t> file(static_cast<size_t>(bytes));
            FUZZ_CHECK(WriteBmpMemory16(&s, file.data()));
            Surface back;
            FUZZ_CHECK(ReadBmpMemory16(&back, file.data(), static_cast<unsigned>(file.size())));
            CheckSame(s, back, 2);
            FreeSurface(&back);
        }
        FreeSurface(&s);
    } else {
        FUZZ_CHECK(s.buffer == nullptr);
    }

    unsigned char palette[1024] = {};
    Surface s8;
    if (ReadBmpMemory8(&s8, data, palette, static_cast<unsigned>(size))) {
        FUZZ_CHECK(s8.buffer != nullptr && s8.bitsPerPixel == 8);
        const int bytes = BmpSize8(&s8);
        if (bytes > 0) {
            std::vector<uint8_t> file(static_cast<size_t>(bytes));
            FUZZ_CHECK(WriteBmpMemory8(&s8, file.data(), palette));
            Surface back;
            unsigned char backPalette[1024];
            FUZZ_CHECK(ReadBmpMemory8(&back, file.data(), backPalette, static_cast<unsigned>(file.size())));
            CheckSame(s8, back, 1);
            FUZZ_CHECK(std::memcmp(palette, backPalette, sizeof palette) == 0);
            FreeSurface(&back);
        }
        FreeSurface(&s8);
    } else {
        FUZZ_CHECK(s8.buffer == nullptr);
    }
    return 0;
}
