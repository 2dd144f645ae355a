// The About box's lines (order, colours, settings read at each build) and the licence image's
// circle on the sine and cosine tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "player/about.h"
#include "player/config.h"
#include "player/startup.h"

namespace {

std::string Joined(const AboutLine (&lines)[kAboutLineCount], int colour) {
    std::string out;
    for (const AboutLine& l : lines) {
        if (l.colour == colour) out += l.text.Text();
    }
    return out;
}

// What pkg-config says of an installed library, or "" when it cannot tell.
std::string PkgVersion(const char* name) {
    const std::string command = std::string("pkg-config --modversion ") + name + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return "";
    char buf[64] = {};
    const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    std::string v = got ? buf : "";
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

TEST(AboutTest, LinesInTheirOrderAndColours) {
    const PlayerSettings saved = PlayerConfig;
    PlayerConfig = PlayerSettings{};
    AboutLine lines[kAboutLineCount];
    BuildAboutLines(lines);
    EXPECT_EQ(Joined(lines, kAboutGreen), "VORN Player 0.51 - DOS Video Player\n");
    const std::string white = Joined(lines, -1);
    EXPECT_EQ(white,
              "\nDevelopped using :\n\nVSynch(OFF) Smoothing(ON) Interpolate UV(OFF)\n"
              "Frame dropping(OFF) Fit Screen(OFF)\n");
    const std::string blue = Joined(lines, kAboutBlue);
    EXPECT_EQ(blue.rfind("VORN 1.16 WIP\nVORN+ 0.31\n", 0), 0u) << blue;
    EXPECT_NE(blue.find("libtheora"), std::string::npos) << blue;
    const std::string mpeg2 = PkgVersion("libmpeg2");
    if (!mpeg2.empty()) {
        EXPECT_EQ(blue.substr(blue.size() - std::string("libmpeg2 " + mpeg2).size()), "libmpeg2 " + mpeg2) << blue;
    }
    // The order of the whole: blank line, banner, "Developped using :", the blue block.
    EXPECT_EQ(std::string(lines[0].text.Text()), "\n");
    EXPECT_EQ(lines[1].colour, kAboutGreen);
    EXPECT_EQ(std::string(lines[2].text.Text()), "Developped using :\n");
    EXPECT_EQ(lines[kAboutLineCount - 1].colour, -1);
    PlayerConfig = saved;
}

TEST(AboutTest, SettingsLinesFollowTheSettingsAtEachBuild) {
    const PlayerSettings saved = PlayerConfig;
    PlayerConfig = PlayerSettings{};
    PlayerConfig.VerticalSynch = true;
    PlayerConfig.FullScrSmooth = false;
    PlayerConfig.InterpolateUV = true;
    PlayerConfig.DropFrames = true;
    PlayerConfig.FitScreen = true;
    AboutLine lines[kAboutLineCount];
    BuildAboutLines(lines);
    EXPECT_EQ(std::string(lines[kAboutLineCount - 2].text.Text()), "VSynch(ON) Smoothing(OFF) Interpolate UV(ON)\n");
    EXPECT_EQ(std::string(lines[kAboutLineCount - 1].text.Text()), "Frame dropping(ON) Fit Screen(ON)\n");
    PlayerConfig.VerticalSynch = false;
    BuildAboutLines(lines);
    EXPECT_EQ(std::string(lines[kAboutLineCount - 2].text.Text()), "VSynch(OFF) Smoothing(OFF) Interpolate UV(ON)\n");
    PlayerConfig = saved;
}

// The box spans 5..390; a 100-pixel image centres at (395 - 100) / 2 = 147, and the circle's
// centre is 5 to the right of it and 10 up: (152, 10), radius 5.
TEST(AboutTest, LicenceCirclesOncePer256Counts) {
    BuildSineTables();
    struct Case {
        int32_t frame;
        int x, y;
    };
    const Case cases[] = {
        {0, 157, 10},    // cos 1, sin 0
        {32, 155, 13},   // 45 degrees: 152 + 3.54, 10 + 3.54
        {64, 152, 15},   // a quarter turn
        {128, 147, 10},  // half a turn
        {160, 148, 6},   // 225 degrees: 152 - 3.54, 10 - 3.54
        {256, 157, 10},  // only the low 8 bits count
        {256 * 1000 + 64, 152, 15},
        {-192, 152, 15},  // -192 & 255 = 64
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        LicensePosition(5, 390, 100, c.frame, &x, &y);
        EXPECT_EQ(x, c.x) << "frame " << c.frame;
        EXPECT_EQ(y, c.y) << "frame " << c.frame;
    }
    // An odd sum truncates toward zero before the circle is added.
    int x = 0, y = 0;
    LicensePosition(5, 390, 102, 128, &x, &y);
    EXPECT_EQ(x, 146);  // 293 / 2 = 146
}

}  // namespace
