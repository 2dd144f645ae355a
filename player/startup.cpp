// Start-up in its fixed order, the shutdown sequence, the command line, the global keys and
// the screenshot.
#include "player/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
#include "player/reasons.h"
#include "player/version.h"
#include "player/window_standin.h"
#include "text_images/bmp.h"
#include "text_images/gif.h"

// StartUp fills these before RunPlayer begins. The cursor surface is allocated before the mouse is
// probed, so it is freed again when MousePresent ends up 0.
Surface CursorSurface;
int MousePresent = 0;
Font PlayerFont;
float SinTable[256];
float CosTable[256];

namespace {

constexpr int kFatalExitCode = -1;  // 255 to the shell
constexpr int kUsageExitCode = 2;
// Stands in for an empty KeyMap setting, both as the file to load and as the name in the error
// line.
constexpr const char* kDefaultKeyMap = "azertfr.map";

// Module-wide so that they stay reachable until the process ends.
Surface MouseImage;
// Four bytes for each of 256 colours, filled by the GIF reader and used once, when StartUp
// converts the cursor to 16 bits.
uint8_t MousePalette[256 * 4];
Surface PlayImage;
Surface PauseImage;
Surface ShutImage;
Surface LicenseImage;
KeyMap* LoadedKeyMap = nullptr;

// True once ProbeVideoModes has succeeded. Fatal reads it to decide whether the video layer still
// has to be closed, so a path that closes the layer itself must leave it false.
bool DisplaySet = false;

// A line on standard error, after the program's name.
void Tell(const std::string& text) {
    // The text goes in as an argument, not as the format, because it can hold file names with
    // percent signs.
    std::fprintf(stderr, "vornplay: %s\n", text.c_str());
    std::fflush(stderr);
}

// One line on standard output, after the display is back in text mode, and the reason behind it
// on standard error. The open file is closed first, as at shutdown, so that nothing of it is
// left for the static destructors.
[[noreturn]] void Fatal(const char* message, const std::string& reason = std::string()) {
    // Closing the file resets the window caption, so it has to happen while the video layer still
    // exists.
    CloseVideo();
    if (DisplaySet) CloseVideoLayer();
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    // Flushed before the reason is written, so that the two lines keep their order when both
    // streams go to the same place.
    std::fflush(stdout);
    if (!reason.empty()) Tell(reason);
    std::exit(kFatalExitCode);
}

// The display went away under the player: nothing can be drawn or closed any more, not even the
// window caption the file's close would reset. So only the message line and its reason, and an
// exit that runs no destructors: they would talk to the dead display, in no order we control.
[[noreturn]] void DisplayLost(const char* reason) {
    std::fputs("Display lost\n", stdout);
    // _Exit does not flush the standard streams, so without this the message would be lost
    // whenever stdout is buffered.
    std::fflush(stdout);
    Tell(reason);
    std::_Exit(kFatalExitCode);
}

// The stream is a parameter because --help prints these lines on standard output and a bad command
// line prints them on standard error.
void PrintUsageLines(FILE* out) {
    std::fputs("Usage: vornplay [FILE]\n"
               "       vornplay --help | --version\n",
               out);
}

void PrintUsage() {
    std::printf("%s\n", kBaseTitle);
    PrintUsageLines(stdout);
    // This text is itself the format string, so a percent sign added to it must be doubled.
    std::printf(
        "\n"
        "Plays FILE at once in full-screen mode: MPEG-1/2 video (elementary, program or\n"
        "transport stream), Theora in Ogg, or YUV4MPEG2; no sound. Without FILE the\n"
        "player starts in its window mode. On a desktop both modes show in the\n"
        "player's own window, the screen mode (640x480 unless configured) scaled to\n"
        "fit it ([IntegerScale] 1 in VORNPLAY.CFG: whole multiples only); Alt+Enter\n"
        "makes that window cover the whole desktop.\n"
        "Only the options above are options: any other argument starting with '-' is\n"
        "refused. A file whose name starts with '-' is given as ./NAME or after --.\n"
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
        "  VORN_TICKS_PER_PRESENT=N   headless clock: ticks (300 a second) per image\n"
        "\n"
        "Exit status: 0 after Exit; 2 for an unknown option; 255 when start-up fails or\n"
        "the display is lost, after one line on standard output and its reason on\n"
        "standard error.\n");
}

void PrintVersion() {
    std::printf("%s\n%s\n", kBaseTitle, kProgramBanner);
    std::printf("libtheora: %s\n", th_version_string());
    // The release number packs one byte per part: 0x010203 would print as 1.2.3. It is a constant
    // of the header compiled against, while th_version_string asks the linked library.
    std::printf("libmpeg2: %u.%u.%u\n", static_cast<unsigned>((MPEG2_RELEASE >> 16) & 0xFF),
                static_cast<unsigned>((MPEG2_RELEASE >> 8) & 0xFF),
                static_cast<unsigned>(MPEG2_RELEASE & 0xFF));
}

// Ends the program on failure, so callers need no check. The path found is handed on to
// DataFileReason, which can then name the copy that was tried.
void LoadImage(Surface* image, const char* name, const char* message) {
    const std::string path = FindDataFile(name);
    if (!ReadBmpFile16(image, path.c_str())) Fatal(message, DataFileReason(name, path, "BMP image"));
}

// The map named by the configuration; the message names it unless it is the default.
std::string KeyMapMessage() {
    const std::string& name = PlayerConfig.KeyMap;
    if (name.empty() || name == kDefaultKeyMap) return std::string("Error loading ") + kDefaultKeyMap;
    return "Error loading " + name;
}

int Truncate(float v) {
    // Converting a float outside the int range is undefined, so such values give 0. The test is
    // written as a negated "inside" so that NaN, which fails both comparisons, is caught as well.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<int>(v);
}

// Returns only when everything is ready; each failure ends the process here or in Fatal. Fatal
// closes the video file and the display but knows nothing of the timer or keyboard, so a step that
// fails after those have started must stop them first.
void StartUp(const char* fileArgument) {
    // Registered before the backend starts, so that a display lost during start-up also ends
    // through DisplayLost.
    SetDisplayLostSink(DisplayLost);
    std::string error;
    // The backend chooses the tick source and reads the script, so it comes before the timer.
    if (!InitHostBackend(&error)) {
        std::printf("%s\n", error.c_str());
        std::fflush(stdout);
        std::exit(kFatalExitCode);
    }
    std::vector<std::string> warnings;
    // Must precede the mode, key map and mouse steps, which read PlayerConfig. Warnings are
    // printed and start-up goes on.
    LoadConfig(&warnings);
    for (const std::string& w : warnings) Tell(w);
    for (int i = 0; i < 256; ++i) {
        // A full turn is 256 steps, so entry 64 is a quarter turn: sine 1, cosine practically 0.
        SinTable[i] = static_cast<float>(std::sin(i * 2.0 * M_PI / 256.0));
        CosTable[i] = static_cast<float>(std::cos(i * 2.0 * M_PI / 256.0));
    }
    if (!ProbeVideoModes()) {
        // DisplaySet is still false here, so Fatal would skip this call.
        CloseVideoLayer();
        Fatal("VORN init error");
    }
    DisplaySet = true;
    // A reference, so the fallback below also changes PlayerConfig, and the buffers get the size
    // of the mode really set.
    VideoModeSetting& mode = PlayerConfig.VideoMode;
    SetVideoIntegerScale(PlayerConfig.IntegerScale ? 1 : 0);
    if (!SetVideoMode(mode.width, mode.height, 16, 1)) {
        // True when the configured mode was 640x480 already, in which case a second attempt would
        // be pointless. With 800x600 configured, the refusal is reported, the setting becomes
        // 640x480 and that mode is tried once.
        const bool triedFallback = mode.width == 640 && mode.height == 480;
        if (!triedFallback) {
            Tell("VideoMode " + std::to_string(mode.width) + "x" + std::to_string(mode.height) +
                 " is not available; using 640x480");
        }
        mode.width = 640;
        mode.height = 480;
        if (triedFallback || !SetVideoMode(640, 480, 16, 1)) Fatal("VESA mode error", "no 640x480 mode at 16 bits per pixel");
    }
    if (!NewSurface(&BackBuffer, mode.width, mode.height, 16) ||
        !NewSurface(&SmoothBuffer, mode.width, mode.height, 16)) {
        Fatal("no mem", "no memory for the screen buffers");
    }
    const std::string mousePath = FindDataFile("gfx/mouseimg.gif");
    if (!ReadGifFile(&MouseImage, mousePath.c_str(), MousePalette)) {
        Fatal("Error loading mouseimg.gif", DataFileReason("gfx/mouseimg.gif", mousePath, "GIF image"));
    }
    // Takes its size from the GIF, so it must follow the read; the pixels are filled in later, if
    // a mouse is found.
    if (!NewSurface(&CursorSurface, MouseImage.width, MouseImage.height, 16)) Fatal("no mem");
    LoadImage(&PlayImage, "gfx/play.bmp", "Error loading play.bmp");
    LoadImage(&PauseImage, "gfx/pcont.bmp", "Error loading pcont.bmp");
    LoadImage(&ShutImage, "gfx/shut.bmp", "Error loading shut.bmp");
    LoadImage(&LicenseImage, "gfx/license.bmp", "Error loading license.bmp");

    // The engine reports the open file to the window, so its view must be in place first.
    InstallStandInView();
    if (fileArgument != nullptr) {
        // A failed open does not go through Fatal because its message quotes the argument. The
        // layer is closed first so that the text appears in text mode, and VideoOpenReason must
        // run before any other open, since it reads the codes this one left.
        if (OpenVideo(fileArgument) != 0) {
            CloseVideoLayer();
            DisplaySet = false;
            std::printf("error opening video file: \"%s\".\n", fileArgument);
            std::fflush(stdout);
            Tell(std::string(fileArgument) + ": " + VideoOpenReason(fileArgument));
            std::exit(kFatalExitCode);
        }
        PlayerState.windowed = 0;
    } else {
        PlayerState.windowed = 1;
    }

    const std::string keyMapName = PlayerConfig.KeyMap.empty() ? kDefaultKeyMap : PlayerConfig.KeyMap;
    const std::string keyMapPath = FindDataFile(keyMapName.c_str());
    if (!ReadKeyMapFile(&LoadedKeyMap, keyMapPath.c_str())) {
        // The temporary string behind c_str() lives until the call ends, and Fatal never returns,
        // so the pointer stays valid for as long as it is used.
        Fatal(KeyMapMessage().c_str(), DataFileReason(keyMapName.c_str(), keyMapPath, "key map"));
    }
    const std::string fontPath = FindDataFile("hello.chr");
    if (!ReadFontFile(&PlayerFont, fontPath.c_str())) {
        Fatal("Error loading hello.chr", DataFileReason("hello.chr", fontPath, "font"));
    }
    // 300 ticks a second, about 3.3 ms each.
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
    // The fill names no surface: it works on the one selected just above, so the order matters.
    FillSurface16(0);
    SelectFont(&PlayerFont);
    if (MousePresent) {
        Convert8To16ByPalette(&CursorSurface, &MouseImage, MousePalette);
        // The cursor hangs below and to the right of the pointer: its origin is its top-left pixel.
        SetSurfaceOrigin(&CursorSurface, 0, CursorSurface.height - 1);
        View view;
        GetSurfaceView(screen, &view);
        SetMouseLimits(&view);
        // The configured position is a fraction of the screen: 0.5 on a width of 640 gives 320. It
        // is set after the limits, which come from the view of the same page.
        SetMousePosition(Truncate(static_cast<float>(screen->width) * PlayerConfig.MousePosition.x),
                         Truncate(static_cast<float>(screen->height) * PlayerConfig.MousePosition.y));
    } else {
        FreeSurface(&CursorSurface);
        FreeSurface(&MouseImage);
    }
    BuildStandInWindow();
}

}  // namespace

