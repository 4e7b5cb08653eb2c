// qartool level check LEVEL... [--states N]: the level checker for
// designers. LEVEL is a text level or a folder of them; a level named
// "NNN.txt" is checked as built-in level NNN (its scripts apply) and reads
// its tutorial flag from the README.md beside it. A folder also gets the
// list of kinds that none of its levels shows. Exits 1 when a level has a
// fault.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "entities/levels/LevelCheck.hpp"
#include "tools/levelc/builtin_levels.hpp"
#include "tools/levelc/kind_coverage.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qar::levels;

// The built-in number of "NNN.txt", else 0.
int builtin_number(const fs::path& file) {
    const std::string stem = file.stem().string();
    if (file.extension() != ".txt" || stem.size() != 3 || stem.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(stem);
}

bool is_tutorial(const fs::path& file, int number) {
    if (!number) return false;
    std::string readme;
    if (!read_level_text(file.parent_path() / "README.md", readme)) return false;
    const auto rows = read_level_table(readme);
    const auto row = rows.find(number);
    return row != rows.end() && row->second;
}

// Prints the report of one level; false when it has a fault or cannot be read.
bool check_one(const fs::path& file, const SearchLimits& limits, std::set<std::string>& used) {
    std::string text;
    if (!read_level_text(file, text)) {
        std::cerr << "cannot open " << file.string() << "\n";
        return false;
    }
    const int number = builtin_number(file);
    LevelCheck c;
    try {
        c = check_level(text, number, limits);
    } catch (const std::exception& e) {
        std::cout << file.string() << ": " << e.what() << "\n";
        return false;
    }
    used.insert(c.kinds.begin(), c.kinds.end());
    const bool tutorial = is_tutorial(file, number);
    std::cout << file.string() << ": solution " << c.solution_moves << " moves, "
              << (c.solution_wins ? (c.goal_is_leaving ? "leaves the level" : "wins") : "does NOT win") << (tutorial ? " (tutorial)" : "") << "\n";
    std::cout << "  searched " << c.states << " states, " << (c.complete ? "all of them" : "stopped") << ", every "
              << c.depth << "-move play tried\n";
    if (c.found_win)
        std::cout << "  shortest win " << c.shortest_win.size() << " moves: " << move_string(c.shortest_win) << "\n";
    if (c.dead_states)
        std::cout << "  dead states " << c.dead_states << " (" << (100 * c.dead_states / c.states)
                  << "% of those seen), the first after: " << move_string(c.to_dead) << "\n";
    if (!c.dead_states && !c.complete && !tutorial)
        std::cout << "  no dead state among these; a larger --states may find one\n";
    std::cout << "  kinds:";
    for (const std::string& k : c.kinds) std::cout << " " << k;
    std::cout << "\n";
    const std::vector<std::string> faults = level_faults(c, tutorial);
    for (const std::string& f : faults) std::cout << "  FAULT: " << f << "\n";
    return faults.empty();
}

qartool::Registration reg{
    "level check", "level check LEVEL.txt|FOLDER... [--states N]", [](const std::vector<std::string>& args) {
        SearchLimits limits;
        std::vector<fs::path> inputs;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--states" && i + 1 < args.size()) {
                try {
                    limits.max_states = std::stoi(args[++i]);
                } catch (const std::exception&) {
                    limits.max_states = 0;
                }
                if (limits.max_states < 1) {
                    std::cerr << "bad --states: " << args[i] << "\n";
                    return 2;
                }
            } else {
                inputs.emplace_back(args[i]);
            }
        }
        if (inputs.empty()) {
            std::cerr << "usage: qartool level check LEVEL.txt|FOLDER... [--states N]\n";
            return 2;
        }
        bool ok = true;
        for (const fs::path& input : inputs) {
            std::error_code ec;
            if (!fs::is_directory(input, ec)) {
                std::set<std::string> used;
                ok = check_one(input, limits, used) && ok;
                continue;
            }
            std::set<std::string> used;
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(input, ec))
                if (builtin_number(entry.path())) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) ok = check_one(file, limits, used) && ok;
            const std::vector<std::string> unused = unused_kinds(used);
            std::cout << input.string() << ": " << unused.size() << " kinds to meet are in no level:";
            for (const std::string& k : unused) std::cout << " " << k;
            std::cout << "\n";
        }
        return ok ? 0 : 1;
    }};

}  // namespace
