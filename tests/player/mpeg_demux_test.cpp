// Stream detection and the program/transport stream demultiplexer over hand-made byte streams.
#include "player/mpeg_demux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ----- detection -----

struct DetectCase {
    const char* name;
    Bytes bytes;
    MpegStreamType type;
    size_t start;
};

Bytes SyncAt(std::initializer_list<size_t> offsets, size_t size = 1200) {
    Bytes b(size, 0x11);
    for (size_t o : offsets) b[o] = 0x47;
    return b;
}

// Sync bytes a packet apart from first on, up to the end of the detection window (or of the
// bytes, when fewer).
Bytes SyncRun(size_t first, size_t size = 1200) {
    Bytes b(size, 0x11);
    for (size_t o = first; o < std::min(size, MpegSyncWindow); o += MpegTsPacketSize) b[o] = 0x47;
    return b;
}

TEST(MpegDetect, TableOfStarts) {
    const DetectCase cases[] = {
        {"sequence header", {0, 0, 1, 0xB3, 0x0B, 0x00}, MpegStreamElementary, 0},
        {"zeros then sequence header", {0, 0, 0, 0, 0, 1, 0xB3, 0x0B}, MpegStreamElementary, 0},
        {"junk then sequence header", {0x12, 0x34, 0, 0, 1, 0xB3}, MpegStreamElementary, 0},
        {"pack header", {0, 0, 1, 0xBA, 0x21}, MpegStreamProgram, 0},
        {"video PES with a length", {0, 0, 1, 0xE0, 0x00, 0x10}, MpegStreamProgram, 0},
        {"video PES of length 0", {0, 0, 1, 0xE0, 0x00, 0x00}, MpegStreamElementary, 0},
        {"code F0 with a length", {0, 0, 1, 0xF0, 0x01, 0x00}, MpegStreamProgram, 0},
        {"video PES cut before its length", {0, 0, 1, 0xE7, 0x00}, MpegStreamElementary, 0},
        {"audio PES: bit 5 clear", {0, 0, 1, 0xC0, 0x00, 0x10}, MpegStreamNone, 0},
        {"picture start code first", {0, 0, 1, 0x00, 0x00, 0x10}, MpegStreamNone, 0},
        {"group start code first", {0, 0, 1, 0xB8, 0x00}, MpegStreamNone, 0},
        {"no start code", {0, 0, 2, 0xB3, 0x47, 0x47}, MpegStreamNone, 0},
        {"empty", {}, MpegStreamNone, 0},
        {"sync run from 5", SyncRun(5), MpegStreamTransport, 5},
        {"sync run from 10", SyncRun(10), MpegStreamTransport, 10},
        {"sync 187 apart", SyncAt({0, 187, 374, 561, 748, 935}), MpegStreamNone, 0},
        // Two sync bytes a packet apart turn up in ordinary MPEG files: they are no transport
        // stream, and neither is a run that breaks off inside the window.
        {"a lone pair", SyncAt({5, 193}), MpegStreamNone, 0},
        {"a lone pair, then a start code", Cat({SyncAt({5, 193}, 1024), Bytes{0, 0, 1, 0xB3}}),
         MpegStreamElementary, 0},
        {"run broken at the fourth packet", SyncAt({0, 188, 376, 752, 940}), MpegStreamNone, 0},
        {"last three inside the window", SyncAt({647, 835, 1023}), MpegStreamTransport, 647},
        {"three ending past the window", SyncAt({648, 836, 1024}), MpegStreamNone, 0},
        {"three packets are a whole file", SyncRun(0, 3 * 188), MpegStreamTransport, 0},
        {"two packets are not", SyncRun(0, 2 * 188), MpegStreamNone, 0},
        {"earlier run decides", SyncAt({3, 100, 191, 288, 379, 476, 567, 664, 755, 852, 943}), MpegStreamTransport, 3},
        {"lone sync bytes, then a start code",
         Cat({SyncAt({1, 300, 700}, 1024), Bytes{0, 0, 1, 0xB3}}), MpegStreamElementary, 0},
        {"run beats an earlier start code", Cat({Bytes{0, 0, 1, 0xB3}, SyncRun(20, 1200)}), MpegStreamTransport, 24},
    };
    for (const DetectCase& c : cases) {
        const MpegDetection d = DetectMpegStream(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(d.type, c.type) << c.name;
        if (c.type == MpegStreamTransport) {
            EXPECT_EQ(d.start, c.start) << c.name;
        }
    }
}

// ----- PES headers -----

TEST(MpegPesHeader, BothFormsAndDamage) {
    struct Case {
        const char* name;
        Bytes bytes;
        size_t length;
    };
    const Case cases[] = {
        {"MPEG-2 form, 5 header bytes", {0, 0, 1, 0xE0, 0, 20, 0x80, 0x80, 5, 1, 2, 3, 4, 5, 9}, 14},
        {"MPEG-2 form, header data past the end", {0, 0, 1, 0xE0, 0, 20, 0x80, 0x80, 9, 1, 2}, 0},
        {"MPEG-1 form, no time stamp", {0, 0, 1, 0xE0, 0, 20, 0x0F, 9}, 7},
        {"MPEG-1 form, stuffing and PTS", {0, 0, 1, 0xE0, 0, 20, 0xFF, 0xFF, 0x21, 0, 1, 0, 1, 9}, 13},
        {"MPEG-1 form, buffer size and PTS+DTS",
         {0, 0, 1, 0xE0, 0, 30, 0x40, 0x10, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1, 9}, 18},
        {"MPEG-1 form, PTS cut short", {0, 0, 1, 0xE0, 0, 20, 0x21, 0, 1}, 0},
        {"MPEG-1 form, bad flags", {0, 0, 1, 0xE0, 0, 20, 0x55, 0}, 0},
        {"no start code", {0, 1, 1, 0xE0, 0, 20, 0x0F}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MpegPesHeaderLength(c.bytes.data(), c.bytes.size()), c.length) << c.name;
    // More than 16 stuffing bytes is damage, not a header.
    Bytes stuffed = {0, 0, 1, 0xE0, 0, 40};
    stuffed.insert(stuffed.end(), 17, 0xFF);
    stuffed.push_back(0x0F);
    EXPECT_EQ(MpegPesHeaderLength(stuffed.data(), stuffed.size()), 0u);
}

// ----- program streams -----

Bytes Pes(uint8_t id, const Bytes& headerAfterLength, const Bytes& payload) {
    const size_t length = headerAfterLength.size() + payload.size();
    return Cat({Bytes{0, 0, 1, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)},
                headerAfterLength, payload});
}

const Bytes Mpeg1Pack = {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x83};
const Bytes Mpeg2Pack = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xFA, 0xFF, 0xFF};  // 2 stuffing

