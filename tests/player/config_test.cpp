// The configuration file reader over small files in a scratch directory.
#include "player/config.h"

#include <gtest/gtest.h>

#include "tests/support/scratch.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using vorn_test::ScopedChdir;
using vorn_test::ScopedEnv;
using vorn_test::TempDir;

// Each test writes small files into a scratch directory, runs the loader from there and checks the
// global PlayerConfig. Describe turns the settings into one string, so a single comparison covers
// them all and a failure shows both sides. The table pins how one file is parsed; the tests after
// it pin which file is chosen: the current directory's, then the user's, then the data
// directory's. A load changes only what its file sets, so PlayerConfig has to be put back to the
// defaults before a load whose result is compared with them.
std::string Describe(const PlayerSettings& s) {
    // to_string prints floats with six decimals, so smaller differences in the mouse position do
    // not show.
    std::string out = "VideoMode " + std::to_string(s.VideoMode.width) + "x" + std::to_string(s.VideoMode.height) +
                      " Mouse " + std::to_string(s.MousePosition.x) + "," + std::to_string(s.MousePosition.y) +
                      " KeyMap '" + s.KeyMap + "' flags ";
    // One digit per flag in this order: the second is DropFrames, the last IntegerScale. A new
    // setting must be added here, or the table cannot notice it.
    for (bool b : {s.VerticalSynch, s.DropFrames, s.InterpolateUV, s.FitScreen, s.FullScrSmooth, s.FullScrShowTime,
                   s.FullScrShowFps, s.IntegerScale})
        out += b ? '1' : '0';
    return out;
}

// Runs LoadConfig in a fresh directory holding `files`, from the default settings; the user's
// own config directory is pointed into the scratch tree so that it never leaks in.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerConfig = PlayerSettings{}; }
    // PlayerConfig outlives the fixture, so it is reset here too for whatever runs next in the
    // same process.
    void TearDown() override { PlayerConfig = PlayerSettings{}; }

    TempDir dir;
    // Must stay below dir: members are initialised in declaration order, and this one uses dir's
    // path.
    ScopedEnv xdg{"XDG_CONFIG_HOME", (dir.Path() + "/xdg").c_str()};

    void Load() {
        // The loader looks for VORNPLAY.CFG in the current directory, so the change has to come
        // before the call.
        ScopedChdir in(dir.Path());
        LoadConfig();
    }
};

struct ConfigCase {
    const char* name;
    std::string file;
    std::function<void(PlayerSettings&)> expect;  // changes from the defaults
};

// The line must not be longer than length, or the unsigned subtraction wraps round. "[FitScreen]"
// has 11 characters, so padding to 1023 adds 1012 blanks.
std::string Padded(const std::string& line, size_t length) { return line + std::string(length - line.size(), ' '); }

