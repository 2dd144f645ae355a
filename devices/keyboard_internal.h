// What the handler and the key map translation share inside the devices library: the character
// queue's write side and the translation step of a make.
#pragma once

#include <cstdint>

// Adds a translated character with the flags of its key press (nothing for 0; dropped when the
// queue holds 31).
void QueueKeyChar(uint8_t ch, uint32_t flags);

// Translates the make of `code` through the active map, if any, queueing what it gives.
void TranslateKeyMake(uint8_t code, uint32_t flags);

// Whether a map is active; NextKeyChar reads nothing without one.
bool KeyMapIsActive();

// Forgets the active map (installation and removal of the handler).
void ResetActiveKeyMap();
