// A growable array of plain values that reports a failed allocation instead of throwing: the
// libraries return 0 from an operation that runs out of memory, they do not end the program.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T>
class HeapArray {
    static_assert(std::is_trivially_copyable_v<T>, "HeapArray holds plain values only");

public:
    HeapArray() = default;
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;
    ~HeapArray() { std::free(data_); }

    // Sets the size to n, keeping the first elements; new elements are left unset. On failure
    // the array is unchanged and false is returned.
    bool Resize(size_t n) {
        if (n > capacity_) {
            if (n > SIZE_MAX / sizeof(T)) return false;
            void* grown = std::realloc(data_, n * sizeof(T));
            if (grown == nullptr) return false;
            data_ = static_cast<T*>(grown);
            capacity_ = n;
        }
        size_ = n;
        return true;
    }
    // n copies of value.
    bool Assign(size_t n, T value) {
        if (!Resize(n)) return false;
        for (size_t i = 0; i < n; ++i) data_[i] = value;
        return true;
    }
    // Appends count values; false (and nothing appended) when the memory is not there.
    bool Append(const T* values, size_t count) {
        const size_t at = size_;
        if (count > SIZE_MAX - at || !Reserve(at + count)) return false;
        if (count != 0) std::memcpy(data_ + at, values, count * sizeof(T));
        size_ = at + count;
        return true;
    }
    bool Reserve(size_t n) {
        const size_t keep = size_;
        if (!Resize(n > keep ? n : keep)) return false;
        size_ = keep;
        return true;
    }
    void Clear() { size_ = 0; }

    T* Data() { return data_; }
    const T* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
