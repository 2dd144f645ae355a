// Stream detection and the program/transport stream demultiplexer of the MPEG source.
#include "player/mpeg_demux.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t TsSync = 0x47;
constexpr uint8_t PackCode = 0xBA;
constexpr uint8_t SystemHeaderCode = 0xBB;
constexpr uint8_t ProgramEndCode = 0xB9;
constexpr uint8_t SequenceHeaderCode = 0xB3;
// Longest PES header that can exist: 6 + 3 + 255 (MPEG-2 form; the MPEG-1 form is shorter).
constexpr size_t LongestPesHeader = 264;

bool IsVideoStreamId(uint8_t id) { return id >= 0xE0 && id <= 0xEF; }

bool StartCodeAt(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

bool IsSliceCode(uint8_t code) { return code >= 0x01 && code <= 0xAF; }

constexpr uint8_t StartCodePrefix[3] = {0, 0, 1};
constexpr uint8_t ExtensionCode = 0xB5;
constexpr uint8_t UserDataCode = 0xB2;

// Zero bytes (at most 2) that end p[from, n), with `before` more counted in front of from when
// the whole range is zeros.
size_t TrailingZeros(const uint8_t* p, size_t from, size_t n, size_t before) {
    size_t z = 0;
    while (z < 2 && n - z > from && p[n - z - 1] == 0) ++z;
    if (z < 2 && n - z == from) z = std::min<size_t>(2, z + before);
    return z;
}

}  // namespace

size_t FindStartCode(const uint8_t* p, size_t n) {
    // Two zero bytes in a row are rare in coded data: eight positions at a time, the pairs are
    // looked for in a word and the same word shifted by a byte.
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    auto zeroBytes = [](uint64_t v) { return ~(((v & low7) + low7) | v | low7); };
    size_t i = 0;
    for (; i + 9 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 1, 8);
        if ((zeroBytes(a) & zeroBytes(b)) == 0) continue;
        for (size_t k = i; k < i + 8; ++k) {
            if (p[k] == 0 && p[k + 1] == 0 && k + 2 < n && p[k + 2] == 1) return k;
        }
    }
    for (; i + 2 < n; ++i) {
        if (StartCodeAt(p + i)) return i;
    }
    return n;
}

void MpegSliceCut::Start(bool inSlice) {
    mode_ = inSlice ? Mode::ToHeader : Mode::ToSlice;
    zeros_ = 0;
    prefix_ = false;
}

bool MpegSliceCut::NextCode(const uint8_t* p, size_t n, size_t& i, size_t& codeAt) {
    if (i >= n) return false;
    size_t one = n;  // where the 01 of the next start code is
    if (prefix_) {
        prefix_ = false;
        codeAt = i++;
        return true;
    }
    if (i == 0 && zeros_ > 0) {
        // Zeros that ended the earlier pieces, completed here.
        if (zeros_ == 2 && p[0] == 1) {
            one = 0;
        } else if (n > 1 && p[0] == 0 && p[1] == 1) {
            one = 1;
        }
    }
    if (one == n) {
        const size_t at = i + FindStartCode(p + i, n - i);
        if (at < n) one = at + 2;
    }
    if (one == n) {
        zeros_ = TrailingZeros(p, i, n, i == 0 ? zeros_ : 0);
        i = n;
        return false;
    }
    zeros_ = 0;
    if (one + 1 < n) {
        codeAt = one + 1;
        i = one + 2;
        return true;
    }
    prefix_ = true;
    i = n;
    return false;
}

int MpegSliceCut::Cut(const uint8_t* data, size_t size, Piece out[MaxPieces]) {
    if (!data || size == 0) return 0;
    if (mode_ == Mode::Off) {
        out[0] = {data, size};
        return 1;
    }
    int count = 0;
    size_t i = 0, codeAt = 0;
    if (mode_ == Mode::ToSlice) {
        while (mode_ == Mode::ToSlice && NextCode(data, size, i, codeAt)) {
            const uint8_t code = data[codeAt];
            if (IsSliceCode(code)) {
                mode_ = Mode::ToHeader;
            } else if (code != ExtensionCode && code != UserDataCode) {
                mode_ = Mode::Off;  // a picture without slices: nothing to cut
            }
        }
        if (mode_ != Mode::ToHeader) {
            out[0] = {data, size};
            return 1;
        }
        out[count++] = {data, i};  // up to and including the slice's code byte
    }
    while (NextCode(data, size, i, codeAt)) {
        if (IsSliceCode(data[codeAt])) continue;
        mode_ = Mode::Off;
        if (codeAt >= 3) {
            out[count++] = {data + codeAt - 3, size - (codeAt - 3)};
        } else {
            out[count++] = {StartCodePrefix, 3};
            out[count++] = {data + codeAt, size - codeAt};
        }
        break;
    }
    return count;
}

