// The tick counter read on demand from the host clock or the virtual clock, and the frame clocks
// that turn it into positions, counts of due units and call-time statistics.
#include "devices/timer.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kLowestRate = 19;
constexpr uint32_t kRingSize = 32;

TickSourceKind selectedSource = TickSourceKind::Host;
TickSourceKind installedSource = TickSourceKind::Host;
std::chrono::steady_clock::time_point installInstant;
uint64_t virtualTicks = 0;
void (*verticalRetraceHook)() = nullptr;

// Positions come from caller-chosen rates, so a sum may leave the int32 range or be NaN; a plain
// conversion would then be undefined, so it saturates instead.
int32_t TruncToInt32(long double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0L) return INT32_MAX;
    if (value <= -2147483648.0L) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t NewestStamp(const FrameClock* obj) {
    return obj->stamps[(obj->first + obj->count - 1) % kRingSize];
}

uint32_t StampBeforeNewest(const FrameClock* obj) {
    return obj->stamps[(obj->first + obj->count - 2) % kRingSize];
}

void ResetFrameClock(FrameClock* obj, int32_t* pos, uint32_t t) {
    std::memset(obj->stamps, 0, sizeof obj->stamps);
    obj->stamps[0] = t;
    obj->count = 1;
    obj->first = 0;
    obj->position = 0.0f;
    obj->startTick = t;
    obj->lastTick = t;
    obj->idleCalls = 0;
    obj->lastIdle = 0;
    obj->idleSnapshot = 0;
    if (pos) *pos = 0;
}

} // namespace

const TickCounter TickCount{};
uint32_t TickRate = 0;

uint64_t TicksFromNanoseconds(uint64_t elapsedNs, uint32_t rate) {
    // Always from the install instant, never accumulated, so no rounding error can build up.
    // Whole seconds are exact; the remainder's product stays below 1e9 * 2^32 < 2^64.
    constexpr uint64_t kNsPerSecond = 1000000000u;
    uint64_t seconds = elapsedNs / kNsPerSecond;
    uint64_t rest = elapsedNs % kNsPerSecond;
    return seconds * rate + rest * rate / kNsPerSecond;
}

TickCounter::operator uint32_t() const {
    if (TickRate == 0) return 0;
    if (installedSource == TickSourceKind::Virtual) return static_cast<uint32_t>(virtualTicks);
    auto elapsed = std::chrono::steady_clock::now() - installInstant;
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    if (ns < 0) ns = 0;
    return static_cast<uint32_t>(TicksFromNanoseconds(static_cast<uint64_t>(ns), TickRate));
}

int HostTicksInstalled() { return TickRate != 0 && installedSource == TickSourceKind::Host ? 1 : 0; }

namespace {

// Nanoseconds since the install instant, and the first nanosecond of tick `target` on that scale:
// tick n begins at the first nanosecond whose floor(ns * rate / 1e9) reaches n; split into whole
// seconds so that nothing overflows.
uint64_t HostNanoseconds() {
    auto elapsed = std::chrono::steady_clock::now() - installInstant;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return ns < 0 ? 0 : static_cast<uint64_t>(ns);
}

uint64_t TickStartNs(uint64_t target) {
    return target / TickRate * 1000000000u + ((target % TickRate) * 1000000000u + TickRate - 1) / TickRate;
}

}  // namespace

int64_t NanosecondsUntilTick(uint32_t tick) {
    if (!HostTicksInstalled()) return 0;
    const uint64_t nowNs = HostNanoseconds();
    const uint64_t now = TicksFromNanoseconds(nowNs, TickRate);
    const int32_t ahead = static_cast<int32_t>(tick - static_cast<uint32_t>(now));
    if (ahead <= 0) return 0;
    const uint64_t startNs = TickStartNs(now + static_cast<uint64_t>(ahead));
    return startNs > nowNs ? static_cast<int64_t>(startNs - nowNs) : 0;
}

int64_t NanosecondsSinceTick(uint32_t tick) {
    if (!HostTicksInstalled()) return 0;
    const uint64_t nowNs = HostNanoseconds();
    const uint64_t now = TicksFromNanoseconds(nowNs, TickRate);
    const int64_t ahead = static_cast<int32_t>(tick - static_cast<uint32_t>(now));
    const int64_t target = static_cast<int64_t>(now) + ahead;
    if (target < 0) return static_cast<int64_t>(nowNs);
    return static_cast<int64_t>(nowNs) - static_cast<int64_t>(TickStartNs(static_cast<uint64_t>(target)));
}

void SetTickSource(TickSourceKind kind) { selectedSource = kind; }

TickSourceKind GetTickSource() { return selectedSource; }

void AdvanceVirtualTicks(uint32_t ticks) { virtualTicks += ticks; }

void SetVirtualTicks(uint64_t ticks) { virtualTicks = ticks; }

uint32_t StartTimer(uint32_t freq) {
    // Below 19 Hz the PIT divisor no longer fits 16 bits; the rule stays so callers see one behaviour.
    if (freq < kLowestRate) return 0;
    installedSource = selectedSource;
    installInstant = std::chrono::steady_clock::now();
    virtualTicks = 0;
    TickRate = freq;
    return 0xFFFFFFFFu;
}

void StopTimer() {
    TickRate = 0;
    virtualTicks = 0;
}

