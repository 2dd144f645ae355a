// The player as a Linux program: its desktop entry and manual page through their linters, the
// same keys and settings in the manual, --help and the README, an install into a scratch prefix
// that plays from another directory, and the Debian package's file list and dependencies.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tests drive the packaging through shell commands: Capture runs one and returns its exit code
// and text, which are then checked against files of the source tree (kSource) or the build tree
// (kBuild). Paths go through Quote before they enter a command line. Have decides whether an
// optional tool is there, so that a test can skip or take another way. Whatever a test generates,
// installs or packs lands in a ScratchDir that goes away with the test.
const std::string kSource = VORN_SOURCE_DIR;
const std::string kBuild = VORN_BINARY_DIR;

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Empty text still gives
// one (empty) argument.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    // Stays -1 when the command could not be started or did not exit normally; real exit codes are
    // 0 to 255, so the two never mix.
    int status = -1;
    std::string output;  // standard output and standard error together
};

// The redirection is appended to the text, so in "cd x && tool" it covers only the tool, the last
// command.
Outcome Capture(const std::string& command) {
    Outcome r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    std::array<char, 4096> buf;
    // Reading goes on to the end of the stream before pclose; a child with more output than the
    // pipe holds could not finish otherwise.
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int status = pclose(p);
    // pclose returns a wait status, not the exit code: exit 3 arrives as 768 on Linux and has to
    // be unpacked.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The name goes to the shell unquoted, so pass plain program names only.
bool Have(const char* tool) { return Capture(std::string("command -v ") + tool).status == 0; }

// A file that cannot be opened gives an empty string, so the searches in it fail as missing text.
// Binary mode keeps the bytes exact for the icon comparison.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // string literal. On failure path stays empty, which the tests assert against.
        char tmpl[] = "/tmp/vorn_install_XXXXXX";
        if (mkdtemp(tmpl) != nullptr) path = tmpl;
    }
    ~ScratchDir() {
        // The error_code overload reports failure without throwing, as a destructor must not let
        // an exception out.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path path;
};

