// StrList: the chunk chain, cached indexed access, insertion, removal and sorting.
#include "gui/strlist.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Hands back a complete chunk or null. used + free equals capacity, a sum that insertions and
// removals must keep.
StrListChunk* NewChunk(int capacity) {
    StrListChunk* chunk = new (std::nothrow) StrListChunk;
    if (!chunk) return nullptr;
    chunk->items = static_cast<String**>(std::malloc(sizeof(String*) * static_cast<size_t>(capacity)));
    if (!chunk->items) {
        delete chunk;
        return nullptr;
    }
    chunk->capacity = capacity;
    chunk->free = capacity;
    return chunk;
}

// Deletes the Strings as well, but does not unlink the chunk from its neighbours; the caller must
// have read next beforehand.
void FreeChunk(StrListChunk* chunk) {
    for (int i = 0; i < chunk->used; ++i) delete chunk->items[i];
    std::free(chunk->items);
    delete chunk;
}

// Quicksort with the first element of each range as the pivot. The smaller side is sorted by
// recursion and the larger one by the loop, so the depth stays logarithmic even on sorted input.
template <class Slots>
void QuickSort(Slots& slots, int lo, int hi, bool ascending) {
    while (lo < hi) {
        const String* pivot = slots(lo);
        int last = lo;
        for (int j = lo + 1; j <= hi; ++j) {
            const String* item = slots(j);
            // Slots lo + 1 to last sort before the pivot; those after last, up to j, do not.
            // Ascending, 5 3 8 1 becomes 5 3 1 8 with last at 2, and the swap after the loop puts
            // the pivot there: 1 3 5 8. Equal items may change their relative order.
            if (ascending ? *item < *pivot : *item > *pivot) {
                ++last;
                String* t = slots(last);
                slots(last) = slots(j);
                slots(j) = t;
            }
        }
        String* t = slots(lo);
        slots(lo) = slots(last);
        slots(last) = t;
        if (last - lo < hi - last) {
            QuickSort(slots, lo, last - 1, ascending);
            lo = last + 1;
        } else {
            QuickSort(slots, last + 1, hi, ascending);
            hi = last - 1;
        }
    }
}

}  // namespace

StrList::StrList() {
    firstChunk = lastChunk = NewChunk(kChunkSize);
}

StrList::StrList(const char* const* texts, int n) : StrList() {
    for (int i = 0; i < n; ++i) Add(texts[i]);
}

StrList::StrList(StrList&& o) noexcept : StrList() { Exchange(o); }

// After the exchange o holds this list's former items; Clear frees them now instead of when o
// dies. Without the test for itself, a self-move would empty the list.
StrList& StrList::operator=(StrList&& o) noexcept {
    if (this != &o) {
        Exchange(o);
        o.Clear();
    }
    return *this;
}

StrList::~StrList() { FreeAll(); }

void StrList::Exchange(StrList& o) noexcept {
    StrListChunk* f = firstChunk;
    StrListChunk* l = lastChunk;
    StrListChunk* c = currentChunk;
    const int32_t b = currentBase;
    const int32_t n = count;
    const bool ch = changed;
    firstChunk = o.firstChunk;
    lastChunk = o.lastChunk;
    currentChunk = o.currentChunk;
    currentBase = o.currentBase;
    count = o.count;
    changed = o.changed;
    o.firstChunk = f;
    o.lastChunk = l;
    o.currentChunk = c;
    o.currentBase = b;
    o.count = n;
    o.changed = ch;
}

// Each next is read before its chunk is freed. The cached chunk and base must be reset too, or
// Locate would start from freed memory.
void StrList::FreeAll() {
    cursor = firstChunk;
    while (cursor) {
        StrListChunk* next = cursor->next;
        FreeChunk(cursor);
        cursor = next;
    }
    firstChunk = lastChunk = currentChunk = nullptr;
    currentBase = -1;
    count = 0;
}

bool StrList::TakeChanged() {
    const bool was = changed;
    changed = false;
    return was;
}

