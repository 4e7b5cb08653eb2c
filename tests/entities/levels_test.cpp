// The text level format: what it compiles to, the faults it reports, and
// that every fixture survives load, save and decompile unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/MapFile.hpp"
#include "entities/blocks.hpp"
#include "entities/item.hpp"
#include "entities/levels/TextLevel.hpp"
#include "entities/player.hpp"
#include "entities/timer.hpp"
#include "play.hpp"

namespace qar {
namespace {

using levels::compile_level;
using levels::LevelError;

// The grid is four cells wide and two rows tall with origin 1 0, so a legend character in text
// column c lands at x = c - 1; the space in the second row makes a void cell, and ';' starts a
// comment line.
const char* small = R"(; a comment
version 12
title Small room
meta PID 7
generator 1 2 3
origin 1 0
solution R w5 P X
legend
. Floor
# Wall
P Floor Player(facing=L,carries=Key,phased)
b Floor ItemBlock(carries=PMirFS,momentum=R)
t Floor Timer(time=5)
grid
#Pbt
.. #
end
)";

TEST(TextLevel, CompilesHeaderGridAndProperties) {
    levels::TextLevel level = compile_level(small);
    Map* map = level.map.get();
    EXPECT_EQ(map->version, 12);
    EXPECT_EQ(map->get_size(), (GridRef{4, 2}));
    EXPECT_EQ(map->get_origin(), (GridRef{1, 0}));
    EXPECT_EQ(map->keyval.at("PN"), "Small room");
    EXPECT_EQ(map->keyval.at("PID"), "7");
    // Neither ID nor IN is given in the text, so the compiler makes them up: sixteen characters
    // each, and different from each other.
    EXPECT_EQ(map->keyval.at("ID").size(), 16u);
    EXPECT_EQ(map->keyval.at("IN").size(), 16u);
    EXPECT_NE(map->keyval.at("ID"), map->keyval.at("IN"));
    EXPECT_EQ(level.solution, "R w5 P X");
    std::ostringstream rng;
    rng << map->rng;
    EXPECT_EQ(rng.str(), "1 2 3");

    // The scope makes this map current, which the player and cell lookups below rely on.
    MapScope scope(map);
    // y grows upward and the origin shifts the grid: the top row is y = 1.
    ent::Player* p = ent::Player::get_instance(map);
    ASSERT_NE(p, nullptr);
    // Worked: P is in text column 1 of the top row, so x = 1 - 1 = 0, and the top row of two is y
    // = 1.
    EXPECT_EQ(p->get_position().square(), (GridRef{0, 1}));
    EXPECT_EQ(p->orientation, Direction::left);
    EXPECT_EQ(p->inventory, Archetype::get("Key"));
    EXPECT_TRUE(p->phased);
    // The 'b' sits in text column 2 of the top row, giving x = 1, y = 1.
    auto* block = dynamic_cast<ent::ItemBlock*>(gm_at(map, {1, 1}));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->item, Archetype::get("PMirFS"));
    EXPECT_EQ(block->get_momentum(), Direction::right);
    EXPECT_EQ(map->get_cell({1, 1}).affectors, 1);  // the carried mirror marks the cell
    // Void differs from floor: nothing at all in the blank cell.
    EXPECT_FALSE(map->get_cell({1, 0}).has_tile());
    EXPECT_TRUE(map->get_cell({0, 0}).has_tile());
}

// Compiling the same text twice yields identical bytes, so the made-up identities depend only on
// the text; meta lines for ID and IN, prepended here, replace them.
TEST(TextLevel, IdentitiesAreRepeatableAndKeptWhenGiven) {
    EXPECT_EQ(levels::compile_level_bytes(small), levels::compile_level_bytes(small));
    const std::string named = std::string("meta ID ABC\nmeta IN DEF\n") + small;
    levels::TextLevel level = compile_level(named);
    EXPECT_EQ(level.map->keyval.at("ID"), "ABC");
    EXPECT_EQ(level.map->keyval.at("IN"), "DEF");
}

