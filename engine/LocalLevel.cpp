#include "engine/LocalLevel.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"
#include "shell/notices.hpp"
#include "shell/system.hpp"

namespace qar {

namespace fs = std::filesystem;

namespace {

const std::string& checked(const std::string& name) {
    if (!is_plain_name(name)) throw std::runtime_error("Bad level name");
    return name;
}

std::string checked_number(int n) {
    if (n <= 0) throw std::runtime_error("Bad level name");
    return std::to_string(n);
}

std::string take_instance(Map* map) {
    auto [it, added] = map->keyval.try_emplace("IN", "");
    return it->second;
}

[[noreturn]] void bad_index(const char* what, int index) {
    log << "[ERROR] No " << what << " " << index << "\n";
    std::exit(1);
}

fs::path levels_dir() { return system::get_user_dir() / "Levels"; }
fs::path cache_levels_dir() { return system::get_user_dir() / "Cache" / "Levels"; }

// Lists the file when it is an own level; false when it stays where it is
// without being listed (a local edit, a level of a newer version, one with
// no names or names that cannot become file names).
bool refresh_path(const fs::path& path) {
    const UserFile file = read_user_file(path);
    if (file.status != UserFile::Read) {
        log << "Unreadable file in levels dir\n";
        if (file.status == UserFile::Damaged) set_aside(path, file.problem);
        return true;
    }
    KeyVal kv;
    try {
        std::istringstream in(file.bytes);
        kv = load_map_keyval(in);
    } catch (const FileTooNew&) {
        log << "Level from a newer version in levels dir: " << path << "\n";
        return false;
    } catch (const std::exception&) {
        log << "Corrupt file in levels dir\n";
        set_aside(path, "not a level");
        return true;
    }
    if (kv.count("PID")) return false;  // a local edit of a published level
    auto id = kv.find("ID");
    auto in_ = kv.find("IN");
    if (id == kv.end() || in_ == kv.end()) {
        log << "Level without names in levels dir: " << path << "\n";
        return false;
    }
    // Both names become file names (the proof, the save point).
    if (!is_plain_name(id->second) || (!in_->second.empty() && !is_plain_name(in_->second))) {
        log << "Bad level name in levels dir: " << path << "\n";
        return false;
    }
    auto pn = kv.find("PN");
    LocalLevel level{id->second, in_->second, path, pn != kv.end() ? pn->second : "Untitled"};
    auto& all = LocalLevel::list();
    log << int(all.size()) << ": IN=" << level.instance << " ID=" << level.identity << " " << path << "\n";
    all.push_back(std::move(level));
    return true;
}

// A file system keeps times in coarse steps: a change within this much of a
// scan may carry the time the scan saw, so such a time is not relied on.
constexpr auto time_step = std::chrono::milliseconds(50);

// A folder or file as a scan saw it; a missing one has no time.
struct Stamp {
    bool present = false;
    fs::file_time_type time{};
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const fs::path& path) {
    std::error_code ec;
    Stamp s{true, fs::last_write_time(path, ec), 0};
    if (ec) return {};
    s.size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    return s;
}

bool settled(const Stamp& s, fs::file_time_type scan_start) { return !s.present || s.time + time_step < scan_start; }

// The scan that found the list: its folders and the files in them as they
// were. A list that came out empty is not scanned again until one of them
// changes: a file written in place leaves its folder's time as it was.
struct Scan {
    std::vector<std::pair<fs::path, Stamp>> seen;
    // Nothing changed within a time step of it, and every folder could be read.
    bool trusted = false;
};
Scan last_scan;

bool unchanged(const Scan& scan) {
    return scan.trusted && std::all_of(scan.seen.begin(), scan.seen.end(),
                                       [](const auto& s) { return stamp_of(s.first) == s.second; });
}

// Files left in the folders without being listed, as they were when read:
// later scans pass them unread (and unlogged) until they change.
std::map<fs::path, Stamp> unlisted;

// Starts listing a folder; a missing one holds nothing. False for a folder
// that is there and cannot be read: the player is told, and until it can be
// read every count of the empty list tries again.
bool open_folder(const fs::path& dir, fs::directory_iterator& it) {
    std::error_code ec;
    it = fs::directory_iterator(dir, ec);
    if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return true;
    tell_player("The game could not read its folder \"" + dir.filename().string() + "\" (" + ec.message() +
                "). The levels in it are not listed.");
    return false;
}

}  // namespace

bool is_plain_name(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// ---- own levels ----------------------------------------------------------------

std::vector<LocalLevel>& LocalLevel::list() {
    static std::vector<LocalLevel> levels;
    return levels;
}

void LocalLevel::refresh() {
    list().clear();
    make_user_folder(levels_dir());
    const fs::file_time_type start = fs::file_time_type::clock::now();
    // Stamped before reading: a change during the scan brings another.
    Scan scan{{}, true};
    auto stamp = [&](const fs::path& p) {
        const Stamp s = stamp_of(p);
        scan.seen.emplace_back(p, s);
        scan.trusted = scan.trusted && settled(s, start);
        return s;
    };
    for (const fs::path& dir : {cache_levels_dir(), levels_dir()}) {
        stamp(dir);
        fs::directory_iterator it, end;
        if (!open_folder(dir, it)) scan.trusted = false;
        std::error_code ec;
        for (; it != end; it.increment(ec)) {
            // Only names the game gives its level files: no temporaries of
            // unfinished writes, no files kept aside, nothing hidden.
            const fs::path& p = it->path();
            if (!is_plain_name(p.filename().string())) continue;
            const Stamp seen = stamp(p);
            if (auto known = unlisted.find(p); known != unlisted.end() && known->second == seen) continue;
            unlisted.erase(p);
            if (!refresh_path(p) && settled(seen, start)) unlisted.emplace(p, seen);
        }
    }
    last_scan = std::move(scan);
}

void LocalLevel::forget_scans() {
    list().clear();
    last_scan = {};
    unlisted.clear();
}

int LocalLevel::count() {
    if (list().empty() && !unchanged(last_scan)) refresh();
    return int(list().size());
}

LocalLevel& LocalLevel::get(int index) {
    if (index < 0 || std::size_t(index) >= list().size()) bad_index("own level", index);
    return list()[std::size_t(index)];
}

void LocalLevel::create(Map* map) {
    const std::string id = map->keyval["ID"];
    const std::string in = map->keyval["IN"];
    map->keyval["PN"];
    if (!is_plain_name(id)) {
        log << "[ERROR] Can't create level: bad identity\n";
        return;
    }
    const fs::path path = levels_dir() / id;
    std::printf("save %s to \"%s\"\n", in.c_str(), path.c_str());
    make_user_folder(levels_dir());
    write_map_file(path, map);
    refresh();
}

int LocalLevel::find_identity(const char* identity) {
    for (std::size_t i = 0; i < list().size(); ++i)
        if (list()[i].identity == identity) return int(i);
    return -1;
}

int LocalLevel::find_instance(const char* instance) {
    for (std::size_t i = 0; i < list().size(); ++i)
        if (list()[i].instance == instance) return int(i);
    return -1;
}

fs::path LocalLevel::get_path() const { return path.empty() ? levels_dir() / checked(identity) : path; }

fs::path LocalLevel::get_proof_path() const { return system::get_user_dir() / "Proofs" / checked(identity); }

fs::path LocalLevel::get_save_state_path() const {
    if (!instance.empty()) checked(instance);
    return system::get_save_states_dir() / ("S" + instance);
}

void LocalLevel::rename(const char* new_title) {
    const fs::path file = get_path();
    const UserFile read = read_user_file(file);
    if (read.status != UserFile::Read) {
        log << "Can't rename level: unreadable file: " << file << "\n";
        return;
    }
    std::istringstream in(read.bytes);
    std::unique_ptr<Map> map;
    try {
        map = load_map(in);
    } catch (const std::exception& e) {
        // Damaged past its metadata, or too new: title and file stay as they are.
        log << "Can't rename level: " << e.what() << ": " << file << "\n";
        return;
    }
    map->keyval["PN"] = new_title;
    if (write_map_file(file, map.get())) title = new_title;
}

void LocalLevel::saved(Map* map) { instance = take_instance(map); }

void LocalLevel::delete_() {
    const fs::path file = get_path();
    log << "DELETE " << file << "\n";
    std::error_code ec;
    fs::remove(file, ec);
    refresh();
}

// ---- local edits ------------------------------------------------------------------

std::vector<LocalEdit>& LocalEdit::list() {
    static std::vector<LocalEdit> edits;
    return edits;
}

LocalEdit& LocalEdit::get(int index) {
    if (index < 0 || std::size_t(index) >= list().size()) bad_index("local edit", index);
    return list()[std::size_t(index)];
}

fs::path LocalEdit::edits_path() {
    const fs::path dir = system::get_user_dir() / "Edits";
    make_user_folder(dir);
    return dir;
}

namespace {

// The decimal number the writer stored; a value that does not begin with a
// number counts as missing.
bool read_number(const KeyVal& kv, const char* key, std::int32_t& out) {
    auto it = kv.find(key);
    if (it == kv.end()) return false;
    const char* s = it->second.c_str();
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (end == s) return false;
    out = std::int32_t(n);
    return true;
}

}  // namespace

int LocalEdit::find(int gorvale_id) {
    std::printf("Find edit for %i\n", gorvale_id);
    for (std::size_t i = 0; i < list().size(); ++i)
        if (list()[i].gorvale_id == gorvale_id) return int(i);
    std::printf("Not in memory; look in fs\n");
    if (gorvale_id <= 0) return -1;
    const fs::path path = edits_path() / std::to_string(gorvale_id);
    const UserFile file = read_user_file(path);
    if (file.status == UserFile::Damaged) set_aside(path, file.problem);
    if (file.status != UserFile::Read) return -1;
    std::error_code ec;
    KeyVal kv;
    try {
        std::istringstream in(file.bytes);
        kv = load_map_keyval(in);
    } catch (const std::exception&) {
        std::printf("FAILED to load edit %s\n", path.c_str());
        set_aside(path, "an edit that does not load");
        return -1;
    }
    LocalEdit edit;
    const char* problem = nullptr;
    if (!read_number(kv, "PID", edit.gorvale_id))
        problem = "ERROR: Missing PID";
    else if (!read_number(kv, "PIN", edit.gorvale_instance))
        problem = "ERROR: Missing PIN";
    else if (kv["IN"].empty())
        problem = "ERROR: Missing IN";
    else if (!is_plain_name(kv["IN"]))
        problem = "ERROR: Bad IN";  // it names the edit's save point
    else if (edit.gorvale_id != gorvale_id)
        problem = "ERROR: Misnamed file";
    if (problem) {
        std::printf("%s\n", problem);
        fs::remove(path, ec);
        return -1;
    }
    edit.instance = kv["IN"];
    std::printf("Found\n");
    list().push_back(edit);
    return int(list().size()) - 1;
}

int LocalEdit::find(int gorvale_id, int gorvale_instance) {
    const int index = find(gorvale_id);
    if (index >= 0 && list()[std::size_t(index)].gorvale_instance != gorvale_instance) {
        std::printf("Found edit but its PIN is %i, not %i\n", list()[std::size_t(index)].gorvale_instance,
                    gorvale_instance);
        return -1;
    }
    return index;
}

int LocalEdit::create(int gorvale_id, int gorvale_instance, Map* map) {
    int index = find(gorvale_id);
    if (index < 0) {
        list().push_back(LocalEdit{gorvale_id, "", gorvale_instance});
        index = int(list().size()) - 1;
    } else {
        list()[std::size_t(index)].gorvale_instance = gorvale_instance;
    }
    map->keyval["PID"] = std::to_string(gorvale_id);
    map->keyval["PIN"] = std::to_string(gorvale_instance);
    write_map_file(get(index).get_path(), map);
    return index;
}

fs::path LocalEdit::get_proof_path_for_gorvale_id(int gorvale_id) {
    return system::get_user_dir() / "Proofs" / checked_number(gorvale_id);
}

fs::path LocalEdit::get_path() const { return edits_path() / checked_number(gorvale_id); }

fs::path LocalEdit::get_proof_path() const { return get_proof_path_for_gorvale_id(gorvale_id); }

fs::path LocalEdit::get_save_state_path() const {
    if (!instance.empty()) checked(instance);
    return system::get_save_states_dir() / ("S" + instance);
}

void LocalEdit::saved(Map* map) { instance = take_instance(map); }

void LocalEdit::discard() {
    const std::int32_t id = gorvale_id;
    std::error_code ec;
    if (id > 0) fs::remove(get_path(), ec);
    auto& edits = list();
    for (auto it = edits.begin(); it != edits.end(); ++it)
        if (it->gorvale_id == id) {
            edits.erase(it);
            break;
        }
}

}  // namespace qar