int StrList::AddString(String* s) {
    if (!s) return -1;
    if (!lastChunk) {
        firstChunk = lastChunk = NewChunk(kChunkSize);
        if (!lastChunk) return -1;
    }
    // The new chunk is linked only once it exists, so a failed allocation leaves the chain intact.
    // Appending shifts no index, so the cached base stays right.
    if (lastChunk->free == 0) {
        StrListChunk* chunk = NewChunk(kChunkSize);
        if (!chunk) return -1;
        chunk->previous = lastChunk;
        lastChunk->next = chunk;
        lastChunk = chunk;
    }
    lastChunk->items[lastChunk->used++] = s;
    --lastChunk->free;
    changed = true;
    return count++;
}

int StrList::Add(const char* s) {
    if (!s) return -1;
    return Add(s, static_cast<int>(std::strlen(s)));
}

int StrList::Add(const char* s, int n) {
    if (!s || n < 0) return -1;
    // The buffer holds at least n + 1 bytes and the text is written straight into it, so s needs
    // no terminator and the item's own changed flag stays clear.
    String* item = new (std::nothrow) String(String::kMinimumSize > n + 1 ? String::kMinimumSize : n + 1);
    if (!item || !item->text) {
        delete item;
        return -1;
    }
    std::memcpy(item->text, s, static_cast<size_t>(n));
    item->text[n] = '\0';
    const int index = AddString(item);
    if (index < 0) delete item;
    return index;
}

// Finds the chunk holding item i and the index of its first item, starting from the cached
// chunk, and caches what it found.
bool StrList::Locate(int i, StrListChunk** chunk, int* base) {
    if (i < 0 || i >= count || !firstChunk) return false;
    StrListChunk* c = currentChunk;
    int b = currentBase;
    if (!c || b < 0) {
        c = firstChunk;
        b = 0;
    }
    // With chunks of 32, 32 and 10 items and the cache on the second (base 32), item 70 steps once
    // to base 64, and Slot then takes place 6 of that chunk.
    while (i >= b + c->used && c->next) {
        b += c->used;
        c = c->next;
    }
    while (i < b && c->previous) {
        c = c->previous;
        b -= c->used;
    }
    if (i < b || i >= b + c->used) return false;
    currentChunk = c;
    currentBase = b;
    *chunk = c;
    *base = b;
    return true;
}

// The pointer leads into the chunk's array, so it goes stale when InsertAt or RemoveAt shifts,
// enlarges or frees that array.
String** StrList::Slot(int i) {
    StrListChunk* chunk;
    int base;
    if (!Locate(i, &chunk, &base)) return nullptr;
    return &chunk->items[i - base];
}

String* StrList::Get(int i) {
    String** slot = Slot(i);
    return slot ? *slot : nullptr;
}

void StrList::Swap(int i, int j) {
    String** a = Slot(i);
    String** b = Slot(j);
    if (!a || !b) return;
    String* t = *a;
    *a = *b;
    *b = t;
    changed = true;
}

int StrList::Find(const char* s, int occurrence) {
    if (!s) return -1;
    if (occurrence >= 0) {
        for (int i = 0; i < count; ++i)
            if (*Get(i) == s && occurrence-- == 0) return i;
    } else {
        // Counts up from the end: with -2 the last match raises it to -1 and the match before that
        // to 0, which is returned.
        for (int i = count - 1; i >= 0; --i)
            if (*Get(i) == s && ++occurrence == 0) return i;
    }
    return -1;
}

// Compares texts, not addresses, so an earlier item with the same text is found before s itself.
int StrList::FindString(const String* s) { return s ? Find(s->Text(), 0) : -1; }

