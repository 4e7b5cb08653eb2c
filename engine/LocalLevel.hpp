#pragma once
// The player's own levels and the local edits of published levels: map
// files in the user folder, scanned or looked up into in-memory lists that
// level identifiers address by index (kind 3 and kind 4). An own level is
// named by its identity ("ID"); an edit by the published level's number.
#include <cstdint>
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
    std::string identity;         // the map's "ID", also the file name
    std::string instance;         // the map's "IN", renewed by every editor save
    std::filesystem::path path{};  // the file; empty: levels folder / identity
    std::string title{};           // the map's "PN", or "Untitled"

    // The levels of the last scan, in folder order: the older cache levels
    // folder first, then the levels folder. Every rescan may renumber them.
    static std::vector<LocalLevel>& list();
    // Scans both folders. A file that stays unlisted (a local edit, a level
    // of a newer version, one whose names cannot be file names) is read and
    // logged once: later scans pass it until it changes.
    static void refresh();
    // Forgets the list, the last scan and the unlisted files, as at start-up (tests).
    static void forget_scans();
    // The number of levels. An empty list is rescanned first, but only when
    // a folder or a file in it changed since the scan that found it empty
    // (or a folder could not be read then).
    static int count();
    // The own level with that index; an index outside the list ends the
    // program with status 1.
    static LocalLevel& get(int index);
    // Writes a new level file from the map (named by its "ID"), then rescans.
    static void create(Map* map);
    static int find_identity(const char* identity);
    static int find_instance(const char* instance);

    // Each throws std::runtime_error for a name that is not plain.
    std::filesystem::path get_path() const;
    std::filesystem::path get_proof_path() const;        // user folder / "Proofs" / identity
    std::filesystem::path get_save_state_path() const;   // "Save States" / ("S" + instance)

    // Rewrites the file with the new title; identity and instance stay.
    void rename(const char* title);
    // After the map was written: the record takes the map's "IN" (added
    // empty to the map when missing).
    void saved(Map* map);
    // Deletes the file, then rescans (this record is gone afterwards).
    void delete_();
};

class LocalEdit {
public:
    std::int32_t gorvale_id = 0;        // the published level's number ("PID")
    std::string instance;               // the edit's own version ("IN"), empty until its first save
    std::int32_t gorvale_instance = 0;  // the published instance it started from ("PIN")

    // The edits looked up or created so far (never a folder scan).
    static std::vector<LocalEdit>& list();
    // The edit with that index; an index outside the list ends the program
    // with status 1.
    static LocalEdit& get(int index);
    // The edit of a published level, from memory or else from its file; a
    // damaged or misnamed file is deleted. -1 when there is none.
    static int find(int gorvale_id);
    // As find, but -1 when the edit started from another instance.
    static int find(int gorvale_id, int gorvale_instance);
    // Makes or overwrites the edit's file from the (downloaded) map.
    static int create(int gorvale_id, int gorvale_instance, Map* map);
    static std::filesystem::path get_proof_path_for_gorvale_id(int gorvale_id);
    static std::filesystem::path edits_path();  // user folder / "Edits", created

    std::filesystem::path get_path() const;             // edits folder / published number
    std::filesystem::path get_proof_path() const;       // user folder / "Proofs" / published number
    std::filesystem::path get_save_state_path() const;  // "Save States" / ("S" + instance)
    void saved(Map* map);
    // Deletes the file and the record; later edits move down one index.
    void discard();
};

}  // namespace qar
