#pragma once
// Levels for the running game's tests: drawn maps written to files.
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/Level.hpp"
#include "engine/SaveState.hpp"
#include "game_fixture.hpp"

namespace qar::test {

// A level made of a drawn map, written to a file in a folder of its own,
// with its save point beside it.
class FileLevel : public Level::LevelObject {
public:
    FileLevel(const std::filesystem::path& dir, const Rows& rows, int version = 17)
        : path_(dir / "level.map"), save_(dir / "save") {
        write_file(path_, map_bytes(rows, version));
    }
    std::filesystem::path get_path() const override { return path_; }
    std::unique_ptr<Map> load() const override {
        std::ifstream in(path_, std::ios::binary);
        return load_map(in);
    }
    SaveState get_save_state() const override { return SaveState(save_); }
    Level level() const { return Level::object(this); }

private:
    std::filesystem::path path_;
    std::filesystem::path save_;
};

}  // namespace qar::test
