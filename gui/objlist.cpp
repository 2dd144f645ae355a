// ObjList and ChildList: appending, look-up and removal that moves cursors off the node.
#include "gui/objlist.h"

#include <new>

namespace {

ListNode* AppendNode(ListNode*& first, ListNode*& last, void* item) {
    ListNode* node = new (std::nothrow) ListNode;
    if (!node) return nullptr;
    node->item = item;
    node->previous = last;
    if (last) last->next = node;
    else first = node;
    last = node;
    return node;
}

ListNode* FindItem(ListNode* first, const void* item) {
    for (ListNode* n = first; n; n = n->next)
        if (n->item == item) return n;
    return nullptr;
}

// Every field that points at the node is moved off it before the node goes: a cursor or a next
// field on it moves to the node after it, so a walk in progress carries on with that node.
void UnlinkNode(ListNode*& first, ListNode*& last, ListCursor* const* walks, int walkCount, ListNode* node) {
    if (!node) return;
    if (first == node) first = node->next;
    if (last == node) last = node->previous;
    for (int i = 0; i < walkCount; ++i) {
        if (walks[i]->cursor == node) walks[i]->cursor = node->next;
        if (walks[i]->next == node) walks[i]->next = node->next;
    }
    if (node->previous) node->previous->next = node->next;
    if (node->next) node->next->previous = node->previous;
    delete node;
}

void FreeNodes(ListNode* first) {
    while (first) {
        ListNode* next = first->next;
        delete first;
        first = next;
    }
}

}  // namespace

ObjList::~ObjList() { FreeNodes(first); }
ListNode* ObjList::Append(void* item) { return AppendNode(first, last, item); }
ListNode* ObjList::FindNode(const void* item) const { return FindItem(first, item); }
void ObjList::Remove(ListNode* node) {
    ListCursor* walks[] = {&walk};
    UnlinkNode(first, last, walks, 1, node);
}
bool ObjList::RemoveItem(const void* item) {
    ListNode* node = FindNode(item);
    Remove(node);
    return node != nullptr;
}

ChildList::~ChildList() { FreeNodes(first); }
ListNode* ChildList::Append(void* item) { return AppendNode(first, last, item); }
ListNode* ChildList::FindNode(const void* item) const { return FindItem(first, item); }
void ChildList::Remove(ListNode* node) {
    ListCursor* walks[] = {&a, &b};
    UnlinkNode(first, last, walks, 2, node);
}
bool ChildList::RemoveItem(const void* item) {
    ListNode* node = FindNode(item);
    Remove(node);
    return node != nullptr;
}
