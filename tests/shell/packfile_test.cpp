/*
 * Checks the embedded data pack's entry count and its empty first entry. It also checks that an
 * index outside the table, or a non-zero byte after the magic text, ends the process with a
 * message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/Packfile.hpp"
#include "shell/system.hpp"

namespace {

// A pack of `count` empty entries laid out as the builder lays them out.
std::vector<unsigned char> tiny_pack(unsigned count) {
    // The layout is a 16-byte header and then one 8-byte record per entry. Both fields of each
    // record hold the pack's size, so every entry is empty. Only the first byte of each field is
    // written, so the size must stay below 256.
    std::vector<unsigned char> p(16 + 8 * count, 0);
    std::memcpy(p.data(), "QARDQP", 6);
    p[12] = static_cast<unsigned char>(count);
    for (unsigned i = 0; i < count; ++i) p[16 + 8 * i] = p[16 + 8 * i + 4] = static_cast<unsigned char>(p.size());
    return p;
}

}  // namespace

TEST(Packfile, EmbeddedPackHasEveryEntryAndAnEmptyFirst) {
    const qar::Packfile& pack = qar::system::get_packfile();
    EXPECT_EQ(pack.count(), qar::Packfile::entry_count_shipped);
    unsigned size = 99;
    EXPECT_NE(pack.read(0, size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(PackfileDeathTest, IndexOutsideTheTableAborts) {
    const qar::Packfile& pack = qar::system::get_packfile();
    unsigned size = 0;
    EXPECT_DEATH(pack.read(765, size), "Corrupt data file \\(O\\)");
    EXPECT_DEATH(pack.read(-1, size), "Corrupt data file \\(O\\)");
}

TEST(PackfileDeathTest, NonZeroMagicPaddingIsRefused) {
    auto p = tiny_pack(2);
    p[7] = 1;
    EXPECT_DEATH(qar::Packfile{p.data()}, "Corrupt data file \\(M\\)");
}