size_t FindTransportSync(const uint8_t* data, size_t size) {
    if (!data) return size;
    // Every sync byte one packet apart from the first on, as many as the window holds and at
    // least three: two alone turn up in about one MPEG file in fifty.
    const size_t window = std::min(size, MpegSyncWindow);
    for (size_t i = 0; i + (MpegTsMinSyncRun - 1) * MpegTsPacketSize < window; ++i) {
        size_t at = i;
        while (at < window && data[at] == TsSync) at += MpegTsPacketSize;
        if (at >= window) return i;
    }
    return size;
}

MpegDetection DetectByStartCode(const uint8_t* data, size_t size) {
    MpegDetection d;
    if (!data) return d;
    const size_t i = FindStartCode(data, size);
    if (i + 3 < size) {
        const uint8_t code = data[i + 3];
        if (code == SequenceHeaderCode) {
            d.type = MpegStreamElementary;
        } else if (code == PackCode) {
            d.type = MpegStreamProgram;
        } else if ((code & 0xE0) == 0xE0) {
            // Bits 5..8 of the 32-bit code: a PES packet, which in a program stream has a length.
            const bool hasLength = i + 5 < size && ((data[i + 4] << 8) | data[i + 5]) > 0;
            d.type = hasLength ? MpegStreamProgram : MpegStreamElementary;
        }
    }
    return d;
}

MpegDetection DetectMpegStream(const uint8_t* data, size_t size) {
    MpegDetection d;
    if (!data) return d;
    const size_t sync = FindTransportSync(data, size);
    if (sync < size) {
        d.type = MpegStreamTransport;
        d.start = sync;
        return d;
    }
    // Otherwise the first start code decides.
    return DetectByStartCode(data, size);
}

size_t MpegPesHeaderLength(const uint8_t* p, size_t n) {
    if (n < 6 || !StartCodeAt(p)) return 0;
    if (n >= 7 && (p[6] & 0xC0) == 0x80) {
        if (n < 9) return 0;
        const size_t length = 9 + static_cast<size_t>(p[8]);
        return length <= n ? length : 0;
    }
    // MPEG-1 form: stuffing, an optional buffer size, then the time stamps or the 0x0F marker.
    size_t i = 6;
    int stuffing = 0;
    while (i < n && p[i] == 0xFF) {
        if (++stuffing > 16) return 0;
        ++i;
    }
    if (i < n && (p[i] & 0xC0) == 0x40) i += 2;
    if (i >= n) return 0;
    const uint8_t flags = p[i];
    if ((flags & 0xF0) == 0x20) {
        i += 5;
    } else if ((flags & 0xF0) == 0x30) {
        i += 10;
    } else if (flags == 0x0F) {
        i += 1;
    } else {
        return 0;
    }
    return i <= n ? i : 0;
}

void MpegDemux::Reset(MpegStreamType type) {
    type_ = type;
    pending_.clear();
    videoPid_ = -1;
    videoId_ = -1;
    packetLeft_ = 0;
    packetIsVideo_ = false;
    inPes_ = false;
    pesBounded_ = false;
    pesLeft_ = 0;
    lostSync_ = false;
}

void MpegDemux::Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    if (!data || size == 0) return;
    if (type_ == MpegStreamElementary) {
        out.insert(out.end(), data, data + size);
        return;
    }
    if (type_ != MpegStreamProgram && type_ != MpegStreamTransport) return;
    if (pending_.empty()) {
        // The usual case: parse the caller's block in place and keep only its unfinished tail.
        const size_t used = type_ == MpegStreamProgram ? ParseProgram(data, size, out, false)
                                                       : ParseTransport(data, size, false, out);
        pending_.assign(data + used, data + size);
        return;
    }
    pending_.insert(pending_.end(), data, data + size);
    Parse(out, false);
}

void MpegDemux::Finish(std::vector<uint8_t>& out) {
    if (type_ == MpegStreamProgram || type_ == MpegStreamTransport) Parse(out, true);
    pending_.clear();
}

