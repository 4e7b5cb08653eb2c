#include "entities/levels/TextLevel.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/MapFile.hpp"
#include "entities/blocks.hpp"
#include "entities/item.hpp"
#include "entities/player.hpp"
#include "entities/timer.hpp"

namespace qar::levels {

LevelError::LevelError(int l, const std::string& what)
    : std::runtime_error(l > 0 ? "line " + std::to_string(l) + ": " + what : what), line(l) {}

namespace {

// Highest version a "version" line may give, and the version used when the level has none.
constexpr int max_version = 17;
constexpr char void_char = ' ';
constexpr char see_cells_char = '?';  // a grid cell described by a "cell" line
constexpr char comment_char = ';';
// The generator words read into the map's generator when the level has no "generator" line.
constexpr const char* default_generator = "341 341 341";

// One entity as written in a cell: its kind name and its key=value properties in written order; a
// bare key has an empty value.
struct EntityEntry {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> props;
};

// The line is kept so that errors raised later, while placing, can still name where the cell was
// written.
struct CellEntry {
    std::string tile;  // empty for none
    std::vector<EntityEntry> entities;
    int line = 0;
};

// Only spaces and tabs count as blanks here; an all-blank string gives an empty result.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Whitespace-separated words; a word may hold spaces inside parentheses.
std::vector<std::string> words(const std::string& s, int line) {
    // Blanks inside parentheses are dropped, not kept, so "Player(facing=R, carries=Key)" becomes
    // the single word "Player(facing=R,carries=Key)".
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (char c : s) {
        if (c == '(') ++depth;
        // The depth is checked as it falls, so a ')' before any '(' fails at once.
        if (c == ')' && --depth < 0) throw LevelError(line, "unbalanced ')'");
        if ((c == ' ' || c == '\t') && depth == 0) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else if (!(depth > 0 && (c == ' ' || c == '\t'))) {
            cur += c;
        }
    }
    if (depth != 0) throw LevelError(line, "missing ')'");
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Accepts only a number that uses the whole string: "12x" uses 2 of 3 characters and is refused;
// an empty or out-of-range string makes stol throw, which leaves used at 0 and is refused too.
long parse_int(const std::string& s, int line, const char* what) {
    std::size_t used = 0;
    long v = 0;
    try {
        v = std::stol(s, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != s.size()) throw LevelError(line, std::string("bad ") + what + ": " + s);
    return v;
}

// The kind is the text before '('; "Timer(time=30,,phased)" gives kind Timer with ("time","30")
// and ("phased",""), the empty item being skipped.
EntityEntry parse_entity(const std::string& word, int line) {
    EntityEntry e;
    const auto open = word.find('(');
    e.kind = word.substr(0, open);
    if (e.kind.empty()) throw LevelError(line, "missing kind name in " + word);
    if (open == std::string::npos) return e;
    // words has already balanced the parentheses, so the word must end at the closing ')'; "A(b)c"
    // is refused.
    if (word.back() != ')') throw LevelError(line, "text after ')' in " + word);
    std::stringstream inner(word.substr(open + 1, word.size() - open - 2));
    std::string item;
    while (std::getline(inner, item, ',')) {
        if (item.empty()) continue;
        const auto eq = item.find('=');
        if (eq == std::string::npos)
            e.props.emplace_back(item, "");
        else
            e.props.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return e;
}

// first is the index of the tile word: 0 for a legend line, 3 for a "cell X Y" line. A "-" there
// means no tile.
CellEntry parse_cell(const std::vector<std::string>& ws, std::size_t first, int line) {
    CellEntry c;
    c.line = line;
    if (first >= ws.size()) throw LevelError(line, "missing tile (write - for none)");
    if (ws[first] != "-") c.tile = ws[first];
    for (std::size_t i = first + 1; i < ws.size(); ++i) c.entities.push_back(parse_entity(ws[i], line));
    return c;
}

// The inverse of direction_name; the same letters are used for facing and momentum properties.
Direction parse_direction(const std::string& s, int line) {
    if (s == "U") return Direction::up;
    if (s == "L") return Direction::left;
    if (s == "D") return Direction::down;
    if (s == "R") return Direction::right;
    if (s == "none") return Direction::nowhere;
    throw LevelError(line, "bad direction: " + s + " (U, L, D, R or none)");
}

const char* direction_name(Direction d) {
    if (d == Direction::up) return "U";
    if (d == Direction::left) return "L";
    if (d == Direction::down) return "D";
    if (d == Direction::right) return "R";
    return "none";
}

// When find misses, get is tried, since it also takes legacy names; its Missing becomes a
// LevelError on the given line.
const Archetype* kind_named(const std::string& name, int line) {
    // The registry's lookup also takes the legacy names.
    if (!Archetype::find(name)) {
        try {
            return Archetype::get(name);
        } catch (const Archetype::Missing&) {
            throw LevelError(line, "unknown kind: " + name);
        }
    }
    return Archetype::find(name);
}

// Two digits make one byte, either case: "4a" gives 4*16+10 = 74.
std::string from_hex(const std::string& hex, int line) {
    if (hex.size() % 2) throw LevelError(line, "odd number of hex digits");
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto digit = [&](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            throw LevelError(line, "bad hex digit in record");
        };
        out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    }
    return out;
}

// Lowercase, two digits per byte, so from_hex(to_hex(s)) gives s back; byte 74 becomes "4a".
std::string to_hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Applies the named properties to a freshly made entity.
void apply_props(Entity& e, const EntityEntry& entry, int line) {
    // The cast is null for entities that are not grid movers, which sends their "facing" and
    // "momentum" to the final "has no property" error.
    auto* mover = dynamic_cast<GridMover*>(&e);
    for (const auto& [key, value] : entry.props) {
        // A record is the entity's whole saved form in hex, loaded through the entity's own load
        // at its cell.
        if (key == "record") {
            // A record already sets every field, so it cannot be mixed with named properties.
            if (entry.props.size() != 1) throw LevelError(line, "record= stands alone");
            std::istringstream is(from_hex(value, line));
            // With failbit raising, a record that ends before load has read all it needs throws
            // ios::failure, reported as cut short.
            is.exceptions(std::ios::failbit | std::ios::badbit);
            try {
                e.load(is, e.get_position().square());
            } catch (const std::ios::failure&) {
                throw LevelError(line, "record of " + entry.kind + " cut short");
            } catch (const CorruptFile&) {
                throw LevelError(line, "bad record of " + entry.kind);
            } catch (const Archetype::Missing& m) {
                throw LevelError(line, "unknown kind in record: " + m.name);
            }
            // Bytes left after load mean the record held more than this kind reads.
            if (is.peek() != std::char_traits<char>::eof()) throw LevelError(line, "record of " + entry.kind + " too long");
        } else if (key == "facing" && mover) {
            mover->set_orientation(parse_direction(value, line));
        } else if (key == "momentum" && mover) {
            const Direction d = parse_direction(value, line);
            // Momentum is stored as delta, the fine-position centre of the one-cell offset the
            // direction points to.
            mover->delta = GridRef(d.x, d.y).center();
        } else if (key == "carries") {
            // The carried kind is looked up before the entity's type is checked, so an unknown
            // kind is reported first.
            const Archetype* carried = kind_named(value, line);
            if (auto* p = dynamic_cast<ent::Player*>(&e)) {
                if (!ent::Player::may_carry(carried)) throw LevelError(line, value + " cannot be carried");
                p->inventory = carried;
            } else if (auto* b = dynamic_cast<ent::ItemBlock*>(&e)) {
                if (!ent::is_item_kind(carried)) throw LevelError(line, value + " is not an item");
                b->item = carried;
            } else {
                throw LevelError(line, entry.kind + " carries nothing");
            }
        } else if (key == "phased" && dynamic_cast<ent::Player*>(&e)) {
            // A bare "phased" or any nonzero number sets the flag; "phased=0" clears it.
            static_cast<ent::Player&>(e).phased = value.empty() || parse_int(value, line, "phase") != 0;
        } else if (key == "time" && dynamic_cast<ent::Timer*>(&e)) {
            static_cast<ent::Timer&>(e).time = static_cast<std::int32_t>(parse_int(value, line, "time"));
        } else {
            // Also reached by a known key on an entity of the wrong type, such as "time" on a
            // non-Timer.
            throw LevelError(line, entry.kind + " has no property " + key);
        }
    }
}

// The tile is made first, then each listed entity in written order, so list order in the cell
// follows the text.
void place(Map* map, GridRef g, const CellEntry& cell) {
    if (!cell.tile.empty()) {
        const Archetype* a = kind_named(cell.tile, cell.line);
        EntityRef r = a->factory(map, g);
        if (r.kind() != EntityRef::Tile) {
            // A list entity made where a tile was asked for was never added to the map, so it is
            // freed here before the error.
            if (r.kind() == EntityRef::List) delete r.get_entity_pointer();
            throw LevelError(cell.line, cell.tile + " is not a tile (write - first for no tile)");
        }
        map->add_entity(r.get_entity_pointer(), true);
    }
    for (const EntityEntry& entry : cell.entities) {
        const Archetype* a = kind_named(entry.kind, cell.line);
        EntityRef r = a->factory(map, g);
        // Every entry after the tile must make a list entity; a tile kind here is refused.
        if (r.kind() != EntityRef::List) {
            if (r.kind() == EntityRef::Tile) map->get_cell(g).tile = 255;
            throw LevelError(cell.line, entry.kind + " is a tile: it goes first in a cell");
        }
        Entity* e = r.get_entity_pointer();
        // Until add_entity the entity belongs to no map, so a failure in the properties or in
        // on_load frees it here and passes the error on.
        try {
            apply_props(*e, entry, cell.line);
            e->on_load();
        } catch (...) {
            delete e;
            throw;
        }
        try {
            // Errors from adding are rewrapped to name the kind and the cell's line.
            map->add_entity(e, true);
        } catch (const std::exception& x) {
            throw LevelError(cell.line, entry.kind + ": " + x.what());
        }
    }
}

// A stable 16-symbol identity over the alphabet of level names, from the
// level text and a salt, so that compiling is repeatable.
std::string identity(const std::string& text, std::uint64_t salt) {
    static constexpr char alphabet[] = "0123456789DROMQUILEX";
    // The text is folded in byte by byte with the 64-bit FNV-1a step, the salt mixed into the
    // start value; each of the 16 rounds then mixes h and takes one symbol from h % 20, so the
    // same text and salt always give the same identity.
    std::uint64_t h = 1469598103934665603ull ^ salt;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    std::string out;
    for (int i = 0; i < 16; ++i) {
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        out += alphabet[h % 20];
    }
    return out;
}

// Metadata is written one pair per line ("title V" or "meta KEY V"): a key is
// one word and a value holds no line break and no surrounding blanks. The
// compiler refuses by this same rule what the decompiler could not write back.
void check_meta(const std::string& key, const std::string& value, int line) {
    const bool word = !key.empty() && key.find_first_of(" \t\r\n\v\f") == std::string::npos;
    const char* fault = !word                                               ? "a key of other than one word"
                        : value.find_first_of("\r\n") != std::string::npos ? "a line break in the value"
                        : trim(value) != value                              ? "blanks around the value"
                                                                            : nullptr;
    // The message names "the title" for key PN, the key itself when it is one word, and nothing
    // otherwise: PN with value "a\nb" gives "... a line break in the value of the title".
    if (fault)
        throw LevelError(line, std::string("metadata that a text level cannot hold: ") + fault +
                                   (key == "PN" ? " of the title" : word ? " of " + key : std::string()));
}

}  // namespace

TextLevel compile_level(const std::string& text) {
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) {
            // Strips the carriage return of CRLF files, so line endings do not reach grid rows or
            // values.
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
        }
    }

