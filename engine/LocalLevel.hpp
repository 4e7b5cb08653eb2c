#pragma once
// The records of the player's own levels and of local edits of published
// levels, as level identifiers need them: their files, proofs and save
// points. The online service keeps the lists; they are looked up by index
// at every call.
#include <filesystem>
#include <string>
#include <vector>

namespace qar {

class Map;

// True for 1 to 64 ASCII letters and digits: the only names that may become
// part of a file name (level identities, instance names).
bool is_plain_name(const std::string& s);

class LocalLevel {
public:
    std::string identity;  // the map's "ID", also the file name
    std::string instance;  // the map's "IN"

    // The own level with that index; an index outside the list ends the
    // program with status 1.
    static LocalLevel& get(int index);
    static std::vector<LocalLevel>& list();

    // Each throws std::runtime_error for a name that is not plain.
    std::filesystem::path get_path() const;              // user folder / "Levels" / identity
    std::filesystem::path get_proof_path() const;        // user folder / "Proofs" / identity
    std::filesystem::path get_save_state_path() const;   // "Save States" / ("S" + instance)

    // After the map was written: the record takes the map's "IN" (added
    // empty to the map when missing).
    void saved(Map* map);
};

class LocalEdit {
public:
    int published_id = 0;  // the published level's identity number
    std::string instance;  // the map's "IN"

    // The edit with that index; an index outside the list ends the program
    // with status 1.
    static LocalEdit& get(int index);
    static std::vector<LocalEdit>& list();

    std::filesystem::path get_path() const;             // user folder / "Edits" / published id
    std::filesystem::path get_proof_path() const;       // user folder / "Proofs" / published id
    std::filesystem::path get_save_state_path() const;  // "Save States" / ("S" + instance)
    void saved(Map* map);
};

}  // namespace qar