Bytes ProgramStream() {
    return Cat({
        Mpeg1Pack,
        Pes(0xBB, {0x80, 0x1B, 0x83, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0xE8}, {}),  // system header
        Pes(0xC0, {0x0F}, Text("AUDIO")),
        Pes(0xE0, {0xFF, 0x21, 0, 1, 0, 1}, Text("[v1 ")),  // MPEG-1 form with stuffing and PTS
        Mpeg2Pack,
        Pes(0xE0, {0x81, 0x80, 5, 0x21, 0, 1, 0, 1}, Text("v2 ")),  // MPEG-2 form
        Pes(0xE1, {0x0F}, Text("OTHER VIDEO")),
        Pes(0xBD, {0x81, 0, 0}, Text("PRIVATE")),
        Pes(0xBE, {}, Bytes(40, 0xFF)),  // padding
        Pes(0xE0, {0x81, 0x80, 200}, Text("LONG HEADER")),  // header data past the packet: dropped
        Pes(0xE0, {0x0F}, Text("v3]")),
        Bytes{0, 0, 1, 0xB9},
    });
}

std::string DemuxInChunks(MpegStreamType type, const Bytes& input, size_t chunk, MpegDemux* out = nullptr) {
    MpegDemux local;
    MpegDemux& demux = out ? *out : local;
    demux.Reset(type);
    std::vector<uint8_t> es;
    for (size_t i = 0; i < input.size(); i += chunk) demux.Feed(input.data() + i, std::min(chunk, input.size() - i), es);
    demux.Finish(es);
    return std::string(es.begin(), es.end());
}

