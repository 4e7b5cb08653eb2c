#pragma once
// The registry of entity kinds. Map files, save points, undo records and the
// editor palette name kinds only by archetype name; each entity family
// registers its kinds from its static initialiser.
#include <boost/function.hpp>
#include <iosfwd>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/SimpleTile.hpp"

namespace qar {

class Archetype {
public:
    // A drawing routine; its type belongs to the visuals, which set it when
    // the view starts. The engine only keeps the slot.
    struct Compiled;

    using Factory = boost::function<EntityRef(Map*, GridRef)>;
    using UseFn = void (*)(Map*, Entity*);

    enum LockState { Available = 0, Locked = 1, Hidden = 2 };

    struct Missing : std::runtime_error {
        explicit Missing(const std::string& name);
        std::string name;
    };

    Compiled* compiled = nullptr;
    float pit_depth = 0.0f;
    int lock_state = Available;
    mutable unsigned char tile_index = 255;  // set when a tile kind is first placed
    int item_affectors = 0;
    std::string category;
    std::string name;
    Factory factory;
    UseFn use_fn = nullptr;

    // Registers a kind; a name registered twice throws "Duplicate archetype: <name>".
    static Archetype* create(const std::string& name, const char* category, Factory factory, UseFn use_fn,
                             int item_affectors);

    // The archetype of a name or of a legacy name. An unknown name is logged
    // (" ** ERROR ** Missing Archetype (<name>)") and throws Missing.
    static Archetype* get(const std::string& name);

    // Like get, without the legacy names, the log line or the exception.
    static Archetype* find(const std::string& name);

    // Every registered archetype, ordered by address (stable within one run).
    static const std::set<Archetype*>& get_all();

    // Unregisters and frees one kind: for tests that register kinds of
    // their own. Whatever still points at the archetype must not be used.
    static void remove(const std::string& name);

    // Makes an entity of this kind at the square and adds it to the map.
    EntityRef spawn(Map* map, GridRef square) const;
    // Makes an entity of this kind from its saved record and adds it to the
    // map as loading. A record that fails to read leaves nothing behind.
    EntityRef load(std::istream& is, Map* map, GridRef square) const;
    void use_as_item(Map* map, Entity* entity) const;

private:
    Archetype() = default;
};

}  // namespace qar
