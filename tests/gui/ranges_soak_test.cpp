// Thousands of frames of random input over windows of sliders, scroll bars, list boxes, combo
// boxes and menu bars, whose callbacks destroy and create widgets and windows, open and close
// drop-downs, refill items and move the focus: the open pop-ups must always belong to live
// widgets, the mouse must come free, and AddressSanitizer must find nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>
#include <string>
#include <utility>

#include "gui/combox.h"
#include "gui/listbox.h"
#include "gui/menu.h"
#include "gui/slider.h"
#include "tests/gui/harness.h"

namespace {

using guitest::GuiHarness;

struct World;
// Null means no run is under way, and the callbacks then do nothing.
World* gWorld = nullptr;  // the callbacks are plain functions

// Live objects in creation order, so that a seed replays the same run in every build (an order
// by address would not).
template <class T>
struct Registry {
    std::vector<T*> items;
    void insert(T* t) { items.push_back(t); }
    // Keeps the order of the remaining objects, which the random choice by index depends on. An
    // object that isn't there changes nothing.
    void erase(T* t) { items.erase(std::remove(items.begin(), items.end(), t), items.end()); }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};

// Registers a widget once its base is built and takes it out before the base's destructor runs, so
// a callback fired during destruction can't pick a half-destroyed widget. This works whoever
// deletes it: a callback, its window or the desktop.
template <class W>
class Tracked : public W {
public:
    template <class... A>
    explicit Tracked(Registry<Child>* registry, A&&... args) : W(std::forward<A>(args)...), registry_(registry) {
        registry_->insert(this);
    }
    ~Tracked() override { registry_->erase(this); }

private:
    Registry<Child>* registry_;
};

// Does for windows what Tracked does for widgets, in a registry of their own, so that a window is
// never picked where a child widget is wanted.
class SoakWindow : public FrameWindow {
public:
    SoakWindow(Registry<SoakWindow>* registry, int x, int y, int w, int h, Desktop* d)
        : FrameWindow(x, y, w, h, "ranges", d), registry_(registry) {
        registry_->insert(this);
    }
    ~SoakWindow() override { registry_->erase(this); }

private:
    Registry<SoakWindow>* registry_;
};

void Callback();
void OnIndex(String*, int) { Callback(); }
void OnValue(int) { Callback(); }
void OnItems(StrList* items);
void OnChoose(FlyListBox*, int) { Callback(); }

// The number after a caption is how many entries of the array beside it are used, so it must not
// exceed that array's length. "Edit" below uses two of these three, and "Grey" one of the four in
// fileItems.
MenuItem subItems[] = {{"deep", 0, nullptr, 1, Callback}, {"", 0, nullptr, 1, Callback}, {"off", 0, nullptr, 0, Callback}};
MenuItem fileItems[] = {{"one", 0, nullptr, 1, Callback}, {"more", 3, subItems, 1, nullptr}, {"", 0, nullptr, 1, nullptr},
                        {"two", 0, nullptr, 1, Callback}};
MenuItem barItems[] = {{"File", 4, fileItems, 1, nullptr}, {"Grey", 1, fileItems, 0, nullptr}, {"Edit", 2, subItems, 1, nullptr}};
MenuItem root = {"", 3, barItems, 1, nullptr};

// Everything the callbacks need for one run: the harness, the one random generator, the live
// objects and the nesting depth.
struct World {
    GuiHarness* h = nullptr;
    std::mt19937 rng{1};
    Registry<SoakWindow> windows;
    Registry<Child> children;
    int callbacks = 0;
    // How many Act calls are running inside one another.
    int depth = 0;