TEST(MpegDemux, ProgramStreamKeepsOnlyTheFirstVideoStream) {
    const Bytes ps = ProgramStream();
    for (size_t chunk : {ps.size(), size_t{1}, size_t{2}, size_t{7}, size_t{64}}) {
        MpegDemux demux;
        EXPECT_EQ(DemuxInChunks(MpegStreamProgram, ps, chunk, &demux), "[v1 v2 v3]") << "chunk " << chunk;
        EXPECT_EQ(demux.VideoStreamId(), 0xE0);
    }
}

TEST(MpegDemux, ProgramStreamResynchronisesAfterJunk) {
    const Bytes ps = Cat({Text("junk\x01\x02"), Pes(0xE2, {0x0F}, Text("a")), Bytes{0, 0, 1, 0xB3},  // stray code
                          Text("more junk"), Bytes{0, 0, 1, 0xBA, 0x00}, // damaged pack header
                          Pes(0xE2, {0x0F}, Text("b"))});
    EXPECT_EQ(DemuxInChunks(MpegStreamProgram, ps, ps.size()), "ab");
    EXPECT_EQ(DemuxInChunks(MpegStreamProgram, ps, 1), "ab");
}

TEST(MpegDemux, ProgramStreamCutInsideAPacket) {
    Bytes ps = ProgramStream();
    ps.resize(ps.size() / 2);
    // Whatever arrived of the video is handed out and the end stops cleanly.
    const std::string got = DemuxInChunks(MpegStreamProgram, ps, 5);
    EXPECT_EQ(got.rfind("[v1", 0), 0u) << got;
}

TEST(MpegDemux, ElementaryPassesThrough) {
    const Bytes es = {0, 0, 1, 0xB3, 0x47, 0, 0, 1, 0xBA, 9};
    EXPECT_EQ(DemuxInChunks(MpegStreamElementary, es, 3), std::string(es.begin(), es.end()));
}

// ----- transport streams -----

// One 188-byte packet; adaptation < 0 means none, else an adaptation field of that length
// (its length byte says exactly that, even when it does not fit).
Bytes TsPacket(int pid, bool unitStart, const Bytes& payload, int adaptation = -1, bool error = false) {
    Bytes p = {0x47, static_cast<uint8_t>((error ? 0x80 : 0) | (unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F)),
               static_cast<uint8_t>(pid), static_cast<uint8_t>(adaptation >= 0 ? 0x30 : 0x10)};
    if (adaptation >= 0) {
        p.push_back(static_cast<uint8_t>(adaptation));
        for (int i = 0; i < adaptation && p.size() < 188; ++i) p.push_back(i == 0 ? 0x00 : 0xFF);
    }
    p.insert(p.end(), payload.begin(), payload.end());
    if (p.size() > 188) p.resize(188);
    // Fill the rest with stuffing in an adaptation field would shift the payload; tests size
    // their payloads to fill the packet exactly or accept 0xFF tails where noted.
    while (p.size() < 188) p.push_back(0xFF);
    return p;
}

// A payload of exactly n bytes: the text, then filler letters.
Bytes Fill(const std::string& text, size_t n, char filler) {
    Bytes b = Text(text);
    b.resize(n, static_cast<uint8_t>(filler));
    return b;
}

TEST(MpegDemux, TransportStreamFollowsTheFirstVideoPid) {
    const Bytes videoStart = Cat({Bytes{0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5, 0x21, 0, 1, 0, 1}, Fill("<", 188 - 4 - 11 - 14, 'a')});
    const Bytes stream = Cat({
        TsPacket(0, true, Fill("", 184, '\xFF')),                          // a table
        TsPacket(0x100, true, Cat({Pes(0xC0, {0x0F}, Fill("", 100, 's'))}) ),  // audio first
        TsPacket(0x101, true, videoStart, 10),                              // adaptation field of 10
        TsPacket(0x101, false, Fill("", 184, 'b')),
        TsPacket(0x100, false, Fill("", 184, 's')),
        TsPacket(0x101, false, Fill("", 184, 'X'), 200),                    // adaptation past the packet
        TsPacket(0x101, false, Fill("", 184, 'X'), -1, true),               // marked bad
        Text("lost sync"),
        TsPacket(0x101, false, Fill("", 184 - 51, 'c'), 50),
        TsPacket(0x101, false, Fill("", 184, '>')),
    });
    std::string expected = std::string(188 - 4 - 11 - 14 - 1, 'a');
    expected = "<" + expected + std::string(184, 'b') + std::string(133, 'c') + std::string(184, '>');
    for (size_t chunk : {stream.size(), size_t{1}, size_t{100}, size_t{188}}) {
        MpegDemux demux;
        EXPECT_EQ(DemuxInChunks(MpegStreamTransport, stream, chunk, &demux), expected) << "chunk " << chunk;
        EXPECT_EQ(demux.VideoPid(), 0x101);
    }
}

