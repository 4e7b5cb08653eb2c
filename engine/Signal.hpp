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

    // Calls the listeners present when raising begins. An empty listener
    // throws std::bad_function_call.
    void raise(Args... args) const {
        const std::size_t n = listeners_.size();
        for (std::size_t i = 0; i < n; ++i) listeners_[i](args...);
    }
    void operator()(Args... args) const { raise(args...); }

    std::size_t size() const { return listeners_.size(); }
    bool empty() const { return listeners_.empty(); }

    // Forgets every listener: for the map's hook lists, which belong to one
    // map, and for tests that must start from a clean program state.
    void clear() { listeners_.clear(); }

private:
    std::vector<Listener> listeners_;
};

}  // namespace qar