TEST(Packaging, DesktopEntryPassesItsValidator) {
    if (!Have("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate not installed (package desktop-file-utils)";
    const Outcome r = Capture("desktop-file-validate " + Quote(kSource + "/packaging/vornplay.desktop"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "") << "warnings count too";
    const std::string entry = ReadFile(kSource + "/packaging/vornplay.desktop");
    // The line feed is part of the match, so further arguments after %f would fail the test.
    EXPECT_NE(entry.find("Exec=vornplay %f\n"), std::string::npos);
    // The semicolon ends each type in the list; with it "video/mpeg;" does not match a longer name
    // such as "video/mpeg4-generic;".
    for (const char* type : {"video/mpeg;", "video/mp2t;", "video/ogg;", "video/x-theora+ogg;", "video/x-yuv4mpeg;"})
        EXPECT_NE(entry.find(type), std::string::npos) << type;
}

TEST(Packaging, ManualPageRendersWithoutWarnings) {
    const std::string page = Quote(kSource + "/packaging/vornplay.1");
    // One linter is enough for a verdict; the test skips only if neither ran.
    bool checked = false;
    if (Have("mandoc")) {
        const Outcome r = Capture("mandoc -T lint -W warning " + page);
        EXPECT_EQ(r.output, "") << "mandoc: " << r.output;
        checked = true;
    }
    if (Have("groff")) {
        // -z suppresses the formatted page, so anything left in the output is a warning, and -ww
        // turns all of them on.
        const Outcome r = Capture("groff -ww -t -man -z " + page);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "") << "groff: " << r.output;
        checked = true;
    }
    if (!checked) GTEST_SKIP() << "neither mandoc nor groff installed";
}

// The keys, options and settings a person can look up must be the same in the three places.
TEST(Packaging, ManualHelpAndReadmeNameTheSameKeysAndSettings) {
    // The manual as a reader sees it (the source escapes its dashes).
    std::string manual = ReadFile(kSource + "/packaging/vornplay.1");
    // HY=0 stops hyphenation from splitting a name across lines, and -cbou keeps bold and
    // underline sequences out of the text, since either would break a plain search. Without groff
    // the page source is searched instead.
    if (Have("groff")) manual = Capture("groff -rHY=0 -t -man -Tascii -P-cbou " + Quote(kSource + "/packaging/vornplay.1")).output;
    const std::string readme = ReadFile(kSource + "/README.md");
    const Outcome help = Capture(Quote(kBuild + "/vornplay") + " --help");
    ASSERT_EQ(help.status, 0) << help.output;
    for (const char* key : {"Alt+X", "Alt+S", "Space+Enter", "Space+Tab", "Alt+P", "Alt+Enter", "F2", "F3", "F4",
                            "F5", "F6", "F7", "F8", "F9", "F10", "F11", "VORNPLAY.CFG", "VORN_BACKEND",
                            "VORN_NO_SIMD", "VORN_SCRIPT", "--version"}) {
        EXPECT_NE(manual.find(key), std::string::npos) << key << " missing from the manual page";
        EXPECT_NE(help.output.find(key), std::string::npos) << key << " missing from --help";
        EXPECT_NE(readme.find(key), std::string::npos) << key << " missing from the README";
    }
    // Settings are looked up in the manual and the README only; --help need not list them.
    for (const char* setting : {"VideoMode", "MousePosition", "VerticalSynch", "DropFrames", "InterpolateUV",
                                "FitScreen", "FullScrSmooth", "FullScrShowTime", "FullScrShowFps", "KeyMap"}) {
        EXPECT_NE(manual.find(setting), std::string::npos) << setting << " missing from the manual page";
        EXPECT_NE(readme.find(setting), std::string::npos) << setting << " missing from the README";
    }
}

TEST(Packaging, IconFilesAreWhatTheToolMakes) {
    if (!Have("python3")) GTEST_SKIP() << "python3 not installed";
    ScratchDir out;
    ASSERT_FALSE(out.path.empty());
    // The 256-pixel PNG takes the tool a while; the SVG and the small PNG pin the drawing.
    const Outcome r = Capture("python3 " + Quote(kSource + "/tools/make_icon.py") + " " + Quote(out.path.string()) + " 48");
    ASSERT_EQ(r.status, 0) << r.output;
    // The comparison is byte for byte, so a change to the drawing tool needs the stored icons made
    // again with it.
    for (const char* name : {"vornplay.svg", "vornplay-48.png"})
        EXPECT_EQ(ReadFile(out.path / name), ReadFile(kSource + "/packaging/icons/" + name)) << name;
}

TEST(Packaging, InstalledPlayerFindsItsDataFromAnyDirectory) {
    // Two directories: one receives the install, the other is only the place the player is started
    // from.
    ScratchDir prefix, elsewhere;
    ASSERT_FALSE(prefix.path.empty());
    const Outcome install = Capture("cmake --install " + Quote(kBuild) + " --prefix " + Quote(prefix.path.string()));
    ASSERT_EQ(install.status, 0) << install.output;
    for (const char* file : {"bin/vornplay", "share/vornplay/hello.chr", "share/vornplay/gfx/play.bmp",
                             "share/applications/vornplay.desktop", "share/mime/packages/vornplay.xml",
                             "share/icons/hicolor/scalable/apps/vornplay.svg",
                             "share/icons/hicolor/48x48/apps/vornplay.png",
                             "share/icons/hicolor/256x256/apps/vornplay.png", "share/man/man1/vornplay.1"})
        EXPECT_TRUE(fs::is_regular_file(prefix.path / file)) << file;

    const std::string player = Quote((prefix.path / "bin/vornplay").string());
    const Outcome version = Capture(player + " --version");
    EXPECT_EQ(version.status, 0) << version.output;
    EXPECT_NE(version.output.find("0.51"), std::string::npos) << version.output;

    // A playback from a directory with no data files: the font, key map and images can only
    // come from share/vornplay/ of the prefix.
    std::ofstream(elsewhere.path / "script") << "120 38 2D AD B8\n";
    // The script name, HOME and the config directory are relative, so they resolve inside the
    // scratch directory after the cd, and the settings of whoever runs the test stay out. The
    // sample is given by its full path for the same reason.
    const Outcome play = Capture("cd " + Quote(elsewhere.path.string()) +
                             " && VORN_BACKEND=headless VORN_TICKS_PER_PRESENT=12 VORN_SCRIPT=script HOME=. "
                             "XDG_CONFIG_HOME=./cfg " +
                             player + " " + Quote(kSource + "/samples/sample-mpeg1.mpg"));
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_EQ(play.output, "") << "a sound start prints nothing";
}

TEST(Packaging, DebianPackageHoldsTheInstallAndNamesItsLibraries) {
    if (!Have("dpkg-deb") || !Have("dpkg-shlibdeps") || !Have("cpack"))
        GTEST_SKIP() << "dpkg-deb, dpkg-shlibdeps (package dpkg-dev) or cpack missing";
    ScratchDir out;
    ASSERT_FALSE(out.path.empty());
    // cpack leaves the package in the current directory, hence the cd into the scratch one.
    const Outcome pack = Capture("cd " + Quote(out.path.string()) + " && cpack -G DEB --config " +
                             Quote(kBuild + "/CPackConfig.cmake"));
    ASSERT_EQ(pack.status, 0) << pack.output;
    // The package is found by its extension, as the rest of the file name is not fixed here.
    fs::path deb;
    for (const auto& e : fs::directory_iterator(out.path))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << pack.output;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(deb.filename().string().rfind("vornplay_0.51", 0), 0u) << deb;

    const Outcome list = Capture("dpkg-deb -c " + Quote(deb.string()));
    ASSERT_EQ(list.status, 0) << list.output;
    // The listing shows paths relative to the root with a leading "./", so the names are written
    // that way.
    for (const char* file : {"./usr/bin/vornplay", "./usr/share/vornplay/hello.chr", "./usr/share/vornplay/azertfr.map",
                             "./usr/share/vornplay/gfx/mouseimg.gif", "./usr/share/applications/vornplay.desktop",
                             "./usr/share/icons/hicolor/256x256/apps/vornplay.png", "./usr/share/man/man1/vornplay.1"})
        EXPECT_NE(list.output.find(file), std::string::npos) << file << "\n" << list.output;
    EXPECT_EQ(list.output.find("./usr/include"), std::string::npos) << "only the program and its data";

    const Outcome depends = Capture("dpkg-deb -f " + Quote(deb.string()) + " Depends");
    ASSERT_EQ(depends.status, 0) << depends.output;
    // Only the start of each package name is given, because the real ones carry suffixes:
    // "libsdl2" also finds "libsdl2-2.0-0".
    for (const char* lib : {"libsdl2", "libogg", "libtheora", "libmpeg2", "libc6", "libstdc++"})
        EXPECT_NE(depends.output.find(lib), std::string::npos) << lib << " in: " << depends.output;
}

}  // namespace
