// Video mode layer: table building and lookup, pages against video memory, the page surfaces,
// presentation through the backend and the palette's DAC rule.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "devices/backend.h"
#include "devices/timer.h"
#include "devices/video_mode.h"
#include "graphics/surface.h"

namespace {

// A display that offers a chosen list and memory size and records what it is asked to show.
struct FakeDisplay {
    std::vector<VideoModeInfo> modes;
    // Left at 0, the size of video memory is for the layer to choose; a test that needs an exact
    // limit sets it before probing.
    uint32_t memBytes = 0;
    int switchableDac = 1;
    int refuseOpen = 0;
    int opens = 0;
    int closes = 0;
    std::vector<int> presented;
    std::vector<int> synced;
    std::vector<std::pair<int, int>> rows;  // changed rows handed with each present
};
// The backend is a table of plain function pointers with no context argument, so the fakes and the
// tests share their state through this one global.
FakeDisplay fake;

int FakeInit(std::string*) { return 1; }
// The values are copied out at the moment of probing. A test must fill the fake before it calls
// ProbeVideoModes; a later change is seen only by another probe.
int FakeProbe(std::vector<VideoModeInfo>* modes, uint32_t* mem, int* dac) {
    *modes = fake.modes;
    *mem = fake.memBytes;
    *dac = fake.switchableDac;
    return 1;
}
// The attempt is counted before the refusal is decided, so an unchanged count proves that the
// display was not even asked.
int FakeOpen(int, int, int) {
    ++fake.opens;
    return fake.refuseOpen ? 0 : 1;
}
// The three vectors grow by one entry per present, so the same index in each describes the same
// call.
void FakePresent(const Surface*, int page, const uint16_t*, int wait, int firstRow, int lastRow) {
    fake.presented.push_back(page);
    fake.synced.push_back(wait);
    fake.rows.emplace_back(firstRow, lastRow);
}
void FakeClose() { ++fake.closes; }
void Nothing() {}
uint32_t NoLocks() { return 0; }
int NoMouse(int*) { return 0; }

// The order follows the members of HostBackend. Eleven of them are given here, and any that come
// after take their default values.
const HostBackend kFakeBackend = {"fake", FakeInit, FakeProbe, FakeOpen, FakePresent, FakeClose,
                                  Nothing, Nothing, NoLocks, NoMouse, Nothing};

// The aggregate is filled by position, so this line must follow any reordering of the fields. With
// the default number and attributes, only size and depth decide whether the mode is usable.
VideoModeInfo Mode(int w, int h, int bpp, uint16_t number = 0x180,
                   uint16_t attributes = kVideoModeAttributes) {
    return VideoModeInfo{w, h, 0, number, attributes, static_cast<uint8_t>(bpp), 60};
}

class VideoModeTest : public ::testing::Test {
protected:
    // The fake is cleared here rather than in TearDown, because closing the layer there can still
    // count a close, which must not leak into the next test.
    void SetUp() override {
        fake = FakeDisplay{};
        UseHostBackend(&kFakeBackend);
    }
    // The layer is closed while the fake is still installed, so that its display is closed through
    // the backend that opened it.
    void TearDown() override {
        CloseVideoLayer();
        UseHostBackend(nullptr);
    }
};

TEST_F(VideoModeTest, StandardListHasTheUsualNumbersAndSizes) {
    std::vector<VideoModeInfo> modes;
    AddStandardVideoModes(&modes);
    struct Expect {
        uint16_t mode;
        int w, h, bpp;
    };
    const Expect expected[] = {{0x100, 640, 400, 8},  {0x101, 640, 480, 8},  {0x103, 800, 600, 8},
                               {0x105, 1024, 768, 8}, {0x107, 1280, 1024, 8}, {0x10E, 320, 200, 16},
                               {0x111, 640, 480, 16}, {0x114, 800, 600, 16}, {0x117, 1024, 768, 16},
                               {0x11A, 1280, 1024, 16}};
    // This has to stop the test on failure, since the loop below indexes the expected array with
    // the size of the built list.
    ASSERT_EQ(modes.size(), std::size(expected));
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].mode, expected[i].mode) << i;
        EXPECT_EQ(modes[i].width, expected[i].w) << i;
        EXPECT_EQ(modes[i].height, expected[i].h) << i;
        EXPECT_EQ(modes[i].bitsPerPixel, expected[i].bpp) << i;
        EXPECT_EQ(modes[i].refresh, 60) << i;
    }
    AddVideoMode(&modes, 1280, 720, 16);
    AddVideoMode(&modes, 1920, 1080, 16);
    // The ten standard modes fill indices 0 to 9. Modes added by size alone come after them and
    // are numbered upward from 0x180 in the order of adding.
    EXPECT_EQ(modes[10].mode, 0x180);
    EXPECT_EQ(modes[11].mode, 0x181);
}

