// Stand-in widgets for the frame's tests and benchmark: a coloured patch that counts what
// happens to it, and a push button that fires on release over it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/child.h"
#include "gui/desktop.h"

namespace guitest {

class Patch : public Child {
public:
    Patch(int ax1, int ay1, int ax2, int ay2, FrameWindow* w, int32_t patchColour, ContBox* inBox = nullptr)
        : Child(ax1, ay1, ax2, ay2, w, inBox), colour(patchColour) {
        Redraw();
    }
    void Draw() override {
        ++draws;
        kit->bar(x1, y1, x2, y2, colour);
    }
    void DrawOverlay(Surface*) override { ++overlays; }
    void Scan() override {
        Child::Scan();
        ++scans;
        if (doubleClick) ++doubleClicks;
        if (released) ++releases;
        if (log) log->push_back(name);
        if (takesFocus && pressed && !focused) SetFocus();
        if (onScan) onScan();  // last: it may destroy this patch
    }
    void Action() override {
        ++actions;
        if (onAction) onAction();
    }

    int32_t colour;
    std::string name;
    std::vector<std::string>* log = nullptr;
    bool takesFocus = false;
    int scans = 0, draws = 0, overlays = 0, actions = 0, releases = 0, doubleClicks = 0;
    std::function<void()> onScan, onAction;
};

class PushStandIn : public Patch {
public:
    PushStandIn(int ax1, int ay1, int ax2, int ay2, FrameWindow* w, int32_t patchColour)
        : Patch(ax1, ay1, ax2, ay2, w, patchColour) {
        isPushButton = true;
    }
    void Scan() override {
        Child::Scan();
        ++scans;
        if (log) log->push_back(name);
        if (pressed && !focused) SetFocus();
        if (released && mouseOver) {
            LoseFocus();
            Action();  // may destroy this button
        }
    }
};

// A pop-up of one colour that counts its scans.
class FlyPatch : public FlyObj {
public:
    FlyPatch(int x, int y, int w, int h, Desktop* d, int32_t c) : FlyObj(x, y, w, h, d), colour(c) { Refresh(); }
    void Draw() override { kit->bar(x1, y1, x2, y2, colour); }
    void Scan() override {
        FlyObj::Scan();
        ++scans;
    }
    int32_t colour;
    int scans = 0;
};

}  // namespace guitest
