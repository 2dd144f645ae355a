// Tells code that called out to the application whether the object it runs in still exists:
// callbacks may destroy widgets, windows and pop-ups from inside their own scans.
#pragma once

// A guard lives on the stack while a callback runs; the guarded object's destructor ends every
// guard standing on it. Typical use inside a widget:
//   LifeGuard guard(lifeGuards);
//   onChange(state);
//   if (!guard.Alive()) return;  // this widget is gone: touch nothing of it
class LifeGuard {
public:
    explicit LifeGuard(LifeGuard*& head) : head_(&head), next_(head) { head = this; }
    LifeGuard(const LifeGuard&) = delete;
    LifeGuard& operator=(const LifeGuard&) = delete;
    ~LifeGuard() {
        if (!alive_) return;
        for (LifeGuard** p = head_; *p; p = &(*p)->next_) {
            if (*p == this) {
                *p = next_;
                break;
            }
        }
    }
    bool Alive() const { return alive_; }

    // Called by the guarded object's destructor with its list head.
    static void EndAll(LifeGuard*& head) {
        for (LifeGuard* g = head; g; g = g->next_) g->alive_ = false;
        head = nullptr;
    }

private:
    LifeGuard** head_;
    LifeGuard* next_;
    bool alive_ = true;
};