TEST_F(VideoModeTest, TableKeepsOnlyDrawableModesInOrderWithDuplicates) {
    // Of these eight modes, the depths 15, 24 and 32 fall out, then the one with attributes 0x19
    // and the one 4096 rows high. Three remain: 0x111, 0x103 and the second 0x111.
    fake.modes = {Mode(640, 480, 16, 0x111), Mode(640, 480, 15, 0x110), Mode(640, 480, 24, 0x112),
                  Mode(640, 480, 32, 0x129), Mode(800, 600, 8, 0x103),
                  Mode(800, 600, 16, 0x114, 0x19),  // no linear frame buffer
                  Mode(1024, 4096, 16, 0x190),      // taller than a surface can be
                  Mode(640, 480, 16, 0x111)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(VideoModeCount, 3);
    EXPECT_EQ(VideoModeList[0].mode, 0x111);
    EXPECT_EQ(VideoModeList[1].mode, 0x103);
    EXPECT_EQ(VideoModeList[2].mode, 0x111);
}

TEST_F(VideoModeTest, NothingDrawableProbesToAnEmptyTableAndNoModeSets) {
    fake.modes = {Mode(640, 480, 32)};
    // Probing succeeds even when no mode passes the filter, so success does not mean that the
    // table has entries.
    EXPECT_EQ(ProbeVideoModes(), 1);
    EXPECT_EQ(VideoModeCount, 0);
    EXPECT_EQ(SetVideoMode(640, 480, 16, 1), 0);
    // The display did offer this exact size and depth, but setting a mode looks only at the
    // filtered table.
    EXPECT_EQ(SetVideoMode(640, 480, 32, 1), 0);
}

TEST_F(VideoModeTest, DefaultMemoryHoldsSeveralPagesOfTheLargestMode) {
    fake.modes = {Mode(640, 480, 16), Mode(1920, 1080, 16)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    // The fixture leaves memBytes at 0. Three pages of 1920 x 1080 at 2 bytes per pixel are
    // 12441600 bytes, so with the rounding to 64 KiB checked next the size is at least 190 blocks,
    // or 12451840 bytes.
    EXPECT_GE(VideoMemSize, 3u * 1920 * 1080 * 2);
    EXPECT_EQ(VideoMemSize % 65536, 0u);
    EXPECT_EQ(SetVideoMode(1920, 1080, 16, 3), 1);
}

TEST_F(VideoModeTest, SizeNotInTheTableFailsAndKeepsThePreviousMode) {
    fake.modes = {Mode(640, 480, 16), Mode(800, 600, 8)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 16, 1), 1);
    // The page table's address is kept so that the test can tell a table left alone from one that
    // was released and built again with equal contents.
    Surface* before = VideoPages;
    const int opens = fake.opens;
    EXPECT_EQ(SetVideoMode(1024, 768, 16, 1), 0);
    EXPECT_EQ(SetVideoMode(800, 600, 16, 1), 0);  // the size exists only at 8 bpp
    // A page count of zero is refused even though the size and depth are in the table.
    EXPECT_EQ(SetVideoMode(640, 480, 16, 0), 0);
    // The refusals come before the display is opened; otherwise a failed request could already
    // have disturbed the mode being shown.
    EXPECT_EQ(fake.opens, opens);
    EXPECT_EQ(VideoPages, before);
    EXPECT_EQ(VideoPageCount, 1);
    EXPECT_EQ(VideoPages[0].width, 640);
}

TEST_F(VideoModeTest, PagesAgainstVideoMemory) {
    fake.modes = {Mode(800, 600, 16)};
    fake.memBytes = 2 * 1024 * 1024;
    ASSERT_EQ(ProbeVideoModes(), 1);
    // 2 MB is 2097152 bytes, while three pages need 2880000.
    EXPECT_EQ(SetVideoMode(800, 600, 16, 3), 0) << "3 x 960000 bytes do not fit in 2 MB";
    CloseVideoLayer();

    fake.memBytes = 4 * 1024 * 1024;
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(800, 600, 16, 3), 1);
    ASSERT_EQ(VideoPageCount, 3);
    // Pages lie one after another without a gap: 800 x 600 x 2 = 960000 bytes each, so page j
    // starts at j * 960000.
    const int32_t offsets[] = {0, 960000, 1920000};
    for (int j = 0; j < 3; ++j) {
        const Surface& p = VideoPages[j];
        SCOPED_TRACE(j);
        // For a page this field holds its byte offset in video memory, so it is 0 for page 0 and
        // not 0 for the others, though none of them owns its memory.
        EXPECT_EQ(p.ownsBuffer, offsets[j]);
        EXPECT_EQ(p.buffer, VideoBase + offsets[j]);
        // The origin is the bottom left pixel, and the buffer starts with the top row. The bottom
        // row is therefore 599 rows of 1600 bytes further on.
        EXPECT_EQ(p.origin, p.buffer + 599 * 1600);
        EXPECT_EQ(p.width, 800);
        EXPECT_EQ(p.height, 600);
        EXPECT_EQ(p.maxX, 799);
        EXPECT_EQ(p.absMaxX, 799);
        EXPECT_EQ(p.maxY, 599);
        EXPECT_EQ(p.absMaxY, 599);
        // The fields are joined with OR, which gives 0 only when each of them is 0.
        EXPECT_EQ(p.minX | p.minY | p.absMinX | p.absMinY | p.orgX | p.orgY, 0);
        EXPECT_EQ(p.sizeBytes, 960000);
        EXPECT_EQ(p.bitsPerPixel, 16);
        EXPECT_EQ(p.bytesPerLine, 1600);
    }
    // The table has one entry more than VideoPageCount. It describes the memory left behind the
    // last page as a single row whose width is a byte count, here 4194304 - 2880000 = 1314304.
    const Surface& rest = VideoPages[3];
    EXPECT_EQ(rest.origin, VideoBase + 2880000);
    EXPECT_EQ(rest.width, 4 * 1024 * 1024 - 2880000);
    EXPECT_EQ(rest.height, 1);
    EXPECT_EQ(rest.buffer, nullptr);

    // Page 0 is current, and freeing a page surface releases nothing.
    EXPECT_EQ(CurrentSurface.buffer, VideoBase);
    EXPECT_EQ(CurrentSurface.origin, VideoPages[0].origin);
    // A copy is freed so that whatever FreeSurface writes stays out of the table. Page 1 is used
    // because its ownsBuffer is not 0, which is the case that could be mistaken for an owned
    // buffer.
    Surface copy = VideoPages[1];
    FreeSurface(&copy);
    EXPECT_EQ(copy.buffer, VideoBase + 960000);
}