// The whole command line is read before anything is started, so an unknown option returns 2 even
// after --help, and --help wins over --version wherever they stand.
int PlayerMain(int argc, char** argv) {
    const char* file = nullptr;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" is no option and counts as a file name, as does everything after "--".
        if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                optionsEnded = true;
            } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
                help = true;
            } else if (std::strcmp(arg, "--version") == 0) {
                version = true;
            } else {
                Tell(std::string("unknown option \"") + arg + "\"");
                PrintUsageLines(stderr);
                return kUsageExitCode;
            }
        } else if (file == nullptr) {
            file = arg;
        } else {
            // Further names are reported and dropped; the first one is still played.
            Tell(std::string("one file at a time: \"") + arg + "\" is not played");
            PrintUsageLines(stderr);
        }
    }
    if (help) {
        PrintUsage();
        return 0;
    }
    if (version) {
        PrintVersion();
        return 0;
    }
    StartUp(file);
    RunPlayer();
    ExitCommand();  // RunPlayer leaves only through Exit; this keeps the sequence in one place
}

// The file is closed before the display because its close resets the window caption. The mouse is
// stopped only if it was started.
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
    // With R and S taken, the result is VORNPLYT.BMP. Position 7 is the last character before the
    // dot, so the length never changes.
    for (char letter = 'R'; letter <= 'Z'; ++letter) {
        name[7] = letter;
        if (!exists(name)) return;
    }
    // All nine exist: the last one is overwritten.
}

