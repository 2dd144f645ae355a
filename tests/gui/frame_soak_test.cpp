// Thousands of frames of random input in which the widgets' own callbacks destroy and create
// widgets, boxes, windows and pop-ups, activate, hide and move windows: the frame must stay
// consistent, and AddressSanitizer must find nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gui/desktop.h"
#include "tests/gui/harness.h"
#include "tests/gui/standins.h"

namespace {

using guitest::GuiHarness;

// Runs thousands of frames per seed in which random mouse and key input reaches windows whose
// widgets call back into a shared World. The World holds the random generator and one registry of
// live objects per kind; soak objects enter themselves in their constructors and leave in their
// destructors. A patch's callback calls World::Act, which may destroy that patch, its window or
// anything else while the toolkit is still using them. After each frame CheckConsistent walks the
// desktop's lists and compares them with the registries. The desktop must go before the World,
// because the destructors write to it.
struct World;

// Live objects in creation order, so that a seed replays the same run in every build (an order
// by address would not).
template <class T>
struct Registry {
    std::vector<T*> items;
    void insert(T* t) { items.push_back(t); }
    // The remaining items keep their creation order, so Any goes on picking the same objects for a
    // seed. A pointer that is not listed changes nothing.
    void erase(T* t) { items.erase(std::remove(items.begin(), items.end(), t), items.end()); }
    bool count(const T* t) const { return std::find(items.begin(), items.end(), t) != items.end(); }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};

class SoakWindow : public FrameWindow {
public:
    SoakWindow(World* world, int x, int y, int w, int h);
    ~SoakWindow() override;
    World* world;
};

struct World {
    GuiHarness* h = nullptr;
    std::mt19937 rng{12345};
    Registry<SoakWindow> windows;
    Registry<Child> children;  // every live stand-in, boxes included
    Registry<FlyObj> popups;
    int actions = 0;

