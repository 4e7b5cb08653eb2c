// qartool level check LEVEL... [--states N] [--table]: the level checker
// for designers. LEVEL is a text level or a folder of them; a level named
// "NNN.txt" is checked as built-in level NNN, from every start the hub
// gives it and with the progress a player has then (its scripts apply), and
// reads its row (tutorial flag, search budget) from the README.md beside it. A
// folder also gets the list of kinds that none of its levels shows. With
// --table every level is one row of a markdown table of the figures that
// tell a ramp: solution moves, reachable states, dead share, deaths, room.
// Exits 1 when a level has a fault.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "entities/levels/LevelCheck.hpp"
#include "tools/levelc/builtin_levels.hpp"
#include "tools/levelc/campaign_starts.hpp"
#include "tools/levelc/kind_coverage.hpp"
#include "tools/levelc/private_home.hpp"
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

LevelRow row_of(const fs::path& file, int number) {
    if (!number) return {};
    std::string readme;
    if (!read_level_text(file.parent_path() / "README.md", readme)) return {};
    const auto rows = read_level_table(readme);
    const auto row = rows.find(number);
    return row == rows.end() ? LevelRow{} : row->second;
}

std::string title_of(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("title ", 0) == 0) return line.substr(6);
    return "";
}

// The log writes to standard output too: while a table is printed, what
// the game logs is dropped, so that the output is the table alone.
struct Quiet {
    explicit Quiet(bool on) : saved(on ? std::cout.rdbuf(nullptr) : nullptr) {}
    ~Quiet() {
        if (!saved) return;
        std::cout.rdbuf(saved);
        std::cout.clear();
    }
    std::streambuf* saved;
};

struct Options {
    int states = 0;  // 0: the row's budget, else the default
    bool table = false;
};

void print_table_head() {
    std::cout << "| level | title | moves | states | dead | deaths | open cells | open rows | tutorial |\n"
              << "|---|---|---|---|---|---|---|---|---|\n";
}

void print_table_row(int number, const std::string& title, const LevelCheck& c, const LevelRow& row, bool ok) {
    const std::string states = c.complete ? std::to_string(c.states) : "cut off at " + std::to_string(c.states);
    std::cout << "| " << number << " | " << title << (ok ? "" : " (FAULT)") << " | " << c.solution_moves << " | "
              << states << " | " << (c.states ? 100 * c.dead_states / c.states : 0) << "% | " << c.deaths << " | "
              << c.open_cells << " | " << c.open_rows << " | " << (row.tutorial ? "yes" : "") << " |\n";
}

void print_report(const std::string& name, const LevelCheck& c, const LevelRow& row,
                  const std::vector<std::string>& faults) {
    std::cout << name << ": solution " << c.solution_moves << " moves, "
              << (c.solution_wins ? (c.goal_is_leaving ? "leaves the level" : "wins") : "does NOT win")
              << (row.tutorial ? " (tutorial)" : "") << "\n";
    std::cout << "  searched " << c.states << " states, " << (c.complete ? "all of them" : "cut off by the budget")
              << ", every " << c.depth << "-move play tried\n";
    if (c.found_win)
        std::cout << "  shortest win " << c.shortest_win.size() << " moves: " << move_string(c.shortest_win) << "\n";
    if (c.dead_states)
        std::cout << "  dead states " << c.dead_states << " (" << (100 * c.dead_states / c.states)
                  << "% of those seen, " << c.deaths << " deaths), the first after: " << move_string(c.to_dead) << "\n";
    std::cout << "  room: " << c.open_cells << " open cells in " << c.open_rows << " rows\n";
    if (!c.complete && !row.cut_off.empty()) std::cout << "  cut off allowed: " << row.cut_off << "\n";
    std::cout << "  kinds:";
    for (const std::string& k : c.kinds) std::cout << " " << k;
    std::cout << "\n";
    for (const std::string& f : faults) std::cout << "  FAULT: " << f << "\n";
}

// Prints the report of one level, from every start the hub gives a built-in
// one (with the progress a player has then); false when it has a fault or
// cannot be read. A table shows the first start.
bool check_one(const fs::path& file, const Options& options, std::set<std::string>& used) {
    std::string text;
    if (!read_level_text(file, text)) {
        std::cerr << "cannot open " << file.string() << "\n";
        return false;
    }
    const int number = builtin_number(file);
    const LevelRow row = row_of(file, number);
    const int budget = options.states ? options.states : row.search_states ? row.search_states : SearchLimits{}.max_states;
    const auto holds_hard_ball = [&](int level) { return level_holds_hard_ball(file.parent_path(), level); };
    bool ok = true;
    for (const HubStart& start : number ? hub_starts(number) : std::vector<HubStart>{HubStart{}}) {
        const std::string from = start.marker.empty() ? "" : " from " + start_name(start);
        LevelCheck c;
        try {
            const Quiet quiet(options.table);
            c = number ? check_from(text, number, start, SearchLimits{budget}, holds_hard_ball)
                       : check_level(text, 0, SearchLimits{budget});
        } catch (const std::exception& e) {
            std::cout << (options.table ? "| " + std::to_string(number) + " | " : file.string() + from + ": ")
                      << e.what() << (options.table ? " |||||||\n" : "\n");
            return false;
        }
        used.insert(c.kinds.begin(), c.kinds.end());
        const std::vector<std::string> faults = level_faults(c, row_from(row, start));
        ok = ok && faults.empty();
        if (options.table) {
            print_table_row(number, title_of(text), c, row, faults.empty());
            return ok;
        }
        print_report(file.string() + from, c, row, faults);
    }
    return ok;
}

const char* const k_usage = "level check LEVEL.txt|FOLDER... [--states N] [--table]";

qartool::Registration reg{
    "level check", k_usage, [](const std::vector<std::string>& args) {
        Options options;
        std::vector<fs::path> inputs;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--states" && i + 1 < args.size()) {
                try {
                    options.states = std::stoi(args[++i]);
                } catch (const std::exception&) {
                    options.states = 0;
                }
                if (options.states < 1) {
                    std::cerr << "bad --states: " << args[i] << "\n";
                    return 2;
                }
            } else if (args[i] == "--table") {
                options.table = true;
            } else {
                inputs.emplace_back(args[i]);
            }
        }
        if (inputs.empty()) {
            std::cerr << "usage: qartool " << k_usage << "\n";
            return 2;
        }
        // Every win saves the progress store: the player's stays untouched.
        const PrivateHome home;
        if (home.dir().empty()) {
            std::cerr << "cannot make a private folder\n";
            return 2;
        }
        if (options.table) print_table_head();
        bool ok = true;
        for (const fs::path& input : inputs) {
            std::error_code ec;
            if (!fs::is_directory(input, ec)) {
                std::set<std::string> used;
                ok = check_one(input, options, used) && ok;
                continue;
            }
            std::set<std::string> used;
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(input, ec))
                if (builtin_number(entry.path())) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) ok = check_one(file, options, used) && ok;
            if (options.table) continue;
            const std::vector<std::string> unused = unused_kinds(used);
            std::cout << input.string() << ": " << unused.size() << " kinds to meet are in no level:";
            for (const std::string& k : unused) std::cout << " " << k;
            std::cout << "\n";
        }
        return ok ? 0 : 1;
    }};

}  // namespace
