// Sharp scaling of RGB565 pages into 32-bit host pixels: every source pixel becomes a block of
// whole output pixels, softened by linear filtering only where a block edge falls inside one.
#pragma once

#include <cstdint>
#include <vector>

// One axis: for output pixel o, source pixels index[o] and index[o] + 1 mixed with weight[o]
// 256ths of the second (0: index[o] alone). The result equals scaling by nearest neighbour to
// the whole multiple at or above the output size, then linearly down to it, pixel centres
// aligned; at a whole multiple every weight is 0.
struct SharpAxis {
    int sourceSize = 0;
    int outputSize = 0;
    std::vector<int32_t> index;
    std::vector<uint16_t> weight;
};
void BuildSharpAxis(int sourceSize, int outputSize, SharpAxis* axis);

// A 32-bit host pixel with 8-bit red, green and blue at these bit shifts (multiples of 8); the
// fourth byte is set to alphaValue (0xFF where the format has alpha, else 0).
struct HostPixelLayout {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    uint32_t alphaValue = 0;
};

struct SharpScaler {
    SharpAxis x;
    SharpAxis y;
    HostPixelLayout layout;
    std::vector<uint32_t> colours;  // RGB565 value -> host pixel
    // Two source rows scaled across, by source row number (-1: empty).
    std::vector<uint32_t> rows[2];
    int rowOf[2] = {-1, -1};
    int nextSlot = 0;
};

// Sets the scaler up for one source size, output size and host layout. Keeps what it can; 1 when
// any of them differs from the last call (or there was none), so that the output must be drawn
// anew, 0 when all were kept.
int PrepareSharpScaler(SharpScaler* s, int sourceW, int sourceH, int outputW, int outputH,
                       const HostPixelLayout& layout);
// Source rows may have changed: forget the scaled rows kept from them.
void ForgetScaledRows(SharpScaler* s);
// The output rows that read any of the source rows first..last (inclusive); 0 when none does.
int SharpOutputRows(const SharpScaler* s, int firstRow, int lastRow, int* outFirst, int* outLast);
// Writes output rows outFirst..outLast of the picture. src: the source page (pitch in pixels);
// dst: the picture's top-left output pixel (pitch in bytes).
void SharpScaleRows(SharpScaler* s, const uint16_t* src, int srcPitch, uint8_t* dst, int dstPitch,
                    int outFirst, int outLast);
