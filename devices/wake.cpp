// Wake requests of one loop iteration and the wait on the host backend.
#include "devices/wake.h"

#include <chrono>
#include <thread>

#include "devices/backend.h"
#include "devices/host.h"
#include "devices/timer.h"

namespace {

bool gRequested = false;
uint32_t gEarliest = 0;

}  // namespace

void RequestWakeAt(uint32_t tick) {
    if (!gRequested || static_cast<int32_t>(tick - gEarliest) < 0) gEarliest = tick;
    gRequested = true;
}

void RequestRedraw() { RequestWakeAt(TickCount); }

void RequestWakeAtPhaseFlip(uint32_t period) {
    if (period == 0) return;
    const uint32_t now = TickCount;
    RequestWakeAt(now - now % period + period);
}

void RequestWakeAtClockUnit(const FrameClock* clock, int32_t unit) {
    uint32_t tick = 0;
    if (FrameClockDueTick(clock, unit, &tick)) RequestWakeAt(tick);
}

int TakeWakeRequest(uint32_t* tick) {
    const bool requested = gRequested;
    *tick = requested ? gEarliest : 0;
    gRequested = false;
    gEarliest = 0;
    return requested ? 1 : 0;
}

void WaitForHostInput(int hasTick, uint32_t tick) {
    if (!HostTicksInstalled()) return;
    // Keys that wait for room in the keyboard queue are input already here; no host event
    // would come for them.
    if (PendingScanBytes() > 0) return;
    const HostBackend* backend = ActiveHostBackend();
    if (backend == nullptr || backend->waitEvents == nullptr) return;
    if (!hasTick) {
        backend->waitEvents(-1);
        return;
    }
    const int64_t ns = NanosecondsUntilTick(tick);
    if (ns > 0) backend->waitEvents(ns);
}

void SleepUntilTick(uint32_t tick) {
    const int64_t ns = NanosecondsUntilTick(tick);
    if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}
