// The headless input script parser on arbitrary text.
#include <string>
#include <string_view>
#include <vector>

#include "devices/headless/script.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return -1;
    std::vector<ScriptEvent> events;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (ParseHeadlessScript(text, "fuzz.txt", &events, &error)) {
        FUZZ_CHECK(error.empty());
        // Events come out in the order of their lines; a mouse event carries no scan bytes.
        for (const ScriptEvent& e : events) FUZZ_CHECK(!e.mouse || e.bytes.empty());
    } else {
        FUZZ_CHECK(error.rfind("fuzz.txt:", 0) == 0);
    }
    return 0;
}
