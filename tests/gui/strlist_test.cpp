// StrList: chunks, the cached chunk, insertion and removal against a plain model, and sorting.
#include "gui/strlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Reads through Get by index instead of walking the chunks, so a comparison against its result
// also covers index lookup. Each index below Count must give an item, since the result is
// dereferenced unchecked.
std::vector<std::string> Items(StrList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Get(i)->Text());
    return out;
}

// The chain is doubly linked from first to last, its used counts add up to the count, only a
// lone chunk may be empty, and each chunk's free slots match its capacity.
void ExpectSoundChain(const StrList& list) {
    // A fatal failure here returns from this helper only, before the pointer is dereferenced; the
    // calling test carries on.
    ASSERT_NE(list.firstChunk, nullptr);
    EXPECT_EQ(list.firstChunk->previous, nullptr);
    int total = 0;
    // Trails one chunk behind the loop, so after the walk it holds the last chunk reached, which
    // must be the one lastChunk names.
    const StrListChunk* prev = nullptr;
    for (const StrListChunk* c = list.firstChunk; c; c = c->next) {
        EXPECT_EQ(c->previous, prev);
        EXPECT_EQ(c->used + c->free, c->capacity);
        if (c->used == 0) {
            EXPECT_TRUE(c == list.firstChunk && !c->next) << "an empty chunk in a chain";
        }
        total += c->used;
        prev = c;
    }
    EXPECT_EQ(list.lastChunk, prev);
    EXPECT_EQ(total, list.count);
}

TEST(StrListTest, TheThirtyThirdAddStartsASecondChunk) {
    StrList list;
    EXPECT_EQ(list.firstChunk, list.lastChunk);
    EXPECT_EQ(list.firstChunk->capacity, 32);
    // Add returns the new item's index. Items 0 to 31 fill the 32 slots of the first chunk and
    // item 32 opens the second.
    for (int i = 0; i < 33; ++i) ASSERT_EQ(list.Add(std::to_string(i).c_str()), i);
    ASSERT_NE(list.firstChunk, list.lastChunk);
    EXPECT_EQ(list.firstChunk->used, 32);
    EXPECT_EQ(list.lastChunk->used, 1);
    EXPECT_STREQ(list.Get(31)->Text(), "31");
    EXPECT_STREQ(list.Get(32)->Text(), "32");
    // The backward pass crosses the chunk boundary from 32 to 31 and the forward pass from 31 to
    // 32, so stepping between chunks is tried both ways.
    for (int i = 32; i >= 0; --i) ASSERT_STREQ(list.Get(i)->Text(), std::to_string(i).c_str()) << "backward " << i;
    for (int i = 0; i < 33; ++i) ASSERT_STREQ(list.Get(i)->Text(), std::to_string(i).c_str()) << "forward " << i;
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(33), nullptr);
    // The size is that of the buffer, not of the text: "32" has only two characters.
    EXPECT_EQ(list.Get(32)->size, 360);
    ExpectSoundChain(list);
}

TEST(StrListTest, ChangeFlag) {
    StrList list;
    EXPECT_FALSE(list.TakeChanged());
    list.Add("a");
    EXPECT_TRUE(list.TakeChanged());
    EXPECT_FALSE(list.TakeChanged());
    list.Add("b");
    // Drops the flag raised by the second Add, so that the next true can only come from Sort.
    list.TakeChanged();
    // Descending order turns a, b into b, a, so the items really move.
    list.Sort(false);
    EXPECT_TRUE(list.TakeChanged()) << "a reordered list shows differently";
    list.RemoveAt(0);
    EXPECT_TRUE(list.TakeChanged());
    list.Clear();
    EXPECT_TRUE(list.TakeChanged());
    EXPECT_EQ(list.Count(), 0);
    ExpectSoundChain(list);
}

TEST(StrListTest, ClearStartsAgainWithOneChunkOfTheUsualSize) {
    StrList list;
    for (int i = 0; i < StrList::kChunkSize; ++i) list.Add("x");
    list.InsertAt(0, "grown");  // the full first chunk grows in place
    ASSERT_GT(list.firstChunk->capacity, StrList::kChunkSize);
    // With the 33 items already there this makes 129, far more than the grown chunk holds, so
    // Clear has to drop a grown chunk and a chain behind it.
    for (int i = 0; i < 3 * StrList::kChunkSize; ++i) list.Add("y");
    list.Clear();
    ASSERT_NE(list.firstChunk, nullptr);
    EXPECT_EQ(list.firstChunk, list.lastChunk);
    EXPECT_EQ(list.firstChunk->capacity, StrList::kChunkSize);
    EXPECT_EQ(list.firstChunk->used, 0);
    EXPECT_EQ(list.firstChunk->free, StrList::kChunkSize);
    EXPECT_EQ(list.Add("after"), 0);
    EXPECT_STREQ(list.Get(0)->Text(), "after");
    ExpectSoundChain(list);
}