TEST_F(VideoModeTest, PageSurfacesMatchWhatNewSurfaceMakes) {
    fake.modes = {Mode(320, 200, 16)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(320, 200, 16, 2), 1);
    Surface made;
    ASSERT_EQ(NewSurface(&made, 320, 200, 16), 1);
    const Surface& page = VideoPages[1];
    // The two surfaces live in different memory, so offsets from their own buffers are compared
    // instead of addresses.
    EXPECT_EQ(page.origin - page.buffer, made.origin - made.buffer);
    // Pixel (5, 7) lies in row 200 - 1 - 7 = 192 from the top, which with 640-byte rows is offset
    // 192 * 640 + 10 = 122890.
    EXPECT_EQ(SurfacePixelAddress(&page, 5, 7) - page.buffer, SurfacePixelAddress(&made, 5, 7) - made.buffer);
    FreeSurface(&made);
}

TEST_F(VideoModeTest, PageViewOperationsApplyToEveryPage) {
    fake.modes = {Mode(640, 480, 16)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 16, 2), 1);
    // The order is origin x, origin y, max x, max y, min x, min y, with the limits relative to the
    // origin. The absolute left edge is thus 10 - 5 = 5 and the right edge 10 + 100 = 110.
    const View v{10, 20, 100, 50, -5, -5};
    SetPageViews(&v);
    for (int j = 0; j < 2; ++j) {
        View got;
        GetSurfaceView(&VideoPages[j], &got);
        EXPECT_EQ(got.orgX, 10);
        EXPECT_EQ(got.maxX, 100);
        EXPECT_EQ(got.minY, -5);
        EXPECT_EQ(VideoPages[j].absMinX, 5);
    }
    const View clip{0, 0, 60, 60, 0, 0};
    // Clipping only narrows: the right edge drops from 110 to 60, while the left edge stays at 5
    // although the clip starts at 0.
    ClipPageAbsViews(&clip);
    EXPECT_EQ(VideoPages[1].absMaxX, 60);
    EXPECT_EQ(VideoPages[1].absMinX, 5);
    SetPageOrigins(3, 4);
    EXPECT_EQ(VideoPages[0].orgX, 3);
    EXPECT_EQ(VideoPages[1].orgY, 4);
    // This view is larger than the surface on every side, so the limits are cut to the page
    // itself, whose last column is 639.
    View wide{0, 0, 1000, 1000, -100, -100};
    SetPageAbsViews(&wide);
    EXPECT_EQ(VideoPages[1].absMaxX, 639);
    ClipPageViews(&clip);
    EXPECT_EQ(VideoPages[0].absMaxY, 60);

    // Without pages they do nothing.
    CloseVideoLayer();
    SetPageViews(&v);
    SetPageOrigins(1, 1);
}

