#include "campaign/Unlock.hpp"

#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "shell/Storage.hpp"
#include "shell/log.hpp"

namespace qar {

const std::array<const char*, 32> Unlock::unlockables = {
    "Copier",     "Onion",     "Evom",      "Drone",   "GrillM",    "Pea",      "PManip",   "Sw",
    "OFloor",     "BBomb",     "CLockdown", "HappyDoor", "SadDoor", "Safety",   "Negotiator", "Mimic",
    "Antimimic",  "Shy",       "MirFSS",    "MirBSS",  "RedLego",   "BlueLego", "PProtect", "Warg",
    "IWarg",      "ShiftOn",   "ShiftOff",  "Team1",   "Team2",     "Team1Lock", "Team2Lock", "TeamTurner",
};

namespace {

// The kind of a table name ("Copier" is an older name of a kind), null for
// a table kind that this build does not register.
Archetype* lookup(const std::string& name) {
    try {
        return Archetype::get(name);
    } catch (const Archetype::Missing&) {
        return nullptr;
    }
}

// The kind of a name read from the store, without a message for a name
// that is no registered kind.
Archetype* lookup_stored(const std::string& name) {
    if (Archetype* a = Archetype::find(name)) return a;
    for (const char* table_name : Unlock::unlockables)
        if (name == table_name) return lookup(name);
    return nullptr;
}

}  // namespace

void Unlock::init() {
    for (const char* name : unlockables)
        if (Archetype* a = lookup(name)) a->lock_state = Archetype::Locked;
    for (Archetype* a : Archetype::get_all())
        if (a->category == "Hidden") a->lock_state = Archetype::Hidden;

    std::istringstream in(g_progress.get_string("U"));
    for (std::string name; in >> name;) {
        Archetype* a = lookup_stored(name);
        if (a && a->lock_state == Archetype::Locked) a->lock_state = Archetype::Available;
    }
}

std::string Unlock::unlocked_text() {
    std::string text;
    for (const char* name : unlockables) {
        const Archetype* a = lookup(name);
        if (!a || a->lock_state != Archetype::Available) continue;
        if (!text.empty()) text += ' ';
        text += name;
    }
    return text;
}

void Unlock::level_won(Level level, Map* map) {
    if (level.kind() != Level::BuiltIn || !map) return;
    MapUtils::for_all_entities(map, [](Entity& e) {
        Archetype* a = const_cast<Archetype*>(e.get_archetype());
        if (!a || a->lock_state != Archetype::Locked) return;
        log << "Unlock " << a->name << "\n";
        a->lock_state = Archetype::Available;
        g_progress.set("U", unlocked_text());
    });
}

}  // namespace qar
