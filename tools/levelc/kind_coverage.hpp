#pragma once
// The kinds a player should have met once the built-in levels are played:
// every kind that the editor's palette offers and every kind that a level
// script of the campaign acts on. Shared by the level check test and
// `qartool level check`.
#include <set>
#include <string>
#include <vector>

#include "campaign/Quest.hpp"
#include "editor/Palette.hpp"
#include "engine/Archetype.hpp"

namespace qar::levels {

inline std::set<std::string> kinds_to_cover() {
    std::set<std::string> kinds;
    for (const LayoutSpec& spec : layout_specs) {
        if (spec.name.empty() || spec.name[0] == '!') continue;  // a setting
        const Archetype* kind = Archetype::find(spec.name);
        if (!kind) {
            try {
                kind = Archetype::get(spec.name);  // an older name of a kind ("Copier")
            } catch (const Archetype::Missing&) {
                continue;
            }
        }
        if (kind && kind->category != "Hidden") kinds.insert(kind->name);
    }
    for (const std::string& name : Quest::script_kinds()) kinds.insert(name);
    return kinds;
}

// The kinds to cover that no level in `used` shows, in name order.
inline std::vector<std::string> unused_kinds(const std::set<std::string>& used) {
    std::vector<std::string> unused;
    for (const std::string& name : kinds_to_cover())
        if (!used.count(name)) unused.push_back(name);
    return unused;
}

}  // namespace qar::levels