// A false sync byte in the junk, which only the byte a packet later shows to be false: however
// the input is cut into blocks, the same packets are taken.
TEST(MpegDemux, TransportResyncDoesNotDependOnTheBlockSize) {
    const Bytes start = Cat({Bytes{0, 0, 1, 0xE0, 0, 0, 0x80, 0x00, 0}, Fill("", 175, 's')});
    const Bytes stream = Cat({TsPacket(0x44, true, start), Text("ju\x47nk"), TsPacket(0x44, false, Fill("", 184, 'x')),
                              TsPacket(0x44, false, Fill("", 184, 'y')), Text("\x47tail")});
    const std::string whole = DemuxInChunks(MpegStreamTransport, stream, stream.size());
    EXPECT_EQ(whole, std::string(175, 's') + std::string(184, 'x') + std::string(184, 'y'));
    for (size_t chunk = 1; chunk <= 2 * MpegTsPacketSize + 1; ++chunk)
        ASSERT_EQ(DemuxInChunks(MpegStreamTransport, stream, chunk), whole) << "chunk " << chunk;
}

TEST(MpegDemux, TransportPesLengthBoundsItsPayload) {
    // A PES of 20 bytes after its length field: 3 header bytes and 17 of payload, though the
    // packets carry more; a PES whose header runs past its length is dropped whole.
    const Bytes first = Cat({Bytes{0, 0, 1, 0xE0, 0, 20, 0x80, 0x00, 0}, Fill("", 175, 'p')});
    const Bytes bad = Cat({Bytes{0, 0, 1, 0xE0, 0, 2, 0x80, 0x00, 0}, Fill("", 175, 'X')});
    const Bytes next = Cat({Bytes{0, 0, 1, 0xE0, 0, 0, 0x80, 0x00, 0}, Fill("", 175, 'q')});
    const Bytes stream = Cat({TsPacket(0x31, true, first), TsPacket(0x31, false, Fill("", 184, 'X')),
                              TsPacket(0x31, true, bad), TsPacket(0x31, false, Fill("", 184, 'X')),
                              TsPacket(0x31, true, next)});
    EXPECT_EQ(DemuxInChunks(MpegStreamTransport, stream, stream.size()), std::string(17, 'p') + std::string(175, 'q'));
}

TEST(MpegDemux, TransportWithoutVideoGivesNothing) {
    Bytes stream;
    for (int i = 0; i < 20; ++i) stream = Cat({stream, TsPacket(0x100 + i % 2, true, Pes(0xC0, {0x0F}, Text("audio")))});
    MpegDemux demux;
    EXPECT_EQ(DemuxInChunks(MpegStreamTransport, stream, 50, &demux), "");
    EXPECT_EQ(demux.VideoPid(), -1);
}

// ----- start code search and the slice cut -----

// Every string over a few byte values, each as long as `length`.
template <typename Body>
void ForEachString(const Bytes& alphabet, size_t length, Body body) {
    std::vector<size_t> digit(length, 0);
    for (;;) {
        Bytes s;
        for (size_t d : digit) s.push_back(alphabet[d]);
        body(s);
        size_t i = 0;
        while (i < length && ++digit[i] == alphabet.size()) digit[i++] = 0;
        if (i == length) return;
    }
}

size_t NaiveFindStartCode(const Bytes& s, size_t from) {
    for (size_t i = from; i + 2 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) return i - from;
    return s.size() - from;
}

