// The configuration file: the bytes are written as VORNPLAY.CFG in a scratch directory that is
// also the current one, and read by LoadConfig from the defaults.
#include <cmath>
#include <cstdlib>

#include "fuzz/fuzz_util.h"
#include "player/config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The user's own configuration must never be read instead.
    setenv("XDG_CONFIG_HOME", FuzzScratchDir().c_str(), 1);
    if (chdir(FuzzScratchDir().c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return -1;
    WriteFuzzFile("VORNPLAY.CFG", data, size);
    PlayerConfig = PlayerSettings();
    LoadConfig();
    // The mouse fractions are the values that are checked: they stay on the screen.
    const MousePositionSetting& m = PlayerConfig.MousePosition;
    FUZZ_CHECK(m.x >= 0.0f && m.x <= 1.0f && m.y >= 0.0f && m.y <= 1.0f);
    return 0;
}
