// A scratch directory for a benchmark run and the clips made in it with ffmpeg, each made once.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchclips {

namespace fs = std::filesystem;

inline int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Made on first use; the program removes it with RemoveWorkDir at its end.
inline fs::path& WorkDirSlot() {
    static fs::path dir;
    return dir;
}

inline const fs::path& WorkDir() {
    fs::path& dir = WorkDirSlot();
    if (dir.empty()) {
        char tmpl[] = "/tmp/vorn_bench_XXXXXX";
        if (mkdtemp(tmpl) != nullptr) dir = tmpl;
    }
    return dir;
}

inline void RemoveWorkDir() {
    std::error_code ec;
    if (!WorkDirSlot().empty()) fs::remove_all(WorkDirSlot(), ec);
}

// The clip `name` in the work directory, made by ffmpeg from ffmpegArgs; "" when ffmpeg fails.
inline std::string MakeClip(const char* name, const char* ffmpegArgs) {
    const fs::path path = WorkDir() / name;
    if (!fs::exists(path)) {
        const std::string command =
            std::string("ffmpeg -nostdin -loglevel error -y ") + ffmpegArgs + " '" + path.string() + "'";
        if (Shell(command) != 0) return std::string();
    }
    return path.string();
}

}  // namespace benchclips
