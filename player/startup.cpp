// Start-up in its fixed order, the shutdown sequence, the command line, the global keys and
// the screenshot.
#include "player/startup.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <mpeg2dec/mpeg2.h>
#include <theora/codec.h>

#include "devices/backend.h"
#include "devices/host.h"
#include "devices/keyboard.h"
#include "devices/keymap.h"
#include "devices/mouse.h"
#include "devices/timer.h"
#include "devices/video_mode.h"
#include "graphics/blit.h"
#include "player/config.h"
#include "player/datafile.h"
#include "player/engine.h"
#include "player/fullscreen.h"
#include "player/version.h"
#include "player/window_standin.h"
#include "text_images/bmp.h"
#include "text_images/gif.h"

Surface CursorSurface;
int MousePresent = 0;
Font PlayerFont;
float SinTable[256];
float CosTable[256];

namespace {

constexpr int kFatalExitCode = -1;  // 255 to the shell
constexpr const char* kDefaultKeyMap = "azertfr.map";

// Module-wide so that they stay reachable until the process ends.
Surface MouseImage;
uint8_t MousePalette[256 * 4];
Surface PlayImage;
Surface PauseImage;
Surface ShutImage;
Surface LicenseImage;
KeyMap* LoadedKeyMap = nullptr;

bool DisplaySet = false;

// One line on standard output, after the display is back in text mode.
[[noreturn]] void Fatal(const char* message) {
    if (DisplaySet) CloseVideoLayer();
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::exit(kFatalExitCode);
}

void PrintUsage() {
    std::printf(
        "%s\n"
        "Usage: vornplay [FILE]\n"
        "       vornplay --help | --version\n"
        "\n"
        "Plays FILE full screen: MPEG-1/2 video (elementary, program or transport\n"
        "stream), Theora in Ogg, or YUV4MPEG2; no sound. Without FILE the player starts\n"
        "in its window. A file whose name starts with '-' is reached as ./NAME.\n"
        "\n"
        "Keys:\n"
        "  Alt+X        exit                 Alt+S      screenshot (VORNPLYR.BMP..Z)\n"
        "  Space+Enter  window / full screen Space+Tab  pause / continue\n"
        "  Alt+P        play from the start  F9         loop on / off\n"
        "  F2  interpolate chroma            F5         smoothing (full screen)\n"
        "  F6  rate overlay (full screen)    F7         time overlay (full screen)\n"
        "  F8  vertical sync                 F10        frame dropping\n"
        "  F11 fit to the screen             F3, F4     open, close (window only)\n"
        "  Alt+Enter    host window / desktop full screen (SDL display only)\n"
        "\n"
        "Configuration: VORNPLAY.CFG in the current directory, else in\n"
        "$XDG_CONFIG_HOME/vornplay/ (default ~/.config/vornplay/), else in the\n"
        "data directory below.\n"
        "Data files (hello.chr, the key map, gfx/*) are looked up in the current\n"
        "directory, then in data/ beside the executable, then in ../share/vornplay/\n"
        "beside it. Screenshots go to the current directory.\n"
        "\n"
        "Environment:\n"
        "  VORN_BACKEND=sdl|headless  display backend (default sdl)\n"
        "  VORN_NO_SIMD=1             use the plain kernels only\n"
        "  VORN_SCRIPT=FILE           headless input: key and mouse events by tick\n"
        "\n"
        "Exit status: 0 after Exit; 255 when start-up fails, after one line on\n"
        "standard output.\n",
        kBaseTitle);
}

void PrintVersion() {
    std::printf("%s\n%s\n", kBaseTitle, kProgramBanner);
    std::printf("libtheora: %s\n", th_version_string());
    std::printf("libmpeg2: %u.%u.%u\n", static_cast<unsigned>((MPEG2_RELEASE >> 16) & 0xFF),
                static_cast<unsigned>((MPEG2_RELEASE >> 8) & 0xFF),
                static_cast<unsigned>(MPEG2_RELEASE & 0xFF));
}

void LoadImage(Surface* image, const char* name, const char* message) {
    if (!ReadBmpFile16(image, FindDataFile(name).c_str())) Fatal(message);
}

// The map named by the configuration; the message names it unless it is the default.
std::string KeyMapMessage() {
    const std::string& name = PlayerConfig.KeyMap;
    if (name.empty() || name == kDefaultKeyMap) return std::string("Error loading ") + kDefaultKeyMap;
    return "Error loading " + name;
}

int Truncate(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<int>(v);
}

void StartUp(int argc, char** argv) {
    std::string error;
    // The backend chooses the tick source and reads the script, so it comes before the timer.
    if (!InitHostBackend(&error)) {
        std::printf("%s\n", error.c_str());
        std::fflush(stdout);
        std::exit(kFatalExitCode);
    }
    LoadConfig();
    for (int i = 0; i < 256; ++i) {
        SinTable[i] = static_cast<float>(std::sin(i * 2.0 * M_PI / 256.0));
        CosTable[i] = static_cast<float>(std::cos(i * 2.0 * M_PI / 256.0));
    }
    if (!ProbeVideoModes()) {
        CloseVideoLayer();
        Fatal("VORN init error");
    }
    DisplaySet = true;
    VideoModeSetting& mode = PlayerConfig.VideoMode;
    if (!SetVideoMode(mode.width, mode.height, 16, 1)) {
        const bool triedFallback = mode.width == 640 && mode.height == 480;
        mode.width = 640;
        mode.height = 480;
        if (triedFallback || !SetVideoMode(640, 480, 16, 1)) Fatal("VESA mode error");
    }
    if (!NewSurface(&BackBuffer, mode.width, mode.height, 16) ||
        !NewSurface(&SmoothBuffer, mode.width, mode.height, 16)) {
        Fatal("no mem");
    }
    if (!ReadGifFile(&MouseImage, FindDataFile("gfx/mouseimg.gif").c_str(), MousePalette)) {
        Fatal("Error loading mouseimg.gif");
    }
    if (!NewSurface(&CursorSurface, MouseImage.width, MouseImage.height, 16)) Fatal("no mem");
    LoadImage(&PlayImage, "gfx/play.bmp", "Error loading play.bmp");
    LoadImage(&PauseImage, "gfx/pcont.bmp", "Error loading pcont.bmp");
    LoadImage(&ShutImage, "gfx/shut.bmp", "Error loading shut.bmp");
    LoadImage(&LicenseImage, "gfx/license.bmp", "Error loading license.bmp");

    // The engine reports the open file to the window, so its view must be in place first.
    InstallStandInView();
    if (argc > 1) {
        if (OpenVideo(argv[1]) != 0) {
            CloseVideoLayer();
            DisplaySet = false;
            std::printf("error opening video file: \"%s\".\n", argv[1]);
            std::fflush(stdout);
            std::exit(kFatalExitCode);
        }
        PlayerState.windowed = 0;
    } else {
        PlayerState.windowed = 1;
    }

    const std::string keyMapName = PlayerConfig.KeyMap.empty() ? kDefaultKeyMap : PlayerConfig.KeyMap;
    if (!ReadKeyMapFile(&LoadedKeyMap, FindDataFile(keyMapName.c_str()).c_str())) {
        Fatal(KeyMapMessage().c_str());
    }
    if (!ReadFontFile(&PlayerFont, FindDataFile("hello.chr").c_str())) Fatal("Error loading hello.chr");
    if (!StartTimer(300)) Fatal("Timer error");
    if (!StartKeyboard()) {
        StopTimer();
        Fatal("Keyboard error");
    }
    if (!SelectKeyMap(LoadedKeyMap)) {
        StopTimer();
        StopKeyboard();
        Fatal("Error setting keyborad map");
    }
    MousePresent = StartMouse() != 0;

    Surface* screen = &VideoPages[0];
    SelectSurface(screen);
    FillSurface16(0);
    SelectFont(&PlayerFont);
    if (MousePresent) {
        Convert8To16ByPalette(&CursorSurface, &MouseImage, MousePalette);
        // The cursor hangs below and to the right of the pointer: its origin is its top-left pixel.
        SetSurfaceOrigin(&CursorSurface, 0, CursorSurface.height - 1);
        View view;
        GetSurfaceView(screen, &view);
        SetMouseLimits(&view);
        SetMousePosition(Truncate(static_cast<float>(screen->width) * PlayerConfig.MousePosition.x),
                         Truncate(static_cast<float>(screen->height) * PlayerConfig.MousePosition.y));
    } else {
        FreeSurface(&CursorSurface);
        FreeSurface(&MouseImage);
    }
    BuildStandInWindow();
}

}  // namespace

