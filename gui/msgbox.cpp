// The message box stack: building a box (width from its texts, centred buttons), and closing it
// from its buttons in the order activate-previous, callback, destroy.
#include "gui/msgbox.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/boxes.h"
#include "gui/buttons.h"
#include "gui/desktop.h"
#include "gui/lifeguard.h"
#include "text_images/font.h"

namespace {

struct MsgBoxRecord {
    FrameWindow* window = nullptr;
    Callback<void()> onOk;
    Callback<void()> onRetry;
    Callback<void()> onCancel;
    FrameWindow* previous = nullptr;
    // The windows may go without the stack hearing of it (their desktop destroyed, say): these
    // say whether each still exists.
    std::unique_ptr<LifeGuard> windowAlive;
    std::unique_ptr<LifeGuard> previousAlive;

    bool WindowAlive() const { return window && windowAlive && windowAlive->Alive(); }
    bool PreviousAlive() const { return previous && previousAlive && previousAlive->Alive(); }
};

constexpr int kDefaultDepth = 8;

bool gInit = true;
int gCapacity = 0;
std::vector<MsgBoxRecord> gStack;  // open boxes, oldest first; never more than gCapacity

// Boxes whose window went away behind the stack's back leave it, so they stop taking room.
void DropDeadBoxes() {
    gStack.erase(std::remove_if(gStack.begin(), gStack.end(), [](const MsgBoxRecord& r) { return !r.WindowAlive(); }),
                 gStack.end());
}

void DestroyAll() {
    std::vector<MsgBoxRecord> boxes = std::move(gStack);
    gStack.clear();
    for (MsgBoxRecord& r : boxes)
        if (r.WindowAlive()) delete r.window;
}

enum class Which { Ok, Retry, Cancel };

// The box being answered is the active one; a program that activated a lower box itself still
// closes the box whose button was pressed, not the top one.
void Close(Which which) {
    DropDeadBoxes();
    if (gStack.empty()) return;
    size_t index = gStack.size() - 1;
    for (size_t i = gStack.size(); i-- > 0;) {
        if (gStack[i].window->active) {
            index = i;
            break;
        }
    }
    // Taken off the stack first: the callback may open another box in the freed place.
    MsgBoxRecord r = std::move(gStack[index]);
    gStack.erase(gStack.begin() + static_cast<std::ptrdiff_t>(index));
    if (r.PreviousAlive()) r.previous->Activate();
    Callback<void()> callback = which == Which::Ok ? r.onOk : which == Which::Retry ? r.onRetry : r.onCancel;
    if (callback) callback();
    if (r.WindowAlive()) delete r.window;
}

void CloseOk() { Close(Which::Ok); }
void CloseRetry() { Close(Which::Retry); }
void CloseCancel() { Close(Which::Cancel); }

}  // namespace

void SetMsgBoxDepth(int n) {
    DestroyAll();
    gCapacity = std::max(0, n);
    gInit = false;
}

int MsgBoxCount() {
    DropDeadBoxes();
    return static_cast<int>(gStack.size());
}

void MsgBox(Desktop* wh, const char* caption, const char* text, const char* okText, Callback<void()> onOk,
            const char* retryText, Callback<void()> onRetry, const char* cancelText, Callback<void()> onCancel) {
    if (gInit) SetMsgBoxDepth(kDefaultDepth);
    DropDeadBoxes();
    if (!wh || static_cast<int>(gStack.size()) >= gCapacity) return;
    if (!okText) okText = "";
    if (!text) text = "";

    int w = MeasureText(okText);
    if (retryText) w = std::max(w, MeasureText(retryText));
    if (cancelText) w = std::max(w, MeasureText(cancelText));
    w = std::max(w + 30, 90);
    const int n = 1 + (retryText ? 1 : 0) + (cancelText ? 1 : 0);
    const int gap = retryText ? 20 : (n * 5 - 5) * 2;
    const int total = n * w + gap;
    const int width = std::max({total + 30, MeasureText(text) + 30, 150});
    const int lineHeight = CurrentFont.lineHeight;

    MsgBoxRecord r;
    r.onOk = onOk;
    r.onRetry = onRetry;
    r.onCancel = onCancel;
    r.previous = wh->ActiveWindow();
    if (r.previous) r.previousAlive = std::make_unique<LifeGuard>(r.previous->lifeGuards);

    const int screenWidth = wh->desktop.width, screenHeight = wh->desktop.height;
    r.window = new FrameWindow(screenWidth / 2 - width / 2, screenHeight / 2 - 4 * lineHeight, width, 8 * lineHeight,
                               caption, wh);
    if (!r.window->Usable()) {
        delete r.window;
        return;
    }
    r.windowAlive = std::make_unique<LifeGuard>(r.window->lifeGuards);
    const View& client = r.window->client;
    new Label(client.minX, client.maxY - 3 * lineHeight, client.maxX, client.maxY - lineHeight, r.window,
                        text, 1);

    const int c = (width - 6) / 2;
    const int x = c - total / 2;
    const int y1 = 10, y2 = lineHeight + 21;
    const bool lone = n == 1;
    (new Button(x, y1, x + w, y2, r.window, okText, true, lone))->onAction = CloseOk;
    if (retryText)
        (new Button(x + 10 + w, y1, x + 10 + 2 * w, y2, r.window, retryText, false, false))->onAction = CloseRetry;
    if (cancelText) {
        const int left = retryText ? x + 20 + 2 * w : x + 20 + w;
        (new Button(left, y1, left + w, y2, r.window, cancelText, false, true))->onAction = CloseCancel;
    }

    FrameWindow* window = r.window;
    gStack.push_back(std::move(r));
    window->Activate();
}

void ErrorBox(Desktop* wh, const char* text, const char* okText, Callback<void()> onOk, const char* cancelText) {
    MsgBox(wh, "Error", text, okText, onOk, nullptr, nullptr, cancelText, nullptr);
}