    int version = max_version;
    KeyVal meta;
    std::string generator = default_generator;
    GridRef origin{0, 0};
    // -1 marks "no size line": the width then comes from the longest row and trailing blank rows
    // are dropped.
    GridRef size{-1, -1};
    std::string solution;
    std::map<std::string, std::string> entrance_solutions;
    bool anonymous = false;
    std::map<char, CellEntry> legend;
    std::vector<std::string> rows;
    std::vector<std::pair<GridRef, CellEntry>> cells;
    // The line of the first grid row; row r of the grid is on line grid_line + r, for error
    // messages.
    int grid_line = 0;

    // Sections only move forward: "legend" enters Legend, "grid" enters Grid, "end" enters Cells.
    // After "legend" every line but "grid" is read as a legend line.
    enum Section { Header, Legend, Grid, Cells } section = Header;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int ln = static_cast<int>(i) + 1;
        const std::string& raw = lines[i];
        // Grid rows are taken raw, untrimmed and unskipped, since a space is an empty cell and ';'
        // may be a legend character.
        if (section == Grid) {
            if (trim(raw) == "end") {
                section = Cells;
                continue;
            }
            rows.push_back(raw);
            continue;
        }
        const std::string t = trim(raw);
        // Outside the grid, blank lines and lines starting with ';' are skipped.
        if (t.empty() || t[0] == comment_char) continue;
        if (section == Legend) {
            if (t == "grid") {
                section = Grid;
                grid_line = ln + 1;
                continue;
            }
            // The character is the raw first character, so a legend line may not be indented. '?'
            // is kept for cells written as "cell" lines.
            const char c = raw[0];
            if (c == ' ' || c == '\t' || c == comment_char || c == see_cells_char)
                throw LevelError(ln, "a legend line starts with its character (not space, ';' or '?')");
            if (legend.count(c)) throw LevelError(ln, std::string("character '") + c + "' defined twice");
            // The rest of the line is the tile, then entities: "# Wall" maps '#' to a cell with
            // tile Wall and no entities.
            legend[c] = parse_cell(words(raw.substr(1), ln), 0, ln);
            continue;
        }
        // Header lines are split at plain blanks; a "cell" line is split again with words so that
        // entity properties may hold blanks.
        const std::string key = t.substr(0, t.find_first_of(" \t"));
        const std::string rest = trim(t.substr(key.size()));
        std::vector<std::string> ws{key};
        {
            std::istringstream split(rest);
            for (std::string w; split >> w;) ws.push_back(w);
        }
        if (section == Cells) {
            if (key != "cell") throw LevelError(ln, "expected: cell X Y TILE [ENTITY...]");
            ws = words(t, ln);
            if (ws.size() < 4) throw LevelError(ln, "expected: cell X Y TILE [ENTITY...]");
            const GridRef g{static_cast<std::int32_t>(parse_int(ws[1], ln, "x")),
                            static_cast<std::int32_t>(parse_int(ws[2], ln, "y"))};
            cells.emplace_back(g, parse_cell(ws, 3, ln));
        } else if (key == "version") {
            version = static_cast<int>(parse_int(rest, ln, "version"));
            if (version < 0 || version > max_version) throw LevelError(ln, "version must be 0-17");
        } else if (key == "title") {
            check_meta("PN", rest, ln);
            meta["PN"] = rest;
        } else if (key == "meta") {
            const std::string name = rest.substr(0, rest.find_first_of(" \t"));
            if (name.empty()) throw LevelError(ln, "expected: meta KEY VALUE");
            const std::string value = trim(rest.substr(name.size()));
            check_meta(name, value, ln);
            meta[name] = value;
        } else if (key == "generator") {
            // Each of the three words must fit 0-4294967295; the text itself is kept and read into
            // the generator once the map exists.
            if (ws.size() != 4) throw LevelError(ln, "expected: generator W1 W2 W3");
            for (int k = 1; k <= 3; ++k) {
                const long w = parse_int(ws[k], ln, "generator word");
                if (w < 0 || w > 0xffffffffL) throw LevelError(ln, "generator words are 0-4294967295");
            }
            generator = rest;
        } else if (key == "origin") {
            if (ws.size() != 3) throw LevelError(ln, "expected: origin X Y");
            origin = {static_cast<std::int32_t>(parse_int(ws[1], ln, "x")),
                      static_cast<std::int32_t>(parse_int(ws[2], ln, "y"))};
        } else if (key == "size") {
            if (ws.size() != 3) throw LevelError(ln, "expected: size W H");
            size = {static_cast<std::int32_t>(parse_int(ws[1], ln, "width")),
                    static_cast<std::int32_t>(parse_int(ws[2], ln, "height"))};
        } else if (key == "solution") {
            // The moves are checked now, so a bad word fails the compile, but the solution is kept
            // as text.
            solution = rest;
            parse_moves(solution);
        } else if (key == "solution-from") {
            if (ws.size() < 2) throw LevelError(ln, "expected: solution-from MARKER MOVES");
            // The moves are what follows the marker word in the trimmed rest of the line.
            const std::string moves = trim(rest.substr(ws[1].size()));
            parse_moves(moves);
            // A marker may carry only one solution; a second line for it is refused.
            if (!entrance_solutions.emplace(ws[1], moves).second)
                throw LevelError(ln, "a second solution from " + ws[1]);
        } else if (key == "anonymous") {
            anonymous = true;
        } else if (key == "legend") {
            section = Legend;
        } else {
            throw LevelError(ln, "unknown line: " + key);
        }
    }
    // A file that ends inside the grid is accepted without "end"; one that never reached "grid" is
    // not.
    if (section != Grid && section != Cells) throw LevelError(0, "no grid (a \"legend\" section, then \"grid\")");
    while (!rows.empty() && trim(rows.back()).empty() && size.y < 0) rows.pop_back();
    // The grid holds no rows, or only blank trailing rows that were dropped because no size was
    // given.
    if (rows.empty()) throw LevelError(grid_line, "empty grid");