// The reader takes lines in pairs, a key line and then its value line, and stops at a line that is
// empty once its comment is gone. An unknown or malformed key still uses up its value line: after
// "[Volume]" and "11" the next key is read in step. Each case lists only what differs from the
// defaults, so an empty function means that the file changes nothing.
const ConfigCase kCases[] = {
    {"ExampleFile", "[VideoMode] ; screen size\n800,600\n[InterpolateUV]\n1\n[FullScrSmooth]\n0\n",
     [](PlayerSettings& s) {
         // The text after the semicolon on the key line is dropped and does not disturb the key.
         s.VideoMode = {800, 600};
         s.InterpolateUV = true;
         s.FullScrSmooth = false;
     }},
    {"CrLfLineEnds", "[VideoMode]\r\n1024,768\r\n[DropFrames]\r\n1\r\n",
     [](PlayerSettings& s) {
         // The carriage return before each line feed must spoil neither the key nor the last
         // number.
         s.VideoMode = {1024, 768};
         s.DropFrames = true;
     }},
    {"IntegerScaleOn", "[IntegerScale]\n1\n", [](PlayerSettings& s) { s.IntegerScale = true; }},
    {"NoFinalLineFeed", "[FitScreen]\n1", [](PlayerSettings& s) { s.FitScreen = true; }},
    {"BlankLineEndsTheFile", "[VideoMode]\n800,600\n\n[FitScreen]\n1\n",
     [](PlayerSettings& s) { s.VideoMode = {800, 600}; }},
    {"CommentOnlyLineEndsTheFile", "[DropFrames]\n1\n; more below\n[FitScreen]\n1\n",
     [](PlayerSettings& s) { s.DropFrames = true; }},
    {"CommentOnlyValueEndsTheFile", "[DropFrames]\n;1\n[FitScreen]\n1\n", [](PlayerSettings&) {}},
    {"KeysAreCaseSensitive", "[videomode]\n800,600\n[FitScreen]\n1\n", [](PlayerSettings& s) { s.FitScreen = true; }},
    {"UnknownKeyIsSkipped", "[Volume]\n11\n[FitScreen]\n1\n", [](PlayerSettings& s) { s.FitScreen = true; }},
    {"KeyAmidOtherText", "Video [VideoMode] mode\n320,200\n", [](PlayerSettings& s) { s.VideoMode = {320, 200}; }},
    {"NestedBracketsNameTheOuterKey", "[[VideoMode]]\n320,200\n[FitScreen]\n1\n",
     [](PlayerSettings& s) { s.FitScreen = true; }},
    {"UnclosedBracketIsNoKey", "[VideoMode\n320,200\n[FitScreen]\n1\n", [](PlayerSettings& s) { s.FitScreen = true; }},
    {"BlanksInsideBracketsStay", "[ FitScreen ]\n1\n", [](PlayerSettings&) {}},
    {"VideoModeNeedsTwoValues", "[VideoMode]\n1024\n[FitScreen]\n1\n", [](PlayerSettings& s) { s.FitScreen = true; }},
    {"VideoModeExtraValuesIgnored", "[VideoMode]\n1024,768,16\n", [](PlayerSettings& s) { s.VideoMode = {1024, 768}; }},
    {"VideoModeSignsAndTrailingText", "[VideoMode]\n-64x,+48\n", [](PlayerSettings& s) { s.VideoMode = {-64, 48}; }},
    {"VideoModeLeadingBlankReadsZero", "[VideoMode]\n800, 600\n", [](PlayerSettings& s) { s.VideoMode = {800, 0}; }},
    {"VideoModeNotANumber", "[VideoMode]\nwide,tall\n", [](PlayerSettings& s) { s.VideoMode = {0, 0}; }},
    {"VideoModeHugeNumbersStopAtTheLimits", "[VideoMode]\n99999999999999999999,-99999999999999999999\n",
     [](PlayerSettings& s) { s.VideoMode = {INT32_MAX, INT32_MIN}; }},
    {"MouseAboveOne", "[MousePosition]\n1.5,0.25\n", [](PlayerSettings& s) { s.MousePosition = {0.5f, 0.25f}; }},
    {"MouseBelowZeroAndNaN", "[MousePosition]\n-0.1,nan\n", [](PlayerSettings& s) { s.MousePosition = {0.5f, 0.5f}; }},
    {"MouseBoundsKept", "[MousePosition]\n0,1\n", [](PlayerSettings& s) { s.MousePosition = {0.0f, 1.0f}; }},
    {"MouseExponentAndInfinity", "[MousePosition]\n25e-2,inf\n",
     [](PlayerSettings& s) { s.MousePosition = {0.25f, 0.5f}; }},
    {"MouseTextReadsZero", "[MousePosition]\nleft,.75\n", [](PlayerSettings& s) { s.MousePosition = {0.0f, 0.75f}; }},
    {"MouseNeedsTwoValues", "[MousePosition]\n0.1\n", [](PlayerSettings&) {}},
    {"ToggleTextReadsOff", "[FullScrSmooth]\nyes\n", [](PlayerSettings& s) { s.FullScrSmooth = false; }},
    {"ToggleAnyNonZeroIsOn", "[FitScreen]\n2\n[VerticalSynch]\n-1\n[FullScrShowFps]\n7,0\n",
     [](PlayerSettings& s) {
         // The values are 2, -1 and "7,0": anything but zero is on, and of several values the
         // first decides.
         s.FitScreen = true;
         s.VerticalSynch = true;
         s.FullScrShowFps = true;
     }},
    {"ToggleZeroIsOff", "[FullScrShowTime]\n0\n", [](PlayerSettings& s) { s.FullScrShowTime = false; }},
    {"LaterPairWins", "[FitScreen]\n1\n[FitScreen]\n0\n", [](PlayerSettings&) {}},
    {"KeyLineWithoutValueLine", "[FitScreen]\n1\n[VideoMode]\n", [](PlayerSettings& s) { s.FitScreen = true; }},
    {"KeyMapFirstValueAsItStands", "[KeyMap]\nqwertyus.map\n", [](PlayerSettings& s) { s.KeyMap = "qwertyus.map"; }},
    {"KeyMapStopsAtComma", "[KeyMap]\nmy keys.map,extra\n", [](PlayerSettings& s) { s.KeyMap = "my keys.map"; }},
    {"EmptyFile", "", [](PlayerSettings&) {}},
    // A key line of 1023 bytes fills the reader's line; what follows on the same line is read
    // as the value. One byte shorter, the whole line is the key line and the pairing shifts.
    {"LongLineContinuesAsTheNextLine", Padded("[FitScreen]", 1023) + "1\n[DropFrames]\n1\n",
     [](PlayerSettings& s) {
         s.FitScreen = true;
         // In the next case the "1" still fits on the key line, so "[DropFrames]" becomes the
         // value of FitScreen and reads as off; the last "1" is then a key line without a name,
         // and nothing changes.
         s.DropFrames = true;
     }},
    {"LineJustUnderTheLimit", Padded("[FitScreen]", 1022) + "1\n[DropFrames]\n1\n", [](PlayerSettings&) {}},
};

