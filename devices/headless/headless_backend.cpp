// Headless host: the standard modes plus two wide ones, no display, scripted input.
#include "devices/headless/headless_backend.h"

#include <chrono>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "devices/host.h"
#include "devices/mouse.h"
#include "devices/timer.h"

namespace {

// Stands in for a display and its input: presents are only counted, and input events are read from
// a script held in memory. Init reads the environment, may switch the clock to virtual ticks and
// loads the script. From then on Present advances that clock, PumpEvents delivers the events whose
// tick has come, and WaitEvents sleeps until the next one. The script, the index of its next event
// and the two counters are shared by these functions and the setters at the end.
std::vector<ScriptEvent> gScript;
size_t gNext = 0;
uint32_t gTicksPerPresent = 0;
uint64_t gPresents = 0;

int Init(std::string* error) {
    const char* ticks = std::getenv("VORN_TICKS_PER_PRESENT");
    if (ticks != nullptr && ticks[0] != '\0') {
        uint32_t n = 0;
        const char* last = ticks + std::strlen(ticks);
        // The whole text must be a number: for "12x" parsing stops at the x, end differs from last
        // and the setting is refused.
        auto [end, ec] = std::from_chars(ticks, last, n);
        // 0 would freeze the clock and with it the whole player.
        if (ec != std::errc() || end != last || n == 0) {
            *error = std::string("VORN_TICKS_PER_PRESENT: expected a positive tick count, got \"") +
                     ticks + "\"";
            return 0;
        }
        gTicksPerPresent = n;
        SetTickSource(TickSourceKind::Virtual);
    }
    const char* script = std::getenv("VORN_SCRIPT");
    if (script != nullptr && script[0] != '\0') {
        std::vector<ScriptEvent> events;
        if (!LoadHeadlessScript(script, &events, error)) return 0;
        SetHeadlessScript(std::move(events));
    }
    return 1;
}

int ProbeModes(std::vector<VideoModeInfo>* modes, uint32_t* videoMemBytes, int* switchableDac) {
    AddStandardVideoModes(modes);
    AddVideoMode(modes, 1280, 720, 16);
    AddVideoMode(modes, 1920, 1080, 16);
    *videoMemBytes = 0;
    *switchableDac = 1;
    return 1;
}

int OpenDisplay(int, int, int) { return 1; }

void Present(const Surface*, int pageIndex, const uint16_t*, int, int, int) {
    // Presents of other pages neither count nor move the clock.
    if (pageIndex != 0) return;
    ++gPresents;
    if (gTicksPerPresent != 0) AdvanceVirtualTicks(gTicksPerPresent);
}

void CloseDisplay() {}
void ReleaseDisplay() {}

void PumpEvents() {
    // Read once, so every event of this call is judged against the same tick.
    const uint32_t now = TickCount;
    // Events go out in script order, not sorted by tick: an event for tick 5 placed after one for
    // tick 10 waits until tick 10. One call delivers all that are due, so a late call catches up.
    while (gNext < gScript.size() && now >= gScript[gNext].tick) {
        const ScriptEvent& e = gScript[gNext++];
        if (e.mouse) {
            FeedMouseMotion(e.dx, e.dy, e.buttons, e.wheel);
        } else {
            for (uint8_t byte : e.bytes) DeliverScanByte(byte);
        }
    }
}

// The script's events are the host input: the wait ends when the next one falls due.
void WaitEvents(int64_t timeoutNs) {
    // When the clock moves by presents, sleeping would not bring the next event closer, so the
    // wait returns at once.
    if (gTicksPerPresent != 0 || !HostTicksInstalled()) return;
    int64_t ns = timeoutNs;
    if (gNext < gScript.size()) {
        const int64_t untilEvent = NanosecondsUntilTick(gScript[gNext].tick);
        // The shorter wait wins, and a negative timeout means no limit: with -1 and an event 40 ms
        // away it sleeps 40 ms, with a 10 ms timeout it sleeps 10 ms.
        if (ns < 0 || untilEvent < ns) ns = untilEvent;
    }
    if (ns < 0) {
        // Nothing can ever arrive: sleep in long steps rather than spin.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

int RefreshRate() { return 60; }

uint32_t LockFlags() { return 0; }

int StartMouseSource(int* hasWheel) {
    *hasWheel = 1;
    return 1;
}

void StopMouseSource() {}

}  // namespace

// The entries are matched by position, so their order must follow the fields of HostBackend.
const HostBackend HeadlessBackend = {
    "headless", Init,      ProbeModes, OpenDisplay,      Present,        CloseDisplay,
    ReleaseDisplay, PumpEvents, LockFlags, StartMouseSource, StopMouseSource, WaitEvents,
    RefreshRate,
};

void SetHeadlessScript(std::vector<ScriptEvent> events) {
    gScript = std::move(events);
    gNext = 0;
}

void SetHeadlessTicksPerPresent(uint32_t ticks) { gTicksPerPresent = ticks; }

// Cannot wrap below zero: gNext stops at the script's size and returns to 0 when the script is
// replaced.
size_t HeadlessPendingEvents() { return gScript.size() - gNext; }

uint64_t HeadlessPresentCount() { return gPresents; }
