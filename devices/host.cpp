// Backend-independent half of the host seam: the scan byte sink, the quit request, and the
// event pump and lock states handed on to the active backend.
#include "devices/host.h"

#include <cstring>
#include <deque>

#include "devices/backend.h"

namespace {
ScanByteSink gScanByteSink = nullptr;
int gQuitRequested = 0;
// A drop of many files opens only the last one anyway; a few are enough to keep the order.
constexpr size_t kMaxDroppedFiles = 8;
std::deque<std::string> gDroppedFiles;
}  // namespace

void PostHostDroppedFile(const char* path) {
    if (path == nullptr || gDroppedFiles.size() >= kMaxDroppedFiles) return;
    gDroppedFiles.emplace_back(path, std::strlen(path));
}

bool TakeHostDroppedFile(std::string* path) {
    if (gDroppedFiles.empty()) return false;
    *path = std::move(gDroppedFiles.front());
    gDroppedFiles.pop_front();
    return true;
}

void SetScanByteSink(ScanByteSink sink) { gScanByteSink = sink; }

void DeliverScanByte(uint8_t byte) {
    if (gScanByteSink != nullptr) gScanByteSink(byte);
}

void PumpHostEvents() {
    if (const HostBackend* backend = ActiveHostBackend()) backend->pumpEvents();
}

uint32_t HostLockFlags() {
    const HostBackend* backend = ActiveHostBackend();
    return backend != nullptr ? backend->lockFlags() & 0x70u : 0;
}

int HostQuitRequested() { return gQuitRequested; }
void RequestHostQuit() { gQuitRequested = 1; }
void ClearHostQuit() { gQuitRequested = 0; }