TEST_F(VideoModeTest, ShowPagePresentsValidPagesOnly) {
    fake.modes = {Mode(640, 480, 16)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 16, 2), 1);
    // Three of the five calls that follow reach the backend. Pages 2 and -1 do not exist and leave
    // CurrentPage alone, and only ShowPageAtRetrace passes a wait of 1.
    ShowPage(1);
    EXPECT_EQ(CurrentPage, 1);
    ShowPage(2);
    ShowPage(-1);
    EXPECT_EQ(CurrentPage, 1);
    ShowPageAtRetrace(0);
    SchedulePage(1);
    EXPECT_EQ(fake.presented, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(fake.synced, (std::vector<int>{0, 1, 0}));
}

TEST_F(VideoModeTest, WaitVerticalRetraceMakesOnlyTheNextPresentSync) {
    fake.modes = {Mode(640, 480, 16)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 16, 1), 1);
    // The request is used up by the first present after it, so the second ShowPage goes out
    // without waiting.
    WaitVerticalRetrace();
    ShowPage(0);
    ShowPage(0);
    EXPECT_EQ(fake.synced, (std::vector<int>{1, 0}));
}

// The backend is told which rows changed since the page was last shown, so that an unchanged
// image costs no present and a changed one only its rows.
TEST_F(VideoModeTest, UpdatePageReportsTheChangedRowsToTheNextPresent) {
    fake.modes = {Mode(64, 16, 16), Mode(64, 16, 8)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(64, 16, 16, 2), 1);
    Surface image;
    ASSERT_EQ(NewSurface(&image, 64, 16, 16), 1);
    // Here y counts from the top row of the buffer, like the rows reported to the backend, and not
    // from the bottom as surface coordinates do.
    auto poke = [&](int x, int y, uint16_t v) {
        std::memcpy(image.buffer + static_cast<ptrdiff_t>(y) * image.bytesPerLine + x * 2, &v, 2);
    };
    // An empty range has its first row behind the last one. Starting from 16 and -1, taking in any
    // row r by minimum and maximum gives r for both ends.
    const auto none = std::make_pair(16, -1);
    const auto all = std::make_pair(0, 15);

    // The image and both pages start out equal, so each later difference comes from a poke or a
    // direct write.
    std::memset(image.buffer, 0, static_cast<size_t>(image.bytesPerLine) * 16);
    std::memset(VideoPages[0].buffer, 0, static_cast<size_t>(VideoPages[0].bytesPerLine) * 16);
    std::memset(VideoPages[1].buffer, 0, static_cast<size_t>(VideoPages[1].bytesPerLine) * 16);
    ShowPage(0);  // never went through UpdatePage: all of it is new
    ASSERT_EQ(UpdatePage(0, &image), 1);  // all black, as the page is
    ShowPage(0);
    // Rows 3 and 7 are reported as the one range {3, 7}; the unchanged rows between them go along.
    poke(5, 3, 0x1234);
    poke(63, 7, 0xFFFF);  // the last pixel of a row counts too
    ASSERT_EQ(UpdatePage(0, &image), 1);
    ShowPage(0);
    // No UpdatePage came before this show, so there is no record to rely on and the whole page is
    // reported.
    ShowPage(0);  // shown again without a change
    // Two updates before one show gather their rows; writing the same again changes nothing.
    poke(0, 9, 1);
    ASSERT_EQ(UpdatePage(0, &image), 1);
    poke(0, 15, 1);
    ASSERT_EQ(UpdatePage(0, &image), 1);
    ASSERT_EQ(UpdatePage(0, &image), 1);
    ShowPage(0);
    // A write straight into the page after an update: the whole page, since nobody saw it.
    ASSERT_EQ(UpdatePage(0, &image), 1);
    VideoPages[0].buffer[0] ^= 1;
    ShowPage(0);
    // One pair per show, in order. The last is empty because the update before it found no
    // difference, and the record is made by UpdatePage, not by looking at the page when it is
    // shown.
    EXPECT_EQ(fake.rows, (std::vector<std::pair<int, int>>{all, none, {3, 7}, all, {9, 15}, none}));
    // Pixel (5, 3) sits at byte 10 of row 3. Comparing it shows that UpdatePage copies the image
    // and does not merely note the rows.
    EXPECT_EQ(std::memcmp(VideoPages[0].buffer + 3 * VideoPages[0].bytesPerLine + 10, image.buffer + 3 * image.bytesPerLine + 10, 2), 0);

    // Each page keeps its own record, but the display holds only the page shown last: a flip to
    // the other page shows all of it.
    fake.rows.clear();
    ShowPage(0);  // untracked since the last show: all again
    poke(1, 1, 7);
    ASSERT_EQ(UpdatePage(1, &image), 1);
    ShowPage(1);
    ASSERT_EQ(UpdatePage(1, &image), 1);
    ShowPage(1);
    ASSERT_EQ(UpdatePage(0, &image), 1);
    ShowPage(0);
    // In order: page 0 without an update, the flip to page 1, page 1 again with nothing changed,
    // and the flip back to page 0.
    EXPECT_EQ(fake.rows, (std::vector<std::pair<int, int>>{all, all, none, all}));

    // Sizes or depths that differ, pages that do not exist: nothing happens.
    Surface small;
    ASSERT_EQ(NewSurface(&small, 32, 16, 16), 1);
    EXPECT_EQ(UpdatePage(0, &small), 0);
    EXPECT_EQ(UpdatePage(2, &image), 0);
    EXPECT_EQ(UpdatePage(-1, &image), 0);
    EXPECT_EQ(UpdatePage(0, nullptr), 0);
    FreeSurface(&small);

    // On an 8-bit page a new palette changes every pixel's look.
    ASSERT_EQ(SetVideoMode(64, 16, 8, 1), 1);
    Surface indexed;
    ASSERT_EQ(NewSurface(&indexed, 64, 16, 8), 1);
    std::memset(indexed.buffer, 0, static_cast<size_t>(indexed.bytesPerLine) * 16);
    ASSERT_EQ(UpdatePage(0, &indexed), 1);
    ShowPage(0);
    // This update finds no difference and would by itself lead to an empty range. The full range
    // expected below can therefore only come from the palette change.
    ASSERT_EQ(UpdatePage(0, &indexed), 1);
    const unsigned char entry[4] = {63, 0, 0, 0};
    SetPalette(0, 1, entry);
    ShowPage(0);
    EXPECT_EQ(fake.rows.back(), all);
    FreeSurface(&indexed);
    FreeSurface(&image);
}

