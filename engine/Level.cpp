/*
 * Turns a level value (a kind and a number) into its file, its save state, its map, its title and
 * its save target. Built-in levels read the asset pack, service levels a cache folder, own levels
 * and edits their local stores, and object levels their own object. A value that needs a file but
 * has none ends the program through no_path().
 */
#include "engine/Level.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/membuf.hpp"
#include "shell/Packfile.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

namespace {

// Logs and ends the whole process; it is used where a level value without a file reaches a path
// lookup.
[[noreturn]] void no_path(std::uint64_t v) {
    log << "[ERROR] Level " << v << " has no file\n";
    std::exit(1);
}

// Parses the key-values only when the file was actually read; opened tells the caller which case
// it got.
KeyVal keyval_of(const std::filesystem::path& path, bool& opened) {
    const UserFile file = read_user_file(path);
    opened = file.status == UserFile::Read;
    std::istringstream in(file.bytes);
    return opened ? load_map_keyval(in) : KeyVal{};
}

}  // namespace

// Checks a stored value: for example built-in 150 is refused and 205 is accepted, a service number
// must be positive, and own levels and edits must not be negative.
std::optional<Level> Level::from_stored(std::uint64_t v) {
    const Level l(v);
    if (l.kind() < BuiltIn || l.kind() > Edit) return std::nullopt;
    if (l.kind() == BuiltIn && !is_builtin_number(l.number())) return std::nullopt;
    if (l.kind() == Service && l.number() <= 0) return std::nullopt;
    if ((l.kind() == Own || l.kind() == Edit) && l.number() < 0) return std::nullopt;
    return l;
}

bool Level::is_builtin_number(int n) { return (n >= 1 && n <= 108) || (n >= 200 && n <= 214); }

std::filesystem::path Level::get_path() const {
    const int n = number();
    switch (kind()) {
    case Object:
        if (v_ == 0) no_path(v_);
        return as_object()->get_path();
    case BuiltIn:
        if (n == 0) no_path(v_);
        return system::get_level_path(n);
    case Service: {
        if (n <= 0) no_path(v_);
        // The cache folder is created on every lookup, so the returned path's directory exists.
        const auto dir = system::get_cache_dir() / "Gorvale";
        std::filesystem::create_directories(dir);
        return dir / std::to_string(n);
    }
    case Own: return LocalLevel::get(n).get_path();
    case Edit: return LocalEdit::get(n).get_path();
    default: no_path(v_);
    }
}

// A built-in level's save state is named after its "IN" key. For example IN=abc gives "Sabc" and a
// missing key gives "S", while an unreadable level file falls back to "Default". A service level n
// gets "P" followed by n, for example P12.
SaveState Level::get_save_state() const {
    const int n = number();
    switch (kind()) {
    case Object:
        if (v_ == 0) no_path(v_);
        return as_object()->get_save_state();
    case BuiltIn: {
        if (n == 0) no_path(v_);
        bool opened = false;
        const KeyVal kv = keyval_of(get_path(), opened);
        if (!opened) return SaveState(system::get_save_states_dir() / "Default");
        const auto in = kv.find("IN");
        const std::string instance = in == kv.end() ? "" : in->second;
        // A name that is not plain is refused, so it cannot reach outside the save-states folder.
        if (!instance.empty() && !is_plain_name(instance)) throw std::runtime_error("Bad level name");
        return SaveState(system::get_save_states_dir() / ("S" + instance));
    }
    case Service:
        if (n <= 0) no_path(v_);
        return SaveState(system::get_save_states_dir() / ("P" + std::to_string(n)));
    case Own: return SaveState(LocalLevel::get(n).get_save_state_path());
    case Edit: return SaveState(LocalEdit::get(n).get_save_state_path());
    default: no_path(v_);
    }
}

std::unique_ptr<Map> Level::load() const {
    switch (kind()) {
    case Object:
        if (v_ != 0) return as_object()->load();
        break;
    case Service:
        if (number() > 0) {
            const UserFile file = read_user_file(get_path());
            // An unreadable service file gives null instead of throwing.
            if (file.status != UserFile::Read) return nullptr;
            std::istringstream in(file.bytes);
            return load_map(in);
        }
        break;
    case Own:
    case Edit: {
        // The player's own work: a file that does not load is kept aside,
        // so nothing saved later writes over what might be recovered.
        const std::filesystem::path path = get_path();
        const UserFile file = read_user_file(path);
        if (file.status == UserFile::Damaged) {
            set_aside(path, file.problem);
            throw CorruptFile();
        }
        std::istringstream in(file.bytes);  // a missing file fails in the loader
        try {
            return load_map(in);
        } catch (const CorruptFile&) {
            // Only a file that was really read is set aside; a missing one just passes the error
            // on.
            if (file.status == UserFile::Read) set_aside(path, "a level that does not load");
            throw;
        }
    }
    default: break;
    }
    // Every other value reads the asset pack, as built-in level n (0 unless
    // kind 1). Only the shipped level numbers reach the pack.
    const int n = kind() == BuiltIn ? number() : 0;
    // Progress lines go to standard output.
    std::printf("Load level %i from packfile\n", n);
    std::printf("Read\n");
    // For example an object value of 0 reaches here with n = 0 and throws CorruptFile.
    if (!is_builtin_number(n)) throw CorruptFile();
    unsigned size = 0;
    const void* data = system::get_packfile().read(pack_entry(n), size);
    std::printf("Data sz %i\n", int(size));
    membuf buf(data, size);
    std::istream in(&buf);
    return load_map(in);
}

std::string Level::describe() const {
    if (kind() == BuiltIn && number() != 0) return "Level " + std::to_string(number());
    if (kind() == Object && v_ != 0) return "Custom Level";
    bool opened = false;
    const KeyVal kv = keyval_of(get_path(), opened);
    // A readable file without a "PN" key gives an empty title, not "Untitled".
    if (!opened) return "Untitled";
    const auto pn = kv.find("PN");
    return pn == kv.end() ? "" : pn->second;
}

bool Level::save(Map* map) const {
    const int n = number();
    // Built-in levels save through system::save_map, which throws rather than returning false.
    // Service and object levels are never saved.
    if (kind() == BuiltIn && n != 0) {
        system::save_map(map, n);
        return true;
    }
    if (kind() != Own && kind() != Edit) return false;
    const auto path = get_path();
    log << "Saving to " << path << "\n";
    std::error_code ec;
    // A failure here is ignored, because write_map_file() reports it anyway.
    std::filesystem::create_directories(path.parent_path(), ec);
    // The store learns of the save only once the file is really written.
    if (!write_map_file(path, map)) return false;
    if (kind() == Own)
        LocalLevel::get(n).saved(map);
    else
        LocalEdit::get(n).saved(map);
    return true;
}

// The map is serialised before the file is touched, so a map that cannot be saved leaves the old
// file as it was. Both kinds of failure become runtime_error.
void system::save_map(Map* map, int n) {
    const auto path = get_level_path(n);
    std::string bytes;
    try {
        bytes = save_map_bytes(map);
    } catch (const std::exception&) {
        throw std::runtime_error("Can't save");
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!write_file_whole(path, bytes)) throw std::runtime_error("Can't save");
}

}  // namespace qar
