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
        put(s, base_ + std::int64_t(items_.size()));
        items_.push_back(&s);
    }

    void push_front_slot(ListSlot& s) {
        leave(s);
        if (front_ == base_) {
            // Room in front, as much again as the list holds.
            const std::size_t room = items_.size() < 8 ? 8 : items_.size();
            items_.insert(items_.begin(), room, nullptr);
            base_ -= std::int64_t(room);
        }
        put(s, --front_);
        items_[std::size_t(front_ - base_)] = &s;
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
        struct Pop {
            SlotListBase& list;
            Guard* guard;
            ~Pop() { list.end_walk(guard); }
        } pop{*this, &g};
        constexpr std::int64_t distance = 8;
        for (;;) {
            g.next = next_live(current + 1);
            if (const std::int64_t p = current + distance; p < end()) {
                if (ListSlot* s = at(p)) ahead(*s);
            }
            f(*at(current));
            current = g.next;
            if (current == none) break;
        }
    }

    // Takes every element out; the walks in progress end.
    void clear_slots() {
        for (ListSlot* s : items_)
            if (s) s->owner_ = nullptr;
        for (Guard* g = guards_; g; g = g->prev) g->next = none;
        items_.clear();
        base_ = front_ = 0;
        live_ = 0;
    }

    // An unguarded pass: f must not change the list.
    template <class F>
    void for_each_slot(F&& f) const {
        for (std::int64_t p = front_; p < end(); ++p)
            if (ListSlot* s = at(p)) f(*s);
    }

private:
    friend class ListSlot;

    // A walk in progress: where it goes next (none when nowhere).
    struct Guard {
        std::int64_t next;
        Guard* prev;
    };

    std::int64_t end() const { return base_ + std::int64_t(items_.size()); }
    ListSlot* at(std::int64_t p) const { return items_[std::size_t(p - base_)]; }

    std::int64_t next_live(std::int64_t p) const {
        for (; p < end(); ++p)
            if (at(p)) return p;
        return none;
    }

    void put(ListSlot& s, std::int64_t p) {
        s.owner_ = this;
        s.pos_ = p;
        ++live_;
    }

    void remove_slot(ListSlot& s) {
        const std::int64_t p = s.pos_;
        items_[std::size_t(p - base_)] = nullptr;
        s.owner_ = nullptr;
        --live_;
        for (Guard* g = guards_; g; g = g->prev)
            if (g->next == p) g->next = next_live(p + 1);
        if (!guards_) squeeze();
    }

    void end_walk(Guard* g) {
        for (Guard** p = &guards_; *p; p = &(*p)->prev)
            if (*p == g) {
                *p = g->prev;
                break;
            }
        if (!guards_) squeeze();
    }

    // Drops the holes once they outnumber the elements (no walk is running).
    void squeeze() {
        const std::size_t holes = std::size_t(end() - front_) - live_;
        if (holes <= live_ + 16) return;
        std::size_t n = 0;
        for (std::int64_t p = front_; p < end(); ++p)
            if (ListSlot* s = at(p)) {
                s->pos_ = std::int64_t(n);
                items_[n++] = s;
            }
        items_.resize(n);
        base_ = front_ = 0;
    }

    std::vector<ListSlot*> items_;  // items_[i] holds the element at place base_ + i, or a hole
    std::int64_t base_ = 0;         // the place of items_[0]
    std::int64_t front_ = 0;        // the first place in use: the ones before are room in front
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

    // An unguarded read-only pass, for code that changes nothing.
    template <class F>
    void for_each(F&& f) const {
        for_each_slot([&](ListSlot& s) { f(elem(s)); });
    }

    // Takes every element out (the elements themselves are untouched).
    void clear() { clear_slots(); }

    static ListSlot& hook(T& e) { return static_cast<SlotHook<Tag>&>(e); }
    static T& elem(ListSlot& s) { return static_cast<T&>(static_cast<SlotHook<Tag>&>(s)); }
};

}  // namespace qar
