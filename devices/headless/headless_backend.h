// The headless backend: pages stay in memory, input comes from the VORN_SCRIPT file, and with
// VORN_TICKS_PER_PRESENT the clock is virtual and moves on at each present of page 0.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/backend.h"
#include "devices/headless/script.h"

extern const HostBackend HeadlessBackend;

// Tests and tools: replace the script (delivery restarts at its first event) and the ticks per
// present (0: the clock is left alone).
void SetHeadlessScript(std::vector<ScriptEvent> events);
void SetHeadlessTicksPerPresent(uint32_t ticks);
// Script events not yet delivered, and presents of page 0 so far.
size_t HeadlessPendingEvents();
uint64_t HeadlessPresentCount();