    std::int32_t width = 0;
    // Shorter rows are padded with empty cells up to the longest row.
    for (const auto& r : rows) width = std::max<std::int32_t>(width, static_cast<std::int32_t>(r.size()));
    const std::int32_t height = static_cast<std::int32_t>(rows.size());
    if (size.x >= 0) {
        // With a size line, rows may be narrower but not wider, and the row count must match:
        // 5-wide rows, 3 of them, under "size 7 3" give a 7 x 3 map.
        if (width > size.x || height != size.y)
            throw LevelError(grid_line, "grid is " + std::to_string(width) + " x " + std::to_string(height) +
                                            ", size says " + std::to_string(size.x) + " x " + std::to_string(size.y));
        width = size.x;
    }

    TextLevel out;
    try {
        // The Map constructor refuses sizes and origins it cannot hold; that becomes a file-wide
        // LevelError.
        out.map = std::make_unique<Map>(GridRef{width, height}, origin);
    } catch (const Map::BadDimensions&) {
        throw LevelError(0, "bad size or origin (sides 1-999, origin inside the grid)");
    }
    Map* map = out.map.get();
    map->version = version;
    // The version is set globally as well as on the map before any entity is made or loaded.
    g_map_version = version;
    map->keyval = meta;
    // Only a level that is not anonymous and lacks an ID gets one. The salts differ, so ID and IN
    // come out different even for the same text.
    if (!anonymous && !map->keyval.count("ID")) map->keyval["ID"] = identity(text, 0x1d);
    if (!anonymous && !map->keyval.count("IN")) map->keyval["IN"] = identity(text, 0x1e);
    {
        std::istringstream state(generator);
        // Reads the generator state from the three words, either given or default.
        state >> map->rng;
    }
    out.solution = solution;
    out.entrance_solutions = entrance_solutions;