TEST_F(VideoModeTest, RefusedDisplayFailsTheMode) {
    fake.modes = {Mode(640, 480, 16)};
    fake.refuseOpen = 1;
    // Probing does not open the display, so it succeeds, and the refusal shows up only when a mode
    // is set.
    ASSERT_EQ(ProbeVideoModes(), 1);
    EXPECT_EQ(SetVideoMode(640, 480, 16, 1), 0);
}

TEST_F(VideoModeTest, CloseReleasesEverythingAndClosesTheDisplay) {
    fake.modes = {Mode(640, 480, 16)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 16, 1), 1);
    CloseVideoLayer();
    EXPECT_EQ(VideoModeList, nullptr);
    EXPECT_EQ(VideoModeCount, 0);
    EXPECT_EQ(VideoPages, nullptr);
    EXPECT_EQ(VideoPageCount, 0);
    EXPECT_EQ(VideoBase, nullptr);
    EXPECT_EQ(fake.closes, 1);
    // The layer is already closed here, yet the display is closed once more, so the backend's
    // close must bear being called twice.
    RestoreTextMode();
    EXPECT_EQ(fake.closes, 2);
    ShowPage(0);
    // The list is empty for the whole test, so setting a mode presents nothing by itself either.
    EXPECT_TRUE(fake.presented.empty());
}

