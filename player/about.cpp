// The About box's text, the licence image's circle and the animation clock.
#include "player/about.h"

#include <mpeg2dec/mpeg2.h>
#include <theora/codec.h>

#include <cmath>
#include <cstdio>

#include "graphics/blit.h"
#include "graphics/rect.h"
#include "player/config.h"
#include "player/startup.h"
#include "player/version.h"
#include "text_images/font.h"
#include "text_images/text.h"

// Composes the box's picture from text lines rebuilt on every draw and an image placed by a
// running counter. Drawing only reads AboutFrame, so StartAboutClock has to come first and
// AdvanceAboutClock between draws, or the image stands still. The settings lines read PlayerConfig
// directly, so a toggle shows at the next draw.
FrameClock AboutClock;
int32_t AboutFrame = 0;

namespace {

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

const char* MpegDecoderVersionText() {
    // libmpeg2 has no run-time version call; its header states the release this build links.
    static char text[32];
    // Each byte of MPEG2_RELEASE holds one part of the version: 0x000501 gives 0.5.1. The static
    // buffer keeps the text valid after the return.
    std::snprintf(text, sizeof text, "libmpeg2 %u.%u.%u", static_cast<unsigned>((MPEG2_RELEASE >> 16) & 0xFF),
                  static_cast<unsigned>((MPEG2_RELEASE >> 8) & 0xFF), static_cast<unsigned>(MPEG2_RELEASE & 0xFF));
    return text;
}

void BuildAboutLines(AboutLine (&lines)[kAboutLineCount]) {
    int n = 0;
    // Fills the next slot and returns it, so the caller can extend or format its text in place.
    // The add calls must match kAboutLineCount, now 11; one more would write past the array.
    auto add = [&](int colour, const char* text) {
        lines[n].colour = colour;
        lines[n].text = text;
        return &lines[n++];
    };
    add(-1, "\n");
    add(kAboutGreen, kProgramBanner)->text += "\n";
    add(-1, "Developped using :\n");
    add(kAboutBlue, "")->text.Format(false, "VORN %s WIP\n", "1.16");
    add(kAboutBlue, "")->text.Format(false, "VORN+ %s\n", "0.31");
    add(kAboutBlue, th_version_string());
    add(kAboutBlue, "\n");
    add(kAboutBlue, MpegDecoderVersionText());
    add(-1, "\n");
    add(-1, "")->text.Format(false, "VSynch(%s) Smoothing(%s) Interpolate UV(%s)\n", OnOff(PlayerConfig.VerticalSynch),
                             OnOff(PlayerConfig.FullScrSmooth), OnOff(PlayerConfig.InterpolateUV));
    add(-1, "")->text.Format(false, "Frame dropping(%s) Fit Screen(%s)\n", OnOff(PlayerConfig.DropFrames),
                             OnOff(PlayerConfig.FitScreen));
}

void LicensePosition(int x1, int x2, int imageWidth, int32_t frame, int* x, int* y) {
    // The low byte wraps the counter, and going through uint32_t brings a negative one into range
    // too: -1 gives 255.
    const int i = static_cast<int>(static_cast<uint32_t>(frame) & 0xFF);
    // With x1 0, x2 300 and width 100 this is 100; the circle's middle then lies at x 105.
    const int centre = (x1 + x2 - imageWidth) / 2;
    *x = static_cast<int>(std::trunc(static_cast<float>(centre) + 5.0f + 5.0f * CosTable[i]));
    *y = static_cast<int>(std::trunc(10.0f + 5.0f * SinTable[i]));
}

void StartAboutClock() { StartFrameClock(&AboutClock, &AboutFrame, 300.0f); }

void AdvanceAboutClock() { AdvanceFrameClock(&AboutClock, &AboutFrame); }

void DrawAboutBox(int x1, int x2, const Surface* license, int black, int white) {
    FillView16(black);
    SetTextStart();
    SetTextColor(static_cast<unsigned>(white));
    AboutLine lines[kAboutLineCount];
    BuildAboutLines(lines);
    for (const AboutLine& line : lines) {
        if (line.text.Length() == 0) continue;
        SetTextColor(static_cast<unsigned>(line.colour < 0 ? white : line.colour));
        DrawTextAligned16(line.text.Text(), 1);
    }
    if (license == nullptr || license->buffer == nullptr) return;
    int x = 0, y = 0;
    LicensePosition(x1, x2, license->width, AboutFrame, &x, &y);
    // Drawn last, so it covers the text except where its pixels have the key value 0.
    BlitKeyed16(license, x, y, 0);
}
