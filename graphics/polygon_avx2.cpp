// AVX2 kernels of the polygon fill: the blend span, sixteen RGB16 pixels per step, and the
// replay of a texel row plan by shuffles (enlarging) or gathers (shrinking).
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

int TexelRowAvx2(uint16_t* dst, const uint16_t* src, const TexelRowPlan& plan, const uint16_t* texEnd) {
    // Gathers are slow on some of the CPUs this runs on; runs of eight texels placed by byte
    // shuffles are fast everywhere.
    const intptr_t limit = texEnd - src;  // texels that may be read from src on
    const int windows = plan.windows;
    const int groups = static_cast<int>(plan.groupBase.size());
    const int32_t* base = plan.groupBase.data();
    const uint8_t* shuffle = plan.groupShuffle.data();
    if (windows == 0) return 0;
    int g = 0;
    if (windows == 1) {
        for (; g + 2 <= groups; g += 2) {
            if (base[g + 1] + 8 > limit) return 8 * g;
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + base[g]));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + base[g + 1]));
            const __m256i texels = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
            const __m256i spread = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffle + 16 * g));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8 * g), _mm256_shuffle_epi8(texels, spread));
        }
    }
    for (; g < groups; ++g) {
        if (base[g] + 8 * windows > limit) break;
        const uint16_t* run = src + base[g];
        const uint8_t* spread = shuffle + 16 * windows * g;
        __m128i out = _mm_setzero_si128();
        for (int w = 0; w < windows; ++w) {
            const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 8 * w));
            const __m128i place = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spread + 16 * w));
            out = _mm_or_si128(out, _mm_shuffle_epi8(texels, place));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * g), out);
    }
    return 8 * g;
}

}  // namespace polygon_detail
#endif