TEST_F(VideoModeTest, PaletteDacRule) {
    fake.modes = {Mode(640, 480, 8)};
    fake.switchableDac = 0;  // 6-bit DAC only
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 8, 1), 1);
    EXPECT_EQ(Dac6Bit, 1);

    const unsigned char entry[4] = {255, 128, 4, 99};
    SetPalette(7, 1, entry);
    // The pointer is taken once and read again after later SetPalette calls, so it must stay valid
    // and show their effect.
    const uint8_t* pal = VideoPalette();
    // A DAC with 6 bits takes 0 to 63, so each component is divided by 4: 255 gives 63, 128 gives
    // 32 and 4 gives 1.
    EXPECT_EQ(pal[7 * 4 + 0], 63);
    EXPECT_EQ(pal[7 * 4 + 1], 32);
    EXPECT_EQ(pal[7 * 4 + 2], 1);

    // The source holds 257 entries so that the refused count of 257 would still read inside the
    // vector if it were used.
    std::vector<unsigned char> many(257 * 4, 200);
    const std::vector<uint8_t> before(pal, pal + 1024);
    // A count of 0 or above 256 drops the whole call, unlike a run that merely goes past the last
    // slot.
    SetPalette(0, 0, many.data());
    SetPalette(0, 257, many.data());
    EXPECT_EQ(std::vector<uint8_t>(pal, pal + 1024), before);

    // Entries that would run past the 256 slots are not sent.
    SetPalette(255, 2, many.data());
    // The first of the two entries fits slot 255 and is stored as 200 / 4 = 50; the second has no
    // slot.
    EXPECT_EQ(pal[255 * 4], 50);
    SetPalette(256, 1, many.data());
    SetPalette(-1, 1, many.data());
    // Only the first 1020 bytes, slots 0 to 254, are compared, because slot 255 was changed on
    // purpose just above.
    EXPECT_EQ(std::vector<uint8_t>(pal, pal + 1020), std::vector<uint8_t>(before.begin(), before.begin() + 1020));
}

TEST_F(VideoModeTest, SwitchableDacGivesFullComponents) {
    fake.modes = {Mode(640, 480, 8)};
    ASSERT_EQ(ProbeVideoModes(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 8, 1), 1);
    // The fake offers a switchable DAC by default, so the components are kept at their full 8 bits
    // instead of being divided by 4.
    EXPECT_EQ(Dac6Bit, 0);
    const unsigned char entry[4] = {255, 128, 4, 0};
    SetPalette(0, 1, entry);
    EXPECT_EQ(VideoPalette()[0], 255);
    EXPECT_EQ(VideoPalette()[1], 128);
    EXPECT_EQ(VideoPalette()[2], 4);
}

TEST_F(VideoModeTest, WriteCombiningIsNotAvailable) { EXPECT_EQ(EnableWriteCombining(), 0); }

}  // namespace
