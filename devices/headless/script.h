// The headless input script: one event per line, "TICK BYTE..." (set-1 scan code bytes in hex)
// or "TICK mouse DX DY BUTTONS [WHEEL]" or "TICK drop PATH" (a file dropped onto the window: the
// rest of the line, spaces included); "#" starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptEvent {
    uint32_t tick = 0;
    bool mouse = false;
    std::vector<uint8_t> bytes;  // scan code bytes, in order
    int32_t dx = 0;              // mouse: driver counts, right and down positive
    int32_t dy = 0;
    uint32_t buttons = 0;
    int32_t wheel = 0;
    bool drop = false;
    std::string path;  // drop: the file's path
};

// Parses a whole script. 0 and "NAME:LINE: what was expected" on the first malformed line.
int ParseHeadlessScript(std::string_view text, const std::string& name,
                        std::vector<ScriptEvent>* events, std::string* error);
// Reads and parses a script file; an unreadable file is an error too.
int LoadHeadlessScript(const std::string& path, std::vector<ScriptEvent>* events,
                       std::string* error);
