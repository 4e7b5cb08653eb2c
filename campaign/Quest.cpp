#include "campaign/Quest.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "shell/Storage.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {
const char* const k_record = "Quest";
const char* const k_flags = "QuestFlags";
}  // namespace

Quest::Quest() {
    const std::string stored = g_progress.get_string(k_record);
    std::memcpy(record.data(), stored.data(), std::min(stored.size(), record.size()));
    flags = g_progress.get_int(k_flags);
}

void Quest::save() const {
    log << "Save Q\n";
    g_progress.set(k_record, std::string(reinterpret_cast<const char*>(record.data()), record.size()));
    g_progress.set(k_flags, flags);
    g_progress.save();
}

void Quest::begin_level(int n, Map*) { level_ = n; }

void Quest::end_level(int, const LevelResult&, Map*) { save(); }

void Quest::event(int) {
    struct Flag {
        int level;
        int flag;
    };
    static constexpr Flag table[] = {{200, 1}, {201, 2}, {204, 4}, {206, 8}, {210, 16}};
    for (const Flag& f : table) {
        if (f.level != level_) continue;
        flags |= f.flag;
        if (f.level == 200) {
            if (Map* map = Map::current()) {
                const Archetype* unsafe = Archetype::find("Unsafe");
                const Archetype* safe = Archetype::find("Safe");
                // Floors are tiles, one per cell: one pass turns them all.
                if (unsafe && safe) MapUtils::replace_one_per_cell(map, unsafe, safe);
            }
        }
    }
    save();
}

}  // namespace qar
