// Runs of the real vornplay in the headless backend for the window's tests: a script of keys and
// mouse moves in screen pixels, a scratch directory per run, and the screenshots read back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fullscreen_reference.h"

namespace playerrun {

namespace fs = std::filesystem;

inline const std::string kPlayer = VORN_BINARY_DIR "/vornplay";

inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Input events. Every key press is taken by one loop iteration (12 ticks with the clock the runs
// use); the mouse keeps the position the player put it at (the screen's centre) and is moved
// in screen pixels, y upward, each move one driver event with the buttons it leaves held.
struct Script {
    std::string text;
    int mouseX = 320;
    int mouseY = 240;

    void Keys(unsigned tick, const char* bytes) { text += std::to_string(tick) + " " + bytes + "\n"; }
    // Alt, then S one iteration later.
    void Screenshot(unsigned tick) { Keys(tick, "38 1F 9F B8"); }
    void Exit(unsigned tick) { Keys(tick, "38 2D AD B8"); }
    void Mouse(unsigned tick, int x, int y, unsigned buttons) {
        // Driver counts: right and down positive, one count per pixel.
        text += std::to_string(tick) + " mouse " + std::to_string(x - mouseX) + " " + std::to_string(mouseY - y) + " " +
                std::to_string(buttons) + "\n";
        mouseX = x;
        mouseY = y;
    }
    // Press at (x, y) at `tick`, release there one iteration later.
    void Click(unsigned tick, int x, int y) {
        Mouse(tick, x, y, 1);
        Mouse(tick + 12, x, y, 0);
    }
    // Press at (x1, y1), drag to (x2, y2) one iteration later, release there one more later.
    void PressDragRelease(unsigned tick, int x1, int y1, int x2, int y2) {
        Mouse(tick, x1, y1, 1);
        Mouse(tick + 12, x2, y2, 1);
        Mouse(tick + 24, x2, y2, 0);
    }
};

struct RunResult {
    int status = -1;
    std::string output;
};

// Runs the player in dir with the script and configuration; HOME and XDG_CONFIG_HOME point into
// dir so that no user setting leaks in. stdout is kept apart: the player's one message line.
inline RunResult Run(const fs::path& dir, const std::string& args, const Script& script, const std::string& config,
                     int timeoutSeconds = 120) {
    WriteFile(dir / "VORNPLAY.CFG", config);
    WriteFile(dir / "script.txt", script.text);
    const std::string command = "cd " + Quote(dir.string()) + " && HOME=" + Quote(dir.string()) +
                                " XDG_CONFIG_HOME=" + Quote(dir.string()) +
                                " VORN_BACKEND=headless VORN_SCRIPT=script.txt VORN_TICKS_PER_PRESENT=12 timeout " +
                                std::to_string(timeoutSeconds) + " " + Quote(kPlayer) + " " + args +
                                " >stdout.txt 2>stderr.txt";
    RunResult r;
    r.status = Shell(command);
    r.output = ReadFile(dir / "stdout.txt");
    return r;
}

// The screenshot with the letter at position 7 ('R' for the first), or an empty image.
inline fsref::Image Shot(const fs::path& dir, char letter) {
    std::string name = "VORNPLYR.BMP";
    name[7] = letter;
    return fsref::ReadBmp((dir / name).string());
}

}  // namespace playerrun
