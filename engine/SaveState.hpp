#pragma once
// A level's save point "QARDQS": a snapshot of the map taken at the save
// fixture and every replay record from the level's start up to it.
#include <filesystem>
#include <memory>

#include "engine/Map.hpp"
#include "engine/Replay.hpp"

namespace qar {

class SaveState {
public:
    explicit SaveState(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& get_path() const { return path_; }

    bool exists() const;
    // The stored map (the caller owns it), or null when there is no save
    // point or it cannot be loaded: a save point damaged anywhere (header,
    // map, records, a folder, too large) is moved aside as "<name>.corrupt".
    std::unique_ptr<Map> get_state() const;
    // The stored records; empty when there is no save point.
    void get_replay(Replay& replay) const;
    // Writes a new save point: a snapshot of the map, then the stored records
    // followed by `recent`. False (logged) when it could not be written; the
    // previous save point then stays as it was.
    bool append(Map* map, const Replay& recent) const;
    // Deletes the file; a missing file is no error.
    void clear() const;

private:
    // The snapshot and the records of a readable save point. A file with a
    // bad header or a length that does not fit, a folder and a file too
    // large are moved aside.
    bool read(std::string& snapshot, std::string& records) const;

    std::filesystem::path path_;
};

}  // namespace qar
