#pragma once
// Which text each built-in level is compiled from: level n is "NNN.txt" in
// the levels folder when that file exists, otherwise the shared
// "placeholder.txt" (each copy named after its level, so that its generated
// identities differ). Shared by qar_levelc, the level checks and the test
// that plays every built-in level's solution.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qar::levels {

// Every built-in level is designed: a placeholder, a level without a row in
// the README's tables or a kind that no level shows is a fault. (Set to
// false, they are only listed, as while the levels were being written.)
constexpr bool k_builtin_levels_complete = true;

// How far the CI level check searches each built-in level: small levels
// whole, larger ones as far as this many states reach.
constexpr int k_builtin_search_states = 20000;

// Built-in levels 1-108, then 200-214: pack entries 1-123.
inline std::vector<int> builtin_level_numbers() {
    std::vector<int> out;
    for (int entry = 1; entry <= 123; ++entry) out.push_back(entry <= 108 ? entry : entry + 91);
    return out;
}

inline std::string builtin_level_name(int level) {
    char name[8];
    std::snprintf(name, sizeof name, "%03d", level);
    return name;
}

inline bool read_level_text(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The text of built-in level n; `own` tells whether it has a file of its own.
inline std::string builtin_level_text(const std::filesystem::path& dir, int level, const std::string& placeholder,
                                      bool* own = nullptr) {
    std::string text;
    const bool has_own = read_level_text(dir / (builtin_level_name(level) + ".txt"), text);
    if (own) *own = has_own;
    if (!has_own) text = "; built-in level " + std::to_string(level) + "\n" + placeholder;
    return text;
}

}  // namespace qar::levels
