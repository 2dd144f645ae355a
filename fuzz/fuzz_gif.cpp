// GIF: the memory loader on the raw bytes, then what loaded goes out as an 8-bit BMP and a PCX
// and must come back pixel for pixel.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "text_images/bmp.h"
#include "text_images/gif.h"
#include "text_images/pcx.h"

namespace {

constexpr int64_t kRoundTripPixels = int64_t{1} << 24;

bool SamePixels(const Surface& a, const Surface& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* ra = a.buffer + static_cast<size_t>(y) * a.bytesPerLine;
        const uint8_t* rb = b.buffer + static_cast<size_t>(y) * b.bytesPerLine;
        if (std::memcmp(ra, rb, static_cast<size_t>(a.width)) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    Surface s;
    unsigned char palette[1024] = {};
    if (!ReadGifMemory(&s, data, palette, static_cast<int>(size))) {
        FUZZ_CHECK(s.buffer == nullptr && s.origin == nullptr && s.ownsBuffer == 0);
        return 0;
    }
    FUZZ_CHECK(s.buffer != nullptr && s.bitsPerPixel == 8);
    // Writing out a surface of a gigabyte takes seconds; the writers see such sizes elsewhere.
    if (static_cast<int64_t>(s.width) * s.height > kRoundTripPixels) {
        FreeSurface(&s);
        return 0;
    }

    const int bmpBytes = BmpSize8(&s);
    if (bmpBytes > 0) {
        std::vector<uint8_t> file(static_cast<size_t>(bmpBytes));
        FUZZ_CHECK(WriteBmpMemory8(&s, file.data(), palette));
        Surface back;
        unsigned char backPalette[1024];
        FUZZ_CHECK(ReadBmpMemory8(&back, file.data(), backPalette, static_cast<unsigned>(file.size())));
        FUZZ_CHECK(SamePixels(s, back));
        FUZZ_CHECK(std::memcmp(palette, backPalette, sizeof palette) == 0);
        FreeSurface(&back);
    }
    const int pcxBytes = PcxSize(&s);
    if (pcxBytes > 0) {
        std::vector<uint8_t> file(static_cast<size_t>(pcxBytes));
        FUZZ_CHECK(WritePcxMemory(&s, file.data(), palette));
        Surface back;
        unsigned char backPalette[1024];
        FUZZ_CHECK(ReadPcxMemory(&back, file.data(), backPalette, static_cast<unsigned>(file.size())));
        FUZZ_CHECK(SamePixels(s, back));
        FreeSurface(&back);
    }
    FreeSurface(&s);
    return 0;
}
