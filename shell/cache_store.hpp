#pragma once
// A cache folder of opaque entries by 64-bit id. The files are named by the
// id's sixteen hex digits only, whatever made the entry, and written whole;
// what a file holds is not trusted: the reader checks it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qar {

class CacheStore {
public:
    explicit CacheStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // The entry's bytes; empty when it is missing, unreadable or too large to be ours.
    std::string read(std::uint64_t id) const;
    // Replaces the entry whole. After a failure (logged once) the store
    // writes nothing more in this run: a full disk costs no more time.
    bool write(std::uint64_t id, std::string_view bytes);

    std::filesystem::path path_of(std::uint64_t id) const;

private:
    std::filesystem::path dir_;
    bool broken_ = false;
};

}  // namespace qar
