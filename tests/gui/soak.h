// What the soak tests share: registries of the live objects a run has made, and the dice that
// pick among them, so that a seed replays the same run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace guitest {

// Live objects in creation order, so that a seed replays the same run in every build (an order
// by address would not).
template <class T>
struct Registry {
    std::vector<T*> items;
    void insert(T* t) { items.push_back(t); }
    void erase(T* t) { items.erase(std::remove(items.begin(), items.end(), t), items.end()); }
    bool count(const T* t) const { return std::find(items.begin(), items.end(), t) != items.end(); }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};

struct Dice {
    std::mt19937 rng;
    explicit Dice(uint32_t seed) : rng(seed) {}

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    template <class T>
    T* Any(const Registry<T>& r) {
        if (r.empty()) return nullptr;
        return r.items[static_cast<size_t>(Pick(static_cast<int>(r.size())))];
    }
};

}  // namespace guitest
