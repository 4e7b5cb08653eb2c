#pragma once
// Intrusive lists that stay correct while they are walked and changed.
//
// Each element embeds one hook per list it can be in (a base class
// ListHook<Tag>). A list is a circular head plus two chains of walk guards:
// walks that may change the list, and read-only walks. Removing an element
// through the list first moves every guard that was about to visit it on to
// its successor, so a handler may kill or move any element, the one being
// handled and the next one included. A hook whose element is destroyed
// unlinks itself without touching guards: elements are only deleted outside
// walks.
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

    // Leaves the list without telling its walk guards.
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

class ListBase {
public:
    enum Chain { Changing = 0, ReadOnly = 1 };

    ListBase() { head_.next_ = head_.prev_ = &head_; }
    ListBase(const ListBase&) = delete;
    ListBase& operator=(const ListBase&) = delete;
    ~ListBase() { clear(); }

    bool empty() const { return head_.next_ == &head_; }
    std::size_t size() const {
        std::size_t n = 0;
        for (const ListNode* p = head_.next_; p != &head_; p = p->next_) ++n;
        return n;
    }

    // Unlinks every element (the elements themselves are untouched).
    void clear() {
        while (!empty()) remove_node(*head_.next_);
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
    struct WalkGuard {
        ListNode* current;
        ListNode* next;
        WalkGuard* prev;
    };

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

    void remove_node(ListNode& n) {
        if (!n.is_linked()) return;
        for (WalkGuard* chain : guards_)
            for (WalkGuard* g = chain; g; g = g->prev)
                if (g->next == &n) g->next = n.next_;
        n.unlink();
    }

    ListNode* first_node() const { return empty() ? nullptr : head_.next_; }
    static ListNode* next_node(const ListNode& n) { return n.next_; }
    const ListNode* head() const { return &head_; }

    // Calls f(node) for every node, guarded.
    template <class F>
    void walk_nodes(F&& f, Chain chain) {
        if (empty()) return;
        WalkGuard g{head_.next_, head_.next_->next_, guards_[chain]};
        guards_[chain] = &g;
        struct Pop {
            ListBase* list;
            WalkGuard* guard;
            Chain chain;
            ~Pop() { list->pop_guard(guard, chain); }
        } pop{this, &g, chain};
        for (;;) {
            f(*g.current);
            g.current = g.next;
            if (g.current == &head_) break;
            g.next = g.current->next_;
        }
    }

private:
    void pop_guard(WalkGuard* g, Chain chain) {
        for (WalkGuard** p = &guards_[chain]; *p; p = &(*p)->prev)
            if (*p == g) {
                *p = g->prev;
                return;
            }
    }

    ListNode head_;
    WalkGuard* guards_[2] = {nullptr, nullptr};
};

// A walk-safe list of T, linked through T's ListHook<Tag> base. T may be
// incomplete where the list is only declared.
template <class T, class Tag>
class IList : public ListBase {
public:
    void push_back(T& e) { push_back_node(hook(e)); }
    void push_front(T& e) { push_front_node(hook(e)); }
    void remove(T& e) { remove_node(hook(e)); }

    T* front() const { return empty() ? nullptr : &elem(*first_node()); }

    // Calls f(T&) for every element in list order; f may change the list.
    template <class F>
    void walk(F&& f, Chain chain = Changing) {
        walk_nodes([&](ListNode& n) { f(elem(n)); }, chain);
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

}  // namespace qar