    // Gives 0 to n - 1. n must be at least 1, since the distribution needs a range that isn't
    // reversed; callers choosing from a list check for an empty one first.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    template <class T>
    T* Any(const Registry<T>& r) {
        // Null for an empty registry, so callers must test the result or do something harmless
        // with null, such as delete.
        if (r.empty()) return nullptr;
        return r.items[static_cast<size_t>(Pick(static_cast<int>(r.size())))];
    }
    template <class T>
    T* AnyOf() {
        std::vector<T*> found;
        for (Child* c : children)
            if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
        return found.empty() ? nullptr : found[static_cast<size_t>(Pick(static_cast<int>(found.size())))];
    }
    StrList Items() {
        StrList list;
        // One list in four has 0 to 2 entries, to reach empty and nearly empty boxes; the others
        // have 0 to 39, often more than fit at once.
        const int n = Pick(4) == 0 ? Pick(3) : Pick(40);
        for (int i = 0; i < n; ++i) list.Add(("entry " + std::to_string(i)).c_str());
        return list;
    }

    void NewWidget(FrameWindow* w) {
        // Checked before adding, so there are at most 81 widgets. The null test lets callers pass
        // Any(windows) straight in.
        if (children.size() > 80 || !w) return;
        const int x = Pick(220), y = Pick(160);
        switch (Pick(6)) {
            case 0: {
                auto* s = new Tracked<HzSlider>(&children, x, x + 40 + Pick(120), y, w, Pick(20), Pick(60));
                s->onChange = OnValue;
                break;
            }
            case 1: {
                auto* b = new Tracked<VtScrollBar>(&children, x, y, y + 30 + Pick(100), w, 0, Pick(50));
                b->onChange = OnValue;
                break;
            }
            case 2: {
                auto* b = new Tracked<HzScrollBar>(&children, x, x + 30 + Pick(100), y, w, -Pick(10), Pick(10));
                b->onChange = OnValue;
                break;
            }
            case 3: {
                StrList items = Items();
                auto* l = new Tracked<ListBox>(&children, x, y, x + 20 + Pick(150), y + 20 + Pick(120), w, &items);
                l->onSelect = OnIndex;
                l->onAction = OnIndex;
                break;
            }
            case 4: {
                StrList items = Items();
                // The starting selection runs from -2 to 5, so it may lie outside a short list;
                // CheckConsistent later requires it to be within -1 to count - 1.
                auto* c = new Tracked<ComBox>(&children, x, y, 20 + Pick(120), 16 + Pick(10), w, &items, Pick(8) - 2);
                c->onSelect = OnIndex;
                if (Pick(2)) c->onOpen = OnItems;
                break;
            }
            default:
                // A window gets a menu only while it has none, so this choice often adds nothing.
                if (w->menu == nullptr) new Tracked<Menu>(&children, w, &root);
                break;
        }
    }
    void NewWindow() {
        if (windows.size() >= 5) return;
        auto* w = new SoakWindow(&windows, Pick(300), Pick(200), 200 + Pick(200), 150 + Pick(150), h->desktop);
        const int n = 1 + Pick(6);
        for (int i = 0; i < n; ++i) NewWidget(w);
        if (Pick(2)) w->Activate();
    }
    // Does one random thing, often from within a widget's callback, so the widget or window being
    // deleted may be the very one whose code is still running.
    void Act() {
        switch (Pick(14)) {
            case 0: delete Any(children); return;
            case 1: delete Any(windows); return;
            case 2: NewWidget(Any(windows)); return;
            case 3: NewWindow(); return;
            case 4: if (SoakWindow* w = Any(windows)) w->Activate(); return;
            case 5: if (SoakWindow* w = Any(windows)) w->Hide(); return;
            case 6: if (ComBox* c = AnyOf<ComBox>()) c->Open(); return;
            case 7: if (ComBox* c = AnyOf<ComBox>()) c->Close(); return;
            case 8:
                if (ComBox* c = AnyOf<ComBox>()) {
                    // Replaces the items and then sets a selection from -1 to 4 that may lie past
                    // the new end, leaving Update to deal with both. The drop-down may be open
                    // meanwhile.
                    c->items->Clear();
                    StrList fresh = Items();
                    for (int i = 0; i < fresh.Count(); ++i) c->items->Add(fresh.Get(i)->Text());
                    c->selected = Pick(6) - 1;
                    c->Update();
                }
                return;
            case 9:
                if (ListBox* l = AnyOf<ListBox>()) {
                    // The list box isn't told about the change, so it has to notice by itself at
                    // its next scan.
                    if (Pick(2)) l->items->Clear();
                    else l->items->Add("added");
                }
                return;
            case 10: if (Child* c = Any(children)) { if (Pick(2)) c->Hide(); else c->Show(); } return;
            case 11: if (Child* c = Any(children)) c->SetFocus(); return;
            case 12: h->desktop->CloseAllPopups(); return;
            // Swaps the drop-down's choose callback while it is open.
            case 13: if (FlyListBox* drop = OpenDrop()) drop->onChoose = OnChoose; return;
        }
    }
    // The newest pop-up when it is a drop-down.
    FlyListBox* OpenDrop() const {
        if (!h->desktop->popups->last) return nullptr;
        return dynamic_cast<FlyListBox*>(h->desktop->popups->last->As<FlyObj>());
    }
};

void Callback() {
    World* w = gWorld;
    // Act runs at depths 0 to 3, so at most four calls nest; deeper callbacks return without being
    // counted.
    if (!w || w->depth > 3) return;  // a callback's Act may run others; keep it finite
    ++w->callbacks;
    // Two callbacks in three only count, so widgets live long enough to be used.
    if (w->Pick(3) != 0) return;
    ++w->depth;
    w->Act();
    --w->depth;
}

void OnItems(StrList* items) {
    if (gWorld && gWorld->Pick(2)) items->Add("refilled");
    // Comes last because it may delete the combo box that is just opening, after which items must
    // not be touched.
    Callback();
}

// Every open drop-down belongs to a live, open combo box, or to none any more.
void CheckConsistent(World& world, int frame) {
    // A failed ASSERT here leaves only this function, so the main loop has to ask for fatal
    // failures itself.
    Desktop* d = world.h->desktop;
    ASSERT_TRUE(d->kit->mouseFree == 0 || d->kit->mouseFree == 1) << frame;
    std::set<FlyObj*> popups;
    for (ListNode* n = d->popups->first; n; n = n->next) popups.insert(n->As<FlyObj>());
    for (Child* c : world.children) {
        if (auto* box = dynamic_cast<ComBox*>(c)) {
            // While the items are marked changed, the box hasn't caught up with them and its
            // selection may still be out of range.
            if (!box->items->changed) {
                ASSERT_GE(box->selected, -1) << frame;
                ASSERT_LT(box->selected, box->items->Count()) << frame;
            }
            if (box->isOpen && !box->dropClosed) {
                ASSERT_TRUE(popups.count(box->drop)) << "an open box whose list went, frame " << frame;
            }
        }
        // A list follows its items at its next scan; once it has, its selection lies in them.
        if (auto* list = dynamic_cast<ListBox*>(c); list && !list->items->changed) {
            ASSERT_GE(list->selected, -1) << frame;
            ASSERT_LT(list->selected, list->items->Count()) << frame;
            ASSERT_GE(list->first, 0) << frame;
        }
        if (auto* slider = dynamic_cast<HzSlider*>(c)) {
            ASSERT_TRUE(slider->min <= slider->value && slider->value <= slider->max) << frame;
        }
    }
}

// The parameter is the seed of the random generator.
class RangesSoak : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RangesSoak, RandomInputAndCallbacksThatDestroyAndCreate) {
    GuiHarness h;
    ASSERT_TRUE(h.ok) << h.error;
    World world;
    world.rng.seed(GetParam());
    world.h = &h;
    gWorld = &world;
    for (int i = 0; i < 3; ++i) world.NewWindow();
    // Mirrors the left button, which may stay down over many frames while the widget under it is
    // hidden or destroyed.
    bool left = false;
    int upFrames = 0;
    int dropFrames = 0, menuFrames = 0;
    static const uint8_t keys[] = {0xD0, 0xC8, 0xD1, 0xC9, 0xC7, 0xCF, 0xCB, 0xCD, 0x1C, 0x01, 0x0F, 0x50};
    for (int frame = 0; frame < 3000; ++frame) {
        if (world.windows.empty() || world.Pick(50) == 0) world.NewWindow();
        if ((h.desktop->ActiveWindow() == nullptr && world.Pick(3) == 0) || world.Pick(80) == 0) {
            if (SoakWindow* w = world.Any(world.windows)) w->Activate();
        }
        if (FrameWindow* active = h.desktop->ActiveWindow()) {
            int count = 0;
            // Adds 1 for each visible child. Below three the active window gets another widget,
            // because random deletes and hides would otherwise leave nothing to click.
            for (ListNode* n = active->children->first; n; n = n->next) count += n->As<Child>()->visible;
            if (count < 3) world.NewWidget(active);
        }
        // The mouse goes where things happen: into open pop-ups, onto widgets, or anywhere.
        switch (world.Pick(12)) {
            case 0:
            case 1:
                if (ListNode* p = h.desktop->popups->last) {
                    const FlyObj* f = p->As<FlyObj>();
                    // Picks an offset from 0 to the full width and height, so the edges are hit as
                    // well.
                    h.MoveTo(f->x1 + world.Pick(f->width + 1), f->y1 + world.Pick(f->height + 1));
                }
                break;
            case 2:
            case 3:
                if (FrameWindow* a = h.desktop->ActiveWindow()) {
                    if (ListNode* n = a->children->first) {
                        const Child* c = n->As<Child>();
                        h.MoveTo(guitest::ClientToDesktopX(a, c->x1 + world.Pick(c->x2 - c->x1 + 1)),
                                 guitest::ClientToDesktopY(a, c->y1 + world.Pick(c->y2 - c->y1 + 1)));
                    }
                }
                break;
            case 4: h.MoveTo(world.Pick(640), world.Pick(480)); break;
            case 5:
            case 6:
                if (left) h.Release();
                else h.Press();
                left = !left;
                break;
            case 7:
            case 8: h.TypeKey(keys[world.Pick(static_cast<int>(sizeof keys))]); break;
            case 9: h.Press(guitest::kRight); h.Release(guitest::kRight); break;
            default: break;
        }
        // From 0 to 29, so some frames run with no time passed.
        h.Tick(static_cast<uint32_t>(world.Pick(30)));
        h.Frame();
        CheckConsistent(world, frame);
        if (h.desktop->popups->last) {
            // Pop-ups that aren't drop-downs are counted as menus.
            if (dynamic_cast<FlyListBox*>(h.desktop->popups->last->As<FlyObj>())) ++dropFrames;
            else ++menuFrames;
        }
        // Stops at the first broken frame, whose number is in the message, instead of repeating
        // the failure for the rest of the run.
        if (::testing::Test::HasFatalFailure()) break;
        upFrames = left ? 0 : upFrames + 1;
        // A widget gets three frames in a row with the button up to let go of the mouse, and an
        // open pop-up may go on holding it. Released in frame 10, the earliest check is in frame
        // 12.
        if (upFrames >= 3 && h.desktop->popups->IsEmpty()) {
            ASSERT_EQ(h.desktop->kit->mouseFree, 1) << "frame " << frame;
        }
    }
    // Without these minimums a run in which hardly anything happened would pass as well.
    EXPECT_GT(world.callbacks, 100) << "the callbacks hardly ran";
    EXPECT_GT(dropFrames, 0) << "no drop-down was ever open";
    EXPECT_GT(dropFrames + menuFrames, 50) << "the pop-ups were hardly open";
    // Done by hand while world and gWorld still exist, because the widgets' destructors take
    // themselves out of its registries. World is declared after h and so would be destroyed before
    // it.
    delete h.desktop;
    // Leaves the harness no pointer to the deleted desktop.
    h.desktop = nullptr;
    gWorld = nullptr;
    // Nothing but the desktop's own destruction emptied these, so a window or widget it missed
    // shows up here.
    EXPECT_TRUE(world.windows.empty());
    EXPECT_TRUE(world.children.empty());
}

// Each seed is a test of its own, so a failure names the seed to run again.
INSTANTIATE_TEST_SUITE_P(Seeds, RangesSoak, ::testing::Values(1u, 2u, 3u, 4242u));

}  // namespace
