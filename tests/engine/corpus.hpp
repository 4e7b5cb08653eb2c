#pragma once
// The determinism corpus: golden per-tick state hashes of games played from
// fixed inputs, kept in small text files beside the tests. The order in which
// the engine handles movers and entities is part of the rules, so a change
// to the engine must leave every case identical, tick for tick.
//
// A file holds one line per case: name, key, ticks, the chained hash of every
// tick, and two characters of each tick's own hash (enough to name the first
// tick that differs). The key is a hash of what the case is made from (a
// level's text); a case whose key changed is stale and must be recorded
// again:
//
//     scripts/record-corpus.sh          records stale and new cases, checks the rest
//     scripts/record-corpus.sh all      records every case afresh (a deliberate rule change)
//
// (the script runs the corpus tests with QAR_RECORD_CORPUS set to "stale" or
// "all").
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/state_hash.hpp"

namespace qar::test {

inline std::string hex64(std::uint64_t v) {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(v));
    return out;
}

inline std::string text_key(const std::string& text) {
    Fnv h;
    h.mix(text);
    return hex64(h.value());
}

// The hashes of one played case, tick by tick.
struct Trace {
    int ticks = 0;
    std::uint64_t chain = 0;
    std::string digest;

    void add(std::uint64_t tick_hash) {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        Fnv h;
        h.mix(chain);
        h.mix(tick_hash);
        chain = h.value();
        digest += alphabet[tick_hash & 63];
        digest += alphabet[(tick_hash >> 6) & 63];
        ++ticks;
    }
};

class Corpus {
public:
    struct Entry {
        std::string key;
        Trace trace;
    };

    explicit Corpus(std::filesystem::path file) : file_(std::move(file)) {
        if (const char* mode = std::getenv("QAR_RECORD_CORPUS")) {
            record_ = *mode != 0;
            record_all_ = std::string(mode) == "all";
        }
        std::ifstream in(file_);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string name, chain;
            Entry e;
            fields >> name >> e.key >> e.trace.ticks >> chain >> e.trace.digest;
            e.trace.chain = std::strtoull(chain.c_str(), nullptr, 16);
            if (e.trace.digest == "-") e.trace.digest.clear();
            golden_[name] = e;
        }
    }

    // Plays one case (run returns its trace) and compares it with the golden
    // one; in record mode, a stale or new case is recorded instead.
    void check(const std::string& name, const std::string& key, const std::function<Trace()>& run) {
        const auto found = golden_.find(name);
        const bool known = found != golden_.end() && found->second.key == key;
        if (record_ && (record_all_ || !known)) {
            recorded_.push_back({name, {key, run()}});
            return;
        }
        if (found == golden_.end()) {
            ADD_FAILURE() << file_.filename().string() << ": " << name << " has no golden hashes; record them with "
                          << "scripts/record-corpus.sh";
            return;
        }
        if (!known) {
            ADD_FAILURE() << file_.filename().string() << ": " << name << " changed since its hashes were recorded "
                          << "(stale entry); record it again with scripts/record-corpus.sh";
            return;
        }
        const Trace got = run();
        recorded_.push_back({name, found->second});
        const Trace& want = found->second.trace;
        if (got.chain == want.chain && got.ticks == want.ticks) return;
        ADD_FAILURE() << file_.filename().string() << ": " << name << ": " << difference(want, got);
    }

    // Ends the run: in record mode writes the file; otherwise every golden
    // case must have been played.
    void finish() {
        std::map<std::string, bool> seen;
        for (const auto& [name, e] : recorded_) seen[name] = true;
        if (!record_) {
            for (const auto& [name, e] : golden_)
                if (!seen.count(name))
                    ADD_FAILURE() << file_.filename().string() << ": " << name
                                  << " is no longer played (stale entry); record again with scripts/record-corpus.sh";
            return;
        }
        std::ofstream out(file_, std::ios::trunc);
        out << "# Golden per-tick state hashes (tests/engine/corpus.hpp): name key ticks chain digest\n";
        for (const auto& [name, e] : recorded_)
            out << name << ' ' << e.key << ' ' << e.trace.ticks << ' ' << hex64(e.trace.chain) << ' '
                << (e.trace.digest.empty() ? "-" : e.trace.digest) << '\n';
        ASSERT_TRUE(out.good()) << "could not write " << file_;
    }

private:
    static std::string difference(const Trace& want, const Trace& got) {
        const int common = std::min(want.ticks, got.ticks);
        for (int t = 0; t < common; ++t)
            if (want.digest.compare(2 * t, 2, got.digest, 2 * t, 2) != 0)
                return "first differing tick " + std::to_string(t + 1) + " (of " + std::to_string(want.ticks) + ")";
        if (want.ticks != got.ticks)
            return "ran " + std::to_string(got.ticks) + " ticks, " + std::to_string(want.ticks) + " recorded";
        return "the state differs at a tick whose short hashes agree";
    }

    std::filesystem::path file_;
    bool record_ = false;
    bool record_all_ = false;
    std::map<std::string, Entry> golden_;
    std::vector<std::pair<std::string, Entry>> recorded_;
};

}  // namespace qar::test