void MpegDemux::Parse(std::vector<uint8_t>& out, bool atEnd) {
    if (pending_.empty()) return;
    const size_t used = type_ == MpegStreamProgram ? ParseProgram(pending_.data(), pending_.size(), out, atEnd)
                                                   : ParseTransport(pending_.data(), pending_.size(), atEnd, out);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

// Returns how many of the n bytes are done with; the rest waits for more input.
size_t MpegDemux::ParseProgram(const uint8_t* p, size_t n, std::vector<uint8_t>& out, bool atEnd) {
    size_t i = 0;
    while (i < n) {
        if (packetLeft_ > 0) {
            const size_t take = std::min(packetLeft_, n - i);
            if (packetIsVideo_) out.insert(out.end(), p + i, p + i + take);
            i += take;
            packetLeft_ -= take;
            continue;
        }
        const size_t j = i + FindStartCode(p + i, n - i);
        if (j + 3 >= n) {
            // No whole start code left; its first bytes may be at the very end.
            return atEnd ? n : std::max(i, n >= 3 ? n - 3 : 0);
        }
        const uint8_t code = p[j + 3];
        const size_t avail = n - j;
        if (code == PackCode) {
            if (avail < 5) return atEnd ? n : j;
            const uint8_t marker = p[j + 4];
            if ((marker & 0xC0) == 0x40) {
                if (avail < 14) return atEnd ? n : j;
                packetLeft_ = 14 + (p[j + 13] & 7u);  // pack stuffing included
            } else if ((marker & 0xF0) == 0x20) {
                packetLeft_ = 12;
            } else {
                i = j + 4;  // damaged: look for the next start code
                continue;
            }
            packetIsVideo_ = false;
            i = j;
        } else if (code == ProgramEndCode) {
            i = j + 4;
        } else if (code >= SystemHeaderCode) {
            if (avail < 6) return atEnd ? n : j;
            const size_t total = 6 + ((static_cast<size_t>(p[j + 4]) << 8) | p[j + 5]);
            packetIsVideo_ = false;
            packetLeft_ = total;
            i = j;
            if (IsVideoStreamId(code) && (videoId_ < 0 || code == videoId_)) {
                const size_t seen = std::min(total, avail);
                const size_t header = MpegPesHeaderLength(p + j, seen);
                if (header == 0) {
                    // Undecidable until more arrives; else damaged, and the packet is dropped.
                    if (seen < total && seen < LongestPesHeader && !atEnd) {
                        packetLeft_ = 0;
                        return j;
                    }
                    continue;
                }
                videoId_ = code;
                packetIsVideo_ = true;
                packetLeft_ = total - header;
                i = j + header;
            }
        } else {
            i = j + 3;  // a start code of no system meaning: resynchronise after it
        }
    }
    return i;
}

size_t MpegDemux::ParseTransport(const uint8_t* p, size_t n, bool atEnd, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (n - i >= MpegTsPacketSize) {
        if (!lostSync_ && p[i] == TsSync) {
            TransportPacket(p + i, out);
            i += MpegTsPacketSize;
            continue;
        }
        // Lost the sync: the next sync byte that has another one a packet later. One that cannot
        // be checked yet waits for more input, so that the result never depends on how the
        // input was cut into blocks; at the end it is taken as it is.
        size_t q = lostSync_ ? i : i + 1;
        lostSync_ = true;
        for (; q < n; ++q) {
            if (p[q] != TsSync) continue;
            if (q + MpegTsPacketSize < n) {
                if (p[q + MpegTsPacketSize] != TsSync) continue;
            } else if (!atEnd) {
                return q;
            }
            lostSync_ = false;
            break;
        }
        i = q;
    }
    return atEnd ? n : i;
}

void MpegDemux::TransportPacket(const uint8_t* packet, std::vector<uint8_t>& out) {
    if (packet[1] & 0x80) return;  // the transport error flag: the packet is known bad
    const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
    const bool unitStart = (packet[1] & 0x40) != 0;
    const int adaptation = (packet[3] >> 4) & 3;
    if (!(adaptation & 1)) return;  // no payload
    size_t pos = 4;
    if (adaptation & 2) {
        pos = 5 + static_cast<size_t>(packet[4]);
        if (pos > MpegTsPacketSize) return;  // adaptation field longer than the packet
    }
    const uint8_t* payload = packet + pos;
    size_t length = MpegTsPacketSize - pos;

    if (videoPid_ < 0) {
        if (!unitStart || length < 4 || !StartCodeAt(payload) || !IsVideoStreamId(payload[3])) return;
        videoPid_ = pid;
    }
    if (pid != videoPid_) return;

    if (unitStart) {
        inPes_ = false;
        if (length < 6 || !StartCodeAt(payload) || !IsVideoStreamId(payload[3])) return;
        const size_t pesLength = (static_cast<size_t>(payload[4]) << 8) | payload[5];
        const size_t limit = pesLength ? std::min(length, 6 + pesLength) : length;
        const size_t header = MpegPesHeaderLength(payload, limit);
        if (header == 0) return;
        if (videoId_ < 0) videoId_ = payload[3];
        inPes_ = true;
        pesBounded_ = pesLength != 0;
        pesLeft_ = pesBounded_ ? 6 + pesLength - header : 0;
        payload += header;
        length -= header;
    }
    if (!inPes_) return;
    if (pesBounded_) {
        length = std::min(length, pesLeft_);
        pesLeft_ -= length;
        if (pesLeft_ == 0) inPes_ = false;
    }
    out.insert(out.end(), payload, payload + length);
}