TEST(TextLevel, ReportsFaultsWithTheirLine) {
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"legend\n. Flor\ngrid\n.\n", 2, "unknown kind: Flor"},
        {"legend\n. Player\ngrid\n.\n", 2, "Player is not a tile"},
        {"legend\n. Floor Wall\ngrid\n.\n", 2, "Wall is a tile"},
        {"legend\n. Floor\ngrid\n.x\n", 4, "'x' is not in the legend"},
        {"version 18\nlegend\n. Floor\ngrid\n.\n", 1, "version must be 0-17"},
        {"legend\n. Floor Player(carries=Wall)\ngrid\n.\n", 2, "Wall cannot be carried"},
        {"legend\n. Floor ItemBlock(carries=Player)\ngrid\n.\n", 2, "Player is not an item"},
        {"legend\n. Floor Block(carries=Key)\ngrid\n.\n", 2, "Block carries nothing"},
        {"legend\n. Floor Key(facing=U)\ngrid\n.\n", 2, "Key has no property facing"},
        {"legend\n. Floor Player(facing=N)\ngrid\n.\n", 2, "bad direction"},
        {"legend\n. Floor Bullet(record=00)\ngrid\n.\n", 2, "cut short"},
        {"solution R Q\nlegend\n. Floor\ngrid\n.\n", 0, "bad move: Q"},
        {"size 3 1\nlegend\n. Floor\ngrid\n....\n", 5, "size says 3 x 1"},
        {"origin 5 5\nlegend\n. Floor\ngrid\n.\n", 0, "bad size or origin"},
        {"legend\n. Floor\n", 0, "no grid"},
        {"frobnicate\n", 1, "unknown line"},
    };
    // A compile that returns is itself a failure; a LevelError must carry both the expected line
    // and the phrase.
    for (const auto& c : cases) {
        try {
            compile_level(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LevelError& e) {
            EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// Metadata is one pair per line: what the decompiler could not write back is
// refused by the compiler with its line, and by the decompiler.
TEST(TextLevel, MetadataALineCannotHoldIsRefused) {
    // The smallest legend and grid, appended so that the case line is the only fault.
    const std::string grid = "legend\n. Floor\ngrid\n.\n";
    const struct {
        std::string line;
        const char* says;
    } cases[] = {
        {"title Small\rroom", "a line break in the value of the title"},
        {"title Small room\r\r", "a line break in the value of the title"},  // one \r is the line end
        {"meta PID 7\r8", "a line break in the value of PID"},
        {"meta PID\r 7", "a key of other than one word"},
        {"meta P\vID 7", "a key of other than one word"},
        {"meta", "expected: meta KEY VALUE"},
        {std::string("title D\xff_@\0\r)\x90Pe", 16), "a line break in the value of the title"},
    };
    for (const auto& c : cases) {
        const std::string text = "version 17\n" + c.line + "\n" + grid;
        try {
            compile_level(text);
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const LevelError& e) {
            EXPECT_EQ(e.line, 2) << c.line << " -> " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }

    // What it accepts comes back whole, however odd.
    levels::TextLevel odd = compile_level("title \vSmall\x01 room\r\nmeta PID \f7\n" + grid);
    const std::string bytes = save_map_bytes(odd.map.get());
    EXPECT_EQ(odd.map->keyval.at("PN"), "\vSmall\x01 room");
    EXPECT_EQ(levels::compile_level_bytes(levels::decompile_level(odd.map.get())), bytes);

    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"PN", "Small\nroom"}, {"PN", " Small room"}, {"Two words", "7"}, {"", "7"}}) {
        levels::TextLevel level = compile_level(grid);
        level.map->keyval[key] = value;
        EXPECT_THROW(levels::decompile_level(level.map.get()), LevelError) << key << "=" << value;
    }
}

// The legend's Copier compiles to CopierR, and the cell line after end puts a Key at (2, 0), the
// '?' column, where the cell then reads only Key, with no tile.
TEST(TextLevel, LegacyNamesAndCellLinesAreAccepted) {
    levels::TextLevel level = compile_level(
        "legend\nc Copier\n. Floor\ngrid\nc.?\nend\ncell 2 0 - Key\n");
    MapScope scope(level.map.get());
    EXPECT_EQ(test::Play::cell_of(level.map.get(), 0, 0), "CopierR");
    EXPECT_EQ(test::Play::cell_of(level.map.get(), 2, 0), "Key");
}

// Eleven bullets exceed the ten allowed under rules version 1 but are accepted from version 2, so
// the compiler checks the count against the level's version.
TEST(TextLevel, TooManyBulletsIsAFaultOfTheLevel) {
    std::string row(11, 'b');
    EXPECT_THROW(compile_level("version 1\nlegend\nb Floor Bullet\ngrid\n" + row + "\n"), LevelError);
    EXPECT_NO_THROW(compile_level("version 2\nlegend\nb Floor Bullet\ngrid\n" + row + "\n"));
}

// Every fixture: compiled bytes load, save and reload unchanged, and its
// decompiled text compiles back to the same bytes.
TEST(TextLevel, EveryFixtureRoundTrips) {
    // Counting the fixtures makes an empty or wrong fixture directory fail at the end instead of
    // passing silently.
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QAR_ENTITY_FIXTURES)) {
        if (entry.path().extension() != ".txt") continue;
        ++n;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = levels::compile_level_bytes(test::fixture_text(entry.path().filename()));
        // resaved loads the bytes and saves them again, so this checks that loading loses nothing.
        EXPECT_EQ(test::resaved(bytes), bytes);
        std::istringstream in(bytes);
        auto map = load_map(in);
        const std::string text = levels::decompile_level(map.get());
        EXPECT_EQ(levels::compile_level_bytes(text), bytes) << text;
    }
    EXPECT_GT(n, 0);
}

