// Y'CbCr to RGB16 conversion of decoded frames into the video surface, the chroma row buffers
// of the interpolated path, and the quad that maps the picture onto the screen.
#pragma once

#include <cstdint>

#include "graphics/polygon.h"
#include "graphics/surface.h"

// One decoded frame, borrowed from its source until the source's next frame step.
struct YuvFrame {
    const uint8_t* y;  // top luma row
    const uint8_t* u;  // top Cb row
    const uint8_t* v;  // top Cr row
    int32_t yStride;   // bytes from one row to the next; any value the source gives, negative too
    int32_t uStride;
    int32_t vStride;
    int32_t width;   // pixels per row to convert
    int32_t height;  // rows to convert
};

// The 16-bpp surface, exactly the coded frame's size, that every conversion writes into.
// Created by the source at open, released at close.
extern Surface VideoSurface;

// One full-resolution chroma row each, as long as the frame width; used while InterpolateUV
// is on. Allocated and released by the source next to VideoSurface.
extern uint8_t* ChromaRowCb;
extern uint8_t* ChromaRowCr;

// Counts the conversions into VideoSurface, so that a drawing can tell a new frame from the one
// it drew last.
extern uint32_t VideoFrameSerial;

// The four corners P1..P4 of the picture as drawn by the textured polygon fill. The source
// sets the texture side at open; the video drawing sets the screen side before each use.
extern PolygonVertex FitQuadVertex[4];
extern PolygonList FitQuad;

// P1 = (uLow, vLow), P2 = (uHigh, vLow), P3 = (uHigh, vHigh), P4 = (uLow, vHigh), in the video
// surface's bottom-up coordinates.
void SetFitQuadTexture(int uLow, int vLow, int uHigh, int vHigh);

// Row kernels: count pixels in whole groups of four; the one to three pixels past the last
// whole group are not written. Full takes chroma sample j for pixel j, Half takes j / 2.
void YuvRowFull(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count);
void YuvRowHalf(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count);

// The portable forms, always built; the fast kernels must match them bit for bit.
void YuvRowFullRef(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count);
void YuvRowHalfRef(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint16_t* dst, int count);

// Whole frames into VideoSurface, row i at buffer + i * bytesPerLine. PlayerConfig.InterpolateUV
// is read at each call.
void ConvFrame420(const YuvFrame* frame);
void ConvFrame422(const YuvFrame* frame);
void ConvFrame444(const YuvFrame* frame);
