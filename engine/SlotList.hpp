#pragma once
// Walk-safe ordered lists kept in an array, for the map's lists of what is
// active, which every tick walks whole. A linked list's walk must wait for
// each element before it learns where the next one is; an array names the
// elements ahead, so a walk can fetch them while it handles the current one.
//
// Walks behave exactly as the guarded walks of List.hpp, whose order the
// rules depend on: an element removed before the walk reaches it is not
// visited; one added at the back is visited, unless the walk had already
// taken up the last element when it was added (a walk settles its next
// element before it handles the current one); one added at the front is
// not. A removed element leaves a hole, and the holes are squeezed out
// while no walk is running.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace qar {

class SlotListBase;

// An element's place in one slot list.
class ListSlot {
public:
    ListSlot() = default;
    ListSlot(const ListSlot&) {}  // a copy is never in a list
    ListSlot& operator=(const ListSlot&) { return *this; }
    inline ~ListSlot();

    bool is_linked() const { return owner_ != nullptr; }

private:
    friend class SlotListBase;
    SlotListBase* owner_ = nullptr;
    std::int64_t pos_ = 0;  // the place in the owner's order
};

template <class Tag>
class SlotHook : public ListSlot {};

class SlotListBase {
public:
    SlotListBase() = default;
    SlotListBase(const SlotListBase&) = delete;
    SlotListBase& operator=(const SlotListBase&) = delete;
    // No walk is over a list being destroyed: its elements just leave.
    ~SlotListBase() {
        for (ListSlot* s : items_)
            if (s) s->owner_ = nullptr;
    }

    bool empty() const { return live_ == 0; }
    std::size_t size() const { return live_; }

protected:
    static constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();

    void push_back_slot(ListSlot& s) {
        leave(s);
        if (back_ - base_ == std::int64_t(items_.size())) make_room();
        put(s, back_++);
    }

    void push_front_slot(ListSlot& s) {
        leave(s);
        if (front_ == base_) make_room();
        put(s, --front_);
    }

    // Takes s out of the list it is in; walks that were to visit it next
    // go on with its successor.
    static void leave(ListSlot& s) {
        if (s.owner_) s.owner_->remove_slot(s);
    }

    ListSlot* first_slot() const {
        const std::int64_t p = next_live(front_);
        return p == none ? nullptr : at(p);
    }

    // Calls f(slot) for every element in order, guarded; ahead(slot) is
    // told of an element some places further on, to fetch what f will read.
    template <class F, class A>
    void walk_slots(F&& f, A&& ahead) {
        std::int64_t current = next_live(front_);
        if (current == none) return;
        Guard g{none, guards_};
        guards_ = &g;
        // Walks over one list nest, so the walk ending is the innermost.
        struct Pop {
            SlotListBase& list;
            Guard* guard;
            ~Pop() {
                list.guards_ = guard->prev;
                if (!list.guards_) list.squeeze();
            }
        } pop{*this, &g};
        for (;;) {
            g.next = next_live(current + 1);
            if (const std::int64_t p = current + distance; p < back_) {
                if (ListSlot* s = at(p)) ahead(*s);
            }
            f(*at(current));
            current = g.next;
            if (current == none) break;
        }
    }

    // Takes every element out; the walks in progress end.
    void clear_slots() {
        for (std::int64_t p = front_; p < back_; ++p)
            if (ListSlot* s = at(p)) {
                s->owner_ = nullptr;
                slot(p) = nullptr;
            }
        for (Guard* g = guards_; g; g = g->prev) g->next = none;
        back_ = front_;
        live_ = 0;
    }

    // An unguarded pass: f must not change the list. ahead(slot) as for walks.
    template <class F, class A>
    void for_each_slot(F&& f, A&& ahead) const {
        for (std::int64_t p = front_; p < back_; ++p) {
            if (p + distance < back_) {
                if (ListSlot* s = at(p + distance)) ahead(*s);
            }
            if (ListSlot* s = at(p)) f(*s);
        }
    }

private:
    friend class ListSlot;

    // A walk in progress: where it goes next (none when nowhere).
    struct Guard {
        std::int64_t next;
        Guard* prev;
    };

    static constexpr std::int64_t distance = 8;  // how far ahead walks fetch

    ListSlot*& slot(std::int64_t p) { return items_[std::size_t(p - base_)]; }
    ListSlot* at(std::int64_t p) const { return items_[std::size_t(p - base_)]; }

    std::int64_t next_live(std::int64_t p) const {
        for (; p < back_; ++p)
            if (at(p)) return p;
        return none;
    }