int StartFrameClock(FrameClock* obj, int32_t* pos, float rate) {
    if (TickRate == 0 || !obj) return 0;
    ResetFrameClock(obj, pos, TickCount);
    obj->rate = rate;
    return 1;
}

void RestartFrameClock(FrameClock* obj, int32_t* pos) {
    if (TickRate == 0 || !obj) return;
    ResetFrameClock(obj, pos, TickCount);
}

// Units elapsed on obj's clock at tick t: the unsigned distance from the start, at rate units
// per second. The product comes first: a 32-bit count times a float is exact in extended
// precision, so a whole number of units comes out whole.
static long double ElapsedUnits(const FrameClock* obj, uint32_t t) {
    return static_cast<long double>(t - obj->startTick) * obj->rate / TickRate;
}

int32_t AdvanceFrameClock(FrameClock* obj, int32_t* pos) {
    if (!obj || TickRate == 0) return 0;
    // One reading for every decision, as if an interrupt could move the counter at any moment.
    uint32_t t = TickCount;
    obj->lastIdle = 0;

    if (t == obj->lastTick) {
        if (pos) *pos = TruncToInt32(ElapsedUnits(obj, obj->lastTick));
        obj->idleCalls += 1;
        obj->lastIdle = 1;
        return 0;
    }

    if (t < obj->lastTick) {
        // The source was reinstalled or the counter wrapped: begin again from here. The second
        // reading becomes the second stamp, so this call adds only what passed in between.
        ResetFrameClock(obj, pos, t);
        t = TickCount;
    }

    if (obj->count < kRingSize) {
        obj->stamps[(obj->first + obj->count) % kRingSize] = t;
        obj->count += 1;
    } else {
        obj->first = (obj->first + 1) % kRingSize;
        uint32_t slot = (obj->first + kRingSize - 1) % kRingSize;
        obj->stamps[slot] = t;
        if (slot == 0) {
            obj->idleSnapshot = obj->idleCalls;
            obj->idleCalls = 0;
        }
    }
    const uint32_t previousTick = obj->lastTick;
    obj->lastTick = t;

    // The position is worked out from the ticks since the start rather than summed step by step:
    // a float that gains a small step per tick drifts by whole percent within an hour of video
    // and stops moving after a day. In exact arithmetic both are the same sum of the deltas.
    const long double old = ElapsedUnits(obj, previousTick);
    const long double sum = ElapsedUnits(obj, t);
    obj->position = static_cast<float>(sum);
    const int32_t now = TruncToInt32(sum);
    if (pos) *pos = now;
    return TruncToInt32(static_cast<long double>(now) - static_cast<long double>(TruncToInt32(old)));
}

int FrameClockDueTick(const FrameClock* obj, int32_t unit, uint32_t* tick) {
    *tick = 0;
    if (!obj || TickRate == 0 || !(obj->rate > 0.0f)) return 0;
    // The smallest tick distance d with ElapsedUnits >= unit, found by the same arithmetic the
    // clock uses so that rounding cannot put the answer one tick early.
    const long double exact = static_cast<long double>(unit) * TickRate / obj->rate;
    if (!(exact < 2147483648.0L)) return 0;
    int64_t d = exact <= 0.0L ? 0 : static_cast<int64_t>(std::ceil(exact));
    auto reaches = [&](int64_t ticks) {
        return static_cast<long double>(ticks) * obj->rate / TickRate >= static_cast<long double>(unit);
    };
    while (d > 0 && reaches(d - 1)) --d;
    while (!reaches(d)) ++d;
    *tick = obj->startTick + static_cast<uint32_t>(d);
    return 1;
}

long double FrameClockElapsed(const FrameClock* obj) {
    if (!obj || TickRate == 0) return 0.0L;
    uint32_t ticks = static_cast<uint32_t>(TickCount) - obj->startTick;
    return static_cast<long double>(ticks) / TickRate;
}

long double FrameClockAverage(const FrameClock* obj) {
    if (!obj || TickRate == 0 || obj->count <= 1) return 0.0L;
    uint32_t oldest = obj->stamps[obj->first % kRingSize];
    int32_t span = static_cast<int32_t>(NewestStamp(obj) - oldest);
    // Idle calls count as calls: the result is the time of one iteration of the caller's loop.
    uint32_t divisor = TickRate * (obj->count - 1 + obj->idleSnapshot);
    if (divisor == 0) return 0.0L;
    return static_cast<long double>(span) / divisor;
}

long double FrameClockLast(const FrameClock* obj) {
    if (!obj || TickRate == 0 || obj->count <= 1 || obj->lastIdle == 1) return 0.0L;
    int32_t delta = static_cast<int32_t>(NewestStamp(obj) - StampBeforeNewest(obj));
    return static_cast<long double>(delta) / TickRate;
}

int WaitFrameClock(FrameClock* obj, int32_t* pos) {
    if (!obj || TickRate == 0) return 0;
    int32_t start = TruncToInt32(ElapsedUnits(obj, obj->lastTick));
    do {
        AdvanceFrameClock(obj, pos);
    } while (TruncToInt32(ElapsedUnits(obj, obj->lastTick)) <= start);
    return 1;
}

void SetVerticalRetraceHook(void (*hook)()) { verticalRetraceHook = hook; }

void WaitVerticalRetrace() {
    if (verticalRetraceHook) verticalRetraceHook();
}
