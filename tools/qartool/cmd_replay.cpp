// qartool replay dump FILE: a replay file's version, header and records, one
// record a line (the tick count, the running tick and the action).
#include <cstdio>
#include <iostream>

#include "engine/Replay.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

// Maps an action code to the word shown in the dump. Any code outside 0 to 7 prints "unknown"
// instead of indexing past the eight names.
const char* action_name(int code) {
    static const char* names[] = {"none", "up", "left", "down", "right", "stop", "pickup-drop", "use"};
    return code >= 0 && code < 8 ? names[code] : "unknown";
}

int dump(const std::string& path) {
    try {
        qar::ReplayFile f = qar::read_replay_file(path);
        std::cout << "version " << f.version << "\n";
        for (const auto& [k, v] : f.header) std::cout << "header " << k << " \"" << v << "\"\n";
        // The running tick is the sum of every record's tick count so far. It is a long long, so a
        // long recording cannot overflow an int.
        long long at = 0;
        int action = 0, ticks = 0;
        bool end = false;
        for (;;) {
            // The end flag is checked before the values are used, so the closing record prints no
            // line. For example, records of +3 and +5 print "@3" and "@8", then "ticks 8".
            f.records.read(action, ticks, end);
            if (end) break;
            at += ticks;
            std::cout << "+" << ticks << " @" << at << " " << action << " " << action_name(action) << "\n";
        }
        std::cout << "ticks " << at << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

qartool::Registration reg{"replay dump", "replay dump FILE", [](const std::vector<std::string>& args) {
    // Exactly one FILE is accepted. Anything else prints the usage and returns status 2.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: qartool replay dump FILE\n");
        return 2;
    }
    return dump(args[0]);
}};

}  // namespace