TEST(MpegStartCode, FindsTheFirstLikeAByteByByteSearch) {
    // Exhaustive over zeros, ones and another byte up to past the word-wide path's first word.
    for (size_t length = 0; length <= 10; ++length) {
        ForEachString({0, 1, 2}, length, [&](const Bytes& s) {
            ASSERT_EQ(FindStartCode(s.data(), s.size()), NaiveFindStartCode(s, 0)) << "length " << length;
        });
    }
    // Long runs with rare start codes, from every offset (unaligned words, pairs across words).
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        Bytes s(1 + rng() % 200);
        for (auto& b : s) {
            const unsigned r = rng() % 16;
            b = r < 3 ? 0 : r < 4 ? 1 : static_cast<uint8_t>(rng());
        }
        for (size_t from = 0; from <= s.size(); ++from)
            ASSERT_EQ(FindStartCode(s.data() + from, s.size() - from), NaiveFindStartCode(s, from)) << "from " << from;
    }
}

bool IsSlice(uint8_t code) { return code >= 0x01 && code <= 0xAF; }

// What the decoder sees of a picture it passes over, worked out the slow way: start codes found a
// byte at a time with the search starting afresh after each code byte; everything from the first
// slice's code byte to the next start code that is not a slice's is left out.
Bytes ReferenceCut(const Bytes& s, bool inSlice, bool* stillCutting) {
    std::vector<size_t> codes;
    uint32_t shift = 0xFFFFFF00;
    for (size_t i = 0; i < s.size(); ++i) {
        if (shift == 0x100) {
            codes.push_back(i);
            shift = 0xFFFFFF00;
            continue;
        }
        shift = (shift | s[i]) << 8;
    }
    *stillCutting = false;
    size_t k = 0, keep = 0;
    if (!inSlice) {
        while (k < codes.size() && !IsSlice(s[codes[k]])) {
            if (s[codes[k]] != 0xB5 && s[codes[k]] != 0xB2) return s;
            ++k;
        }
        if (k == codes.size()) {
            *stillCutting = true;  // still looking for the first slice
            return s;
        }
        keep = codes[k++] + 1;
    }
    Bytes out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(keep));
    for (; k < codes.size(); ++k) {
        if (IsSlice(s[codes[k]])) continue;
        out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(codes[k]), s.end());
        return out;
    }
    *stillCutting = true;
    return out;
}

// The cut's output for s handed over in pieces ending at the given offsets (and at the end).
// Each piece has a buffer of its own behind a guard byte, so nothing may reach back into the
// bytes before it.
Bytes CutInPieces(const Bytes& s, bool inSlice, const std::vector<size_t>& ends, bool* stillCutting) {
    MpegSliceCut cut;
    cut.Start(inSlice);
    Bytes out;
    size_t from = 0;
    auto feed = [&](size_t to) {
        Bytes own = {0xEE};
        own.insert(own.end(), s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to));
        MpegSliceCut::Piece pieces[MpegSliceCut::MaxPieces];
        const int n = cut.Cut(own.data() + 1, to - from, pieces);
        for (int i = 0; i < n; ++i) out.insert(out.end(), pieces[i].data, pieces[i].data + pieces[i].size);
        from = to;
    };
    for (size_t e : ends) feed(e);
    feed(s.size());
    *stillCutting = cut.Active();
    return out;
}

std::string Hex(const Bytes& b) {
    std::string t;
    char buf[4];
    for (uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        t += buf;
    }
    return t;
}

