// KMAP key maps: loading a map file or image into one block, and choosing the map the keyboard
// handler translates key codes through (rules by KeyFlags, dead keys composing with the next key).
#pragma once

#include <cstdint>

// A rule turns key codes into characters while KeyFlags meets its condition: no bit of exclude
// set, and parity plus the number of set bits of (KeyFlags & mask) odd.
struct KeyMapRule {
    uint32_t mask;
    uint32_t exclude;
    uint32_t parity;
    uint32_t pairCount;
    const uint8_t* pairs;  // pairCount pairs of (key code, character) inside the map's block
};

// A dead key waits for the next key and tries its sub-rules on it.
struct KeyMapDeadKey {
    uint32_t mask;
    uint32_t exclude;
    uint32_t parity;
    uint32_t subRuleCount;
    const KeyMapRule* subRules;  // subRuleCount consecutive rules of the map's tables
    uint8_t deadChar;            // what the dead key stands for on its own
    uint8_t deadCode;            // its key code
    uint32_t fileOffset;         // where its entry lies in the file
};

// A loaded map: the KMAP header's fields with its offsets turned into addresses, and the file
// image they point into. One block holds it all; FreeKeyMap releases it.
struct KeyMap {
    char magic[4];
    uint32_t dataSize;
    const uint8_t* data;  // dataSize bytes from dataOffset
    int32_t deadKeyCount;
    const KeyMapDeadKey* deadKeys;
    int32_t subRuleCount;
    const KeyMapRule* subRules;
    int32_t ruleCount;
    const KeyMapRule* rules;
    const uint8_t* image;  // the whole file, its first 64 bytes the header
    uint32_t imageSize;
};

// 1 and the new map through *map on success; 0 for a missing or unreadable file, a wrong magic,
// a dataSize other than the size minus 64, or any table, rule, pair list or dead key that does
// not lie inside the file.
int ReadKeyMapFile(KeyMap** map, const char* fileName);
// The same from an image in memory, which is copied.
int ReadKeyMapMemory(KeyMap** map, const void* data, int size);
// Releases the map; a map that is still active is deselected first.
void FreeKeyMap(KeyMap* map);

// Makes the map the one the handler translates through (the caller keeps the map alive); clears
// the character queue. Nonzero when the map is active, 0 for a null map.
int SelectKeyMap(KeyMap* map);
// Copies out the active 64-byte header: the file's header with the pending dead key (its offset
// in the file, 0 for none) at byte 48 and whether the map is active (1 or 0) at byte 52.
void GetSelectedKeyMap(void* header);
// Stops translation and clears the character queue.
void DeselectKeyMap();
