#include "engine/SaveState.hpp"

#include <sstream>

#include "engine/MapFile.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {
const std::string header("QARDQS\0", 7);
}

bool SaveState::exists() const {
    std::error_code ec;
    return std::filesystem::exists(path_, ec);
}

bool SaveState::read(std::string& snapshot, std::string& records) const {
    UserFile file = read_user_file(path_);
    if (file.status == UserFile::Missing) return false;
    if (file.status == UserFile::Damaged) {
        // A save point the player may not read keeps the cause as read, so
        // that they are told of it as of every such file of theirs.
        const bool unreadable = file.problem.rfind("unreadable: ", 0) == 0;
        set_aside(path_, unreadable ? file.problem : "save point " + file.problem);
        return false;
    }
    const std::string& bytes = file.bytes;
    bool good = bytes.size() >= 11 && bytes.compare(0, 7, header) == 0;
    std::int64_t length = -1;
    if (good) {
        std::istringstream l(bytes.substr(7, 4));
        length = read_i32(l);
        good = length >= 0 && std::uint64_t(length) <= bytes.size() - 11;
    }
    if (!good) {
        // Kept beside the save point instead of deleted: it may come from a
        // newer build, or be worth a look.
        set_aside(path_, "save point with a bad header");
        return false;
    }
    snapshot = bytes.substr(11, std::size_t(length));
    records = bytes.substr(11 + std::size_t(length));
    return true;
}

std::unique_ptr<Map> SaveState::get_state() const {
    std::string snapshot, records;
    if (!read(snapshot, records)) return nullptr;
    try {
        std::istringstream in(snapshot);
        std::unique_ptr<Map> map = load_map(in);
        // Records cut inside a record would make every later replay of the
        // level end there.
        Replay replay;
        std::istringstream r(records);
        r >> replay;
        replay.count_frames();
        return map;
    } catch (const std::exception& e) {
        // Whatever part is damaged, the level then starts afresh instead of
        // failing the same way at every entry.
        set_aside(path_, std::string("save point that does not load: ") + e.what());
        return nullptr;
    }
}

void SaveState::get_replay(Replay& replay) const {
    std::string snapshot, records;
    replay.reset();
    if (!read(snapshot, records)) return;
    std::istringstream in(records);
    in >> replay;
}

bool SaveState::append(Map* map, const Replay& recent) const {
    Replay combined;
    get_replay(combined);
    combined.append(recent);
    std::string snapshot;
    try {
        snapshot = save_map_bytes(map);
    } catch (const std::exception& e) {
        log << "[ERROR] Could not write " << path_ << ": " << e.what() << "\n";
        return false;
    }
    if (snapshot.size() > 0x7fffffff) {
        log << "[ERROR] Could not write " << path_ << ": map too large\n";
        return false;
    }
    std::ostringstream out;
    out << header;
    write_i32(out, static_cast<std::int32_t>(snapshot.size()));
    out << snapshot << combined;
    return write_players_file(path_, out.str(), "This save point is not saved.");
}

void SaveState::clear() const {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace qar