int StrList::InsertAt(int i, String* s) {
    if (!s || i < 0) return -1;
    if (i >= count) return AddString(s);
    StrListChunk* chunk;
    int base;
    if (!Locate(i, &chunk, &base)) return -1;
    // A full chunk grows on its own, from 32 to 40 at first, rather than being split, so the links
    // stay as they are. If realloc fails, the old array is still in place and nothing has changed.
    if (chunk->free == 0) {
        const int capacity = chunk->capacity + kInsertGrowth;
        String** items = static_cast<String**>(std::realloc(chunk->items, sizeof(String*) * static_cast<size_t>(capacity)));
        if (!items) return -1;
        chunk->items = items;
        chunk->capacity = capacity;
        chunk->free = kInsertGrowth;
    }
    const int at = i - base;
    std::memmove(chunk->items + at + 1, chunk->items + at, sizeof(String*) * static_cast<size_t>(chunk->used - at));
    chunk->items[at] = s;
    ++chunk->used;
    --chunk->free;
    ++count;
    changed = true;
    return i;
}

int StrList::InsertAt(int i, const char* s) {
    if (!s || i < 0) return -1;
    String* item = new (std::nothrow) String(s);
    if (!item || !item->text) {
        delete item;
        return -1;
    }
    const int index = InsertAt(i, item);
    if (index < 0) delete item;
    return index;
}

bool StrList::RemoveAt(int i) {
    StrListChunk* chunk;
    int base;
    if (!Locate(i, &chunk, &base)) return false;
    const int at = i - base;
    delete chunk->items[at];
    std::memmove(chunk->items + at, chunk->items + at + 1, sizeof(String*) * static_cast<size_t>(chunk->used - at - 1));
    --chunk->used;
    ++chunk->free;
    --count;
    changed = true;
    // An emptied chunk is unlinked unless it is the only one, which stays for later appends.
    if (chunk->used == 0 && (chunk->previous || chunk->next)) {
        // The cache moves to a neighbour whose first index is still known.
        if (chunk->next) {
            currentChunk = chunk->next;
            currentBase = base;
        } else {
            currentChunk = chunk->previous;
            // With 32 items in the previous chunk, a base of 32 goes back to 0.
            currentBase = base - chunk->previous->used;
        }
        if (chunk->previous) chunk->previous->next = chunk->next;
        else firstChunk = chunk->next;
        if (chunk->next) chunk->next->previous = chunk->previous;
        else lastChunk = chunk->previous;
        std::free(chunk->items);
        delete chunk;
    }
    return true;
}

int StrList::RemoveFirst(const char* s, int occurrence) {
    const int i = Find(s, occurrence);
    if (i >= 0) RemoveAt(i);
    return i;
}

// If s is itself the item found, it is deleted here, and the caller must not use it again.
int StrList::RemoveString(const String* s) {
    const int i = FindString(s);
    if (i >= 0) RemoveAt(i);
    return i;
}

// The first chunk is kept (emptied) so that a list always has one, even when memory is short.
void StrList::Clear() {
    // A fresh first chunk, not the old one: capacity that InsertAt once gave it is not kept.
    FreeAll();
    // On failure both pointers are null, and AddString tries again on the next append.
    firstChunk = lastChunk = NewChunk(kChunkSize);
    changed = true;
}

void StrList::Sort(bool ascending) {
    if (count < 2) return;
    // Sorting a flat copy of the item pointers keeps every access O(1); without memory for it
    // the list's own slots are used.
    String** flat = static_cast<String**>(std::malloc(sizeof(String*) * static_cast<size_t>(count)));
    if (flat) {
        for (int i = 0; i < count; ++i) flat[i] = Get(i);
        auto slots = [flat](int i) -> String*& { return flat[i]; };
        QuickSort(slots, 0, count - 1, ascending);
        // Only pointers change places, so a String obtained from Get stays valid but may have
        // another index.
        for (int i = 0; i < count; ++i) *Slot(i) = flat[i];
        std::free(flat);
    } else {
        // Looking up one slot moves the cache but no array, so references to two slots can be used
        // together.
        auto slots = [this](int i) -> String*& { return *Slot(i); };
        QuickSort(slots, 0, count - 1, ascending);
    }
    changed = true;
}
