// The linked lists that hold the toolkit's windows, pop-ups and children. Lists own their nodes,
// never their items, and a removal keeps every running iteration over the list valid.
#pragma once

struct ListNode {
    void* item = nullptr;
    ListNode* next = nullptr;
    ListNode* previous = nullptr;

    template <class T>
    T* As() const {
        return static_cast<T*>(item);
    }
};

// One walk over a list: the node being visited and the one to visit after it. The next node is
// taken before the visit, so the visited node may go away meanwhile:
//   for (list.Begin(); list.walk.cursor; list.Advance()) ...
struct ListCursor {
    ListNode* cursor = nullptr;
    ListNode* next = nullptr;

    void Begin(ListNode* from) {
        cursor = from;
        next = from ? from->next : nullptr;
    }
    void Advance() {
        cursor = next;
        next = cursor ? cursor->next : nullptr;
    }
};

// Windows and pop-ups of a desktop.
class ObjList {
public:
    ListNode* last = nullptr;
    ListNode* first = nullptr;
    ListCursor walk;

    ObjList() = default;
    ObjList(const ObjList&) = delete;
    ObjList& operator=(const ObjList&) = delete;
    ~ObjList();

    ListNode* Append(void* item);  // the new node, or null when memory ran out
    ListNode* FindNode(const void* item) const;
    bool Contains(const void* item) const { return FindNode(item) != nullptr; }
    bool IsEmpty() const { return first == nullptr; }
    void Begin() { walk.Begin(first); }
    void Advance() { walk.Advance(); }
    void Remove(ListNode* node);
    bool RemoveItem(const void* item);
};

// Children of a frame window or a box. Walk b is the per-frame scan; walk a serves walks over
// the siblings made from inside that scan.
class ChildList {
public:
    ListCursor a;
    ListCursor b;
    ListNode* last = nullptr;
    ListNode* first = nullptr;

    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList();

    ListNode* Append(void* item);
    ListNode* FindNode(const void* item) const;
    bool Contains(const void* item) const { return FindNode(item) != nullptr; }
    bool IsEmpty() const { return first == nullptr; }
    void BeginA() { a.Begin(first); }
    void AdvanceA() { a.Advance(); }
    void BeginB() { b.Begin(first); }
    void AdvanceB() { b.Advance(); }
    void Remove(ListNode* node);
    bool RemoveItem(const void* item);
};
