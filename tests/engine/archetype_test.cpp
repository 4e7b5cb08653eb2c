/*
 * Tests the archetype registry: lookups by stored name, including legacy names that resolve to
 * current kinds, a failing lookup that prints an error and throws, refusal of duplicate
 * registration, and removal. It also covers spawning and use-as-item dispatch, loading a record
 * onto a map, and printing entities. Each test that registers an archetype removes it again, so
 * the shared registry keeps only the fixture's kinds. Map loading and spawning happen between
 * map.begin() and map.end().
 */
#include <gtest/gtest.h>

#include <boost/function/function_base.hpp>
#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "test_kinds.hpp"

namespace qar {
namespace {

using testkinds::events;
using testkinds::Thing;

class ArchetypeTest : public testkinds::EngineTest {};

TEST_F(ArchetypeTest, LegacyNamesMapToCurrentKinds) {
    const std::pair<const char*, const char*> table[] = {
        {"Copier", "CopierR"},   {"OneWayR", "OneWayCR"}, {"OneWayL", "OneWayCL"},
        {"OneWayD", "OneWayCD"}, {"OneWayU", "OneWayCU"}, {"Floor", "Floor"},
    };
    // Each row pairs a stored name with the kind that get must return, so "Copier" gives "CopierR"
    // and "Floor" gives itself; streaming the stored name makes a failing row name itself.
    for (const auto& [stored, kind] : table) EXPECT_EQ(Archetype::get(stored)->name, kind) << stored;
}

TEST_F(ArchetypeTest, MissingNamesAreLoggedAndThrown) {
    // get writes its error line to standard output before throwing, so the output is captured to
    // compare it exactly.
    testing::internal::CaptureStdout();
    try {
        Archetype::get("Nonesuch");
        ADD_FAILURE() << "no exception";
    } catch (const Archetype::Missing& e) {
        EXPECT_STREQ(e.what(), "Missing Archetype: Nonesuch");
        EXPECT_EQ(e.name, "Nonesuch");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " ** ERROR ** Missing Archetype (Nonesuch)\n");
    // get resolved "OneWayU" above, but find returns null, so the legacy mapping lives only in
    // get.
    EXPECT_EQ(Archetype::find("OneWayU"), nullptr);  // the quiet lookup knows no legacy names
}

TEST_F(ArchetypeTest, RegistrationRefusesDuplicatesAndCanBeUndone) {
    try {
        Archetype::create("Floor", "Floors", Archetype::Factory(), nullptr, 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Duplicate archetype: Floor");
    }
    // A fresh archetype has tile index 255, no compiled form, zero pit depth and the Available
    // lock state; the last argument becomes item_affectors, here 3.
    Archetype* temp = Archetype::create("Temporary", "Misc", Archetype::Factory(), nullptr, 3);
    EXPECT_EQ(temp->tile_index, 255);
    EXPECT_EQ(temp->compiled, nullptr);
    EXPECT_EQ(temp->pit_depth, 0.0f);
    EXPECT_EQ(temp->lock_state, Archetype::Available);
    EXPECT_EQ(temp->item_affectors, 3);
    EXPECT_EQ(Archetype::get_all().count(temp), 1u);

    // An empty factory raises the function library's empty-call error.
    Map map({1, 1}, {0, 0});
    try {
        // A default-constructed Factory is empty, so spawning calls an empty boost::function.
        temp->spawn(&map, {0, 0});
        ADD_FAILURE() << "no exception";
    } catch (const boost::bad_function_call& e) {
        EXPECT_STREQ(e.what(), "call to empty boost::function");
    }
    temp->use_as_item(&map, nullptr);  // no use function: nothing happens

    Archetype::remove("Temporary");
    EXPECT_EQ(Archetype::find("Temporary"), nullptr);
}

TEST_F(ArchetypeTest, UseAsItemCallsTheUseFunction) {
    // Static, so the captureless lambda can write to them.
    static Map* used_map = nullptr;
    static Entity* used_entity = nullptr;
    Archetype* usable = Archetype::create("Usable", "Misc", Archetype::Factory(),
                                          [](Map* m, Entity* e) { used_map = m, used_entity = e; }, 0);
    Map map({1, 1}, {0, 0});
    // The use function only stores this pointer, so the map's address stands in for an entity that
    // is never dereferenced.
    Entity* fake = reinterpret_cast<Entity*>(&map);
    usable->use_as_item(&map, fake);
    EXPECT_EQ(used_map, &map);
    EXPECT_EQ(used_entity, fake);
    Archetype::remove("Usable");
}

TEST_F(ArchetypeTest, LoadReadsTheRecordAndAddsAsLoading) {
    Map map({2, 1}, {0, 0});
    map.begin();
    // The first four bytes are the Thing's record and give saved_value 42; "rest" follows so tellg
    // shows how far each load read.
    std::istringstream in(std::string("\x2A\0\0\0rest", 8));
    events().clear();
    EntityRef tile = Archetype::get("Wall")->load(in, &map, {0, 0});
    EXPECT_EQ(in.tellg(), 0);  // a tile reads nothing
    EntityRef thing = Thing::archetype->load(in, &map, {1, 0});
    EXPECT_EQ(in.tellg(), 4);
    EXPECT_EQ(static_cast<Thing&>(*thing).saved_value, 42);
    EXPECT_TRUE(events().empty());  // no on_change_square while loading
    EXPECT_EQ(map.list_entities_at({1, 0}).front(), thing.get_entity_pointer());

    // A record cut short leaves nothing behind (the sanitizer sees any leak).
    std::istringstream cut(std::string("\x01\x02", 2));
    // With exceptions enabled, the short read throws std::ios::failure instead of only setting
    // failbit.
    cut.exceptions(std::ios::failbit | std::ios::badbit);
    EXPECT_THROW(Thing::archetype->load(cut, &map, {1, 0}), std::ios::failure);
    // Only the first Thing remains, so the half-read one was never added.
    EXPECT_EQ(map.list_entities_at({1, 0}).size(), 1u);
    map.end();
}

TEST_F(ArchetypeTest, EntitiesPrintNameAddressAndSquare) {
    Map map({2, 2}, {0, 0});
    map.begin();
    Thing& t = testkinds::spawn_thing(map, {1, 1});
    std::ostringstream s, address;
    s << static_cast<const Entity&>(t);
    address << static_cast<const void*>(static_cast<const Entity*>(&t));
    EXPECT_EQ(s.str(), "Thing (" + address.str() + ") @ [1 1]");
    map.end();
}

}  // namespace
}  // namespace qar
