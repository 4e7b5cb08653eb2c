#include "engine/SaveState.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/MapFile.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {
const std::string header("QARDQS\0", 7);
}

bool SaveState::exists() const {
    std::ifstream in(path_, std::ios::binary);
    return bool(in);
}

bool SaveState::read(std::string& snapshot, std::string& records) const {
    std::string bytes;
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return false;
    }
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
        log << "Corrupt save state; deleting";
        std::error_code ec;
        std::filesystem::path aside = path_;
        aside += ".corrupt";
        std::filesystem::rename(path_, aside, ec);
        if (ec) std::filesystem::remove(path_, ec);
        return false;
    }
    snapshot = bytes.substr(11, std::size_t(length));
    records = bytes.substr(11 + std::size_t(length));
    return true;
}

std::unique_ptr<Map> SaveState::get_state() const {
    std::string snapshot, records;
    if (!read(snapshot, records)) return nullptr;
    std::istringstream in(snapshot);
    return load_map(in);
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
    return write_file_whole(path_, out.str());
}

void SaveState::clear() const {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace qar
