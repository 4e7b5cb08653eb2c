#pragma once
// Read-only index over the asset pack compiled into the executable.
#include <cstdint>

namespace qar {

class Packfile {
public:
    static constexpr std::uint32_t entry_count_shipped = 765;

    // Binds to a pack in memory; a bad magic aborts with "Corrupt data file (M)".
    explicit Packfile(const void* data);

    // Entry `index` as a pointer into the pack; `size` receives its length.
    // An index outside the table aborts with "Corrupt data file (O)".
    const void* read(int index, unsigned& size) const;

    std::uint32_t stamp() const { return stamp_; }
    std::uint32_t count() const { return count_; }

private:
    const unsigned char* base_;
    std::uint32_t stamp_;
    std::uint32_t count_;
    const unsigned char* table_;
};

}  // namespace qar
