// SSE2 blend span of the polygon fill: eight RGB16 pixels per step, bit-exact with Blend.
#include "graphics/color.h"
#include "graphics/polygon_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace polygon_detail {

void BlendSpanSse2(uint16_t* dst, int count, uint16_t tint, int level) {
    // Components are worked on shifted down to bit 0, so every product stays below 4096.
    const int wt = level + 1;
    const __m128i weight = _mm_set1_epi16(static_cast<short>(31 - level));
    const __m128i tintBlue = _mm_set1_epi16(static_cast<short>((tint & 0x1F) * wt));
    const __m128i tintGreen = _mm_set1_epi16(static_cast<short>(((tint >> 5) & 0x3F) * wt));
    const __m128i tintRed = _mm_set1_epi16(static_cast<short>((tint >> 11) * wt));
    const __m128i low5 = _mm_set1_epi16(0x1F);
    const __m128i low6 = _mm_set1_epi16(0x3F);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* p = reinterpret_cast<__m128i*>(dst + i);
        const __m128i s = _mm_loadu_si128(p);
        __m128i b = _mm_and_si128(s, low5);
        __m128i g = _mm_and_si128(_mm_srli_epi16(s, 5), low6);
        __m128i r = _mm_srli_epi16(s, 11);
        b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(b, weight), tintBlue), 5);
        g = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(g, weight), tintGreen), 5);
        r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(r, weight), tintRed), 5);
        _mm_storeu_si128(p, _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b));
    }
    for (; i < count; ++i) dst[i] = Blend(dst[i], tint, level);
}

}  // namespace polygon_detail
#endif
