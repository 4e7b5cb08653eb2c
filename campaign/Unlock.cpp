#include "campaign/Unlock.hpp"

#include <map>
#include <string>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "shell/Storage.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

// The progress store ("Progress" in the user folder), loaded at start-up.
SecretStorage g_progress((system::get_user_dir() / "Progress").string());

void Unlock::init() {}

void Unlock::level_won(Level level, Map* map) {
    if (level.kind() != Level::BuiltIn || level.number() == 0 || !map) return;
    std::map<std::string, Archetype*> found;  // logged in name order
    MapScope scope(map);
    MapUtils::for_all_entities(map, [&](Entity& e) {
        const Archetype* a = e.get_archetype();
        if (a && a->lock_state == Archetype::Locked) found.emplace(a->name, const_cast<Archetype*>(a));
    });
    if (found.empty()) return;
    for (auto& [name, a] : found) {
        a->lock_state = Archetype::Available;
        log << "Unlock " << a->name << "\n";
        g_progress.set("Unlocked " + a->name, 1);
    }
    g_progress.save();
}

}  // namespace qar
