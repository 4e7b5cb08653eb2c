#pragma once
// Intrusive lists that stay correct while they are walked and changed.
//
// Each element embeds one hook per list it can be in (a base class
// ListHook<Tag>). A list is a circular head; a guarded walk registers a walk
// guard with a chain of guards (WalkGuards). Removing an element through a
// list first moves every guard of that chain that was about to visit it on
// to its successor, so a handler may kill or move any element, the one being
// handled and the next one included. Many lists may share one chain (the
// cells of a map share the map's), which keeps each list to its head: a
// guard only ever points into the list it walks, and an element is in one
// list per hook, so the guards of other lists are never moved. A hook whose
// element is destroyed unlinks itself without touching guards: elements are
// only deleted outside walks.
#include <cstddef>
#include <utility>

namespace qar {

class ListNode {
public:
    ListNode() = default;
    ListNode(const ListNode&) {}  // a copy is never in a list
    ListNode& operator=(const ListNode&) { return *this; }
    ~ListNode() { unlink(); }

    bool is_linked() const { return next_ != nullptr && next_ != this; }

    // Leaves the list without telling any walk guard.
    void unlink() {
        if (next_ && next_ != this) {
            next_->prev_ = prev_;
            prev_->next_ = next_;
        }
        next_ = prev_ = nullptr;
    }

private:
    friend class ListBase;
    ListNode* next_ = nullptr;
    ListNode* prev_ = nullptr;
};

template <class Tag>
class ListHook : public ListNode {};

// The chain of the walks in progress over the lists that share it, innermost
// first.
class WalkGuards {
public:
    WalkGuards() = default;
    WalkGuards(const WalkGuards&) = delete;
    WalkGuards& operator=(const WalkGuards&) = delete;

private:
    friend class ListBase;
    struct Guard {
        ListNode* current;
        ListNode* next;
        Guard* prev;
    };
    Guard* top_ = nullptr;
};

class ListBase {
public:
    ListBase() { head_.next_ = head_.prev_ = &head_; }
    ListBase(const ListBase&) = delete;
    ListBase& operator=(const ListBase&) = delete;
    // No walk is over a list being destroyed: its elements just leave.
    ~ListBase() {
        while (!empty()) head_.next_->unlink();
    }

    bool empty() const { return head_.next_ == &head_; }
    std::size_t size() const {
        std::size_t n = 0;
        for (const ListNode* p = head_.next_; p != &head_; p = p->next_) ++n;
        return n;
    }

    // Moves every element of `other` to the end of this list, in order.
    void splice_back(ListBase& other) {
        if (other.empty()) return;
        ListNode* first = other.head_.next_;
        ListNode* last = other.head_.prev_;
        other.head_.next_ = other.head_.prev_ = &other.head_;
        first->prev_ = head_.prev_;
        head_.prev_->next_ = first;
        last->next_ = &head_;
        head_.prev_ = last;
    }

protected:
    void push_back_node(ListNode& n) {
        n.unlink();
        n.prev_ = head_.prev_;
        n.next_ = &head_;
        head_.prev_->next_ = &n;
        head_.prev_ = &n;
    }

    void push_front_node(ListNode& n) {
        n.unlink();
        n.next_ = head_.next_;
        n.prev_ = &head_;
        head_.next_->prev_ = &n;
        head_.next_ = &n;
    }

    void remove_node(ListNode& n, WalkGuards& guards) {
        if (!n.is_linked()) return;
        for (WalkGuards::Guard* g = guards.top_; g; g = g->prev)
            if (g->next == &n) g->next = n.next_;
        n.unlink();
    }

    ListNode* first_node() const { return empty() ? nullptr : head_.next_; }
    static ListNode* next_node(const ListNode& n) { return n.next_; }
    const ListNode* head() const { return &head_; }

    // Calls f(node) for every node, guarded by `guards`.
    template <class F>
    void walk_nodes(F&& f, WalkGuards& guards) {
        if (empty()) return;
        WalkGuards::Guard g{head_.next_, head_.next_->next_, guards.top_};
        guards.top_ = &g;
        struct Pop {
            WalkGuards& guards;
            WalkGuards::Guard* guard;
            ~Pop() { pop_guard(guards, guard); }
        } pop{guards, &g};
        for (;;) {
            f(*g.current);
            g.current = g.next;
            if (g.current == &head_) break;
            g.next = g.current->next_;
        }
    }

private:
    static void pop_guard(WalkGuards& guards, WalkGuards::Guard* g) {
        for (WalkGuards::Guard** p = &guards.top_; *p; p = &(*p)->prev)
            if (*p == g) {
                *p = g->prev;
                return;
            }
    }

    ListNode head_;
};

// A list of T, linked through T's ListHook<Tag> base, whose guarded walks and
// removals go through a chain of walk guards it shares with other lists.
// T may be incomplete where the list is only declared.
template <class T, class Tag>
class SharedList : public ListBase {
public:
    void push_back(T& e) { push_back_node(hook(e)); }
    void push_front(T& e) { push_front_node(hook(e)); }
    void remove(T& e, WalkGuards& guards) { remove_node(hook(e), guards); }

    T* front() const { return empty() ? nullptr : &elem(*first_node()); }

    // Calls f(T&) for every element in list order; f may change the list
    // through the same guards.
    template <class F>
    void walk(F&& f, WalkGuards& guards) {
        walk_nodes([&](ListNode& n) { f(elem(n)); }, guards);
    }

    // An unguarded read-only pass, for code that changes nothing.
    template <class F>
    void for_each(F&& f) const {
        for (const ListNode* n = first_node(); n && n != head(); n = next_node(*n))
            f(elem(const_cast<ListNode&>(*n)));
    }

    static ListNode& hook(T& e) { return static_cast<ListHook<Tag>&>(e); }
    static T& elem(ListNode& n) { return static_cast<T&>(static_cast<ListHook<Tag>&>(n)); }
};

// A walk-safe list with a chain of walk guards of its own.
template <class T, class Tag>
class IList : public SharedList<T, Tag> {
    using Shared = SharedList<T, Tag>;

public:
    void remove(T& e) { Shared::remove(e, guards_); }

    // Calls f(T&) for every element in list order; f may change the list.
    template <class F>
    void walk(F&& f) {
        Shared::walk(std::forward<F>(f), guards_);
    }

    // Takes every element out (the elements themselves are untouched).
    void clear() {
        while (T* e = this->front()) remove(*e);
    }

private:
    WalkGuards guards_;
};

}  // namespace qar
