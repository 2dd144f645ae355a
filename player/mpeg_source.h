// The MPEG source: MPEG-1/2 elementary, program and transport streams through the decoder
// adapter, each picture converted into the video surface.
#pragma once

// 0 on success (the first picture already decoded and converted), 1 when the file cannot be
// opened or is not an MPEG video stream, 2 when the frame is larger than VideoFrameSizeAllowed
// takes or the video surface or the chroma row buffers cannot be allocated, 3 when the first
// picture cannot be decoded. A stream that changes its picture size later plays on at the new
// size, with a new video surface.
int OpenMpeg(const char* path);
// Passes over skip pictures without decoding them, then converts the next one. 1 when a picture
// was converted; 0 at the end of the stream (endOfStream set) or when nothing is open.
int NextFrameMpeg(int skip);
// Releases everything; harmless when nothing is open.
void CloseMpeg();