// Every string of a few bytes made of zeros, ones, a slice code, a sequence header code and an
// extension code, whole, split once anywhere, and a byte at a time: the start codes split
// between pieces are where the cut can go wrong.
TEST(MpegSliceCut, ExhaustiveOverShortStringsAndEverySplit) {
    for (size_t length = 0; length <= 7; ++length) {
        ForEachString({0x00, 0x01, 0x05, 0xB3, 0xB5}, length, [&](const Bytes& s) {
            for (bool inSlice : {false, true}) {
                bool wantCutting = false, gotCutting = false;
                const Bytes want = ReferenceCut(s, inSlice, &wantCutting);
                std::vector<std::vector<size_t>> splits = {{}};
                for (size_t e = 1; e < length; ++e) splits.push_back({e});
                std::vector<size_t> bytes;
                for (size_t e = 1; e < length; ++e) bytes.push_back(e);
                splits.push_back(bytes);
                for (const auto& ends : splits) {
                    const Bytes got = CutInPieces(s, inSlice, ends, &gotCutting);
                    ASSERT_EQ(Hex(got), Hex(want)) << "input " << Hex(s) << (inSlice ? "in a slice, " : "")
                                                   << ends.size() << " splits, first at " << (ends.empty() ? 0 : ends[0]);
                    ASSERT_EQ(gotCutting, wantCutting) << Hex(s);
                }
            }
        });
    }
}

// Pictures of many slices whose data is full of zeros and ones, with zero stuffing before start
// codes, cut while passed in blocks of every size up to a few slices' worth.
TEST(MpegSliceCut, LongPicturesInBlocksOfAnySize) {
    std::mt19937 rng(11);
    auto unit = [&](Bytes& s, uint8_t code, size_t size) {
        for (unsigned z = rng() % 4; z > 0; --z) s.push_back(0);
        s.insert(s.end(), {0, 0, 1, code});
        for (size_t i = 0; i < size; ++i) {
            const unsigned r = rng() % 8;
            uint8_t b = r < 2 ? 0 : r < 3 ? 1 : static_cast<uint8_t>(rng());
            // No start codes inside units: two zeros are never followed by a one.
            if (b == 1 && s.size() >= 2 && s[s.size() - 1] == 0 && s[s.size() - 2] == 0) b = 2;
            s.push_back(b);
        }
    };
    for (int round = 0; round < 20; ++round) {
        // The decoder has just read the picture's header: an extension and user data may follow
        // before the slices, then the next picture's start code (or a sequence header).
        Bytes s;
        const bool inSlice = round % 2 == 1;
        if (!inSlice) {
            for (int i = 0; i < 3; ++i) s.push_back(static_cast<uint8_t>(rng()) | 1);
            unit(s, 0xB5, 6);
            if (round % 4 == 0) unit(s, 0xB2, 9);
            unit(s, 1, 40);
        } else {
            for (int i = 0; i < 30; ++i) s.push_back(static_cast<uint8_t>(rng()) | 0x10);
        }
        for (int slice = 2; slice < 40; ++slice) unit(s, static_cast<uint8_t>(slice), rng() % 120);
        unit(s, round % 3 == 0 ? 0xB3 : 0x00, 30);
        unit(s, 1, 50);  // the next picture's slice is handed on
        bool wantCutting = false, gotCutting = false;
        const Bytes want = ReferenceCut(s, inSlice, &wantCutting);
        ASSERT_FALSE(wantCutting);
        ASSERT_LT(want.size(), s.size() / 4) << "the slice data is what goes";
        for (size_t block = 1; block <= 300; ++block) {
            std::vector<size_t> ends;
            for (size_t e = block; e < s.size(); e += block) ends.push_back(e);
            ASSERT_EQ(CutInPieces(s, inSlice, ends, &gotCutting), want) << "round " << round << ", block " << block;
            ASSERT_FALSE(gotCutting);
        }
    }
}

TEST(MpegSliceCut, StoppedOrNeverStartedPassesEverything) {
    const Bytes s = {0, 0, 1, 5, 9, 9, 0, 0, 1, 0, 7};
    MpegSliceCut cut;
    MpegSliceCut::Piece pieces[MpegSliceCut::MaxPieces];
    ASSERT_EQ(cut.Cut(s.data(), s.size(), pieces), 1);
    EXPECT_EQ(pieces[0].data, s.data());
    EXPECT_EQ(pieces[0].size, s.size());
    cut.Start(true);
    EXPECT_TRUE(cut.Active());
    cut.Stop();
    ASSERT_EQ(cut.Cut(s.data(), s.size(), pieces), 1);
    EXPECT_EQ(pieces[0].size, s.size());
    EXPECT_EQ(cut.Cut(s.data(), 0, pieces), 0);
}

}  // namespace

