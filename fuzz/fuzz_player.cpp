// The whole headless player driven by random input: the bytes become key presses (through the
// real keyboard handler and key map), mouse moves and clicks (through the real mouse handler),
// waits and dropped files, one loop iteration after each. Every window, menu, dialog and message
// box can be reached; the files lie in a scratch tree, and the process is brought back under it
// after every event so that nothing outside it is opened or written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/host.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "gui/desktop.h"
#include "gui/filesys.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "player/commands.h"
#include "player/config.h"
#include "player/engine.h"
#include "player/startup.h"
#include "player/window.h"
#include "text_images/font.h"

namespace {

std::string workDir;  // the player's current directory: root/a/b/c
bool exitRequested = false;
PlayerSettings defaults;

void OnExit() { exitRequested = true; }

void Must(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_player: %s\n", what);
    std::abort();
}

void Copy(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    Must(in != nullptr && out != nullptr, "cannot copy a sample");
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
    std::fclose(in);
    std::fclose(out);
}

void Write(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    Must(f != nullptr, "cannot write a scratch file");
    std::fputs(text, f);
    std::fclose(f);
}

// Key presses as scan code bytes, each released again, so no key stays held between events.
const char* const kKeys[] = {
    "3C BC", "3D BD", "3E BE", "3F BF", "40 C0", "41 C1", "42 C2", "43 C3", "44 C4", "57 D7",  // F2..F11
    "39 1C 9C B9", "39 0F 8F B9", "38 19 99 B8", "38 2D AD B8",  // Space+Enter, Space+Tab, Alt+P, Alt+X
    "1C 9C", "01 81", "0F 8F", "39 B9", "0E 8E", "E0 53 E0 D3",  // Enter, Esc, Tab, Space, BkSp, Del
    "E0 48 E0 C8", "E0 50 E0 D0", "E0 4B E0 CB", "E0 4D E0 CD",  // arrows
    "E0 47 E0 C7", "E0 4F E0 CF", "E0 49 E0 C9", "E0 51 E0 D1",  // Home, End, PgUp, PgDn
    "9C 1C",                                                      // a release before its press
    "10 90", "12 92", "15 95", "18 98", "1E 9E", "20 A0", "26 A6", "2C AC", "32 B2", "34 B4",
    "02 82", "0B 8B", "2A 10 90 AA", "1D 1E 9E 9D",  // digits, Shift+key, Ctrl+key
};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

struct Spot {
    int x, y;
};
std::vector<Spot> hotSpots;

// Places worth pointing at on the 640 x 480 screen (y upward), from the window's layout.
void BuildHotSpots() {
    const int lh = CurrentFont.lineHeight;
    const int barTop = 3 + (480 - 11 - lh), barY = barTop - 2 - lh / 2, pullTop = barTop - 6 - lh - 6 + 8;
    int left = 0;
    for (const char* name : {"File", "Play", "Options", "?"}) {
        hotSpots.push_back({3 + left + 4, barY});
        for (int i = 0; i < 8; ++i) hotSpots.push_back({3 + left + 12, pullTop - 4 - i * (lh + 1) - (lh + 1) / 2});
        left += MeasureText(name) + 13;
    }
    for (const Spot p : {Spot{18, 18}, Spot{49, 18}, Spot{70, 18}, Spot{300, 18}, Spot{620, 18}, Spot{320, 240},
                          Spot{318, 127}, Spot{320, 206}, Spot{250, 206}, Spot{390, 206}})
        hotSpots.push_back(p);
    // The open dialog: its buttons, lists, combo boxes and their drop-downs, the name field.
    const int ox = (639 - 420) / 2 + 3, oy = (479 - 320) / 2 + 3;
    for (const Spot p : {Spot{325, lh + 25}, Spot{325, (28 + lh) / 2}, Spot{100, 230}, Spot{100, 200}, Spot{100, 80},
                          Spot{300, 210}, Spot{300, 190}, Spot{300, 100}, Spot{340, 252}, Spot{392, 252},
                          Spot{340, 225}, Spot{140, 21}, Spot{222, 21}, Spot{140, 0}, Spot{140, -30},
                          Spot{140, 50}, Spot{232, 150}})
        hotSpots.push_back({ox + p.x, oy + p.y});
}

uint32_t buttons = 0;

// Moves the pointer to (x, y) in screen pixels with the buttons held now.
void MoveTo(int x, int y, int wheel = 0) {
    // Driver counts: right and down positive.
    FeedMouseMotion(x - MouseX, MouseY - y, buttons, wheel);
}

const char* const kDropped[] = {"clip.y4m", "broken.y4m", "theora.ogg", "missing.mpg", "sub", "sub/inner.y4m"};

void Reset() {
    SetMsgBoxDepth(8);
    CloseVideo();
    delete PlayerWindow.desktop;
    PlayerWindow = PlayerWindowRecord{};
    PopupLeftGuard = PopupRightGuard = 0;
    PlayerConfig = defaults;
    PlayerState.paused = false;
    PlayerState.endOfStream = false;
    PlayerState.windowed = 1;
    PlayerState.redraw = 1;
    PlayerState.filterIndex = 0;
    exitRequested = false;
    std::string dropped;
    while (TakeHostDroppedFile(&dropped)) {
    }
    ClearKeyPresses();
    ClearKeyChars();
    ClearKeyReleases();
    buttons = 0;
    FeedMouseMotion(0, 0, 0, 0);
    SetMousePosition(320, 240);
    ClearMouseEvents();
    Must(chdir(workDir.c_str()) == 0, "cannot enter the scratch tree");
    BuildPlayerWindow(640, 480);
    StartPlayerLoop();
}

// Back under the scratch tree: a dialog may have gone up to its parent or to another drive.
void StayInside() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr || std::strcmp(cwd, workDir.c_str()) != 0) {
        Must(chdir(workDir.c_str()) == 0, "cannot enter the scratch tree");
    }
}