TEST(StrListTest, RemovingTheOnlyItemKeepsOneChunk) {
    StrList list;
    list.Add("only");
    EXPECT_TRUE(list.RemoveAt(0));
    EXPECT_EQ(list.Count(), 0);
    // Two null pointers would pass this as well; the next check rules that out.
    EXPECT_EQ(list.firstChunk, list.lastChunk);
    EXPECT_NE(list.firstChunk, nullptr);
    EXPECT_FALSE(list.RemoveAt(0));
    EXPECT_EQ(list.Add("again"), 0);
    EXPECT_STREQ(list.Get(0)->Text(), "again");
    ExpectSoundChain(list);
}

TEST(StrListTest, NullAndOutOfRangeArgumentsChangeNothing) {
    StrList list;
    list.Add("a");
    // Clears the flag left by Add, so the final check shows that none of the refused calls raised
    // it.
    list.TakeChanged();
    EXPECT_EQ(list.AddString(nullptr), -1);
    EXPECT_EQ(list.Add(nullptr), -1);
    // The cast picks the String overload; a bare nullptr would fit the character pointer overload
    // equally well.
    EXPECT_EQ(list.InsertAt(0, static_cast<String*>(nullptr)), -1);
    EXPECT_EQ(list.InsertAt(-1, "x"), -1);
    EXPECT_FALSE(list.RemoveAt(1));
    EXPECT_FALSE(list.RemoveAt(-1));
    list.Swap(0, 1);
    list.Swap(-1, 0);
    EXPECT_EQ(Items(list), std::vector<std::string>{"a"});
    EXPECT_FALSE(list.TakeChanged());
}

TEST(StrListTest, InsertAtGrowsAFullChunkByEight) {
    StrList list;
    for (int i = 0; i < 32; ++i) list.Add("x");
    // The 32 slots are taken, so the chunk must grow to 40: 33 used and 7 free.
    EXPECT_EQ(list.InsertAt(0, "first"), 0);
    EXPECT_EQ(list.firstChunk, list.lastChunk) << "the item goes into item 0's own chunk";
    EXPECT_EQ(list.firstChunk->capacity, 40);
    EXPECT_EQ(list.InsertAt(99, "end"), 33) << "an index past the end appends";
    EXPECT_STREQ(list.Get(0)->Text(), "first");
    EXPECT_STREQ(list.Get(33)->Text(), "end");
    ExpectSoundChain(list);

    StrList empty;
    EXPECT_EQ(empty.InsertAt(0, new String("s")), 0);
    EXPECT_STREQ(empty.Get(0)->Text(), "s");
}

// Random edits against a vector model, reading back in mixed orders so that the cached chunk
// is exercised after every kind of change.
TEST(StrListTest, RandomEditsMatchAModel) {
    // A fixed seed repeats the same edits on each run, so a failing step can be reproduced.
    std::mt19937 rng(1234);
    StrList list;
    std::vector<std::string> model;
    // Gives each step a text of its own, so an item in the wrong place cannot pass for the right
    // one.
    int serial = 0;
    for (int step = 0; step < 4000; ++step) {
        const int op = static_cast<int>(rng() % 10);
        const int n = static_cast<int>(model.size());
        // Runs from 0 to n inclusive; n itself stands for insertion at the end.
        const int at = n ? static_cast<int>(rng() % static_cast<unsigned>(n + 1)) : 0;
        const std::string text = std::to_string(serial++);
        // Adds and inserts take six draws in ten against three for removal, so the list keeps
        // growing. Adding below three items also keeps the n in the remainders below from being
        // zero.
        if (op < 4 || n < 3) {
            ASSERT_EQ(list.Add(text.c_str()), n);
            model.push_back(text);
        } else if (op < 6) {
            ASSERT_EQ(list.InsertAt(at, text.c_str()), at < n ? at : n);
            model.insert(model.begin() + (at < n ? at : n), text);
        } else if (op < 9) {
            // A position equal to n is past the last item, so it wraps: with n = 5, 5 becomes 0.
            const int i = at % n;
            ASSERT_TRUE(list.RemoveAt(i));
            model.erase(model.begin() + i);
        } else {
            const int i = at % n;
            // May equal i; swapping an item with itself must then leave both sides as they were.
            const int j = static_cast<int>(rng() % static_cast<unsigned>(n));
            list.Swap(i, j);
            std::swap(model[static_cast<size_t>(i)], model[static_cast<size_t>(j)]);
        }
        if (!model.empty()) {
            const int probe = static_cast<int>(rng() % model.size());
            ASSERT_EQ(list.Get(probe)->Text(), model[static_cast<size_t>(probe)]) << "step " << step;
        }
        // The full comparison is costly, so it runs on 16 of the 4000 steps. Reading from the end
        // and inserting at the front gives the model's order again.
        if (step % 250 == 0) {
            ExpectSoundChain(list);
            std::vector<std::string> backward;
            for (int i = list.Count() - 1; i >= 0; --i) backward.insert(backward.begin(), list.Get(i)->Text());
            ASSERT_EQ(backward, model) << "step " << step;
        }
    }
    ASSERT_EQ(Items(list), model);
    ExpectSoundChain(list);
}