bool ScreenshotFileExists(const char* name) {
    struct stat st;
    // Any failure of lstat, not just a missing entry, counts as a free name.
    return lstat(name, &st) == 0;
}

namespace {

// write may take fewer bytes than asked: if 600 of 1000 go out, the loop comes round again for the
// other 400. A size of 0 succeeds without a call.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        // Tested before the failure check, because a call interrupted by a signal has written
        // nothing and can simply be repeated.
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 also counts as failure, otherwise the loop could spin without progress.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int TakeScreenshot() {
    if (VideoPageCount <= 0) return 0;
    const Surface* screen = &VideoPages[0];
    const int size = BmpSize16(screen);
    // Stops a negative size before the cast to size_t would turn it into a huge one.
    if (size <= 0) return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!WriteBmpMemory16(screen, bytes.data())) return 0;
    char name[16];
    ChooseScreenshotName(name, ScreenshotFileExists);
    // The shot appears under its name only once it is whole: a full disk must leave neither a
    // truncated picture nor an empty file holding the name.
    const std::string temp = std::string(".") + name + "." + std::to_string(getpid()) + ".tmp";
    // O_EXCL refuses a temporary name that already exists, so no other file is overwritten. The
    // name lies in the same directory as the final one, which keeps the rename within one file
    // system.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    // Closed in a statement of its own so that it also happens after a failed write. The result
    // counts because some file systems report write errors only here.
    const bool closed = close(fd) == 0;
    // The rename is reached only when both earlier steps succeeded. It replaces an existing file,
    // which is how Z gets overwritten when all nine names are taken.
    if (!written || !closed || std::rename(temp.c_str(), name) != 0) {
        unlink(temp.c_str());
        return 0;
    }
    return 1;
}

void HandleGlobalKeys(unsigned char code, unsigned flags) {
    // Comes before the Alt test, since a closed window must end the player without any key press.
    if (HostQuitRequested()) ExitCommand();
    if ((flags & KeyFlagAlt) == 0) return;
    // Codes identify keys, not characters: 0x2D is X and 0x1F is S.
    if (code == 0x2D) ExitCommand();
    if (code == 0x1F) TakeScreenshot();
}