    MapScope scope(map);
    // Overrides are keyed by cell; a later "cell" line for the same cell replaces an earlier one.
    std::map<std::pair<int, int>, const CellEntry*> overrides;
    for (const auto& [g, entry] : cells) {
        // Cell coordinates are in map coordinates, origin included, and must fall inside the grid.
        if (!map->is_in_bounds(g)) throw LevelError(entry.line, "cell outside the grid");
        overrides[{g.x, g.y}] = &entry;
    }
    for (std::int32_t r = 0; r < height; ++r) {
        const std::string& row = rows[r];
        for (std::int32_t x = 0; x < width; ++x) {
            const char c = x < static_cast<std::int32_t>(row.size()) ? row[x] : void_char;
            // Row 0 is the top, so it gets the highest y, and the origin shifts both axes. With
            // height 3 and origin (1,0), the first character of row 0 lands at (-1,2) and the last
            // row at y 0.
            const GridRef g{x - origin.x, height - 1 - r - origin.y};
            auto over = overrides.find({g.x, g.y});
            // An override wins over whatever character the grid holds there, including a space or
            // '?', which is never looked up in the legend.
            if (over != overrides.end()) {
                place(map, g, *over->second);
                continue;
            }
            // Spaces and columns past a row's end stay empty.
            if (c == void_char) continue;
            auto it = legend.find(c);
            if (it == legend.end())
                throw LevelError(grid_line + r, std::string("character '") + c + "' is not in the legend");
            place(map, g, it->second);
        }
    }
    return out;
}

