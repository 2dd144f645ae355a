// Application callbacks: a function, or any callable carrying the context it needs (a lambda and
// its captures). Empty when not set.
#pragma once

#include <functional>
#include <utility>

template <typename Signature>
using Callback = std::function<Signature>;

// Calls `callback` when it is set, through a copy: a callback may destroy the widget, window or
// dialog that holds it, and the original with it.
template <typename Signature, typename... Args>
void Fire(const Callback<Signature>& callback, Args&&... args) {
    if (!callback) return;
    const Callback<Signature> keep = callback;
    keep(std::forward<Args>(args)...);
}