    void put(ListSlot& s, std::int64_t p) {
        s.owner_ = this;
        s.pos_ = p;
        slot(p) = &s;
        ++live_;
    }

    void remove_slot(ListSlot& s) {
        const std::int64_t p = s.pos_;
        slot(p) = nullptr;
        s.owner_ = nullptr;
        --live_;
        for (Guard* g = guards_; g; g = g->prev)
            if (g->next == p) g->next = next_live(p + 1);
        if (!guards_) squeeze();
    }

    // Gives the places in use free room at both ends of the array: the array
    // grows when they fill more than half of it. The places keep their
    // numbers; only base_ says where they are now.
    void make_room() {
        const std::size_t span = std::size_t(back_ - front_);
        const std::size_t size = std::max(items_.size(), 2 * span + 16);
        const std::size_t first = (size - span) / 2;
        if (size == items_.size()) {
            const std::size_t from = std::size_t(front_ - base_);
            if (first < from) {
                std::move(items_.begin() + from, items_.begin() + from + span, items_.begin() + first);
                std::fill(items_.begin() + std::max(first + span, from), items_.begin() + from + span, nullptr);
            } else if (first > from) {
                std::move_backward(items_.begin() + from, items_.begin() + from + span, items_.begin() + first + span);
                std::fill(items_.begin() + from, items_.begin() + std::min(first, from + span), nullptr);
            }
        } else {
            std::vector<ListSlot*> grown(size, nullptr);
            std::copy(items_.begin() + (front_ - base_), items_.begin() + (back_ - base_), grown.begin() + first);
            items_ = std::move(grown);
        }
        base_ = front_ - std::int64_t(first);
    }

    // Drops the holes while no walk is running: in a short list at once, so
    // that the walks of a map where a few actors leave and come back every
    // tick never step over holes; in a long one once they outnumber the
    // elements, so that each removal pays for about one element moved. The
    // elements before the first hole keep their places.
    void squeeze() {
        const std::size_t span = std::size_t(back_ - front_);
        const std::size_t holes = span - live_;
        if (holes == 0 || (span > short_span && holes <= live_ + 16)) return;
        std::int64_t to = front_;
        while (at(to)) ++to;
        for (std::int64_t p = to + 1; p < back_; ++p)
            if (ListSlot* s = at(p)) {
                s->pos_ = to;
                slot(to++) = s;
                slot(p) = nullptr;
            }
        back_ = to;
    }

    static constexpr std::size_t short_span = 32;

    std::vector<ListSlot*> items_;  // items_[i] holds the element at place base_ + i, or a hole
    std::int64_t base_ = 0;         // the place of items_[0]
    std::int64_t front_ = 0;        // the places in use: from front_ up to back_
    std::int64_t back_ = 0;
    std::size_t live_ = 0;
    Guard* guards_ = nullptr;       // the walks in progress, innermost first
};

inline ListSlot::~ListSlot() { SlotListBase::leave(*this); }

// A walk-safe list of T, kept in order through T's SlotHook<Tag> base.
template <class T, class Tag>
class SlotList : public SlotListBase {
public:
    void push_back(T& e) { push_back_slot(hook(e)); }
    void push_front(T& e) { push_front_slot(hook(e)); }
    void remove(T& e) { leave(hook(e)); }

    T* front() const {
        ListSlot* s = first_slot();
        return s ? &elem(*s) : nullptr;
    }

    // Calls f(T&) for every element in order; f may change the list. The
    // walk fetches the start of the elements ahead; ahead(T&), when given,
    // fetches more of them.
    template <class F>
    void walk(F&& f) {
        walk(std::forward<F>(f), [](T& e) { __builtin_prefetch(&e); });
    }
    template <class F, class A>
    void walk(F&& f, A&& ahead) {
        walk_slots([&](ListSlot& s) { f(elem(s)); }, [&](ListSlot& s) { ahead(elem(s)); });
    }

    // An unguarded pass, for code that changes nothing in the list; it
    // fetches ahead as walks do.
    template <class F>
    void for_each(F&& f) const {
        for_each_slot([&](ListSlot& s) { f(elem(s)); }, [](ListSlot& s) { __builtin_prefetch(&elem(s)); });
    }

    // Takes every element out (the elements themselves are untouched).
    void clear() { clear_slots(); }

    static ListSlot& hook(T& e) { return static_cast<SlotHook<Tag>&>(e); }
    static T& elem(ListSlot& s) { return static_cast<T&>(static_cast<SlotHook<Tag>&>(s)); }
};

}  // namespace qar
