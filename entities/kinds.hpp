#pragma once
// Registration helpers shared by the entity families. Every family registers
// its kinds from one static initialiser; a kind whose rules are all its
// base's is the base plus its own archetype (Plain<Base, "Name">), so the
// families that differ only by name are written once.
#include <algorithm>
#include <cstddef>

#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/SimpleTile.hpp"

namespace qar::ent {

// A kind name usable as a template argument.
template <std::size_t N>
struct KindName {
    char text[N];
    constexpr KindName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// A kind with no rules of its own: everything is Base's.
template <class Base, KindName Name>
class Plain : public Base {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
};

// Registers a flyweight tile kind made by SimpleTile::ctor<T>.
template <class T>
Archetype* register_tile(const char* name, const char* category) {
    return Archetype::create(name, category, &SimpleTile::ctor<T>, nullptr, 0);
}

// Registers an allocated kind made by FatEntity::ctor<T>.
template <class T>
Archetype* register_entity(const char* name, const char* category, Archetype::UseFn use = nullptr,
                           int item_affectors = 0) {
    return Archetype::create(name, category, &FatEntity::ctor<T>, use, item_affectors);
}

// Registers Plain<Base, Name> and keeps its archetype in the kind's own slot.
template <class Base, KindName Name>
Archetype* register_plain_tile(const char* category) {
    using K = Plain<Base, Name>;
    return K::archetype = register_tile<K>(Name.text, category);
}

template <class Base, KindName Name>
Archetype* register_plain_entity(const char* category, Archetype::UseFn use = nullptr, int item_affectors = 0) {
    using K = Plain<Base, Name>;
    return K::archetype = register_entity<K>(Name.text, category, use, item_affectors);
}

// True when e is of the kind a (null a matches nothing).
inline bool is_kind(const Entity& e, const Archetype* a) { return a && e.get_archetype() == a; }

// A kind of another family, looked up by name on first use and kept.
template <KindName Name>
const Archetype* kind() {
    static const Archetype* a = Archetype::get(Name.text);
    return a;
}

}  // namespace qar::ent
