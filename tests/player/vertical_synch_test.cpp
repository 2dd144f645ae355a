// VerticalSynch: with it on, every finished image the loop shows is presented at the display's
// retrace; with it off, none is.
#include <gtest/gtest.h>

#include <vector>

#include "devices/backend.h"
#include "devices/headless/headless_backend.h"
#include "devices/video_mode.h"
#include "graphics/surface.h"
#include "player/config.h"
#include "player/fullscreen.h"

namespace {

std::vector<int> gWaits;

void RecordPresent(const Surface*, int pageIndex, const uint16_t*, int waitRetrace, int, int) {
    if (pageIndex == 0) gWaits.push_back(waitRetrace);
}

TEST(VerticalSynch, EachShownImageWaitsForTheRetraceOnlyWhenOn) {
    HostBackend recording = HeadlessBackend;
    recording.present = RecordPresent;
    UseHostBackend(&recording);
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 16, 1), 1);
    Surface image;
    ASSERT_EQ(NewSurface(&image, 640, 480, 16), 1);

    const PlayerSettings saved = PlayerConfig;
    for (bool on : {false, true, false}) {
        PlayerConfig.VerticalSynch = on;
        gWaits.clear();
        for (int i = 0; i < 3; ++i) {
            // A different picture each time, so that the page has something new to show.
            image.buffer[i] = static_cast<uint8_t>(0x40 + i + on);
            ShowFinishedImage(&image);
        }
        EXPECT_EQ(gWaits, std::vector<int>(3, on ? 1 : 0)) << (on ? "on" : "off");
    }
    PlayerConfig = saved;
    FreeSurface(&image);
    CloseVideoLayer();
    UseHostBackend(nullptr);
}

}  // namespace
