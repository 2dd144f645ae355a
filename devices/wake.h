// The main loop's wait: the moments at which something shown will change, gathered while one
// iteration runs, and the wait for the earliest of them or for host input.
#pragma once

#include <cstdint>

// How the toolkit and the player window tell the loop about time. The loop sleeps between
// iterations until the next video frame is due, host input arrives (a key, the pointer, the
// wheel, a window event), or the earliest tick asked for here; so anything whose look changes
// with time alone must ask, or it will not change until something else wakes the loop:
//   - a caret that blinks:        RequestWakeAt(nextBlinkTick)
//   - a pending double click:     RequestWakeAt(pressTick + doubleClickTicks)
//   - an auto-repeat:             RequestWakeAt(nextRepeatTick)
//   - an animation (About box):   RequestWakeAt(TickCount + 1), or its next frame's tick
//   - state changed that is not on the screen yet, or input left unread in a queue:
//                                 RequestRedraw()
// Requests last for the iteration in which they are made (the loop forgets them when it
// waits), so ask again in every iteration while it still matters. Asking is cheap and any
// number of requests may be made; the earliest wins. A tick that is now or has passed ends the
// wait at once. Ticks are TickCount values and compare modulo 2^32 (up to 2^31 ahead).
void RequestWakeAt(uint32_t tick);
void RequestRedraw();
// The usual shapes of the above. A look that flips with (TickCount / period) & 1, as a blinking
// caret or a pressed arrow's phase does: wakes when TickCount / period next changes (period 0:
// nothing). A repeat or animation run by a frame clock: wakes when it reaches `unit` (nothing
// when it never will).
void RequestWakeAtPhaseFlip(uint32_t period);
void RequestWakeAtClockUnit(const struct FrameClock* clock, int32_t unit);

// The loop's side. The earliest tick asked for since the last call in *tick (1), or 0 when
// nothing was asked; the requests are forgotten either way.
int TakeWakeRequest(uint32_t* tick);

// Sleeps until TickCount reaches `tick` (hasTick 1) or without limit (hasTick 0), and returns
// early as soon as host input is pending. Returns at once when the tick source does not follow
// the host clock (the headless virtual clock moves only when images are presented).
void WaitForHostInput(int hasTick, uint32_t tick);
// Sleeps until TickCount reaches `tick`, whatever arrives meanwhile; at once with the virtual
// clock.
void SleepUntilTick(uint32_t tick);
