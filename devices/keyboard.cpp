// The keyboard handler's logic: prefixes and the Pause sequence, the fixed flag tables, the
// key-down table with press stamps, and the raw, release and character queues.
#include "devices/keyboard.h"

#include <bit>
#include <iterator>

#include "devices/host.h"
#include "devices/keyboard_internal.h"
#include "devices/timer.h"

uint32_t KeyFlags = 0;

namespace {

constexpr uint32_t kQueueSlots = 32;

// Toggles on a first make: the held bit tells a typematic repeat from a new press.
struct LockRow {
    uint8_t code;
    uint32_t held;
    uint32_t toggle;
};
constexpr LockRow kLockTable[] = {
    {0x46, 0x1000, 0x10},
    {0x45, 0x2000, 0x20},
    {0x3A, 0x4000, 0x40},
};

// Insert toggles only in the states where the key means Insert rather than a digit.
struct InsertRow {
    uint8_t code;
    uint32_t exclude;
    uint32_t mask;
    uint32_t parity;
    uint32_t toggle;
};
constexpr InsertRow kInsertTable[] = {
    {0xD2, 0x0000800C, 0x80000000, 1, 0x80},
    {0x52, 0x0080800C, 0x80000020, 1, 0x80},
};

struct BitsRow {
    uint8_t code;
    uint32_t bits;
};
// Bits a make sets, one bit per row.
constexpr BitsRow kSetTable[] = {
    {0x36, 1u << 0},  {0x36, 1u << 31}, {0x2A, 1u << 1},  {0x2A, 1u << 31}, {0x1D, 1u << 2},
    {0x1D, 1u << 8},  {0x9D, 1u << 2},  {0x9D, 1u << 24}, {0x38, 1u << 3},  {0x38, 1u << 9},
    {0xB8, 1u << 3},  {0xB8, 1u << 25}, {0xB7, 1u << 10}, {0x46, 1u << 12}, {0x45, 1u << 13},
    {0x3A, 1u << 14}, {0xD2, 1u << 15}, {0x0F, 1u << 16}, {0x1C, 1u << 17}, {0x39, 1u << 18},
    {0xC8, 1u << 19}, {0xD0, 1u << 20}, {0xCD, 1u << 21}, {0xCB, 1u << 22}, {0x52, 1u << 23},
    {0xC9, 1u << 26}, {0xD1, 1u << 27}, {0xC7, 1u << 28}, {0xCF, 1u << 29}, {0xD3, 1u << 30},
};

// A shared bit (either Control, either Alt, either Shift) survives the break of one key while
// its twin is still held.
struct ReleaseRow {
    uint8_t code;
    uint32_t exclude;
    uint32_t keep;
};
constexpr ReleaseRow kReleaseTable[] = {
    {0x1D, 0x01000000, 0xFFFFFFFB}, {0x38, 0x02000000, 0xFFFFFFF7}, {0x9D, 0x00000100, 0xFFFFFFFB},
    {0xB8, 0x00000200, 0xFFFFFFF7}, {0x36, 0x00000002, 0x7FFFFFFF}, {0x2A, 0x00000001, 0x7FFFFFFF},
};

// Keep-masks a break applies. Backspace also clears "a Shift held", which catches a Shift
// whose break went astray.
constexpr BitsRow kClearTable[] = {
    {0x36, ~(1u << 0)},  {0x2A, ~(1u << 1)},  {0x1D, ~(1u << 8)},  {0x38, ~(1u << 9)},
    {0xB7, ~(1u << 10)}, {0x46, ~(1u << 12)}, {0x45, ~(1u << 13)}, {0x3A, ~(1u << 14)},
    {0xD2, ~(1u << 15)}, {0x0F, ~(1u << 16)}, {0x1C, ~(1u << 17)}, {0x39, ~(1u << 18)},
    {0xC8, ~(1u << 19)}, {0xD0, ~(1u << 20)}, {0xCD, ~(1u << 21)}, {0xCB, ~(1u << 22)},
    {0x52, ~(1u << 23)}, {0x9D, ~(1u << 24)}, {0xB8, ~(1u << 25)}, {0xC9, ~(1u << 26)},
    {0xD1, ~(1u << 27)}, {0xC7, ~(1u << 28)}, {0xCF, ~(1u << 29)}, {0xD3, ~(1u << 30)},
    {0x0E, ~(1u << 31)},
};

// Code and a 32-bit value per slot; the character queue keeps one slot free.
struct KeyQueue {
    uint8_t code[kQueueSlots];
    uint32_t value[kQueueSlots];
    uint32_t read;
    uint32_t write;
    uint32_t count;
};

uint32_t gKeyDown[256 / 32];
uint32_t gPressStamp[256];
uint8_t gLastMake = 0;
bool gE0Pending = false;
bool gE1Pending = false;
int gPauseFlag = 0;
uint8_t gLamps = 0;
KeyQueue gPresses;
KeyQueue gReleases;
KeyQueue gChars;

bool Odd(uint32_t parity, uint32_t flags, uint32_t mask) {
    return ((parity + static_cast<uint32_t>(std::popcount(flags & mask))) & 1u) != 0;
}

bool Down(uint8_t code) { return (gKeyDown[code >> 5] >> (code & 31)) & 1u; }

void ClearQueue(KeyQueue* q) { q->read = q->write = q->count = 0; }

// Raw presses and releases hold all 32 slots.
void Push(KeyQueue* q, uint8_t code, uint32_t value) {
    if (q->count >= kQueueSlots) return;
    q->code[q->write] = code;
    q->value[q->write] = value;
    q->write = (q->write + 1) % kQueueSlots;
    ++q->count;
}

unsigned char Pop(KeyQueue* q, unsigned char* code, unsigned* value) {
    unsigned char c = 0;
    unsigned v = 0;
    if (q->count != 0) {
        c = q->code[q->read];
        v = q->value[q->read];
        q->read = (q->read + 1) % kQueueSlots;
        --q->count;
    }
    if (code != nullptr) *code = c;
    if (value != nullptr) *value = v;
    return c;
}

void SendLamps() { gLamps = static_cast<uint8_t>((KeyFlags >> 4) & 7); }

void ApplyMakeTables(uint8_t code) {
    for (const LockRow& row : kLockTable) {
        if (row.code != code) continue;
        if ((KeyFlags & row.held) == 0) {
            KeyFlags ^= row.toggle;
            SendLamps();
        }
        break;
    }
    for (int i = static_cast<int>(std::size(kInsertTable)) - 1; i >= 0; --i) {
        const InsertRow& row = kInsertTable[i];
        if (row.code != code || (KeyFlags & row.exclude) != 0) continue;
        if (Odd(row.parity, KeyFlags, row.mask)) KeyFlags ^= row.toggle;
        break;
    }
    for (const BitsRow& row : kSetTable)
        if (row.code == code) KeyFlags |= row.bits;
}

void ApplyBreakTables(uint8_t code) {
    for (const ReleaseRow& row : kReleaseTable) {
        if (row.code != code) continue;
        if ((KeyFlags & row.exclude) == 0) KeyFlags &= row.keep;
        break;
    }
    for (const BitsRow& row : kClearTable)
        if (row.code == code) KeyFlags &= row.bits;
}

void Make(uint8_t code) {
    if (code == 0) return;
    gLastMake = code;
    if (!Down(code)) {
        gKeyDown[code >> 5] |= 1u << (code & 31);
        gPressStamp[code] = TickCount;
    }
    ApplyMakeTables(code);
    Push(&gPresses, code, KeyFlags);
    TranslateKeyMake(code, KeyFlags);
}

void Break(uint8_t code) {
    if (code == 0) return;
    gLastMake = 0;
    // A key that is not down has no press stamp to measure from (its stamp holds the last
    // held time), so only a real release is queued.
    if (Down(code)) {
        gKeyDown[code >> 5] &= ~(1u << (code & 31));
        if (gReleases.count < kQueueSlots) {
            const uint32_t held = static_cast<uint32_t>(TickCount) - gPressStamp[code];
            gPressStamp[code] = held;
            if (held != 0) Push(&gReleases, code, held);
        }
    }
    ApplyBreakTables(code);
}

// Every byte makes at most one raw press, so a byte may come in while that queue has a free
// slot. The raw queue is the one the player takes keys from; releases and characters are
// read by nobody in full screen, so their being full must not hold the keys back.
int HandlerHasRoom() { return gPresses.count < kQueueSlots ? 1 : 0; }

void ResetHandlerState() {
    for (uint32_t& w : gKeyDown) w = 0;
    for (uint32_t& s : gPressStamp) s = 0;
    gLastMake = 0;
    gE0Pending = gE1Pending = false;
    gPauseFlag = 0;
    ClearQueue(&gPresses);
    ClearQueue(&gReleases);
    ClearQueue(&gChars);
}

}  // namespace

