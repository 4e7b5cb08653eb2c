#pragma once
// The user's files: whole-file writes (the new content goes to a hidden
// temporary file beside the target and replaces it by rename, so a failed or
// killed write never leaves a half-written file behind), whole-file reads
// that tell a damaged file from a missing one, and keeping damaged files
// aside so that nothing writes over what might still be recovered.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/notices.hpp"

namespace qar {

// Returns false after logging "[ERROR] ..." when the file could not be
// replaced; the previous file is then untouched. The temporary file is
// ".<name>.XXXXXX": hidden, and never a name the game reads.
bool write_file_whole(const std::filesystem::path& path, std::string_view bytes);

// As write_file_whole, for what the player made and would miss unsaved
// (their progress, levels, proofs, save points): when it cannot be written,
// they are told in words that end with `lost`, what the file holds in their
// words ("Your progress is not saved."), once for each folder and cause or
// as `telling` says.
bool write_players_file(const std::filesystem::path& path, std::string_view bytes, std::string_view lost,
                        Telling telling = Telling::OncePerRun);

// What a settings file that cannot be written loses (Preferences, Controls,
// UI State): told once for the three, which share the folder and the cause.
inline constexpr std::string_view settings_lost = "Your settings are not saved.";

// No user file the game writes comes near this; anything larger is damage.
inline constexpr std::uintmax_t max_user_file_size = 32u << 20;

struct UserFile {
    enum Status { Missing, Read, Damaged };
    Status status = Missing;
    std::string bytes;    // the whole file when Read
    std::string problem;  // why it is Damaged: "a folder", "too large", "unreadable: <reason>"
};

// Reads a user file whole. A folder, anything else that is not a plain file
// (a pipe, a device, a socket: "unreadable: not a plain file"), a file that
// cannot be opened or read, and one larger than `limit` are Damaged; an
// empty file is Read (the caller decides whether empty is a valid content).
// `open_flags` are added to the open (O_NOFOLLOW: a link is Damaged).
UserFile read_user_file(const std::filesystem::path& path, std::uintmax_t limit = max_user_file_size,
                        int open_flags = 0);

// Opens a user file with open(2)'s `flags` only when it is a plain file (or,
// with O_CREAT, missing), and without waiting: opening a pipe would wait for
// its other end, for good when there is none. What lies there is looked at
// first and only a plain file is opened; what took its place meanwhile is
// closed again untouched. Returns a descriptor that blocks as usual and is
// closed on exec, or -1 with `problem` as in UserFile (empty when missing).
int open_plain_file(const std::filesystem::path& path, int flags, std::string& problem);

// Why what lies at `path` is no plain file ("a folder", "unreadable: not a
// plain file"), found without opening it; empty for a plain file or nothing.
std::string not_plain_file(const std::filesystem::path& path);

// Moves a damaged file (or folder) to "<name>.corrupt" beside it, replacing
// an older one, and logs `why`. A file that cannot be moved is removed, so
// the damage cannot come back at every start; in a folder the game may not
// change, it stays, and the log says so. Returns the new path, or an empty
// one when the file was not kept aside. A file the game may not read
// (its permissions, or a pipe or device in its place) is one the player can
// mend: they are told where it went. The file is moved, never opened.
std::filesystem::path set_aside(const std::filesystem::path& path, std::string_view why);

// Makes a folder of the player's (and the folders above it) when missing. A
// file in its place is damage like any other: kept aside, and the folder
// made. When the folder still cannot be made, the player is told in words
// that end with `lost` (as write_players_file) and false is returned: the
// caller goes on without it.
bool make_user_folder(const std::filesystem::path& dir,
                      std::string_view lost = "What belongs there is not saved.",
                      Telling telling = Telling::OncePerRun);

// Reads a text file that the game writes line by line. A missing file
// reads as empty, and so does an empty one (the game writes an empty store).
// A damaged file (as above) and one holding a zero byte or ending inside a
// line is set aside; the whole lines before the damage are returned, and the
// log says how many lines were kept and how many bytes were lost.
std::string read_user_text(const std::filesystem::path& path);

// True for the temporary names of write_file_whole: ".<name>.XXXXXX".
bool is_temporary_name(const std::string& filename);

// Removes the temporaries that killed runs left in `dir` and the folders
// below it; returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& dir);

}  // namespace qar
