#pragma once
// An ordered list of listeners. Listeners are kept for the whole run and
// called in the order they subscribed; raising an empty signal does nothing.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace qar {

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    void subscribe(Listener f) { listeners_.push_back(std::move(f)); }
    // A listener that is part of the rules themselves (an entity family's,
    // subscribed as the catalogue registers its kinds): it is called before
    // every other listener, and clear() keeps it.
    void subscribe_rule(Listener f) {
        listeners_.insert(listeners_.begin() + static_cast<std::ptrdiff_t>(rules_), std::move(f));
        ++rules_;
    }

    // Calls the listeners present when raising begins. An empty listener
    // throws std::bad_function_call.
    void raise(Args... args) const {
        const std::size_t n = listeners_.size();
        for (std::size_t i = 0; i < n; ++i) listeners_[i](args...);
    }
    void operator()(Args... args) const { raise(args...); }

    std::size_t size() const { return listeners_.size(); }
    bool empty() const { return listeners_.empty(); }

    // Forgets every listener but the rules' own: for the map's hook lists,
    // which belong to one map, and for views and tests that must start from
    // a clean program state.
    void clear() { listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(rules_), listeners_.end()); }

private:
    std::vector<Listener> listeners_;
    std::size_t rules_ = 0;  // the rules' listeners, first in the list
};

}  // namespace qar