// Compiles and then writes the map through the engine's writer; any LevelError passes through.
std::string compile_level_bytes(const std::string& text) {
    TextLevel level = compile_level(text);
    return save_map_bytes(level.map.get());
}

namespace {

// The named properties of an entity, or its raw record when they would not
// give back the same record.
std::string describe(Map* map, GridRef g, Entity& e) {
    // An entity that saves nothing is written by its kind name alone.
    const Archetype* a = e.get_archetype();
    std::ostringstream saved;
    e.save(saved);
    if (saved.str().empty()) return a->name;

    std::vector<std::string> props;
    if (auto* m = dynamic_cast<GridMover*>(&e)) {
        if (!(m->orientation == Direction::nowhere)) props.push_back(std::string("facing=") + direction_name(m->orientation));
        const Direction mo = m->get_momentum();
        if (!(mo == Direction::nowhere)) props.push_back(std::string("momentum=") + direction_name(mo));
    }
    if (auto* p = dynamic_cast<ent::Player*>(&e)) {
        if (p->inventory) props.push_back("carries=" + p->inventory->name);
        if (p->phased) props.push_back("phased");
    }
    if (auto* b = dynamic_cast<ent::ItemBlock*>(&e); b && b->item) props.push_back("carries=" + b->item->name);
    if (auto* t = dynamic_cast<ent::Timer*>(&e)) props.push_back("time=" + std::to_string(t->time));

    std::string named = a->name;
    if (!props.empty()) {
        named += "(";
        for (std::size_t i = 0; i < props.size(); ++i) named += (i ? "," : "") + props[i];
        named += ")";
    }
    // Rebuild the entity from the named form and compare records.
    bool same = false;
    try {
        // A fresh entity of the same kind is made at the same cell, given the named properties and
        // saved. Any failure leaves same false, so the raw record is written instead.
        EntityRef r = a->factory(map, g);
        if (r.kind() == EntityRef::List) {
            Entity* fresh = r.get_entity_pointer();
            try {
                apply_props(*fresh, parse_entity(named, 0), 0);
                std::ostringstream again;
                fresh->save(again);
                same = again.str() == saved.str();
            } catch (const LevelError&) {
            }
            // The fresh entity is never added to the map, so it is freed here in every case.
            delete fresh;
        }
    } catch (const std::exception&) {
    }
    return same ? named : a->name + "(record=" + to_hex(saved.str()) + ")";
}

}  // namespace