void KeyboardHandlerByte(uint8_t byte) {
    if (gE1Pending) {
        if (byte == 0xC5) {
            gE1Pending = false;
            gPauseFlag = 1;
            KeyFlags ^= KeyFlagPause;
        }
        return;
    }
    if (gE0Pending) {
        gE0Pending = false;
        if (byte == 0x2A || byte == 0xAA) return;  // the keyboard's fake shifts around extended keys
        if (byte < 0x80)
            Make(static_cast<uint8_t>(0x80 + byte));
        else
            Break(byte);
        return;
    }
    if (byte == 0xE0) {
        gE0Pending = true;
    } else if (byte == 0xE1) {
        gE1Pending = true;
    } else if (byte < 0x80) {
        Make(byte);
    } else {
        Break(static_cast<uint8_t>(byte - 0x80));
    }
}

void QueueKeyChar(uint8_t ch, uint32_t flags) {
    if (ch == 0) return;
    if (gChars.count == 0) {
        gChars.code[gChars.read] = ch;
        gChars.value[gChars.read] = flags;
        gChars.write = (gChars.read + 1) % kQueueSlots;
        gChars.count = 1;
        return;
    }
    const uint32_t next = (gChars.write + 1) % kQueueSlots;
    if (next == gChars.read) return;
    gChars.code[gChars.write] = ch;
    gChars.value[gChars.write] = flags;
    gChars.write = next;
    ++gChars.count;
}

