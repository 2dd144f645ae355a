// The YUV4MPEG2 source: uncompressed Y'CbCr files, one text header line, then frames, each a
// line holding the word FRAME followed by the raw planes, converted into the video surface.
#pragma once

// Open results besides 0 (success, the first frame not yet read): 1 for a file that is not a
// usable YUV4MPEG2 file (or not a regular file), 2 when memory runs out or the frame is larger
// than VideoFrameSizeAllowed takes, 4 for a colour space whose sample size or planes this
// source does not read (C420p10, C444alpha).
inline constexpr int Y4mUnsupportedLayout = 4;
int OpenY4m(const char* path);
// Passes over skip frames by seeking, then converts the next one. 1 when a frame was converted;
// 0 at the end of the stream (endOfStream set) or when nothing is open.
int NextFrameY4m(int skip);
// Releases everything; harmless when nothing is open.
void CloseY4m();
