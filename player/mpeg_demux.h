// Stream detection and the program/transport stream demultiplexer of the MPEG source: pure logic
// over bytes the caller reads, handing out the bytes of one video elementary stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum MpegStreamType : int32_t {
    MpegStreamNone = 0,         // not an MPEG video file
    MpegStreamElementary = 1,   // bare video elementary stream
    MpegStreamProgram = 2,      // program (system) stream: packs and PES packets
    MpegStreamTransport = 3,    // 188-byte transport packets
};

struct MpegDetection {
    MpegStreamType type = MpegStreamNone;
    size_t start = 0;  // where reading begins: the first sync byte of a transport stream, else 0
};

// How many bytes of the file's start the transport check looks at.
constexpr size_t MpegSyncWindow = 1024;
constexpr size_t MpegTsPacketSize = 188;
// Sync bytes a packet apart that make a transport stream: all the window holds, at least these.
constexpr size_t MpegTsMinSyncRun = 3;

// Decides the kind of stream from the first bytes of a file (the transport check uses at most
// MpegSyncWindow of them, the start code search all that are given).
MpegDetection DetectMpegStream(const uint8_t* data, size_t size);
// The transport check alone: the offset of the first sync byte followed, a packet apart each, by
// sync bytes up to the end of the window (at least MpegTsMinSyncRun in all); size when none.
size_t FindTransportSync(const uint8_t* data, size_t size);
// The start-code check alone: the first start code in data decides (start is left 0). Callers
// that may have more bytes to come check first that FindStartCode leaves six bytes to look at.
MpegDetection DetectByStartCode(const uint8_t* data, size_t size);

// Turns a program or transport stream into the bytes of its first video stream; an elementary
// stream passes through. Fed in blocks of any size; damaged or truncated units are dropped.
class MpegDemux {
public:
    void Reset(MpegStreamType type);
    // Appends the video bytes found in data (and in what earlier calls left pending) to out.
    void Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
    // The end of the input: whatever complete units remain are handed out, a partial one dropped.
    void Finish(std::vector<uint8_t>& out);

    MpegStreamType Type() const { return type_; }
    // The transport PID carrying the video, or -1 until one is chosen.
    int VideoPid() const { return videoPid_; }
    // The PES stream id of the video, or -1 until one is chosen.
    int VideoStreamId() const { return videoId_; }

private:
    void Parse(std::vector<uint8_t>& out, bool atEnd);
    size_t ParseProgram(const uint8_t* p, size_t n, std::vector<uint8_t>& out, bool atEnd);
    size_t ParseTransport(const uint8_t* p, size_t n, bool atEnd, std::vector<uint8_t>& out);
    void TransportPacket(const uint8_t* packet, std::vector<uint8_t>& out);

    MpegStreamType type_ = MpegStreamNone;
    std::vector<uint8_t> pending_;  // bytes not yet parsed (at most one unit's head)
    int videoPid_ = -1;
    int videoId_ = -1;
    // Program streams: bytes left of the PES packet in hand, and whether they are video.
    size_t packetLeft_ = 0;
    bool packetIsVideo_ = false;
    // Transport streams: inside a video PES, and how much of it is left (bounded is false for
    // the unbounded length 0).
    bool inPes_ = false;
    bool pesBounded_ = false;
    size_t pesLeft_ = 0;
    bool lostSync_ = false;  // looking for a sync byte confirmed by the next packet's
};

// Index of the first 00 00 01 in p[0, n), or n when there is none. Looks for the 01 bytes a
// machine word at a time and checks the two before each, so long runs of coded data cost little.
size_t FindStartCode(const uint8_t* p, size_t n);

// Cuts the slice data of a picture the decoder is passing over, so that it never has to search
// through it byte by byte. Started right after the decoder has read the picture's headers, it
// keeps the bytes up to and including the next slice start code (none when the decoder is inside
// a slice already), drops everything up to the next start code that is not a slice's, and hands
// on the rest unchanged. Start codes are found as the decoder finds them: the search begins
// afresh after each code byte. Fed in pieces of any size.
class MpegSliceCut {
public:
    struct Piece {
        const uint8_t* data;
        size_t size;
    };
    // Cut() hands out at most this many pieces per call.
    static constexpr int MaxPieces = 3;

    // The stream that follows is right after a start code's code byte; inSlice when that code
    // was a slice's.
    void Start(bool inSlice);
    void Stop() { mode_ = Mode::Off; }
    bool Active() const { return mode_ != Mode::Off; }
    // Fills out with the parts of data[0, size) the decoder is to see, in order; returns how
    // many. A start code whose first bytes fell in a dropped part is completed from a static
    // copy of its prefix.
    int Cut(const uint8_t* data, size_t size, Piece out[MaxPieces]);

private:
    enum class Mode { Off, ToSlice, ToHeader };
    // Finds the next start code in p[i, n); true with codeAt the index of its code byte.
    bool NextCode(const uint8_t* p, size_t n, size_t& i, size_t& codeAt);

    Mode mode_ = Mode::Off;
    size_t zeros_ = 0;     // zero bytes (at most 2) ending the earlier pieces, since the last code byte
    bool prefix_ = false;  // the earlier pieces ended on 00 00 01: the code byte comes next
};

// Length of the PES header at p (start code included), in either the MPEG-1 or the MPEG-2 form,
// when it lies within the n bytes given; 0 when it is damaged or runs past them.
size_t MpegPesHeaderLength(const uint8_t* p, size_t n);
