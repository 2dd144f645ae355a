// The video mode layer over the host display: the mode table, video memory and its page
// surfaces, page presentation and the palette copy of 8-bit modes.
#include "devices/video_mode.h"

#include <cstdlib>
#include <cstddef>
#include <cstring>

#include "devices/backend.h"
#include "devices/timer.h"
#include "graphics/cpu.h"

// Keeps a table of drawable modes and one host buffer, cuts that buffer into page surfaces, and
// hands pages to the host backend for display. ProbeVideoModes must succeed first, since it fills
// the table and allocates the buffer that SetVideoMode divides. After that, UpdatePage copies
// images in and records the changed rows, and the Show functions go through Present, which passes
// those rows on with the 16-bit palette copy. Palette bytes, the DAC width, the pending retrace
// request and the change records are file-wide state shared by these steps.
VideoModeInfo* VideoModeList = nullptr;
int VideoModeCount = 0;
uint8_t* VideoBase = nullptr;
uint32_t VideoMemSize = 0;
Surface* VideoPages = nullptr;
int VideoPageCount = 0;
int CurrentPage = 0;
// While 1, the components in gPalette are read as 6-bit values (0 to 63), so changing it requires
// rebuilding gPalette565.
int Dac6Bit = 0;

namespace {

// Enough memory for a few pages of the largest mode, so that page flipping has room.
constexpr uint64_t kVideoMemPages = 4;
// Computed memory sizes are rounded up to this unit: four pages of 640x400 at 8 bpp need 1,024,000
// bytes and get 1,048,576.
constexpr uint64_t kVideoMemUnit = 65536;
constexpr uint16_t kFirstOwnModeNumber = 0x180;

VideoModeInfo gCurrentMode{};
int gSwitchableDac = 1;
// One-shot request set by the retrace hook; the next present that reaches the backend uses it up.
int gRetracePending = 0;
uint8_t gPalette[256 * 4] = {};
uint16_t gPalette565[256] = {};
int gIntegerScale = 0;

// The rows written through UpdatePage since a page was last shown; a page shown without going
// through UpdatePage counts as wholly changed.
struct PageChange {
    // A tracked record whose firstRow exceeds its lastRow means that no row differs.
    bool tracked = false;
    int firstRow = 0;
    int lastRow = -1;
};
// SetVideoMode gives it one entry per page, and ReleasePages empties it together with the page
// array.
std::vector<PageChange> gPageChanges;
// The backend holds one image, that of the page shown last: showing another page changes it all.
int gLastShownPage = -1;

const HostBackend* Backend() { return ActiveHostBackend(); }

void RetraceHook() { gRetracePending = 1; }

// Entries are stored as blue, green, red. A 6-bit component is widened by repeating its top bits,
// so 63 becomes 255 and 32 becomes 130. Packing then keeps 5, 6 and 5 bits: red 255, green 128,
// blue 0 gives 0xFC00.
void UpdatePalette565(int index) {
    const uint8_t* e = &gPalette[index * 4];
    auto widen = [](uint8_t v) -> uint32_t {
        return Dac6Bit ? static_cast<uint32_t>((v << 2) | (v >> 4)) & 0xFF : v;
    };
    const uint32_t b = widen(e[0]), g = widen(e[1]), r = widen(e[2]);
    gPalette565[index] = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void UpdateAllPalette565() {
    for (int i = 0; i < 256; ++i) UpdatePalette565(i);
}

// Frees only the surface records; their pixels lie inside VideoBase, which is released separately.
void ReleasePages() {
    gPageChanges.clear();
    gLastShownPage = -1;
    std::free(VideoPages);
    VideoPages = nullptr;
    VideoPageCount = 0;
    CurrentPage = 0;
}

void ReleaseTable() {
    std::free(VideoModeList);
    VideoModeList = nullptr;
    VideoModeCount = 0;
}

// CurrentPage moves even without a backend, but the change records and the retrace request are
// then left for a later present.
void Present(int page, int waitRetrace) {
    if (page < 0 || page >= VideoPageCount) return;
    CurrentPage = page;
    const HostBackend* backend = Backend();
    if (backend == nullptr) return;
    int firstRow = 0;
    int lastRow = VideoPages[page].height - 1;
    if (static_cast<size_t>(page) < gPageChanges.size()) {
        PageChange& change = gPageChanges[page];
        // The row range is enough only if the host already shows this page's earlier content;
        // after another page was shown, all rows must go out.
        if (change.tracked && page == gLastShownPage) {
            firstRow = change.firstRow;
            lastRow = change.lastRow;
        }
        // Resetting to untracked makes the next present send the whole page unless UpdatePage
        // starts a new record first.
        change = PageChange{};
    }
    gLastShownPage = page;
    backend->present(&VideoPages[page], page, gPalette565, waitRetrace || gRetracePending, firstRow,
                     lastRow);
    gRetracePending = 0;
}

}  // namespace

void AddStandardVideoModes(std::vector<VideoModeInfo>* modes) {
    struct Standard {
        uint16_t mode;
        int32_t width, height;
        uint8_t bitsPerPixel;
    };
    static constexpr Standard kStandard[] = {
        {0x100, 640, 400, 8},   {0x101, 640, 480, 8},    {0x103, 800, 600, 8},
        {0x105, 1024, 768, 8},  {0x107, 1280, 1024, 8},  {0x10E, 320, 200, 16},
        {0x111, 640, 480, 16},  {0x114, 800, 600, 16},   {0x117, 1024, 768, 16},
        {0x11A, 1280, 1024, 16},
    };
    for (const Standard& s : kStandard) {
        modes->push_back(VideoModeInfo{s.width, s.height, 0, s.mode, kVideoModeAttributes,
                                       s.bitsPerPixel, 60});
    }
}

// Takes one more than the highest number already at or above 0x180. Standard numbers lie below
// that, so the first added mode gets 0x180 and the next 0x181.
void AddVideoMode(std::vector<VideoModeInfo>* modes, int width, int height, int bitsPerPixel) {
    uint16_t number = kFirstOwnModeNumber;
    for (const VideoModeInfo& m : *modes) {
        if (m.mode >= number) number = static_cast<uint16_t>(m.mode + 1);
    }
    modes->push_back(VideoModeInfo{width, height, 0, number, kVideoModeAttributes,
                                   static_cast<uint8_t>(bitsPerPixel), 60});
}

int ProbeVideoModes() {
    if (Backend() == nullptr) {
        std::string error;
        if (!InitHostBackend(&error)) return 0;
    }
    const HostBackend* backend = Backend();
    if (backend == nullptr) return 0;

    // A second probe starts from scratch rather than leaking the first one's table and memory.
    ReleasePages();
    // The table and memory go before the backend is asked, so a failed probe leaves neither behind
    // and SetVideoMode refuses until one succeeds.
    ReleaseTable();
    std::free(VideoBase);
    VideoBase = nullptr;
    VideoMemSize = 0;

    std::vector<VideoModeInfo> offered;
    uint32_t memBytes = 0;
    int switchable = 1;
    if (!backend->probeModes(&offered, &memBytes, &switchable)) return 0;

    // Keep what the graphics library can draw on.
    std::vector<VideoModeInfo> kept;
    uint64_t largestPage = 0;
    for (const VideoModeInfo& m : offered) {
        if (m.bitsPerPixel != 8 && m.bitsPerPixel != 16) continue;
        if ((m.attributes & kVideoModeAttributes) != kVideoModeAttributes) continue;
        if (m.width <= 1 || m.height <= 1 || m.height > MaxSurfaceRows()) continue;
        // Multiplied in 64 bits so that a huge mode is rejected by the limit below instead of
        // wrapping past it.
        const uint64_t page = static_cast<uint64_t>(m.width) * static_cast<uint64_t>(m.height) *
                              static_cast<uint64_t>(PixelBytes(m.bitsPerPixel));
        if (page > INT32_MAX) continue;
        if (page > largestPage) largestPage = page;
        kept.push_back(m);
    }
    // A controller with nothing drawable still probes fine; it is the mode set that then fails,
    // so the player reports the mode, not the library.
    if (kept.empty()) {
        gSwitchableDac = switchable;
        SetVerticalRetraceHook(RetraceHook);
        return 1;
    }

    // A size reported by the backend is used as it is; 0 means the layer picks one from the
    // largest kept page.
    uint64_t size = memBytes;
    if (size == 0) {
        size = (largestPage * kVideoMemPages + kVideoMemUnit - 1) / kVideoMemUnit * kVideoMemUnit;
    }
    // Page offsets live in the 32-bit ownsBuffer field.
    if (size > INT32_MAX) size = INT32_MAX / kVideoMemUnit * kVideoMemUnit;

    VideoModeList = static_cast<VideoModeInfo*>(std::malloc(kept.size() * sizeof(VideoModeInfo)));
    VideoBase = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
    // Either allocation may have failed alone, so both are released; freeing a null pointer does
    // nothing.
    if (VideoModeList == nullptr || VideoBase == nullptr) {
        ReleaseTable();
        std::free(VideoBase);
        VideoBase = nullptr;
        return 0;
    }
    std::memcpy(VideoModeList, kept.data(), kept.size() * sizeof(VideoModeInfo));
    VideoModeCount = static_cast<int>(kept.size());
    VideoMemSize = static_cast<uint32_t>(size);
    gSwitchableDac = switchable;
    SetVerticalRetraceHook(RetraceHook);
    return 1;
}

int SetVideoMode(int width, int height, signed char bitsPerPixel, int pages) {
    const HostBackend* backend = Backend();
    if (backend == nullptr || VideoBase == nullptr) return 0;
    const VideoModeInfo* entry = nullptr;
    for (int i = 0; i < VideoModeCount; ++i) {
        const VideoModeInfo& m = VideoModeList[i];
        if (m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel) {
            entry = &m;
            break;
        }
    }
    if (entry == nullptr) return 0;
    // Without a page there is nothing to draw into or show.
    if (pages < 1) return 0;
    const int bytes = PixelBytes(bitsPerPixel);
    const int64_t pageBytes = static_cast<int64_t>(width) * height * bytes;
    // Checked before anything is released, so a refused request leaves the current pages
    // untouched. Three pages of 640x480 at 8 bpp need 921,600 bytes.
    if (static_cast<int64_t>(pages) * pageBytes > static_cast<int64_t>(VideoMemSize)) return 0;

    ReleasePages();
    // The extra record describes the memory left after the pages; calloc leaves every field not
    // set below at zero.
    auto* array = static_cast<Surface*>(std::calloc(static_cast<size_t>(pages) + 1, sizeof(Surface)));
    if (array == nullptr) return 0;
    for (int j = 0; j < pages; ++j) {
        Surface& s = array[j];
        const int64_t offset = j * pageBytes;
        s.buffer = VideoBase + offset;
        // The origin is the start of the bottom row: for 640x480 at 8 bpp, 479 * 640 = 306,560
        // bytes into the page.
        s.origin = s.buffer + static_cast<int64_t>(height - 1) * width * bytes;
        s.width = width;
        s.height = height;
        s.maxX = s.absMaxX = width - 1;
        s.maxY = s.absMaxY = height - 1;
        s.sizeBytes = static_cast<int32_t>(pageBytes);
        s.bitsPerPixel = bitsPerPixel;
        s.bytesPerLine = width * bytes;
        // For a page this field holds its byte offset in video memory, not an ownership flag.
        s.ownsBuffer = static_cast<int32_t>(offset);
    }
    Surface& freeRecord = array[pages];
    const int64_t used = static_cast<int64_t>(pages) * pageBytes;
    freeRecord.origin = VideoBase + used;
    // Fits in 32 bits because ProbeVideoModes caps video memory at INT32_MAX.
    freeRecord.width = static_cast<int32_t>(static_cast<int64_t>(VideoMemSize) - used);
    freeRecord.height = 1;

    VideoPages = array;
    VideoPageCount = pages;
    // Untracked records and no last shown page make the first present of each page cover all its
    // rows.
    gPageChanges.assign(static_cast<size_t>(pages), PageChange{});
    gLastShownPage = -1;
    CurrentPage = 0;
    SelectSurface(&VideoPages[0]);

    gCurrentMode = *entry;
    if (!backend->openDisplay(width, height, bitsPerPixel)) return 0;
    if (bitsPerPixel == 8) {
        // A switchable DAC runs at 8 bits, a fixed one at 6. The 16-bit copy is rebuilt because
        // the same stored bytes now may mean other colours.
        Dac6Bit = gSwitchableDac ? 0 : 1;
        UpdateAllPalette565();
    }
    return 1;
}

// The retrace hook is removed and the display closed before it is released. Another
// ProbeVideoModes is needed before a mode can be set again.
void CloseVideoLayer() {
    ReleaseTable();
    ReleasePages();
    std::free(VideoBase);
    VideoBase = nullptr;
    VideoMemSize = 0;
    Dac6Bit = 0;
    gRetracePending = 0;
    gCurrentMode = VideoModeInfo{};
    SetVerticalRetraceHook(nullptr);
    if (const HostBackend* backend = Backend()) {
        backend->closeDisplay();
        backend->releaseDisplay();
    }
}

// The table, pages and video memory survive, so SetVideoMode can reopen a display without a new
// probe.
void RestoreTextMode() {
    if (const HostBackend* backend = Backend()) backend->closeDisplay();
}

int UpdatePage(int page, const Surface* image) {
    if (page < 0 || page >= VideoPageCount || image == nullptr || image->buffer == nullptr) return 0;
    Surface& dst = VideoPages[page];
    if (image->width != dst.width || image->height != dst.height ||
        image->bitsPerPixel != dst.bitsPerPixel) {
        return 0;
    }
    PageChange& change = gPageChanges[static_cast<size_t>(page)];
    // Starts with an empty range that the loop widens. Later updates before the next present
    // extend the same range: changes in row 10 and then row 200 give 10 to 200, including the rows
    // between.
    if (!change.tracked) change = PageChange{true, dst.height, -1};
    // Compare and copy row by row: an unchanged row costs one read of each, never a write.
    const size_t rowBytes = static_cast<size_t>(dst.width) * PixelBytes(dst.bitsPerPixel);
    for (int y = 0; y < dst.height; ++y) {
        uint8_t* to = dst.buffer + static_cast<ptrdiff_t>(y) * dst.bytesPerLine;
        const uint8_t* from = image->buffer + static_cast<ptrdiff_t>(y) * image->bytesPerLine;
        if (std::memcmp(to, from, rowBytes) == 0) continue;
        std::memcpy(to, from, rowBytes);
        if (y < change.firstRow) change.firstRow = y;
        if (y > change.lastRow) change.lastRow = y;
    }
    return 1;
}

void ShowPage(int page) { Present(page, 0); }

void ShowPageAtRetrace(int page) { Present(page, 1); }

// Presents immediately, without queueing the page.
void SchedulePage(int page) { Present(page, 0); }

// Changes the stored colours without presenting; they reach the host with the next present.
void SetPalette(int first, int count, const unsigned char* entries) {
    if (count < 1 || count > 256 || entries == nullptr) return;
    // The copy has 256 slots: entries that would land outside it are not sent.
    if (first < 0 || first > 255) return;
    // With first 250 and count 10, only 6 entries are taken.
    if (count > 256 - first) count = 256 - first;
    // Brings 8-bit input to the DAC's range, 255 becoming 63; the fourth byte is stored unshifted.
    const int shift = Dac6Bit ? 2 : 0;
    for (int i = 0; i < count; ++i) {
        uint8_t* e = &gPalette[(first + i) * 4];
        e[0] = static_cast<uint8_t>(entries[i * 4 + 0] >> shift);
        e[1] = static_cast<uint8_t>(entries[i * 4 + 1] >> shift);
        e[2] = static_cast<uint8_t>(entries[i * 4 + 2] >> shift);
        e[3] = entries[i * 4 + 3];
        UpdatePalette565(first + i);
    }
    // Every pixel of an 8-bit page may look different now.
    for (int j = 0; j < VideoPageCount && static_cast<size_t>(j) < gPageChanges.size(); ++j) {
        // Untracked pages need no change here, since they already count as wholly changed.
        if (gPageChanges[j].tracked) gPageChanges[j] = PageChange{true, 0, VideoPages[j].height - 1};
    }
}

// Stored components are not rescaled, only read again at the chosen width; a DAC that cannot
// switch stays at 6 bits.
void SetDacWidth8() {
    Dac6Bit = gSwitchableDac ? 0 : 1;
    UpdateAllPalette565();
}

// Points at the live table, so later SetPalette calls show through it; components are 0 to 63
// while Dac6Bit is 1.
const uint8_t* VideoPalette() { return gPalette; }

int EnableWriteCombining() { return 0; }

void SetVideoIntegerScale(int on) { gIntegerScale = on != 0 ? 1 : 0; }

int VideoIntegerScale() { return gIntegerScale; }

int HasMMX() { return CpuSimdLevel() != SimdLevel::Scalar ? 1 : 0; }

// Like the four functions below, stops at VideoPageCount and so leaves the free-memory record
// alone; with no pages it does nothing.
void SetPageOrigins(int orgX, int orgY) {
    for (int j = 0; j < VideoPageCount; ++j) SetSurfaceOrigin(&VideoPages[j], orgX, orgY);
}

void SetPageViews(const View* v) {
    for (int j = 0; j < VideoPageCount; ++j) SetSurfaceView(&VideoPages[j], v);
}

void SetPageAbsViews(const View* v) {
    for (int j = 0; j < VideoPageCount; ++j) SetSurfaceAbsView(&VideoPages[j], v);
}

void ClipPageViews(const View* v) {
    for (int j = 0; j < VideoPageCount; ++j) ClipSurfaceView(&VideoPages[j], v);
}

void ClipPageAbsViews(const View* v) {
    for (int j = 0; j < VideoPageCount; ++j) ClipSurfaceAbsView(&VideoPages[j], v);
}
