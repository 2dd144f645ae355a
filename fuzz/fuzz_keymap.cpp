// KMAP: ReadKeyMapMemory, SelectKeyMap, then a stream of make and break bytes through the
// keyboard handler with every queue drained. Input layout: byte 0 is the number n of scan
// bytes, bytes 1..n are the scan bytes, the rest is the map file.
#include <algorithm>
#include <cstring>

#include "devices/keyboard.h"
#include "devices/keymap.h"
#include "devices/timer.h"
#include "fuzz/fuzz_util.h"

namespace {

void Drain() {
    unsigned char code;
    unsigned flags;
    while (KeyPressCount() > 0) NextKeyPress(&code, &flags);
    while (KeyReleaseCount() > 0) NextKeyRelease(&code, &flags);
    while (KeyCharCount() > 0) NextKeyChar(&code, &flags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 20) return -1;
    const size_t scanBytes = std::min<size_t>(data[0], size - 1);
    const uint8_t* scan = data + 1;
    const uint8_t* file = scan + scanBytes;
    const size_t fileBytes = size - 1 - scanBytes;

    KeyMap* map = nullptr;
    if (!ReadKeyMapMemory(&map, file, static_cast<int>(fileBytes))) return 0;
    FUZZ_CHECK(map != nullptr);

    StartKeyboard();
    FUZZ_CHECK(SelectKeyMap(map));
    unsigned char header[64];
    GetSelectedKeyMap(header);
    FUZZ_CHECK(std::memcmp(header, "KMAP", 4) == 0 && header[52] == 1);
    for (size_t i = 0; i < scanBytes; ++i) {
        KeyboardHandlerByte(scan[i]);
        // A short queue fills quickly; drain now and then so that later keys translate too.
        if (i % 7 == 6) Drain();
        GetSelectedKeyMap(header);
    }
    Drain();
    PausePressed();
    StopKeyboard();
    FreeKeyMap(map);
    return 0;
}
