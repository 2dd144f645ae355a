// Backend-independent half of the host seam: the scan byte sink with the bytes waiting for it,
// the quit request, the lost-display sink, and the event pump and lock states handed on to the
// active backend.
#include "devices/host.h"

#include <cstdlib>
#include <deque>

#include "devices/backend.h"

namespace {
ScanByteSink gScanByteSink = nullptr;
ScanByteRoom gScanByteRoom = nullptr;
// Bytes the sink had no room for, oldest first. A person types far slower than any loop runs, so
// this only grows while the loop is slow, and shrinks again as the loop takes the keys.
std::deque<uint8_t> gWaiting;
int gQuitRequested = 0;
DisplayLostSink gDisplayLostSink = nullptr;

void HandWaitingBytes() {
    while (!gWaiting.empty() && gScanByteSink != nullptr && (gScanByteRoom == nullptr || gScanByteRoom())) {
        const uint8_t byte = gWaiting.front();
        gWaiting.pop_front();
        gScanByteSink(byte);
    }
}
}  // namespace

void SetScanByteSink(ScanByteSink sink, ScanByteRoom room) {
    gScanByteSink = sink;
    gScanByteRoom = room;
    if (sink == nullptr) gWaiting.clear();
}

size_t PendingScanBytes() { return gWaiting.size(); }

void DeliverScanByte(uint8_t byte) {
    if (gScanByteSink == nullptr) return;
    gWaiting.push_back(byte);
    HandWaitingBytes();
}

void PumpHostEvents() {
    HandWaitingBytes();
    if (const HostBackend* backend = ActiveHostBackend()) backend->pumpEvents();
}

uint32_t HostLockFlags() {
    const HostBackend* backend = ActiveHostBackend();
    return backend != nullptr ? backend->lockFlags() & 0x70u : 0;
}

int HostQuitRequested() { return gQuitRequested; }
void RequestHostQuit() { gQuitRequested = 1; }
void ClearHostQuit() { gQuitRequested = 0; }

void SetDisplayLostSink(DisplayLostSink sink) { gDisplayLostSink = sink; }

void ReportDisplayLost(const char* reason) {
    if (gDisplayLostSink != nullptr) gDisplayLostSink(reason);
    std::exit(1);
}
