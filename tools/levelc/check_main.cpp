// qar_levelcheck ASSETS/levels [FIRST LAST]: the level checker over the
// built-in levels numbered FIRST to LAST (all by default), as CI runs it,
// from every start the hub gives each level and with the progress a player
// has when the campaign first lets them in: each level's solution wins, the search finds no shorter win, the level
// can be failed unless the README's table calls it a tutorial, and the
// search sees every state unless the README's search table says why not.
// Built like qar_levelc, optimised and without the sanitizers, so that the
// search goes deep enough in a test run. Exits 1 when a level has a fault.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "campaign/GameProgress.hpp"
#include "entities/levels/LevelCheck.hpp"
#include "tools/levelc/builtin_levels.hpp"
#include "tools/levelc/campaign_starts.hpp"
#include "tools/levelc/private_home.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace qar::levels;
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: qar_levelcheck ASSETS/levels [FIRST LAST]\n";
        return 2;
    }
    // Every win saves the progress store: the player's stays untouched.
    const PrivateHome home;
    if (home.dir().empty()) {
        std::cerr << "cannot make a private folder\n";
        return 2;
    }
    qar::install_campaign();
    const fs::path dir = argv[1];
    const int first = argc == 4 ? std::atoi(argv[2]) : 0;
    const int last = argc == 4 ? std::atoi(argv[3]) : 999;
    std::string readme;
    if (!read_level_text(dir / "README.md", readme)) {
        std::cerr << "cannot read " << (dir / "README.md").string() << "\n";
        return 1;
    }
    const auto rows = read_level_table(readme);
    const auto holds_hard_ball = [&](int level) { return level_holds_hard_ball(dir, level); };
    int passed = 0, failed = 0;
    for (const int n : builtin_level_numbers()) {
        if (n < first || n > last) continue;
        std::string text;
        const bool own = read_level_text(dir / (builtin_level_name(n) + ".txt"), text);
        const auto row = rows.find(n);
        std::vector<std::string> faults;
        if (!own || row == rows.end()) {
            const std::string missing = !own ? "is still the placeholder" : "has no row in the README's tables";
            if (k_builtin_levels_complete) faults.push_back(missing);
            else std::cout << "level " << n << " " << missing << "\n";
        }
        const LevelRow level_row = row == rows.end() ? LevelRow{} : row->second;
        if (own) {
            const int budget = level_row.search_states ? level_row.search_states : k_builtin_search_states;
            for (const HubStart& start : hub_starts(n)) {
                const std::string from = start.marker.empty() ? "" : " from " + start_name(start);
                try {
                    const LevelCheck check = check_from(text, n, start, SearchLimits{budget}, holds_hard_ball);
                    for (const std::string& f : level_faults(check, row_from(level_row, start))) faults.push_back(f + from);
                    if (!check.complete && !level_row.cut_off.empty())
                        std::cout << "level " << n << from << ": the search was cut off at " << check.states
                                  << " states, as its row allows: " << level_row.cut_off << "\n";
                } catch (const std::exception& e) {
                    faults.push_back(e.what() + from);
                }
            }
        }
        for (const std::string& f : faults) std::cout << "level " << n << ": FAULT: " << f << "\n";
        ++(faults.empty() ? passed : failed);
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed ? 1 : 0;
}
