// AVX2 kernels of the polygon fill: the blend span, sixteen RGB16 pixels per step, and the
// replay of a texel row plan by byte shuffles, with fixed ones for whole shrink ratios.
#include "graphics/polygon_kernels.h"

#include <algorithm>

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

namespace {

// Touches the row the next call reads, a cache line at a time, up to texel `last`; the ranges
// asked for grow along the row, so every line is fetched once.
struct RowPrefetch {
    uintptr_t next;   // 0: nothing to fetch
    uintptr_t ahead;  // byte offset from next of the first line not fetched yet
    void To(int32_t last) {
        if (next == 0) return;
        const uintptr_t end = 2 * static_cast<uintptr_t>(last);
        for (; ahead <= end; ahead += 64) _mm_prefetch(reinterpret_cast<const char*>(next + ahead), _MM_HINT_T0);
    }
};

// dst[j] = src[3j] for sixteen pixels per step from 48 texels. Lane by lane the output takes
// texels 0, 3, 6 of one run of eight, 1, 4, 7 of the next and 2, 5 of the third; the low lane's
// runs start at texels 0, 8, 16 and the high lane's at 24, 32, 40.
__attribute__((noinline)) void StrideThree(uint16_t* dst, const uint16_t* src, int steps, int32_t first, RowPrefetch& prefetch) {
    constexpr char z = static_cast<char>(0x80);
    const __m256i m0 = _mm256_setr_epi8(0, 1, 6, 7, 12, 13, z, z, z, z, z, z, z, z, z, z,  //
                                        0, 1, 6, 7, 12, 13, z, z, z, z, z, z, z, z, z, z);
    const __m256i m1 = _mm256_setr_epi8(z, z, z, z, z, z, 2, 3, 8, 9, 14, 15, z, z, z, z,  //
                                        z, z, z, z, z, z, 2, 3, 8, 9, 14, 15, z, z, z, z);
    const __m256i m2 = _mm256_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, 4, 5, 10, 11,  //
                                        z, z, z, z, z, z, z, z, z, z, z, z, 4, 5, 10, 11);
    for (int i = 0; i < steps; ++i, src += 48, dst += 16, first += 48) {
        prefetch.To(first + 47);
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 16));
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
        // Each load feeds two shuffles; left alone, the compiler folds it into both as a memory
        // operand and loads every texel twice, and loads are what this loop is short of.
        __asm__("" : "+x"(a), "+x"(b), "+x"(c));
        const __m256i x = _mm256_shuffle_epi8(_mm256_blend_epi32(a, b, 0xF0), m0);
        const __m256i y = _mm256_shuffle_epi8(_mm256_permute2x128_si256(a, c, 0x21), m1);
        const __m256i w = _mm256_shuffle_epi8(_mm256_blend_epi32(b, c, 0xF0), m2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_or_si256(_mm256_or_si256(x, y), w));
    }
}

// dst[j] = src[2j] for sixteen pixels per step from 32 texels: the low word of every dword.
__attribute__((noinline)) void StrideTwo(uint16_t* dst, const uint16_t* src, int steps, int32_t first, RowPrefetch& prefetch) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    for (int i = 0; i < steps; ++i, src += 32, dst += 16, first += 32) {
        prefetch.To(first + 31);
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), low);
        const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 16)), low);
        // packus works lane by lane; the permute puts the four quarters back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
    }
}

// W runs of eight texels per group of eight pixels, two groups per 256-bit step (one per lane);
// the masks of a pair sit side by side, an odd last group's after all of them. Runs of pairs
// with a whole stride go to the fixed shuffles.
template <int W>
int ReplayRuns(uint16_t* dst, const uint16_t* src, const TexelRowPlan& plan, intptr_t limit, RowPrefetch& prefetch) {
    const int32_t* base = plan.groupBase.Data();
    const uint8_t* shuffle = plan.groupShuffle.Data();
    const int groups = static_cast<int>(plan.groupBase.Size());
    const int pairs = groups / 2;
    int g = 0;
    while (g < 2 * pairs) {
        const int p = g / 2;
        // Enlarging (one run per group) never has a whole stride, nor skips texture rows, so
        // its loop stays free of both.
        const int stride = W >= 2 ? plan.pairStride[p] : 0;
        if (W >= 2 && stride != 0) {
            const intptr_t room = (limit - base[g]) / (16 * stride);
            const int steps = static_cast<int>(std::min<intptr_t>(plan.pairRun[p], room));
            if (steps <= 0) return 8 * g;
            if (stride == 3)
                StrideThree(dst + 8 * g, src + base[g], steps, base[g], prefetch);
            else
                StrideTwo(dst + 8 * g, src + base[g], steps, base[g], prefetch);
            g += 2 * steps;
            continue;
        }
        if (base[g + 1] + 8 * W > limit) return 8 * g;
        if (W >= 2) prefetch.To(base[g + 1] + 8 * W - 1);
        const uint16_t* lo = src + base[g];
        const uint16_t* hi = src + base[g + 1];
        const uint8_t* place = shuffle + static_cast<size_t>(p) * W * 32;
        __m256i out = _mm256_setzero_si256();
        for (int w = 0; w < W; ++w) {
            const __m256i texels =
                _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + 8 * w))),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + 8 * w)), 1);
            const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(place + 32 * w));
            out = _mm256_or_si256(out, _mm256_shuffle_epi8(texels, mask));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8 * g), out);
        g += 2;
    }
    if (g < groups) {
        if (base[g] + 8 * W > limit) return 8 * g;
        const uint16_t* run = src + base[g];
        const uint8_t* place = shuffle + static_cast<size_t>(pairs) * W * 32;
        __m128i out = _mm_setzero_si128();
        for (int w = 0; w < W; ++w) {
            const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 8 * w));
            const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place + 16 * w));
            out = _mm_or_si128(out, _mm_shuffle_epi8(texels, mask));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * g), out);
        ++g;
    }
    return 8 * g;
}

}  // namespace

int TexelRowAvx2(uint16_t* dst, const uint16_t* src, const TexelRowPlan& plan, const uint16_t* texEnd,
                 const uint16_t* nextSrc) {
    // Gathers are slow on some of the CPUs this runs on; runs of eight texels placed by byte
    // shuffles are fast everywhere.
    if (plan.groupBase.Empty()) return 0;
    const intptr_t limit = texEnd - src;  // texels that may be read from src on
    RowPrefetch prefetch{reinterpret_cast<uintptr_t>(nextSrc), 2 * static_cast<uintptr_t>(plan.groupBase[0])};
    switch (plan.windows) {
        case 1: return ReplayRuns<1>(dst, src, plan, limit, prefetch);
        case 2: return ReplayRuns<2>(dst, src, plan, limit, prefetch);
        case 3: return ReplayRuns<3>(dst, src, plan, limit, prefetch);
        case 4: return ReplayRuns<4>(dst, src, plan, limit, prefetch);
        default: return 0;
    }
}

}  // namespace polygon_detail
#endif
