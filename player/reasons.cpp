// Reasons for standard error: the system's error for a file, the sources' open codes in words,
// and the data-file copy that failed.
#include "player/reasons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "player/datafile.h"
#include "player/engine.h"
#include "player/ogg_source.h"

namespace {

// The first bytes of a readable regular file, for telling what kind it claims to be.
std::string FirstBytes(const char* path, size_t count) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string bytes(count, '\0');
    const ssize_t got = read(fd, bytes.data(), count);
    close(fd);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

bool StartsWith(const std::string& bytes, const char* magic) { return bytes.rfind(magic, 0) == 0; }

// The picture size the file claims, read from its first header, for saying how large a refused
// frame was: "W" and "H" of a YUV4MPEG2 header line, the 12-bit sizes of an MPEG sequence
// header, the picture size of a Theora identification header. 0 when none is found.
bool ClaimedSize(const std::string& bytes, int64_t* w, int64_t* h) {
    auto byte = [&](size_t i) { return static_cast<int64_t>(static_cast<uint8_t>(bytes[i])); };
    if (StartsWith(bytes, "YUV4MPEG2")) {
        const size_t end = std::min(bytes.find('\n'), bytes.size());
        *w = *h = 0;
        for (size_t i = 9; i + 1 < end; ++i) {
            if (bytes[i] != ' ' || (bytes[i + 1] != 'W' && bytes[i + 1] != 'H')) continue;
            (bytes[i + 1] == 'W' ? *w : *h) = std::strtoll(bytes.c_str() + i + 2, nullptr, 10);
        }
        return *w > 0 && *h > 0;
    }
    const size_t theora = bytes.find("\x80theora");
    if (theora != std::string::npos && theora + 20 <= bytes.size()) {
        const size_t p = theora + 7 + 3 + 4;  // after the version and the frame size in blocks
        *w = byte(p) << 16 | byte(p + 1) << 8 | byte(p + 2);
        *h = byte(p + 3) << 16 | byte(p + 4) << 8 | byte(p + 5);
        return *w > 0 && *h > 0;
    }
    const size_t sequence = bytes.find(std::string("\0\0\1\xB3", 4));
    if (sequence != std::string::npos && sequence + 7 <= bytes.size()) {
        *w = byte(sequence + 4) << 4 | byte(sequence + 5) >> 4;
        *h = (byte(sequence + 5) & 15) << 8 | byte(sequence + 6);
        return *w > 0 && *h > 0;
    }
    return false;
}

// "the frame (WxH) is too large, or memory ran out", with the size when the file tells it.
std::string TooLarge(const std::string& head) {
    int64_t w = 0, h = 0;
    if (!ClaimedSize(head, &w, &h)) return "the frame is too large, or memory ran out";
    return "the frame (" + std::to_string(w) + "x" + std::to_string(h) + ") is too large, or memory ran out";
}

// What a source's own code says, or empty when the code only means "not this kind of file".
std::string Y4mReason(int code, const std::string& head) {
    switch (code) {
    case 1: return StartsWith(head, "YUV4MPEG2") ? "a YUV4MPEG2 file whose header the player cannot use" : std::string();
    case 2: return "YUV4MPEG2: " + TooLarge(head);
    case 4: return "YUV4MPEG2: a colour space the player does not read";
    default: return code > 0 ? "YUV4MPEG2: refused (code " + std::to_string(code) + ")" : std::string();
    }
}

std::string MpegReason(int code, const std::string& head) {
    switch (code) {
    case 1: return std::string();
    case 2: return "MPEG video: " + TooLarge(head);
    case 3: return "MPEG video: the first picture cannot be decoded";
    default: return code > 0 ? "MPEG video: refused (code " + std::to_string(code) + ")" : std::string();
    }
}

std::string OggReason(int code, const std::string& head) {
    switch (code) {
    case OggCannotOpen: return std::string();
    case OggNotOgg: return StartsWith(head, "OggS") ? "an Ogg file without a usable Theora video stream" : std::string();
    case OggHeadersCut: return "Ogg: the file ends inside the Theora headers";
    case OggBadPixelFormat: return "Theora: a pixel format the player does not read";
    case OggNoSurface: return "Theora: no video stream, or " + TooLarge(head);
    case OggNoFirstFrame: return "Theora: the first frame cannot be decoded";
    default: return code > 0 ? "Theora: refused (code " + std::to_string(code) + ")" : std::string();
    }
}

}  // namespace

std::string FileProblem(const char* path) {
    if (path == nullptr || path[0] == '\0') return std::strerror(ENOENT);
    struct stat st;
    if (stat(path, &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(st.st_mode)) return "a FIFO, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // Non-blocking, so that a file replaced by a FIFO meanwhile cannot hold the player.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return std::string();
}

std::string VideoOpenReason(const char* path) {
    std::string problem = FileProblem(path);
    if (!problem.empty()) return problem;
    const std::string head = FirstBytes(path, 64 * 1024);
    std::string reason = Y4mReason(OpenVideoCodes[SourceY4m], head);
    if (reason.empty()) reason = MpegReason(OpenVideoCodes[SourceMpeg], head);
    if (reason.empty()) reason = OggReason(OpenVideoCodes[SourceTheora], head);
    if (reason.empty()) reason = "not a video file (tried YUV4MPEG2, MPEG-1/2 video, Theora in Ogg)";
    return reason;
}

std::string DataFileReason(const char* name, const std::string& path, const char* what) {
    const std::string unusable = std::string("damaged, too large, or not a ") + what;
    if (path != name) {
        const std::string problem = FileProblem(path.c_str());
        return path + " (the data directory's copy): " + (problem.empty() ? unusable : problem);
    }
    struct stat st;
    if (name[0] == '/' || lstat(name, &st) == 0) {
        const std::string problem = FileProblem(name);
        const char* where = name[0] == '/' ? "" : " (in the current directory)";
        return std::string(name) + where + ": " + (problem.empty() ? unusable : problem);
    }
    const std::string dir = DataDirectory();
    if (dir.empty()) {
        return std::string(name) + ": not in the current directory, and no data directory beside the executable";
    }
    return std::string(name) + ": neither in the current directory nor in " + dir;
}
