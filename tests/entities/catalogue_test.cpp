// The catalogue as a whole: every kind is registered with its category, its
// factory gives the right storage, and a map holding one of every kind
// saves, loads and saves again to the same bytes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "entities/item.hpp"
#include "play.hpp"

namespace qar {
namespace {

const std::set<std::string> categories = {"Blocks", "Mirrors", "Misc",  "Fixtures", "Floors", "Doors",
                                          "Bombs",  "Powerups", "Transport", "Guns", "Enemies", "Hidden"};

TEST(Catalogue, RegistersEveryKindOnceWithAKnownCategory) {
    const auto& all = Archetype::get_all();
    EXPECT_EQ(all.size(), 225u);
    std::map<std::string, int> per_category;
    for (const Archetype* a : all) {
        EXPECT_TRUE(categories.count(a->category)) << a->name << " " << a->category;
        EXPECT_EQ(Archetype::find(a->name), a);
        ++per_category[a->category];
    }
    EXPECT_EQ(per_category["Hidden"], 43);
    EXPECT_EQ(per_category["Floors"], 43);
}

TEST(Catalogue, LegacyNamesLoadAsTheirCurrentKinds) {
    EXPECT_EQ(Archetype::get("Copier")->name, "CopierR");
    EXPECT_EQ(Archetype::get("OneWayU")->name, "OneWayCU");
}

TEST(Catalogue, ItemKindsCarryTheirAffectorValues) {
    const std::map<std::string, int> items = {
        {"PMirFS", 1}, {"PMirBS", 2}, {"PMirO", 4}, {"PManip", 3}, {"Sw", 32}, {"Key", 0},    {"RC", 0},
        {"IBomb", 0},  {"IMine", 0},  {"Missile", 0}, {"PGun", 0}, {"IWarg", 0}, {"PProtect", 0}, {"Pea", 0}};
    int count = 0;
    for (const Archetype* a : Archetype::get_all())
        if (ent::is_item_kind(a)) {
            ++count;
            ASSERT_TRUE(items.count(a->name)) << a->name;
            EXPECT_EQ(a->item_affectors, items.at(a->name)) << a->name;
        }
    EXPECT_EQ(count, 14);
    EXPECT_NE(Archetype::get("IWarg")->use_fn, nullptr);
}

// One of every kind: each tile on its own cell; each list entity on a Floor
// (bullets sparingly: the map's limit applies).
std::string every_kind_map() {
    std::vector<const Archetype*> kinds(Archetype::get_all().begin(), Archetype::get_all().end());
    std::sort(kinds.begin(), kinds.end(), [](auto* a, auto* b) { return a->name < b->name; });
    Map map({16, 15}, {0, 0});
    MapScope scope(&map);
    int i = 0;
    for (const Archetype* a : kinds) {
        const GridRef g{i % 16, i / 16};
        ++i;
        EntityRef r = a->factory(&map, g);
        if (r.kind() == EntityRef::List) {
            Archetype::get("Floor")->spawn(&map, g);
            map.add_entity(r.get_entity_pointer(), true);
        } else {
            map.add_entity(r.get_entity_pointer(), true);
        }
    }
    return save_map_bytes(&map);
}

TEST(Catalogue, AMapOfEveryKindReloadsToTheSameBytes) {
    const std::string bytes = every_kind_map();
    const std::string again = test::resaved(bytes);
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(test::resaved(again), bytes);
}

TEST(Catalogue, EveryKindDecompilesAndCompilesBack) {
    const std::string bytes = every_kind_map();
    std::istringstream in(bytes);
    auto map = load_map(in);
    const std::string text = levels::decompile_level(map.get());
    EXPECT_EQ(levels::compile_level_bytes(text), bytes) << text;
}

}  // namespace
}  // namespace qar