int StartKeyboard() {
    ResetHandlerState();
    ResetActiveKeyMap();
    KeyFlags = HostLockFlags() & 0xFFFFu;
    gLamps = static_cast<uint8_t>((KeyFlags >> 4) & 7);
    SetScanByteSink(KeyboardHandlerByte, HandlerHasRoom);
    return -1;
}

void StopKeyboard() {
    SetScanByteSink(nullptr);
    ClearQueue(&gChars);
    ResetActiveKeyMap();
}

int IsKeyDown(unsigned char code) { return Down(code) ? 1 : 0; }

unsigned KeyHeldTime(unsigned char code) {
    if (!Down(code)) return 0;
    return static_cast<uint32_t>(TickCount) - gPressStamp[code];
}

unsigned char NextKeyPress(unsigned char* code, unsigned* flags) { return Pop(&gPresses, code, flags); }

unsigned char WaitKeyPress(unsigned char* code, unsigned* flags) {
    while (gPresses.count == 0) PumpHostEvents();
    return Pop(&gPresses, code, flags);
}

int KeyPressCount() { return static_cast<int>(gPresses.count); }

void ClearKeyPresses() {
    ClearQueue(&gPresses);
    gLastMake = 0;
}

unsigned char NextKeyChar(unsigned char* ch, unsigned* flags) {
    if (!KeyMapIsActive()) {
        if (ch != nullptr) *ch = 0;
        if (flags != nullptr) *flags = 0;
        return 0;
    }
    return Pop(&gChars, ch, flags);
}

unsigned char WaitKeyChar(unsigned char* ch, unsigned* flags) {
    while (!KeyMapIsActive() || gChars.count == 0) PumpHostEvents();
    return Pop(&gChars, ch, flags);
}

int KeyCharCount() { return static_cast<int>(gChars.count); }

void ClearKeyChars() { ClearQueue(&gChars); }

unsigned char NextKeyRelease(unsigned char* code, unsigned* ticks) { return Pop(&gReleases, code, ticks); }

int KeyReleaseCount() { return static_cast<int>(gReleases.count); }

void ClearKeyReleases() { ClearQueue(&gReleases); }

unsigned char WaitAnyKey() {
    while (gLastMake == 0) PumpHostEvents();
    const unsigned char code = gLastMake;
    gLastMake = 0;
    return code;
}

int PausePressed() {
    const int pressed = gPauseFlag;
    gPauseFlag = 0;
    return pressed;
}

void SetKeyRepeat(unsigned char) {}

unsigned char KeyboardLampState() { return gLamps; }
