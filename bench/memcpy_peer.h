// The peer most benchmarks here are measured against: a memcpy of the same bytes, timed in the
// same run so that the ratio holds on any machine.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace vorn_bench {

// Best per-copy time of a memcpy of `bytes` between two warm buffers, in seconds.
inline double MemcpySeconds(size_t bytes) {
    static std::map<size_t, double> cache;
    if (auto it = cache.find(bytes); it != cache.end()) return it->second;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    double best = 1e30;
    for (int round = 0; round < 15; ++round) {
        const auto start = std::chrono::steady_clock::now();
        constexpr int copies = 20;
        for (int i = 0; i < copies; ++i) {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / copies);
    }
    cache[bytes] = best;
    return best;
}

}  // namespace vorn_bench
