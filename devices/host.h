// The seam between the device logic and the host backend (SDL2 or headless): the backend turns
// host events into what the design's interrupt handlers would have seen.
#pragma once

#include <cstddef>
#include <cstdint>

// The keyboard logic installs its handler here while it runs; the backend feeds it set-1 scan
// code bytes (E0/E1 prefixes included) in the order the host reported them. `room` says whether
// the handler can take one more byte without dropping a key; while it says no, the bytes wait
// here in order (null: always room). Removing the sink forgets the waiting bytes.
using ScanByteSink = void (*)(uint8_t byte);
using ScanByteRoom = int (*)();
void SetScanByteSink(ScanByteSink sink, ScanByteRoom room = nullptr);
// Scan code bytes delivered but not yet taken by the sink.
size_t PendingScanBytes();

// Hands waiting scan code bytes to the sink while it has room, then takes the pending host
// events (keys, mouse, window) without blocking and hands them to the device logic. The main
// loop calls it once per iteration; busy-waits (WaitKeyPress and the like) call it while they
// spin.
void PumpHostEvents();

// The host's Scroll, Num and Caps Lock states in the bit layout of KeyFlags (bits 4, 5, 6).
uint32_t HostLockFlags();

// The backends hand each scan code byte to whatever sink is installed (dropped when none is).
void DeliverScanByte(uint8_t byte);

// A display that went away under the program (its connection closed, its window destroyed from
// outside) cannot be drawn to or closed any more: the backend calls the installed sink with a
// reason, and the sink ends the program without returning. Without a sink the program ends
// with status 1.
using DisplayLostSink = void (*)(const char* reason);
void SetDisplayLostSink(DisplayLostSink sink);
[[noreturn]] void ReportDisplayLost(const char* reason);

// Set when the user closes the host window; the player polls it and runs its Exit command.
int HostQuitRequested();
void RequestHostQuit();
void ClearHostQuit();
