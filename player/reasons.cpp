// Reasons for standard error: the system's error for a file, the sources' open codes in words,
// and the data-file copy that failed.
#include "player/reasons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

constexpr const char* kTooLarge = "the frame is too large, or memory ran out";

// What a source's own code says, or empty when the code only means "not this kind of file".
std::string Y4mReason(int code, bool magic) {
    switch (code) {
    case 1: return magic ? "a YUV4MPEG2 file whose header the player cannot use" : std::string();
    case 2: return std::string("YUV4MPEG2: ") + kTooLarge;
    case 4: return "YUV4MPEG2: a colour space the player does not read";
    default: return code > 0 ? "YUV4MPEG2: refused (code " + std::to_string(code) + ")" : std::string();
    }
}

std::string MpegReason(int code) {
    switch (code) {
    case 1: return std::string();
    case 2: return std::string("MPEG video: ") + kTooLarge;
    case 3: return "MPEG video: the first picture cannot be decoded";
    default: return code > 0 ? "MPEG video: refused (code " + std::to_string(code) + ")" : std::string();
    }
}

std::string OggReason(int code, bool magic) {
    switch (code) {
    case OggCannotOpen: return std::string();
    case OggNotOgg: return magic ? "an Ogg file without a usable Theora video stream" : std::string();
    case OggHeadersCut: return "Ogg: the file ends inside the Theora headers";
    case OggBadPixelFormat: return "Theora: a pixel format the player does not read";
    case OggNoSurface: return std::string("Theora: no video stream, or ") + kTooLarge;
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
    const std::string head = FirstBytes(path, 9);
    std::string reason = Y4mReason(OpenVideoCodes[SourceY4m], StartsWith(head, "YUV4MPEG2"));
    if (reason.empty()) reason = MpegReason(OpenVideoCodes[SourceMpeg]);
    if (reason.empty()) reason = OggReason(OpenVideoCodes[SourceTheora], StartsWith(head, "OggS"));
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
