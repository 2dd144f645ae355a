// The toolkit's indexed list of Strings, kept in chained chunks so that appending never moves
// an item, with the chunk of the last access cached to make walks by index cheap.
#pragma once

#include <cstdint>

#include "gui/string.h"

struct StrListChunk {
    String** items = nullptr;
    int32_t used = 0;
    int32_t free = 0;  // capacity - used
    int32_t reserved = 0;
    int32_t capacity = 0;
    StrListChunk* next = nullptr;
    StrListChunk* previous = nullptr;
};

class StrList {
public:
    StrListChunk* cursor = nullptr;  // walks the chain while it is freed
    StrListChunk* firstChunk = nullptr;
    StrListChunk* lastChunk = nullptr;
    StrListChunk* currentChunk = nullptr;  // chunk of the last indexed access
    int32_t reserved = 0;
    int32_t currentBase = -1;  // index of currentChunk's first item, -1 when not known
    int32_t count = 0;
    bool changed = false;

    static constexpr int kChunkSize = 32;
    static constexpr int kInsertGrowth = 8;

    StrList();
    StrList(const char* const* texts, int n);
    StrList(StrList&& o) noexcept;
    StrList& operator=(StrList&& o) noexcept;
    StrList(const StrList&) = delete;
    StrList& operator=(const StrList&) = delete;
    ~StrList();

    // Each returns the new item's index, or -1 when memory ran out (or s is null).
    int Add(const char* s);
    int Add(const char* s, int n);  // the first n bytes of s
    int AddString(String* s);       // the list takes s over, except when it returns -1

    int Count() const { return count; }
    bool TakeChanged();
    String* Get(int i);

    void Swap(int i, int j);
    // occurrence 0 is the first match, 1 the second...; -1 is the last, -2 the one before it...
    int Find(const char* s, int occurrence = 0);
    int FindString(const String* s);

    int InsertAt(int i, String* s);  // the list takes s over, except when it returns -1
    int InsertAt(int i, const char* s);
    bool RemoveAt(int i);
    int RemoveFirst(const char* s, int occurrence = 0);
    int RemoveString(const String* s);
    void Clear();
    void Sort(bool ascending);

private:
    void Exchange(StrList& o) noexcept;
    void FreeAll();
    bool Locate(int i, StrListChunk** chunk, int* base);
    String** Slot(int i);
};
