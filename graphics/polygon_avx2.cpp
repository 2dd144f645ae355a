// AVX2 blend span of the polygon fill: sixteen RGB16 pixels per step, bit-exact with Blend.
#include "graphics/polygon_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace polygon_detail {

void BlendSpanAvx2(uint16_t* dst, int count, uint16_t tint, int level) {
    // Components are worked on shifted down to bit 0, so every product stays below 4096.
    const int wt = level + 1;
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(31 - level));
    const __m256i tintBlue = _mm256_set1_epi16(static_cast<short>((tint & 0x1F) * wt));
    const __m256i tintGreen = _mm256_set1_epi16(static_cast<short>(((tint >> 5) & 0x3F) * wt));
    const __m256i tintRed = _mm256_set1_epi16(static_cast<short>((tint >> 11) * wt));
    const __m256i low5 = _mm256_set1_epi16(0x1F);
    const __m256i low6 = _mm256_set1_epi16(0x3F);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        auto* p = reinterpret_cast<__m256i*>(dst + i);
        const __m256i s = _mm256_loadu_si256(p);
        __m256i b = _mm256_and_si256(s, low5);
        __m256i g = _mm256_and_si256(_mm256_srli_epi16(s, 5), low6);
        __m256i r = _mm256_srli_epi16(s, 11);
        b = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(b, weight), tintBlue), 5);
        g = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(g, weight), tintGreen), 5);
        r = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(r, weight), tintRed), 5);
        _mm256_storeu_si256(p, _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_slli_epi16(g, 5)), b));
    }
    BlendSpanSse2(dst + i, count - i, tint, level);
}

}  // namespace polygon_detail
#endif