TEST(StrListTest, FindOccurrencesAndRemoval) {
    const char* texts[] = {"a", "b", "a", "c", "a"};
    StrList list(texts, 5);
    struct Case {
        const char* s;
        // Counts matches from the front starting at 0, or from the back starting at -1. With "a"
        // at 0, 2 and 4, both 1 and -2 give index 2, while 3 and -4 run out of matches and give
        // -1.
        int occurrence;
        int index;
    } cases[] = {
        {"a", 0, 0}, {"a", 1, 2}, {"a", 2, 4}, {"a", 3, -1}, {"a", -1, 4},
        {"a", -2, 2}, {"a", -4, -1}, {"c", 0, 3}, {"c", -1, 3}, {"z", 0, -1}, {"A", 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(list.Find(c.s, c.occurrence), c.index) << c.s << " " << c.occurrence;
    const String b("b");
    EXPECT_EQ(list.FindString(&b), 1);
    EXPECT_EQ(list.FindString(nullptr), -1);

    // Occurrence -1 takes the last "a", at index 4, so "b" keeps index 1 for the removal that
    // follows.
    EXPECT_EQ(list.RemoveFirst("a", -1), 4);
    EXPECT_EQ(list.RemoveString(&b), 1);
    EXPECT_EQ(list.RemoveFirst("z"), -1);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "a", "c"}));
}

TEST(StrListTest, Sort) {
    using V = std::vector<std::string>;
    // The second row pins down the order: the empty text first, capitals before small letters, a
    // prefix before the longer text, and bytes above 0x7F last, which needs an unsigned
    // comparison.
    struct Case {
        V in;
        V ascending;
    } cases[] = {
        {{"b", "a", "c"}, {"a", "b", "c"}},
        {{"b", "B", "a", "\xE9t\xE9", "ab", ""}, {"", "B", "a", "ab", "b", "\xE9t\xE9"}},
        {{"x", "x", "a", "x", "a"}, {"a", "a", "x", "x", "x"}},
        {{"solo"}, {"solo"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        StrList up;
        StrList down;
        for (const std::string& s : c.in) up.Add(s.c_str()), down.Add(s.c_str());
        up.Sort(true);
        down.Sort(false);
        EXPECT_EQ(Items(up), c.ascending);
        // Equal texts cannot be told apart here, so descending order must be the exact reverse of
        // ascending.
        EXPECT_EQ(Items(down), V(c.ascending.rbegin(), c.ascending.rend()));
    }
}

TEST(StrListTest, SortManyItemsInAnyStartingOrder) {
    // Sorted and reversed input is the quicksort's worst case for a first-item pivot.
    std::mt19937 rng(99);
    std::vector<std::string> random;
    // At most 500 different texts among 3000 items, so there are many duplicates. They sort as
    // text: "10" comes before "9".
    for (int i = 0; i < 3000; ++i) random.push_back(std::to_string(rng() % 500));
    std::vector<std::string> sorted = random;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
    std::vector<std::string> ascendingRun;
    // The letter changes every 1000 items and the number keeps six digits, so text order follows
    // i, from "a100000" to "f105999", and the run is already sorted.
    for (int i = 0; i < 6000; ++i) ascendingRun.push_back(std::string(1, static_cast<char>('a' + i / 1000)) + std::to_string(100000 + i));
    std::vector<std::string> ascendingRunSorted = ascendingRun;
    std::sort(ascendingRunSorted.begin(), ascendingRunSorted.end());
    for (const auto* in : {&random, &sorted, &reversed, &ascendingRun}) {
        StrList list;
        for (const std::string& s : *in) list.Add(s.c_str());
        list.Sort(true);
        // The first three inputs hold the same items in different orders and share one expected
        // result.
        EXPECT_EQ(Items(list), in == &ascendingRun ? ascendingRunSorted : sorted);
        ExpectSoundChain(list);
    }
}

TEST(StrListTest, MovedListsKeepTheirItems) {
    StrList a;
    // Forty items need more than one chunk of 32, so the move has to carry a whole chain.
    for (int i = 0; i < 40; ++i) a.Add(std::to_string(i).c_str());
    StrList b(std::move(a));
    EXPECT_EQ(b.Count(), 40);
    EXPECT_STREQ(b.Get(39)->Text(), "39");
    EXPECT_EQ(a.Count(), 0);  // NOLINT: a moved-from list is still an empty, usable list
    EXPECT_EQ(a.Add("fresh"), 0);
    ExpectSoundChain(a);
    // The target still holds "fresh"; a count of exactly 40 afterwards shows that the item was
    // dropped.
    a = std::move(b);
    EXPECT_EQ(a.Count(), 40);
    EXPECT_EQ(b.Count(), 0);  // NOLINT
    ExpectSoundChain(a);
    ExpectSoundChain(b);
}

}  // namespace