std::string decompile_level(Map* map) {
    MapScope scope(map);
    // Set globally before describe saves any entity.
    g_map_version = map->version;
    std::ostringstream out;
    out << "version " << map->version << "\n";
    // Without "anonymous" the compiler would give the map the identities it lacks.
    if (!map->keyval.count("ID") || !map->keyval.count("IN")) out << "anonymous\n";
    for (const auto& [k, v] : map->keyval) {
        check_meta(k, v, 0);
        if (k == "PN")
            out << "title " << v << "\n";
        else
            out << "meta " << k << " " << v << "\n";
    }
    std::ostringstream gen;
    // Written in the generator's own stream form, which compile_level reads back with >>.
    gen << map->rng;
    out << "generator " << gen.str() << "\n";
    const GridRef size = map->get_size(), origin = map->get_origin();
    // Size and origin are always written, so padding and blank rows compile back to the same
    // dimensions.
    out << "size " << size.x << " " << size.y << "\n";
    out << "origin " << origin.x << " " << origin.y << "\n";

    // Each distinct cell content gets a character; when they run out, the
    // rest are written as "cell" lines.
    static const std::string pool =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!\"$%&'*+,-/:<=>@[\\]^_`{|}~().";
    std::map<std::string, char> chars{{"Floor", '.'}, {"Wall", '#'}};
    std::vector<std::pair<char, std::string>> legend;
    std::vector<std::string> grid(size.y, std::string(size.x, void_char));
    std::vector<std::string> cell_lines;
    std::size_t next = 0;
    for (int ay = 0; ay < size.y; ++ay)
        for (int ax = 0; ax < size.x; ++ax) {
            // ax and ay count from 0 across the map; subtracting the origin gives the map
            // coordinate.
            const GridRef g{ax - origin.x, ay - origin.y};
            Map::Cell& cell = map->get_cell(g);
            // A cell with neither tile nor entities stays a space in the grid.
            if (!cell.has_tile() && cell.entities.empty()) continue;
            std::string content;
            if (cell.has_tile()) {
                TileBinding tile(cell.tile, g);
                content = tile->get_archetype()->name;
            } else {
                // "-" is what parse_cell reads as no tile.
                content = "-";
            }
            // The content string is exactly a legend line's body, so cells with equal content
            // share one character.
            cell.entities.for_each([&](ListEntity& e) { content += " " + describe(map, g, e); });
            // Rows are flipped because y grows upward while grid rows run downward.
            char& row_char = grid[size.y - 1 - ay][ax];
            auto it = chars.find(content);
            if (it == chars.end()) {
                while (next < pool.size() && pool[next] == '.') ++next;
                if (next < pool.size()) {
                    it = chars.emplace(content, pool[next++]).first;
                } else {
                    // Once the pool is spent, a new content is written as '?' in the grid plus a
                    // "cell" line after "end".
                    row_char = see_cells_char;
                    cell_lines.push_back("cell " + std::to_string(g.x) + " " + std::to_string(g.y) + " " + content);
                    continue;
                }
            }
            // Each character enters the legend once, when first used; Floor and Wall appear only
            // if the map has them.
            if (std::find_if(legend.begin(), legend.end(), [&](auto& p) { return p.first == it->second; }) ==
                legend.end())
                legend.emplace_back(it->second, content);
            row_char = it->second;
        }
    out << "legend\n";
    for (const auto& [c, content] : legend) out << c << " " << content << "\n";
    out << "grid\n";
    for (const auto& row : grid) out << row << "\n";
    out << "end\n";
    // The cell lines come after "end", where compile_level's Cells section expects them.
    for (const auto& l : cell_lines) out << l << "\n";
    return out.str();
}

// Words are split at blanks. A wait is 'w' and 1 to 6 digits, so stoi cannot overflow: "w12" waits
// 12 ticks, while "w" and "w1234567" are refused.
std::vector<Move> parse_moves(const std::string& moves) {
    std::vector<Move> out;
    std::istringstream in(moves);
    std::string w;
    while (in >> w) {
        Move m;
        if (w == "U") m.kind = Move::Up;
        else if (w == "L") m.kind = Move::Left;
        else if (w == "D") m.kind = Move::Down;
        else if (w == "R") m.kind = Move::Right;
        else if (w == "P") m.kind = Move::PickupDrop;
        else if (w == "X") m.kind = Move::UseItem;
        else if (w.size() > 1 && w[0] == 'w' && w.find_first_not_of("0123456789", 1) == std::string::npos &&
                 w.size() <= 7) {
            m.kind = Move::Wait;
            m.ticks = std::stoi(w.substr(1));
        } else {
            throw LevelError(0, "bad move: " + w + " (R L U D P X or wN)");
        }
        out.push_back(m);
    }
    return out;
}

}  // namespace qar::levels
