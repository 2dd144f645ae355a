// The time base: the global tick counter at a rate chosen at start-up, the tick sources behind
// it (the host's monotonic clock, or a virtual clock advanced by hand), and frame clocks.
#pragma once

#include <cstdint>

// Reading TickCount asks the installed tick source, so it behaves like a counter that an
// interrupt keeps current: `uint32_t now = TickCount;`. It wraps modulo 2^32.
struct TickCounter {
    operator uint32_t() const;
};
extern const TickCounter TickCount;

// Ticks per second of the installed source; 0 while none is installed.
extern uint32_t TickRate;

// The source StartTimer installs. Host: std::chrono::steady_clock. Virtual: stands still until
// AdvanceVirtualTicks moves it (tests and the headless backend's scripted runs).
// The choice takes effect at the next StartTimer; the default is Host.
enum class TickSourceKind { Host, Virtual };
void SetTickSource(TickSourceKind kind);
TickSourceKind GetTickSource();
void AdvanceVirtualTicks(uint32_t ticks);

// Puts the virtual counter at any value, so that tests can make TickCount run backwards or wrap.
// StartTimer puts it back at 0.
void SetVirtualTicks(uint64_t ticks);

// The host source's tick formula: floor(elapsedNs * rate / 1e9), exact (128-bit intermediate), so
// the count never drifts from the clock however long it runs. The result is modulo 2^64;
// TickCount keeps its low 32 bits.
uint64_t TicksFromNanoseconds(uint64_t elapsedNs, uint32_t rate);

// Nanoseconds from now until TickCount reaches `tick` (read modulo 2^32, so a tick up to 2^31
// behind counts as passed: 0). 0 as well with the virtual source or no source installed: waiting
// never moves those.
int64_t NanosecondsUntilTick(uint32_t tick);
// Nanoseconds from the first instant of `tick` until now, below 0 while it lies ahead (same
// modulo reading); 0 without the host source.
int64_t NanosecondsSinceTick(uint32_t tick);
// 1 while the installed source follows the host clock, so that the main loop may sleep on it.
int HostTicksInstalled();

// All bits set on success, 0 when freq is below 19.
uint32_t StartTimer(uint32_t freq);
void StopTimer();

struct FrameClock {
    uint32_t stamps[32];
    float rate;
    float position;
    uint32_t startTick;
    uint32_t lastTick;
    uint32_t idleCalls;
    uint32_t lastIdle;
    uint32_t idleSnapshot;
    uint32_t count;
    uint32_t first;
};

int StartFrameClock(FrameClock* obj, int32_t* pos, float rate);
int32_t AdvanceFrameClock(FrameClock* obj, int32_t* pos);
void RestartFrameClock(FrameClock* obj, int32_t* pos);
long double FrameClockElapsed(const FrameClock* obj);
// The first tick at which the clock's position reaches `unit` (so that AdvanceFrameClock then
// reports it due). 0 in *tick and a result of 0 when there is none: no time base, a rate of 0
// or below, or a unit more than 2^31 ticks away.
int FrameClockDueTick(const FrameClock* obj, int32_t unit, uint32_t* tick);
long double FrameClockAverage(const FrameClock* obj);
long double FrameClockLast(const FrameClock* obj);
// Spins on AdvanceFrameClock until the position's integer part moves on. With the virtual source
// nothing moves the counter while it spins, so it never returns there.
int WaitFrameClock(FrameClock* obj, int32_t* pos);

// Waits for the display's next vertical sync through the hook the display backend installs;
// returns at once when none is installed.
void WaitVerticalRetrace();
void SetVerticalRetraceHook(void (*hook)());
