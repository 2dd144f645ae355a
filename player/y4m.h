// The YUV4MPEG2 source: uncompressed Y'CbCr files, one text header line, then frames, each a
// line holding the word FRAME followed by the raw planes, converted into the video surface.
#pragma once

// Largest frame side accepted; a bigger one fails as if memory had run out.
inline constexpr int kY4mMaxSide = 16384;

// 0 on success (the first frame not yet read), 1 for a file that is not a usable YUV4MPEG2
// file, 2 when memory runs out or the frame is too large.
int OpenY4m(const char* path);
// Passes over skip frames by seeking, then converts the next one. 1 when a frame was converted;
// 0 at the end of the stream (endOfStream set) or when nothing is open.
int NextFrameY4m(int skip);
// Releases everything; harmless when nothing is open.
void CloseY4m();
