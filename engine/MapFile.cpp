#include "engine/MapFile.hpp"

#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/Archetype.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {

constexpr char magic[] = "QARDQM";

// Switches a stream to throwing on failure and puts its mask back on exit.
class ThrowingStream {
public:
    explicit ThrowingStream(std::istream& is) : is_(is), mask_(is.exceptions()) {
        is.exceptions(std::ios::failbit | std::ios::badbit);
    }
    ~ThrowingStream() {
        try {
            is_.exceptions(mask_);
        } catch (...) {
            // The old mask names a state the stream is in now; the caller
            // learns of the failure from the exception already on its way.
        }
    }

private:
    std::istream& is_;
    std::ios::iostate mask_;
};

void read_magic(std::istream& is) {
    char m[6];
    is.read(m, 6);
    if (std::string(m, 6) != magic) throw CorruptFile();
}

// Bytes left in a seekable stream, or max when it cannot tell.
std::uint64_t bytes_left(std::istream& is) {
    std::streambuf* buf = is.rdbuf();
    const auto here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return std::numeric_limits<std::uint64_t>::max();
    const auto end = buf->pubseekoff(0, std::ios::end, std::ios::in);
    buf->pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1) || end < here) return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(end - here);
}

// Reads "w1 w2 w3" into the generator; anything else is a corrupt file.
void parse_generator(const std::string& text, boost::random::taus88& rng) {
    std::istringstream in(text);
    std::uint32_t w[3];
    for (auto& word : w) {
        std::uint64_t v = 0;
        if (!(in >> v) || v > 0xffffffffu) throw CorruptFile();
        word = static_cast<std::uint32_t>(v);
    }
    std::istringstream state(std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]));
    state >> rng;
}

MapHeader read_header(std::istream& is) {
    MapHeader h;
    read_magic(is);
    h.version = static_cast<int>(read_u8(is));
    if (h.version > current_map_version) throw FileTooNew();
    h.keyval = read_keyval(is);
    h.size = read_gridref(is);
    h.origin = read_gridref(is);
    return h;
}

}  // namespace

std::string save_map_bytes(Map* map) {
    MapScope scope(map);
    g_map_version = map->version;

    std::ostringstream cells;
    std::vector<std::string> names;
    std::unordered_map<const Archetype*, unsigned> index;
    auto name_index = [&](const Entity& e) {
        const Archetype* a = e.get_archetype();
        auto [it, fresh] = index.emplace(a, static_cast<unsigned>(names.size()));
        if (fresh) {
            if (names.size() > 0xffff) throw std::length_error("Too many kinds to store");
            names.push_back(a->name);
        }
        return it->second;
    };
    for (int i = 0; i < map->cell_count(); ++i) {
        Map::Cell& cell = map->cell_at_index(i);
        const std::size_t entries = (cell.has_tile() ? 1 : 0) + cell.entities.size();
        if (entries > 255) throw std::length_error("Too many entities in one cell to store");
        write_u8(cells, static_cast<unsigned>(entries));
        map->for_entities_at(map->get_cell_pos(cell), [&](Entity& e) {
            write_u16(cells, name_index(e));
            e.save(cells);
        });
    }

    std::ostringstream out;
    out.write(magic, 6);
    write_u8(out, static_cast<unsigned>(map->version) & 0xff);
    write(out, map->keyval);
    write(out, map->get_size());
    write(out, map->get_origin());
    write_u16(out, static_cast<unsigned>(names.size()));
    for (const auto& n : names) write_short_string(out, n);
    out << cells.str();
    std::ostringstream generator;
    generator << map->rng;
    write_short_string(out, generator.str());
    return out.str();
}

bool write_map_file(const std::filesystem::path& path, Map* map) {
    std::string bytes;
    try {
        bytes = save_map_bytes(map);
    } catch (const std::exception& e) {
        log << "[ERROR] Could not write " << path << ": " << e.what() << "\n";
        return false;
    }
    return write_players_file(path, bytes, "Your level is not saved.");
}

void save_map(std::ostream& os, Map* map) {
    const std::string bytes = save_map_bytes(map);
    os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::unique_ptr<Map> load_map(std::istream& is) {
    std::unique_ptr<Map> map;
    try {
        ThrowingStream guard(is);
        MapHeader h = read_header(is);
        g_map_version = h.version;
        map = std::make_unique<Map>(h.size, h.origin);
        // Every cell takes at least one byte: refuse a size the file cannot
        // hold before building its cells' entities.
        if (std::uint64_t(h.size.x) * std::uint64_t(h.size.y) > bytes_left(is)) throw CorruptFile();
        map->version = h.version;
        map->keyval = std::move(h.keyval);

        const unsigned n = read_u16(is);
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;
        for (unsigned i = 0; i < n; ++i) {
            std::string name = read_short_string(is);
            if (seen.insert(name).second) names.push_back(std::move(name));  // a repeated name takes no index
        }

        MapScope scope(map.get());
        const GridRef size = map->get_size(), origin = map->get_origin();
        for (int row = 0; row < size.y; ++row)
            for (int col = 0; col < size.x; ++col) {
                const GridRef at{col - origin.x, row - origin.y};
                const unsigned entries = read_u8(is);
                for (unsigned e = 0; e < entries; ++e) {
                    const unsigned index = read_u16(is);
                    if (index >= names.size()) throw CorruptFile();
                    if (names[index] == "Explosion") continue;  // a kind that no longer exists
                    Archetype::get(names[index])->load(is, map.get(), at);
                }
                // Each player loaded kills the one before: freed as they go,
                // a file of many players takes no more memory than one.
                if (map->dead_count() != 0) map->remove_dead_entities();
            }
        if (map->version >= 4) parse_generator(read_short_string(is), map->rng);
    } catch (const Map::BadDimensions&) {
        throw CorruptFile();
    } catch (const Archetype::Missing&) {
        throw CorruptFile();
    } catch (const std::ios::failure&) {
        throw CorruptFile();
    } catch (const CorruptFile&) {
        throw;
    } catch (const FileTooNew&) {
        throw;
    } catch (const std::exception&) {
        // A kind that refuses what the file holds ("Too many bullets") makes
        // the file corrupt; it must not end the program.
        throw CorruptFile();
    }
    return map;
}

KeyVal load_map_keyval(std::istream& is) {
    try {
        ThrowingStream guard(is);
        read_magic(is);
        if (read_u8(is) > unsigned(current_map_version)) return {};
        return read_keyval(is);
    } catch (const std::ios::failure&) {
        throw CorruptFile();
    }
}

MapHeader read_map_header(std::istream& is) {
    try {
        ThrowingStream guard(is);
        MapHeader h = read_header(is);
        const unsigned n = read_u16(is);
        for (unsigned i = 0; i < n; ++i) h.names.push_back(read_short_string(is));
        return h;
    } catch (const std::ios::failure&) {
        throw CorruptFile();
    }
}

std::unique_ptr<Map> load_map() {
    static const Archetype* floor = Archetype::get("Floor");
    auto map = std::make_unique<Map>(GridRef{1, 1}, GridRef{0, 0});
    map->version = current_map_version;
    MapScope scope(map.get());
    floor->spawn(map.get(), {0, 0});
    return map;
}

}  // namespace qar