int PlayerMain(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        PrintVersion();
        return 0;
    }
    StartUp(argc, argv);
    RunPlayer();
    ExitCommand();  // RunPlayer leaves only through Exit; this keeps the sequence in one place
}

void ExitCommand() {
    CloseVideo();
    CloseVideoLayer();
    StopKeyboard();
    StopTimer();
    if (MousePresent) StopMouse();
    RestoreTextMode();
    std::fflush(stdout);
    std::exit(0);
}

void ChooseScreenshotName(char* name, bool (*exists)(const char* name)) {
    std::strcpy(name, "VORNPLYR.BMP");
    for (char letter = 'R'; letter <= 'Z'; ++letter) {
        name[7] = letter;
        if (!exists(name)) return;
    }
    // All nine exist: the last one is overwritten.
}

bool ScreenshotFileExists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

int TakeScreenshot() {
    if (VideoPageCount <= 0) return 0;
    char name[16];
    ChooseScreenshotName(name, ScreenshotFileExists);
    return WriteBmpFile16(&VideoPages[0], name);
}

void HandleGlobalKeys(unsigned char code, unsigned flags) {
    if (HostQuitRequested()) ExitCommand();
    if ((flags & KeyFlagAlt) == 0) return;
    if (code == 0x2D) ExitCommand();
    if (code == 0x1F) TakeScreenshot();
}
