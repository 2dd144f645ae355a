// The Theora/Ogg source: the first Theora stream of an Ogg file, read in 8192-byte blocks through
// libogg, decoded by libtheora and converted into the video surface frame by frame.
#pragma once

// Open results.
enum OggOpenResult : int {
    OggOpened = 0,
    OggCannotOpen = 1,     // the file cannot be opened
    OggNotOgg = 2,         // no "OggS" at the start, or a Theora header packet was rejected
    OggHeadersCut = 3,     // the data ended while headers were still expected
    OggBadPixelFormat = 4, // neither 4:2:0, 4:2:2 nor 4:4:4
    OggNoSurface = 5,      // no usable frame size (no Theora stream at all, or larger than
                           // VideoFrameSizeAllowed takes) or no memory for it
    OggNoFirstFrame = 6,   // the first frame cannot be decoded
};

// 0 on success, with the first picture already in the video surface and the clock started.
int OpenOgg(const char* path);
// Decodes skip frames without converting them, then one more that is converted. 1 when a new
// picture is in the video surface or the stream repeated the previous one; 0 at the end of the
// data (endOfStream set) or when nothing is open.
int NextFrameOgg(int skip);
// Releases everything; harmless when nothing is open.
void CloseOgg();
