/*
 * Maps each id to a file in one folder and reads or writes it through the user-file helpers. The
 * first failed write switches writing off for the rest of the run.
 */
#include "shell/cache_store.hpp"

#include <cstdio>

#include "shell/files.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {

// Far above any entry the game makes.
constexpr std::uintmax_t max_entry_size = 64u << 20;

}  // namespace

std::filesystem::path CacheStore::path_of(std::uint64_t id) const {
    char name[17];
    // Sixteen zero-padded lowercase hex digits and the closing zero fill 17 bytes; id 255 gives
    // "00000000000000ff".
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(id));
    return dir_ / name;
}

std::string CacheStore::read(std::uint64_t id) const {
    UserFile file = read_user_file(path_of(id), max_entry_size);
    return file.status == UserFile::Read ? std::move(file.bytes) : std::string();
}

bool CacheStore::write(std::uint64_t id, std::string_view bytes) {
    if (broken_) return false;
    if (write_file_whole(path_of(id), bytes)) return true;
    broken_ = true;
    log << "The cache in " << dir_ << " is not written to for the rest of this run\n";
    return false;
}

}  // namespace qar
