#pragma once
// The pack under construction: one byte string per entry index, filled by the
// generator of each entry family, then laid out as "QARDQP" expects.
#include <filesystem>
#include <string>

#include "tools/packbuild/Bytes.hpp"

namespace packbuild {

class Pack {
public:
    static constexpr int entry_count = 765;

    Pack() : entries_(entry_count), filled_(entry_count, false) {}

    // Stores an entry; an index outside the table or filled twice is a
    // builder fault and throws, naming the index.
    void put(int index, Bytes bytes);
    const Bytes& get(int index) const { return entries_.at(static_cast<std::size_t>(index)); }

    // "QARDQP", two zero bytes, stamp, count, the (begin, end) table, then the
    // entries in index order, each starting on a multiple of 64.
    Bytes assemble() const;

private:
    std::vector<Bytes> entries_;
    std::vector<bool> filled_;
};

// Where the generators find their sources.
struct Sources {
    std::filesystem::path assets;  // the repository's assets/ folder
};

// One generator per entry family; each fills the indices it owns.
void build_levels(Pack& pack, const Sources& src);
void build_sounds(Pack& pack, const Sources& src);
void build_textures(Pack& pack, const Sources& src);
void build_meshes(Pack& pack, const Sources& src);
void build_hub_scene(Pack& pack, const Sources& src);
void build_fonts(Pack& pack, const Sources& src);
void build_images(Pack& pack, const Sources& src);
void build_shaders(Pack& pack, const Sources& src);

// Reads a whole file; throws std::runtime_error naming the path when it cannot.
Bytes read_file(const std::filesystem::path& path);

}  // namespace packbuild
