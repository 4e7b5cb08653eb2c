#pragma once
// What an install is doing, written down before each step that a kill or a
// power cut could leave half done: the next start reads it and finishes or
// undoes exactly that install, touching only the paths it names. It lies
// beside the install folder as ".<name>.install" and is written whole.
#include <cstdint>
#include <filesystem>
#include <string>

struct InstallJournal {
    // "stage": the new copy is being put together, nothing of the install
    // has changed; "swap": it is whole and on the disk, and goes in.
    std::string step;
    bool exchange = true;              // the swap is one exchange; false: two renames
    std::filesystem::path folder;      // the install folder
    // A folder the install made beside it under a fresh name: the new copy
    // at area / folder name (after an exchange, the old one), the old copy
    // at area / "old" once the renames moved it aside.
    std::filesystem::path area;
    std::filesystem::path program;         // the program outside the folder (bin/); empty when inside
    std::filesystem::path staged_program;  // its new copy, a file the install made beside it
    std::uint64_t staged_id = 0;           // the new copy's inode, from "swap" on
    std::uint64_t old_id = 0;              // the old copy's inode, from "swap" on
};

// ".<name>.install" beside the folder.
std::filesystem::path install_journal_path(const std::filesystem::path& folder);

// Writes the journal whole (a temporary beside it, flushed, renamed over it,
// the folder flushed): it survives a power cut as this or as the one before.
// Throws std::filesystem::filesystem_error when it cannot.
void write_install_journal(const std::filesystem::path& file, const InstallJournal& journal);

enum class JournalRead { None, Read, Bad };
// Reads a journal without following a link or waiting on a pipe. None when
// there is none; Bad, with why in `problem`, when what is there is not a
// plain file in the written form.
JournalRead read_install_journal(const std::filesystem::path& file, InstallJournal& journal, std::string& problem);

// Flushes a folder's entries (renames in it) to the disk.
std::error_code sync_folder(const std::filesystem::path& folder);
