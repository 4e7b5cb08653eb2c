// Undo records: their byte image, groups, and restoring cells.
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

#include "editor/UndoBuffer.hpp"
#include "editor_fixture.hpp"
#include "engine/Entity.hpp"

namespace qar::test {
namespace {

// A single row of five floor cells, with a Block at (4, 0).
constexpr const char* row = R"(legend
. Floor
b Floor Block
grid
....b
end
)";

TEST_F(EditorTest, GroupsUndoNewestFirst) {
    load(row);
    UndoBuffer& undo = *editor.get_undo_buffer();
    // A push with no open records, and a pop on an empty buffer, are both expected to leave the
    // buffer empty.
    undo.push();  // nothing to close
    undo.pop(map());
    EXPECT_TRUE(undo.empty());

    // Three changes in one group go together.
    editor.place({0, 0}, kind("Wall"));
    editor.place({1, 0}, kind("Wall"));
    editor.place({2, 0}, kind("Wall"));
    // The push closes the group holding the three places, so one pop puts all three cells back to
    // Floor.
    undo.push();
    undo.pop(map());
    EXPECT_EQ(cell(0, 0) + "|" + cell(1, 0) + "|" + cell(2, 0), "Floor|Floor|Floor");
    EXPECT_TRUE(undo.empty());
    undo.pop(map());

    // Two closed groups come back one at a time.
    editor.place({0, 0}, kind("Wall"));
    undo.push();
    editor.place({1, 0}, kind("Wall"));
    undo.push();
    // Each pop takes the newest closed group: first the one for (1, 0), then the one for (0, 0).
    undo.pop(map());
    EXPECT_EQ(cell(0, 0) + "|" + cell(1, 0), "Wall|Floor");
    undo.pop(map());
    EXPECT_EQ(cell(0, 0), "Floor");

    // Records after the last close form a group of their own.
    editor.place({0, 0}, kind("Wall"));
    undo.push();
    editor.place({1, 0}, kind("Wall"));
    editor.place({2, 0}, kind("Wall"));
    // The pop undoes the two unclosed places as one group and leaves the first group, whose record
    // carries group_end.
    undo.pop(map());
    EXPECT_EQ(cell(0, 0) + "|" + cell(1, 0) + "|" + cell(2, 0), "Wall|Floor|Floor");
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_TRUE(undo.records().back().group_end);
}

TEST_F(EditorTest, UndoRestoresACellChangedSeveralTimesToItsFirstState) {
    load(row);
    UndoBuffer& undo = *editor.get_undo_buffer();
    // Four changes to one cell, including clearing it, form one group; a single pop brings back
    // the state before the first change, Floor with its Block.
    editor.place({4, 0}, kind("Player"));
    editor.place({4, 0}, kind("Wall"));
    editor.place({4, 0}, nullptr);
    editor.place({4, 0}, kind("ForceL"));
    undo.push();
    undo.pop(map());
    EXPECT_EQ(cell(4, 0), "Floor Block");

    // A paint is one group of ten records.
    game.set_map(new Map({5, 5}, {0, 0}), false);
    editor.paint({2, 2}, kind("Block"));
    undo.push();
    undo.pop(map());
    EXPECT_TRUE(undo.empty());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(cell(x, y), "") << x << "," << y;
}

TEST_F(EditorTest, RecordBytesListTheTileThenTheListEntities) {
    load(row);
    UndoBuffer& undo = *editor.get_undo_buffer();
    {
        // The appends run under a MapScope for the map. (7, 7) lies outside the 5 x 1 map, and its
        // record is a single zero byte.
        MapScope scope(map());
        undo.append(map(), {4, 0});
        undo.append(map(), {7, 7});  // outside: empty
    }
    const std::string& bytes = undo.records().front().bytes;
    ASSERT_GE(bytes.size(), 13u);
    // The record for (4, 0) must begin with these 13 bytes, with Floor listed before Block.
    EXPECT_EQ(bytes.substr(0, 13), std::string("\x02\x05" "Floor" "\x05" "Block", 13));
    EXPECT_EQ(undo.records().back().bytes, std::string(1, '\0'));
    EXPECT_FALSE(undo.records().front().group_end);

    // Undoing the empty record kills what stands there now.
    editor.place({7, 7}, kind("Wall"));
    undo.push();
    undo.pop(map());
    EXPECT_EQ(cell(7, 7), "");
    EXPECT_EQ(cell(4, 0), "Floor Block");
}

// A list entity with a name too long for a one-byte length and a value of
// its own in its save data.
struct Marker : StaticEntity {
    static Archetype* archetype;
    GridRef at{0, 0};
    std::int32_t value = 0;

    const Archetype* get_archetype() const override { return archetype; }
    void set_location(GridRef g) override { at = g; }
    Coord get_position() const override { return at.center(); }
    void save(std::ostream& os) const override { write_i32(os, value); }
    void load(std::istream& is, GridRef square) override {
        value = read_i32(is);
        at = square;
    }
    // Accepting any cellmate lets a Marker share its cell with the Floor.
    bool e_will_accept_cellmate(const Archetype*) const override { return true; }
};
Archetype* Marker::archetype = nullptr;

TEST_F(EditorTest, LongNamesTakeAWideLengthAndDataComesBack) {
    const std::string name(300, 'M');
    Marker::archetype = Archetype::create(name, "Test", &FatEntity::ctor<Marker>, nullptr, 0);
    load(row);
    UndoBuffer& undo = *editor.get_undo_buffer();
    {
        MapScope scope(map());
        EntityRef r = Marker::archetype->spawn(map(), {1, 0});
        static_cast<Marker&>(*r).value = 4242;
    }
    // Clearing (1, 0) removes both the Floor and the Marker.
    editor.place({1, 0}, nullptr);
    ASSERT_EQ(cell(1, 0), "");
    const std::string& bytes = undo.records().back().bytes;
    // After a 0xFF byte, the wide length is 300 copied as two bytes in the machine's byte order.
    // The name follows, then four more bytes for the value, 314 bytes in all.
    std::uint16_t length = 300;
    char wide[2];
    std::memcpy(wide, &length, 2);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x02\x05" "Floor" "\xFF", 8));
    EXPECT_EQ(bytes.substr(8, 2), std::string(wide, 2));
    EXPECT_EQ(bytes.substr(10, 300), name);
    EXPECT_EQ(bytes.size(), 10u + 300u + 4u);

    undo.pop(map());
    // The pop respawns the Marker, and its load reads back the value that save wrote.
    ASSERT_EQ(cell(1, 0), "Floor " + name);
    int value = 0;
    map()->walk_entities(map()->get_cell({1, 0}), [&](ListEntity& e) { value = static_cast<Marker&>(e).value; });
    EXPECT_EQ(value, 4242);
    // The map is replaced before the archetype is removed, so no Marker is left on the live map.
    game.set_map(new Map({1, 1}, {0, 0}), false);
    Archetype::remove(name);
}

}  // namespace
}  // namespace qar::test
