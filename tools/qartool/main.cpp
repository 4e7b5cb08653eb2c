#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "campaign/GameProgress.hpp"
#include "tools/qartool/qartool.hpp"

namespace qartool {

namespace {
struct Entry {
    std::string usage;
    Command command;
};
std::map<std::string, Entry>& commands() {
    static std::map<std::string, Entry> table;
    return table;
}
}  // namespace

Registration::Registration(std::string words, std::string usage, Command command) {
    commands().emplace(std::move(words), Entry{std::move(usage), std::move(command)});
}

}  // namespace qartool

int main(int argc, char** argv) {
    // Games made here carry the campaign's part, as the game's own do.
    qar::install_campaign();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Subcommands are one or two words ("pack list", "verify"); the longest match wins.
    for (std::size_t words = std::min<std::size_t>(2, args.size()); words > 0; --words) {
        std::string key;
        for (std::size_t i = 0; i < words; ++i) key += (i ? " " : "") + args[i];
        auto it = qartool::commands().find(key);
        if (it != qartool::commands().end())
            return it->second.command(std::vector<std::string>(args.begin() + long(words), args.end()));
    }
    std::cerr << "usage: qartool COMMAND ...\n";
    for (const auto& [name, entry] : qartool::commands()) std::cerr << "  qartool " << entry.usage << "\n";
    return 2;
}