    // Gives 0 to n - 1 inclusive, so n must be at least 1. All choices draw on one generator:
    // adding, dropping or reordering a call changes the rest of the run for a given seed.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    template <class T>
    T* Any(const Registry<T>& r) {
        // Null for an empty registry, because Pick(0) would ask for a range from 0 to -1, which is
        // undefined. Callers test the result or pass it straight to delete, which accepts null.
        if (r.empty()) return nullptr;
        return r.items[static_cast<size_t>(Pick(static_cast<int>(r.size())))];
    }
    void Act(Child* self);
    Child* NewChild(FrameWindow* w);
    void NewWindow() {
        // At six windows the call does nothing and draws no random numbers.
        if (windows.size() >= 6) return;
        auto* w = new SoakWindow(this, Pick(400), Pick(300), 120 + Pick(200), 100 + Pick(150));
        const int n = Pick(6);
        for (int i = 0; i < n; ++i) NewChild(w);
        if (Pick(2)) w->Activate();
    }
};

class SoakPatch : public guitest::Patch {
public:
    // The base is built before world_ is set, so its arguments must use the parameter world, not
    // the member.
    SoakPatch(World* world, int ax1, int ay1, int ax2, int ay2, FrameWindow* w, ContBox* inBox)
        : Patch(ax1, ay1, ax2, ay2, w, static_cast<int32_t>(world->rng() & 0xFFFF), inBox), world_(world) {
        world_->children.insert(this);
        takesFocus = world->Pick(2) == 0;
        isPushButton = world->Pick(4) == 0;
        // Act may delete this patch, so nothing that touches it may follow the call.
        onScan = [this] {
            if (world_->Pick(6) == 0) world_->Act(this);
        };
        onAction = [this] { world_->Act(this); };
    }
    ~SoakPatch() override { world_->children.erase(this); }

private:
    World* world_;
};

class SoakBox : public ContBox {
public:
    SoakBox(World* world, int ax1, int ay1, int ax2, int ay2, FrameWindow* w)
        : ContBox(ax1, ay1, ax2, ay2, w, "box"), world_(world) {
        world_->children.insert(this);
    }
    ~SoakBox() override { world_->children.erase(this); }

private:
    World* world_;
};

class SoakPopup : public guitest::FlyPatch {
public:
    SoakPopup(World* world, int x, int y)
        : FlyPatch(x, y, 30 + world->Pick(80), 20 + world->Pick(60), world->h->desktop, 0x7BEF), world_(world) {
        world_->popups.insert(this);
        // Some close callbacks open or close other pop-ups.
        if (world->Pick(4) == 0) {
            // Captures the World pointer by value rather than the pop-up, so the callback does not
            // read a member of an object that is closing. The limit of 8 matches the one in Act
            // and stops callbacks from piling up pop-ups.
            onClose = [w = world_] {
                if (w->Pick(2) == 0 && w->popups.size() < 8) new SoakPopup(w, w->Pick(500), w->Pick(400));
                else if (FlyObj* other = w->Any(w->popups)) delete other;
            };
        }
    }
    // Runs before the base destructor, so from here on Any can no longer hand out this
    // half-destroyed pop-up.
    ~SoakPopup() override { world_->popups.erase(this); }

private:
    World* world_;
};

SoakWindow::SoakWindow(World* w, int x, int y, int wide, int high)
    : FrameWindow(x, y, wide, high, "soak", w->h->desktop), world(w) {
    world->windows.insert(this);
}

SoakWindow::~SoakWindow() { world->windows.erase(this); }

Child* World::NewChild(FrameWindow* w) {
    // Tested once per call, before a box brings its own patches: with 120 children alive, a box
    // with three patches still takes the count to 124. Callers must expect null.
    if (children.size() > 120) return nullptr;
    // x runs from -20 to 179 and y from -20 to 129, so some children start outside the client
    // origin.
    const int x = Pick(200) - 20, y = Pick(150) - 20;
    if (Pick(6) == 0) {
        auto* box = new SoakBox(this, x, y, x + 40 + Pick(100), y + 40 + Pick(80), w);
        const int n = Pick(4);
        for (int i = 0; i < n; ++i) {
            const int bx = Pick(60) - 10, by = Pick(50) - 10;
            new SoakPatch(this, bx, by, bx + 5 + Pick(30), by + 5 + Pick(30), w, box);
        }
        return box;
    }
    // Sometimes into a box of the same window.
    ContBox* box = nullptr;
    if (Pick(3) == 0) {
        // The loop does not stop at the first match, so the newest box of this window wins. With
        // no box, the patch goes straight into the window.
        for (Child* c : children) {
            if (c->window == w && dynamic_cast<ContBox*>(c) != nullptr) box = static_cast<ContBox*>(c);
        }
    }
    return new SoakPatch(this, x, y, x + 5 + Pick(60), y + 5 + Pick(40), w, box);
}

void World::Act(Child* self) {
    ++actions;
    // The draw covers 0 to 15, one case each. Cases 0 to 3 may free self, so they return without
    // touching it again; later cases that read self do so before anything is destroyed.
    switch (Pick(16)) {
        case 0: delete self; return;
        case 1: delete Any(children); return;
        case 2: delete self->window; return;
        case 3: delete Any(windows); return;
        case 4: NewChild(self->window); return;
        case 5: if (SoakWindow* w = Any(windows)) NewChild(w); return;
        case 6: NewWindow(); return;
        case 7: if (SoakWindow* w = Any(windows)) w->Activate(); return;
        case 8: if (SoakWindow* w = Any(windows)) w->Hide(); return;
        case 9: if (SoakWindow* w = Any(windows)) w->Show(); return;
        case 10: if (popups.size() < 8) new SoakPopup(this, Pick(500), Pick(400)); return;
        case 11: h->desktop->CloseAllPopups(); return;
        case 12: if (Child* c = Any(children)) c->SetFocus(); return;
        case 13: if (Child* c = Any(children)) { if (Pick(2)) c->Hide(); else c->Show(); } return;
        case 14: if (SoakWindow* w = Any(windows)) w->MoveTo(Pick(500) - 50, Pick(400) - 50); return;
        case 15: if (SoakWindow* w = Any(windows)) { if (Pick(2)) w->Deactivate(); else w->FocusNext(); } return;
    }
}

// Everything the frame points at is alive and consistent.
void CheckConsistent(const World& world, Desktop* d, int frame) {
    // A failed ASSERT leaves only this function, so the caller has to check HasFatalFailure. The
    // streamed frame number shows where in the run it broke.
    ASSERT_TRUE(d->kit->mouseFree == 0 || d->kit->mouseFree == 1) << frame;
    if (d->activeNode) {
        // Looks the item up again and demands the very same node: a stale activeNode would fail
        // even if its window were still listed.
        ASSERT_TRUE(d->windows->FindNode(d->activeNode->item) == d->activeNode) << frame;
        ASSERT_TRUE(d->ActiveWindow()->active) << frame;
    }
    int actives = 0;
    for (ListNode* n = d->windows->first; n; n = n->next) {
        auto* w = n->As<FrameWindow>();
        // Compares the pointer with the registry before w is read, so a window left in the list
        // after its death is reported here instead of being dereferenced below.
        ASSERT_TRUE(world.windows.count(static_cast<SoakWindow*>(w))) << frame;
        actives += w->active;
        // Each of the three slots may be null; if set, it must be a node of this window's own
        // child list.
        for (ListNode* slot : {w->focusNode, w->defaultNode, w->cancelNode}) {
            if (slot) {
                ASSERT_EQ(w->children->FindNode(slot->item), slot) << frame;
            }
        }
        for (ListNode* c = w->children->first; c; c = c->next) {
            // Must come before the dynamic_cast, which reads the object itself.
            ASSERT_TRUE(world.children.count(c->As<Child>())) << frame;
            if (auto* box = dynamic_cast<ContBox*>(c->As<Child>()); box && box->focusNode) {
                ASSERT_EQ(box->children->FindNode(box->focusNode->item), box->focusNode) << frame;
            }
        }
    }
    ASSERT_LE(actives, 1) << frame;
    for (ListNode* n = d->popups->first; n; n = n->next) {
        ASSERT_TRUE(world.popups.count(n->As<FlyObj>())) << frame;
    }
}

class FrameSoak : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FrameSoak, RandomDestructionAndCreationFromCallbacks) {
    GuiHarness h;
    ASSERT_TRUE(h.ok) << h.error;
    World world;
    // Replaces the generator's default seed before the first window draws from it.
    world.rng.seed(GetParam());
    world.h = &h;
    for (int i = 0; i < 4; ++i) world.NewWindow();
    bool left = false;
    int upFrames = 0;
    const int frames = 3000;
    for (int frame = 0; frame < frames; ++frame) {
        if (world.windows.empty() || world.Pick(40) == 0) world.NewWindow();
        // With no active window one is activated about every fourth frame; otherwise the change is
        // rarer, about one frame in 60.
        if ((h.desktop->ActiveWindow() == nullptr && world.Pick(4) == 0) || world.Pick(60) == 0) {
            if (SoakWindow* w = world.Any(world.windows)) w->Activate();
        }
        // Keep the active window populated, so that its callbacks keep running.
        if (FrameWindow* active = h.desktop->ActiveWindow()) {
            int count = 0;
            // Counts visible children only, so a window whose widgets have all been hidden is
            // refilled too, by at most one NewChild call per frame.
            for (ListNode* n = active->children->first; n; n = n->next) count += n->As<Child>()->visible;
            if (count < 4) world.NewChild(active);
        }
        switch (world.Pick(10)) {
            case 0:
            case 1:
            case 2: h.MoveTo(world.Pick(640), world.Pick(480)); break;
            case 3:
                // Toggles the button, which then stays down over later frames, so the random moves
                // in between act as drags.
                if (left) h.Release();
                else h.Press();
                left = !left;
                break;
            case 4: h.TypeKey(0x0F); break;                       // Tab
            case 5: h.TypeKey(world.Pick(2) ? 0x1C : 0x01); break;  // Enter, Esc
            case 6: h.TypeKey(world.Pick(2) ? 0xCD : 0xC8); break;  // arrows
            case 7: h.TypeText("a "); break;
            case 8: h.Press(guitest::kRight); h.Release(guitest::kRight); break;
            default: break;
        }
        // Drags: a caption of a live window now and then.
        if (world.Pick(30) == 0) {
            // y grows upward, so y2 is the top edge and y2 - 10 lies just below it.
            if (SoakWindow* w = world.Any(world.windows)) h.MoveTo(w->x1 + 20, w->y2 - 10);
        }
        // Advances 0 to 39 ticks, at most 0.13 seconds at 300 ticks per second; some frames see no
        // time pass.
        h.Tick(static_cast<uint32_t>(world.Pick(40)));
        h.Frame();
        CheckConsistent(world, h.desktop, frame);
        if (::testing::Test::HasFatalFailure()) return;
        // The frame that handles a release counts as 1, so the capture check below starts one
        // frame later.
        upFrames = left ? 0 : upFrames + 1;
        // With the button up and no pop-up in the way, nothing keeps the mouse captured.
        if (upFrames >= 2 && h.desktop->popups->IsEmpty()) {
            ASSERT_EQ(h.desktop->kit->mouseFree, 1) << "frame " << frame;
        }
    }
    // Guards against a run that passes only because almost nothing happened.
    EXPECT_GT(world.actions, 200) << "the callbacks hardly ran";
    // The desktop goes while the world its objects report to still exists.
    delete h.desktop;
    // The harness destructor deletes desktop as well; null turns that into a no-op.
    h.desktop = nullptr;
    EXPECT_TRUE(world.windows.empty());
    EXPECT_TRUE(world.children.empty());
    EXPECT_TRUE(world.popups.empty());
}

// Four seeds of 3000 frames each; a failing seed can be run again on its own through its
// parameter.
INSTANTIATE_TEST_SUITE_P(Seeds, FrameSoak, ::testing::Values(12345u, 1u, 2u, 777u));

}  // namespace
