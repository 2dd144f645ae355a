// Backend-independent half of the host seam.
#include "devices/host.h"

namespace {
ScanByteSink gScanByteSink = nullptr;
}

void SetScanByteSink(ScanByteSink sink) { gScanByteSink = sink; }

void PumpHostEvents() {}

uint32_t HostLockFlags() { return 0; }
