// The keyboard handler: set-1 scan codes in, the key-down table, press stamps, the KeyFlags
// state word and three queues (raw presses, releases, translated characters) out.
#pragma once

#include <cstdint>

// Key codes: a set-1 make code without prefix is its own code (01h..7Fh); a key sent with the
// E0h prefix is 80h plus its make code. Code 0 is never a key.

// The state word. Its low 16 bits follow the system keyboard status word, so the lock states
// carry over; the upper 16 are held keys of our own. Everyone may read it.
extern uint32_t KeyFlags;

constexpr uint32_t KeyFlagRightShift = 1u << 0;
constexpr uint32_t KeyFlagLeftShift = 1u << 1;
constexpr uint32_t KeyFlagControl = 1u << 2;  // either Control
constexpr uint32_t KeyFlagAlt = 1u << 3;      // either Alt
constexpr uint32_t KeyFlagScrollLock = 1u << 4;
constexpr uint32_t KeyFlagNumLock = 1u << 5;
constexpr uint32_t KeyFlagCapsLock = 1u << 6;
constexpr uint32_t KeyFlagInsert = 1u << 7;
constexpr uint32_t KeyFlagLeftControl = 1u << 8;
constexpr uint32_t KeyFlagLeftAlt = 1u << 9;
constexpr uint32_t KeyFlagPrintScreenHeld = 1u << 10;
constexpr uint32_t KeyFlagPause = 1u << 11;
constexpr uint32_t KeyFlagScrollLockHeld = 1u << 12;
constexpr uint32_t KeyFlagNumLockHeld = 1u << 13;
constexpr uint32_t KeyFlagCapsLockHeld = 1u << 14;
constexpr uint32_t KeyFlagInsertHeld = 1u << 15;
constexpr uint32_t KeyFlagTab = 1u << 16;
constexpr uint32_t KeyFlagEnter = 1u << 17;
constexpr uint32_t KeyFlagSpace = 1u << 18;
constexpr uint32_t KeyFlagUp = 1u << 19;
constexpr uint32_t KeyFlagDown = 1u << 20;
constexpr uint32_t KeyFlagRight = 1u << 21;
constexpr uint32_t KeyFlagLeft = 1u << 22;
constexpr uint32_t KeyFlagKeypad0 = 1u << 23;
constexpr uint32_t KeyFlagRightControl = 1u << 24;
constexpr uint32_t KeyFlagRightAlt = 1u << 25;
constexpr uint32_t KeyFlagPageUp = 1u << 26;
constexpr uint32_t KeyFlagPageDown = 1u << 27;
constexpr uint32_t KeyFlagHome = 1u << 28;
constexpr uint32_t KeyFlagEnd = 1u << 29;
constexpr uint32_t KeyFlagDelete = 1u << 30;
constexpr uint32_t KeyFlagShift = 1u << 31;  // either Shift

// Clears all handler state, takes the lock states from the host and installs the handler as
// the backend's scan byte sink. While the raw queue is full, host keys wait at the seam in order
// instead of being dropped. All bits set on success. Call after StartTimer.
int StartKeyboard();
// Removes the handler, clears the character queue and deactivates the key map.
void StopKeyboard();

// The handler's entry: one byte as the keyboard controller would deliver it. The backends reach
// it through the scan byte sink; tests call it directly. Every byte arrives on the main thread
// (from PumpHostEvents), so nothing here needs a lock.
void KeyboardHandlerByte(uint8_t byte);

int IsKeyDown(unsigned char code);
// Ticks since the key went down (typematic repeats keep the first stamp); 0 while it is up.
unsigned KeyHeldTime(unsigned char code);

// Raw presses (up to 32) with KeyFlags as it stood after the press. Empty: code and flags 0.
unsigned char NextKeyPress(unsigned char* code, unsigned* flags);
unsigned char WaitKeyPress(unsigned char* code, unsigned* flags);
int KeyPressCount();
// Also forgets the last make code that WaitAnyKey looks at.
void ClearKeyPresses();

// Translated characters (up to 31) with KeyFlags. 0 and 0 while no key map is active. Returns
// the character.
unsigned char NextKeyChar(unsigned char* ch, unsigned* flags);
unsigned char WaitKeyChar(unsigned char* ch, unsigned* flags);
int KeyCharCount();
void ClearKeyChars();

// Releases (up to 32) with the ticks the key was held. A press and release within one tick
// queue nothing.
unsigned char NextKeyRelease(unsigned char* code, unsigned* ticks);
int KeyReleaseCount();
void ClearKeyReleases();

// Spins (pumping host events) until a make arrives after the last break or clear; returns its
// code and forgets it.
unsigned char WaitAnyKey();
// 1 once per completed Pause sequence; reading clears it.
int PausePressed();

// The host sets its own typematic rate; kept for callers, does nothing.
void SetKeyRepeat(unsigned char value);
// The lamp byte the handler last sent (bit 0 Scroll, 1 Num, 2 Caps Lock). The host has no lamps
// to light, so this is only kept for callers and tests.
unsigned char KeyboardLampState();