TEST_F(ConfigTest, Files) {
    for (const ConfigCase& c : kCases) {
        SCOPED_TRACE(c.name);
        dir.Write("VORNPLAY.CFG", c.file);
        // The settings left by the previous case would otherwise show up in this one.
        PlayerConfig = PlayerSettings{};
        Load();
        PlayerSettings expected;
        c.expect(expected);
        EXPECT_EQ(Describe(PlayerConfig), Describe(expected));
    }
}

TEST_F(ConfigTest, MissingFileLeavesTheSettingsAsTheyWere) {
    // Values other than the defaults, so that a loader that resets the settings when it finds no
    // file would be caught.
    PlayerConfig.VideoMode = {1280, 1024};
    PlayerConfig.FullScrSmooth = false;
    PlayerSettings before = PlayerConfig;
    Load();
    EXPECT_EQ(Describe(PlayerConfig), Describe(before));
}

TEST_F(ConfigTest, ShortOrMalformedPairsKeepEarlierValues) {
    PlayerConfig.VideoMode = {1280, 1024};
    // Both keys need two values and get one. Neither may be half applied: a width of 800 beside
    // the old height would be wrong.
    dir.Write("VORNPLAY.CFG", "[VideoMode]\n800\n[MousePosition]\n0.3\n");
    PlayerConfig.MousePosition = {0.1f, 0.2f};
    Load();
    EXPECT_EQ(PlayerConfig.VideoMode.width, 1280);
    EXPECT_EQ(PlayerConfig.VideoMode.height, 1024);
    EXPECT_FLOAT_EQ(PlayerConfig.MousePosition.x, 0.1f);
}

TEST_F(ConfigTest, UserConfigDirectoryIsReadWhenTheCurrentDirectoryHasNone) {
    dir.Write("xdg/vornplay/VORNPLAY.CFG", "[VideoMode]\n800,600\n");
    Load();
    EXPECT_EQ(PlayerConfig.VideoMode.width, 800);

    // The current directory's file wins, even when it sets something else.
    PlayerConfig = PlayerSettings{};
    // This file leaves the video mode out on purpose: the default width of 640 below shows that
    // the user's file was not merged in.
    dir.Write("VORNPLAY.CFG", "[FitScreen]\n1\n");
    Load();
    EXPECT_TRUE(PlayerConfig.FitScreen);
    EXPECT_EQ(PlayerConfig.VideoMode.width, 640);
}

