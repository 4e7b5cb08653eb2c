#pragma once
// The campaign progress record kept inside the running game: one byte per
// built-in level number (bit 1 won, bit 2 won while the map held an
// "ExHardball") and, in byte 256, how many levels were won that way.
// Stand-in until the campaign lands: it keeps the record and the quest
// flags in the progress store and rewrites nothing but the "Unsafe" floors.
#include <array>
#include <cstdint>

namespace qar {

class Map;
struct LevelResult;

class Quest {
public:
    static constexpr int hardball_count = 256;
    static constexpr std::uint8_t won = 1;
    static constexpr std::uint8_t won_hardball = 2;

    // Cleared, then loaded from the progress store.
    Quest();

    // Writes the record into the progress store and saves the store.
    void save() const;
    // A built-in level n starts on the map (the quest may rewrite it).
    void begin_level(int n, Map* map);
    // A built-in level n ended; its results are recorded and saved.
    void end_level(int n, const LevelResult& result, Map* map);
    // The map's quest event in the running built-in level; the argument is
    // not used.
    void event(int n);

    std::array<std::uint8_t, 257> record{};
    int flags = 0;  // quest flags set by events

private:
    int level_ = 0;  // the running built-in level
};

}  // namespace qar