void Step() {
    PlayerLoopStep();
    StayInside();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    char root[] = "/tmp/vorn-fuzz-player-XXXXXX";
    Must(mkdtemp(root) != nullptr, "cannot make the scratch tree");
    const std::string r = root;
    for (const char* d : {"/a", "/a/b", "/a/b/c", "/a/b/c/sub", "/a/b/c/gfx"}) Must(mkdir((r + d).c_str(), 0700) == 0, "mkdir");
    workDir = r + "/a/b/c";
    const std::string data = VORN_SOURCE_DIR "/data/", samples = VORN_SOURCE_DIR "/samples/";
    for (const char* f : {"hello.chr", "azertfr.map", "gfx/mouseimg.gif", "gfx/play.bmp", "gfx/pcont.bmp", "gfx/shut.bmp",
                          "gfx/license.bmp"})
        Copy(data + f, workDir + "/" + f);
    Copy(samples + "sample.y4m", workDir + "/clip.y4m");
    Copy(samples + "sample-theora.ogg", workDir + "/theora.ogg");
    Copy(samples + "sample-mpeg1.mpg", workDir + "/mpeg1.mpg");
    Copy(samples + "sample.y4m", workDir + "/sub/inner.y4m");
    Write(workDir + "/broken.y4m", "YUV4MPEG2 W0 H0\nFRAME\n");
    Write(r + "/mounts", "");
    Write(workDir + "/VORNPLAY.CFG", "");

    DriveSources drives;
    drives.mountTable = r + "/mounts";
    drives.home = workDir;
    drives.mediaRoots.clear();
    SetDriveSources(drives);

    setenv("VORN_BACKEND", "headless", 1);
    setenv("VORN_TICKS_PER_PRESENT", "12", 1);
    unsetenv("VORN_SCRIPT");
    setenv("HOME", workDir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", workDir.c_str(), 1);
    Must(chdir(workDir.c_str()) == 0, "cannot enter the scratch tree");
    ExitCommandHook = OnExit;
    StartUp(nullptr);
    (void)argc;
    (void)argv;
    defaults = PlayerConfig;
    BuildHotSpots();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return -1;
    Reset();
    int steps = 0;
    for (size_t i = 0; i < size && !exitRequested && steps < 3000; ++i) {
        const uint8_t op = data[i];
        const uint8_t arg = i + 1 < size ? data[i + 1] : 0;
        switch (op & 7) {
            case 0:
            case 1: {
                const char* keys = kKeys[arg % kKeyCount];
                for (const char* p = keys; *p;) {
                    char* end = nullptr;
                    const unsigned long byte = std::strtoul(p, &end, 16);
                    if (end == p) break;
                    DeliverScanByte(static_cast<uint8_t>(byte));
                    p = end;
                }
                ++i;
                break;
            }
            case 2: {
                const Spot p = hotSpots[arg % hotSpots.size()];
                MoveTo(p.x, p.y);
                ++i;
                break;
            }
            case 3: {
                const uint8_t arg2 = i + 2 < size ? data[i + 2] : 0;
                MoveTo(arg * 640 / 256 + (op >> 7), arg2 * 480 / 256);
                i += 2;
                break;
            }
            case 4: buttons |= (op & 0x80) ? 2u : 1u; MoveTo(MouseX, MouseY); break;
            case 5: buttons &= (op & 0x80) ? ~2u : ~1u; MoveTo(MouseX, MouseY); break;
            case 6:
                for (int n = arg % 32; n > 0 && !exitRequested; --n, ++steps) Step();
                ++i;
                break;
            case 7:
                if (op & 0x80) {
                    MoveTo(MouseX, MouseY, static_cast<int8_t>(arg) / 16);
                } else {
                    PostHostDroppedFile(kDropped[arg % (sizeof kDropped / sizeof kDropped[0])]);
                }
                ++i;
                break;
        }
        if (!exitRequested) {
            Step();
            ++steps;
        }
    }
    return 0;
}
