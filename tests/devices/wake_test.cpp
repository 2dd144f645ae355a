// The loop's wait on the host: it must not sleep while host keys still wait for room in the
// keyboard queue, since no new host event may come to wake it.
#include "devices/wake.h"

#include <gtest/gtest.h>

#include "devices/backend.h"
#include "devices/host.h"
#include "devices/keyboard.h"
#include "devices/timer.h"

namespace {

int gWaits = 0;

int init(std::string*) { return 1; }
int probe(std::vector<VideoModeInfo>*, uint32_t*, int*) { return 0; }
int open(int, int, int) { return 0; }
void present(const Surface*, int, const uint16_t*, int, int, int) {}
void nothing() {}
uint32_t locks() { return 0; }
int noMouse(int*) { return 0; }
void wait(int64_t) { ++gWaits; }
const HostBackend kWaitingHost = {"wait", init, probe, open, present, nothing, nothing, nothing, locks,
                                  noMouse, nothing, wait, nullptr};

TEST(WaitForHostInput, ReturnsAtOnceWhileHostKeysWaitForTheKeyboard) {
    UseHostBackend(&kWaitingHost);
    SetTickSource(TickSourceKind::Host);
    ASSERT_NE(StartTimer(300), 0u);
    ASSERT_EQ(StartKeyboard(), -1);
    gWaits = 0;
    WaitForHostInput(0, 0);
    EXPECT_EQ(gWaits, 1) << "nothing waits: the host is waited on";

    for (int i = 0; i < 40; ++i) DeliverScanByte(0x1E);  // 32 taken, 8 waiting
    unsigned char code;
    unsigned flags;
    while (NextKeyPress(&code, &flags) != 0) {
    }
    ASSERT_GT(PendingScanBytes(), 0u);
    gWaits = 0;
    WaitForHostInput(0, 0);
    EXPECT_EQ(gWaits, 0) << "slept with keys waiting";
    PumpHostEvents();
    EXPECT_EQ(KeyPressCount(), 8);

    StopKeyboard();
    StopTimer();
    UseHostBackend(nullptr);
}

}  // namespace
