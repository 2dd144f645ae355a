// The choice of host backend, made once from VORN_BACKEND.
#include "devices/backend.h"

#include <cstdlib>
#include <cstring>

#include "devices/headless/headless_backend.h"
#include "devices/sdl/sdl_backend.h"

namespace {

// The host backend is chosen on the first InitHostBackend call and the outcome kept in four shared
// variables, which later calls read back and UseHostBackend overwrites directly.
const HostBackend* gActive = nullptr;
bool gInitDone = false;
int gInitResult = 0;
std::string gInitError;

}  // namespace

const HostBackend* FindHostBackend(const char* name) {
    if (name == nullptr) return nullptr;
    if (std::strcmp(name, SdlBackend.name) == 0) return &SdlBackend;
    if (std::strcmp(name, HeadlessBackend.name) == 0) return &HeadlessBackend;
    return nullptr;
}

int InitHostBackend(std::string* error) {
    if (!gInitDone) {
        // Set before the outcome is known, so a failed choice sticks as well: later calls return 0
        // with the same message and do not run init again.
        gInitDone = true;
        const char* name = std::getenv("VORN_BACKEND");
        // A variable set to the empty string counts as unset.
        if (name == nullptr || name[0] == '\0') name = SdlBackend.name;
        const HostBackend* backend = FindHostBackend(name);
        if (backend == nullptr) {
            gInitError = std::string("VORN_BACKEND: unknown backend \"") + name +
                         "\" (expected sdl or headless)";
            gInitResult = 0;
        } else if (!backend->init(&gInitError)) {
            gInitResult = 0;
        } else {
            // Set only after init succeeds, so a backend that failed is never handed out by
            // ActiveHostBackend.
            gActive = backend;
            gInitResult = 1;
        }
    }
    if (!gInitResult && error != nullptr) *error = gInitError;
    return gInitResult;
}

const HostBackend* ActiveHostBackend() { return gActive; }

void UseHostBackend(const HostBackend* backend) {
    gActive = backend;
    gInitDone = backend != nullptr;
    gInitResult = backend != nullptr ? 1 : 0;
    gInitError.clear();
}
