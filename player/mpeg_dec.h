// The MPEG decoder adapter: detects the kind of stream, feeds libmpeg2 from our demultiplexer
// and steps it picture by picture in display order, with a skip that costs only a header parse.
#pragma once

#include <cstdint>

struct MpegInfo {
    float fps = 0.0f;     // from the sequence header; 0 when it gives none
    int32_t chroma = 0;   // 0 = 4:2:0, 1 = 4:2:2, 2 = 4:4:4
    int32_t width = 0;    // coded width: macroblock columns * 16
    int32_t height = 0;   // coded height: macroblock rows * 16 (32-row multiple when interlaced)
};

// Bytes read from the file at a time.
constexpr uint32_t MpegReadBlock = 64 * 1024;
// No picture is anywhere near this long: so many bytes of the file without a picture header (or,
// at open, without a start code) are damage or a hole, and the stream ends there.
constexpr uint64_t MpegMaxStretch = 16u << 20;

// Coded frames larger than VideoFrameSizeAllowed takes are refused (MpegDecFrameTooLarge tells).
bool MpegDecOpen(const char* path, MpegInfo* info);
// Whether the last MpegDecOpen failed because the frame was larger than the player takes.
bool MpegDecFrameTooLarge();
// Passes over skip pictures without decoding them, then decodes until the next picture in
// display order is complete and makes it the output; false when no picture follows.
bool MpegDecNext(int skip);
// Bytes of the file read into the decoder so far; 0 when nothing is open.
uint64_t MpegDecPos();
void MpegDecClose();

// The output picture of the last successful MpegDecNext: Y, Cb and Cr planes of the coded size;
// strides are the width for luma and the chroma plane's width (MpegDecChromaStride) for Cb, Cr.
// Valid until the next MpegDecNext or MpegDecClose.
const uint8_t* MpegDecPlane(int index);
int32_t MpegDecChromaStride();
// The coded size and chroma layout of that picture: the size at open until the stream changes
// its size, as broadcast recordings do. All zero before the first picture.
MpegInfo MpegDecOutputInfo();
// Index in display order of the output picture (0 for the first picture of the file).
int32_t MpegDecShown();
// Pictures counted so far, skipped ones included.
uint32_t MpegDecPictures();
// Skipped pictures normally reach the decoder without their slice data (MpegSliceCut of
// player/mpeg_demux.h); off hands it every byte, which gives the same pictures more slowly.
// Takes effect at the next skip; kept across opens.
void MpegDecSetSliceCut(bool on);
// The stream kind found at open (MpegStreamType values of player/mpeg_demux.h).
int32_t MpegDecStreamType();
