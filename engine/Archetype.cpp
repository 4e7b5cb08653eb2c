/*
 * Keeps the registry that maps names to archetypes: each kind joins it once at start-up, and
 * loaders, the editor and undo look kinds up in it by name. create builds and registers an
 * Archetype, find and get look one up, and remove takes one out again. spawn and load use the
 * archetype's factory to make entities and hand them to the map. The registry is one heap object
 * reached only through registry().
 */
#include "engine/Archetype.hpp"

#include <boost/unordered_map.hpp>
#include <memory>

#include "engine/Map.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {

struct Registry {
    boost::unordered_map<std::string, Archetype*> by_name;
    std::set<Archetype*> all;
};

// Created on first use: families register from static initialisers in
// whatever order they run.
Registry& registry() {
    // The registry is never deleted, so it stays valid even while other static objects are being
    // destroyed.
    static Registry* r = new Registry;
    return *r;
}

// Maps an old name to its current name; a name not in the table gives null, which get treats as
// unknown.
const char* legacy_name(const std::string& name) {
    static const std::pair<const char*, const char*> table[] = {
        {"Copier", "CopierR"},   {"OneWayR", "OneWayCR"}, {"OneWayL", "OneWayCL"},
        {"OneWayD", "OneWayCD"}, {"OneWayU", "OneWayCU"},
    };
    for (const auto& [old_name, current] : table)
        if (name == old_name) return current;
    return nullptr;
}

}  // namespace

Archetype::Missing::Missing(const std::string& n) : std::runtime_error("Missing Archetype: " + n), name(n) {}

Archetype* Archetype::create(const std::string& name, const char* category, Factory factory, UseFn use_fn,
                             int item_affectors) {
    Registry& r = registry();
    // The check runs before the allocation, so a duplicate keeps the first registration and
    // allocates nothing.
    if (r.by_name.count(name)) throw std::runtime_error("Duplicate archetype: " + name);
    auto* a = new Archetype;
    a->name = name;
    a->category = category ? category : "";
    a->factory = std::move(factory);
    a->use_fn = use_fn;
    a->item_affectors = item_affectors;
    r.by_name[name] = a;
    r.all.insert(a);
    return a;
}

Archetype* Archetype::find(const std::string& name) {
    Registry& r = registry();
    auto it = r.by_name.find(name);
    return it == r.by_name.end() ? nullptr : it->second;
}

Archetype* Archetype::get(const std::string& name) {
    if (Archetype* a = find(name)) return a;
    // A registered name always wins, so the table is consulted only on a miss. Example: an
    // unregistered "OneWayR" resolves to "OneWayCR". If that is missing too, the recursive call
    // logs and throws Missing for "OneWayCR", not for the name asked.
    if (const char* current = legacy_name(name)) return get(current);
    log << " ** ERROR ** Missing Archetype (" << name << ")\n";
    throw Missing(name);
}

const std::set<Archetype*>& Archetype::get_all() { return registry().all; }

// An unknown name returns without effect.
void Archetype::remove(const std::string& name) {
    Registry& r = registry();
    auto it = r.by_name.find(name);
    if (it == r.by_name.end()) return;
    Archetype* a = it->second;
    r.by_name.erase(it);
    r.all.erase(a);
    delete a;
}

EntityRef Archetype::spawn(Map* map, GridRef square) const {
    EntityRef r = factory(map, square);
    // Added with the loading flag false, as a fresh placement; load below passes true.
    map->add_entity(r.get_entity_pointer(), false);
    return r;
}

EntityRef Archetype::load(std::istream& is, Map* map, GridRef square) const {
    EntityRef r = factory(map, square);
    Entity* e = r.get_entity_pointer();
    // load reads the fields and on_load then works from them. The map receives the entity only
    // after both have succeeded.
    try {
        e->load(is, square);
        e->on_load();
    } catch (...) {
        // Not yet in any list: a list entity is freed, a tile leaves its cell.
        if (r.kind() == EntityRef::List)
            delete e;
        else if (r.kind() == EntityRef::Tile)
            map->get_cell(square).tile = 255;
        throw;
    }
    map->add_entity(e, true);
    return r;
}

// A kind without a use function ignores use as an item.
void Archetype::use_as_item(Map* map, Entity* entity) const {
    if (use_fn) use_fn(map, entity);
}

}  // namespace qar
