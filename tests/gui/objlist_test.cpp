// ObjList and ChildList: order, look-up, and removal from inside running walks.
#include "gui/objlist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each value equals its index, so a list's contents can be written as numbers while the lists
// themselves hold addresses.
int items[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Reads the list once through next and once through previous, putting each backward item at the
// front so that both results have the same order. A removal that mends only one direction fails
// here.
template <class List>
std::vector<int> Order(const List& list) {
    std::vector<int> out;
    for (ListNode* n = list.first; n; n = n->next) out.push_back(*n->As<int>());
    std::vector<int> back;
    for (ListNode* n = list.last; n; n = n->previous) back.insert(back.begin(), *n->As<int>());
    EXPECT_EQ(out, back) << "forward and backward links disagree";
    return out;
}

TEST(ObjListTest, AppendContainsAndRemove) {
    ObjList list;
    EXPECT_TRUE(list.IsEmpty());
    for (int i = 1; i <= 3; ++i) ASSERT_NE(list.Append(&items[i]), nullptr);
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(Order(list), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(list.Contains(&items[2]));
    EXPECT_FALSE(list.Contains(&items[4]));
    EXPECT_TRUE(list.RemoveItem(&items[1]));
    EXPECT_TRUE(list.RemoveItem(&items[3]));
    // Already removed: the second attempt reports false and leaves the list as it was.
    EXPECT_FALSE(list.RemoveItem(&items[3]));
    EXPECT_EQ(Order(list), (std::vector<int>{2}));
    // Takes the node, not the item. It is the last one left, so both ends of the list must become
    // null.
    list.Remove(list.first);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.last, nullptr);
}

// One removal scenario over a list of 1 to 5, run against both list types. For "itself then the
// next", standing on 2 removes 2 and 3, so the walk goes on to 4: visited is 1, 2, 4, 5 and left
// is 1, 4, 5.
struct WalkCase {
    const char* name;
    int visiting;              // when this item is visited...
    std::vector<int> removes;  // ...these go, in this order
    std::vector<int> visited;
    std::vector<int> left;
};

const WalkCase kWalkCases[] = {
    {"itself", 2, {2}, {1, 2, 3, 4, 5}, {1, 3, 4, 5}},
    {"the next one", 2, {3}, {1, 2, 4, 5}, {1, 2, 4, 5}},
    {"itself then the next", 2, {2, 3}, {1, 2, 4, 5}, {1, 4, 5}},
    {"the next then itself", 2, {3, 2}, {1, 2, 4, 5}, {1, 4, 5}},
    {"an earlier one", 4, {1}, {1, 2, 3, 4, 5}, {2, 3, 4, 5}},
    {"the first, itself", 1, {1}, {1, 2, 3, 4, 5}, {2, 3, 4, 5}},
    {"the last, itself", 5, {5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4}},
    {"everything", 3, {1, 2, 3, 4, 5}, {1, 2, 3}, {}},
};

TEST(ObjListTest, RemovalInsideAWalkKeepsItGoing) {
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(c.name);
        ObjList list;
        for (int i = 1; i <= 5; ++i) list.Append(&items[i]);
        std::vector<int> visited;
        // The cursor belongs to the list rather than to a local variable, so that RemoveItem can
        // correct it when the node it stands on goes.
        for (list.Begin(); list.walk.cursor; list.Advance()) {
            // Read before any removal, since the cursor may no longer stand on this node
            // afterwards.
            const int v = *list.walk.cursor->As<int>();
            visited.push_back(v);
            if (v == c.visiting)
                for (int r : c.removes) list.RemoveItem(&items[r]);
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(Order(list), c.left);
    }
}

TEST(ChildListTest, RemovalInsideEitherWalkKeepsBothGoing) {
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(c.name);
        ChildList list;
        for (int i = 1; i <= 5; ++i) list.Append(&items[i]);
        std::vector<int> visited;
        // The scan walks with b; the removal happens inside a sibling walk on a, as a widget
        // callback would do it.
        for (list.BeginB(); list.b.cursor; list.AdvanceB()) {
            const int v = *list.b.cursor->As<int>();
            visited.push_back(v);
            // The inner walk runs only while the scan stands on the chosen item, so both cursors
            // are on the same node when the removals happen.
            if (v != c.visiting) continue;
            std::vector<int> siblings;
            for (list.BeginA(); list.a.cursor; list.AdvanceA()) {
                const int w = *list.a.cursor->As<int>();
                siblings.push_back(w);
                if (w == v)
                    for (int r : c.removes) list.RemoveItem(&items[r]);
            }
            // The sibling walk went through to v and then on over what was left after it.
            std::vector<int> expectedSiblings;
            // Items up to v were visited before anything was removed, so they count even if they
            // are gone now. For "everything" with v = 3 this gives 1, 2, 3 and the next loop adds
            // nothing.
            for (int x = 1; x <= v; ++x) expectedSiblings.push_back(x);
            for (int x : c.left)
                if (x > v) expectedSiblings.push_back(x);
            EXPECT_EQ(siblings, expectedSiblings);
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(Order(list), c.left);
    }
}

TEST(ChildListTest, SiblingWalkSeesWhatIsLeft) {
    ChildList list;
    for (int i = 1; i <= 4; ++i) list.Append(&items[i]);
    list.BeginB();
    list.AdvanceB();  // the scan stands on 2
    std::vector<int> siblings;
    for (list.BeginA(); list.a.cursor; list.AdvanceA()) {
        const int w = *list.a.cursor->As<int>();
        siblings.push_back(w);
        // Here the cursors differ: a stands on 1 and its next node goes, while b loses the very
        // node it stands on.
        if (w == 1) list.RemoveItem(&items[2]);  // the one the scan stands on
    }
    EXPECT_EQ(siblings, (std::vector<int>{1, 3, 4}));
    // The scan's next step is the node after the removed one, visited once.
    list.AdvanceB();
    // Had the removal moved b straight on to 3 without noting it, the advance above would have
    // skipped to 4.
    ASSERT_NE(list.b.cursor, nullptr);
    EXPECT_EQ(*list.b.cursor->As<int>(), 3);
    list.AdvanceB();
    ASSERT_NE(list.b.cursor, nullptr);
    EXPECT_EQ(*list.b.cursor->As<int>(), 4);
    list.AdvanceB();
    EXPECT_EQ(list.b.cursor, nullptr);
}

}  // namespace