TEST_F(ConfigTest, DataDirectoryCopyIsTheLastChoice) {
    dir.Write("share/VORNPLAY.CFG", "[VideoMode]\n1024,768\n");
    const std::string share = dir.Path() + "/share/";
    // The files pile up from the lowest rank to the highest and none is removed, so each later
    // load has to prefer the new file over those still there. The reset makes sure that a value
    // seen afterwards comes from that load.
    const auto loadWithShare = [&] {
        PlayerConfig = PlayerSettings{};
        ScopedChdir in(dir.Path());
        LoadConfigFrom(share);
    };
    loadWithShare();
    EXPECT_EQ(PlayerConfig.VideoMode.width, 1024) << "read when neither other file exists";

    dir.Write("xdg/vornplay/VORNPLAY.CFG", "[FitScreen]\n1\n");
    loadWithShare();
    EXPECT_EQ(PlayerConfig.VideoMode.width, 640) << "the user's file wins over the system default";
    EXPECT_TRUE(PlayerConfig.FitScreen);

    dir.Write("VORNPLAY.CFG", "[VideoMode]\n800,600\n");
    loadWithShare();
    EXPECT_EQ(PlayerConfig.VideoMode.width, 800) << "the current directory's file wins over both";
    // The user's file, still in place, turns FitScreen on; off here means that only one file was
    // read.
    EXPECT_FALSE(PlayerConfig.FitScreen);
}

TEST_F(ConfigTest, UserConfigDirectoryDefaultsToHomeDotConfig) {
    // Both files exist with different widths, so the width tells which was read: 1024 for the home
    // directory, 800 for the other.
    dir.Write("home/.config/vornplay/VORNPLAY.CFG", "[VideoMode]\n1024,768\n");
    dir.Write("xdg/vornplay/VORNPLAY.CFG", "[VideoMode]\n800,600\n");
    ScopedEnv home("HOME", (dir.Path() + "/home").c_str());
    {
        ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
        Load();
        EXPECT_EQ(PlayerConfig.VideoMode.width, 1024);
    }
    {
        // A relative base is not a config directory; the home one stands in.
        PlayerConfig = PlayerSettings{};
        // Load runs inside the scratch directory, where "xdg" would lead to the 800-wide file if
        // relative paths were accepted.
        ScopedEnv relative("XDG_CONFIG_HOME", "xdg");
        Load();
        EXPECT_EQ(PlayerConfig.VideoMode.width, 1024);
    }
}

// A FIFO in the current directory would block start-up until somebody writes to it: it is
// passed over for the user's file. A file past a megabyte is not a settings file and is not read.
TEST_F(ConfigTest, OnlyRegularFilesOfASensibleSizeAreRead) {
    // Nobody writes to this FIFO, so a loader that opened it in the usual blocking way would hang
    // the test instead of failing it.
    ASSERT_EQ(mkfifo((dir.Path() + "/VORNPLAY.CFG").c_str(), 0600), 0);
    dir.Write("xdg/vornplay/VORNPLAY.CFG", "[VideoMode]\n800,600\n");
    Load();
    EXPECT_EQ(PlayerConfig.VideoMode.width, 800);

    // It has to go before the next write, as opening a FIFO for writing also waits for the other
    // end.
    std::filesystem::remove(dir.Path() + "/VORNPLAY.CFG");
    // The limit itself, 1048576 bytes, is still read; one byte more is not.
    for (const size_t size : {size_t{1} << 20, (size_t{1} << 20) + 1}) {
        SCOPED_TRACE(size);
        PlayerConfig = PlayerSettings{};
        // FitScreen comes first, so it is set if the file is read at all. Pairs of 12 bytes follow
        // the first 14 while at least 16 bytes are free, and line feeds fill the rest: 14 of them
        // for the smaller size, 15 for the larger.
        std::string file = "[FitScreen]\n1\n";
        while (file.size() + 16 <= size) file += "[Nothing]\n0\n";
        file += std::string(size - file.size(), '\n');
        dir.Write("VORNPLAY.CFG", file);
        Load();
        // The user's file from above is still there but does not set FitScreen, so the flag can
        // only come from the large file.
        EXPECT_EQ(PlayerConfig.FitScreen, size <= (size_t{1} << 20));
    }
}

}  // namespace