// A list kind that refuses to be added while the flag is up.
bool g_refuse = false;
// A test-only item kind: on_add throws std::logic_error while g_refuse is set and does nothing
// otherwise.
class Refusing : public Item {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    void on_add() override {
        if (g_refuse) throw std::logic_error("refused");
    }
};

TEST(TextLevel, ARefusalWhileLoadingMakesTheFileCorrupt) {
    // Registering the kind first lets the legend name TestRefusing; compiling runs with g_refuse
    // still false, so only the load meets the refusal.
    Refusing::archetype = Archetype::create("TestRefusing", "Hidden", &FatEntity::ctor<Refusing>, nullptr, 0);
    const std::string bytes = levels::compile_level_bytes("legend\nr Floor TestRefusing\ngrid\nr\n");
    g_refuse = true;
    std::istringstream in(bytes);
    // The logic_error thrown while loading reaches the caller as CorruptFile.
    EXPECT_THROW(load_map(in), CorruptFile);
    // Clearing the flag and removing the kind keep later tests that add items or look up kinds
    // unaffected.
    g_refuse = false;
    Archetype::remove("TestRefusing");
}

// Runs of spaces are skipped, leaving seven moves; w30 is a Wait of 30 ticks, while a bare w and a
// lowercase letter throw LevelError.
TEST(TextLevel, ParsesMoveStrings) {
    const auto moves = levels::parse_moves(" R L  U D P X w30 ");
    ASSERT_EQ(moves.size(), 7u);
    EXPECT_EQ(moves[0].kind, levels::Move::Right);
    EXPECT_EQ(moves[4].kind, levels::Move::PickupDrop);
    EXPECT_EQ(moves[5].kind, levels::Move::UseItem);
    EXPECT_EQ(moves[6].kind, levels::Move::Wait);
    EXPECT_EQ(moves[6].ticks, 30);
    EXPECT_THROW(levels::parse_moves("w"), LevelError);
    EXPECT_THROW(levels::parse_moves("r"), LevelError);
}

}  // namespace
}  // namespace qar
