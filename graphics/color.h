// RGB16 colour arithmetic shared by the blits, the line and rectangle operations and the
// polygon fill: the per-component blend towards a tint and the source/destination mix.
#pragma once

#include <cstdint>

inline constexpr uint16_t kBlueMask = 0x001F;
inline constexpr uint16_t kGreenMask = 0x07E0;
inline constexpr uint16_t kRedMask = 0xF800;

// Level L of a blend colour: bits 24..28; tint: bits 0..15.
inline int BlendLevel(uint32_t blendColour) { return static_cast<int>((blendColour >> 24) & 31); }
inline uint16_t BlendTint(uint32_t blendColour) { return static_cast<uint16_t>(blendColour); }

// floor((a * (L + 1) + b * (31 - L)) / 32) on each component.
inline uint16_t MixComponents(uint16_t a, uint16_t b, int level) {
    const uint32_t wa = static_cast<uint32_t>(level + 1);
    const uint32_t wb = static_cast<uint32_t>(31 - level);
    const uint32_t blue = ((a & kBlueMask) * wa + (b & kBlueMask) * wb) >> 5;
    const uint32_t green = (((a & kGreenMask) >> 5) * wa + ((b & kGreenMask) >> 5) * wb) >> 5;
    const uint32_t red = (((a & kRedMask) >> 11) * wa + ((b & kRedMask) >> 11) * wb) >> 5;
    return static_cast<uint16_t>((red << 11) | (green << 5) | blue);
}

// Blend(S, T, L): the pixel S moved (L + 1) / 32 of the way towards the tint T.
inline uint16_t Blend(uint16_t s, uint16_t t, int level) { return MixComponents(t, s, level); }

// Mix(S, D, L): the source S over the destination D at (L + 1) / 32.
inline uint16_t Mix(uint16_t s, uint16_t d, int level) { return MixComponents(s, d, level); }
