#include "updater/Appcast.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <string_view>

void Appcast::parse(const char* data, std::size_t length) {
    deltas.clear();
    fullzips.clear();
    latest = "";
    const std::string text(data, length);
    std::printf("GOT %s\n", text.c_str());
    std::istringstream lines(text);
    std::string line;
    // The feed comes from outside: only its first lines are read.
    for (std::size_t read = 0; read < max_feed_lines && std::getline(lines, line); ++read) {
        std::printf("%s\n", line.c_str());
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "version") {
            Fullzip z;
            std::string platform;
            words >> z.version >> platform >> z.size >> z.url >> z.sha256 >> z.signature;
            if (platform == g_appcast_platform) fullzips.push_back(std::move(z));
        } else if (first == "delta") {
            Delta d;
            std::string platform;
            words >> d.from >> d.to >> platform >> d.size >> d.url;
            std::printf("--\n");
            if (platform == g_appcast_platform) deltas.push_back(std::move(d));
        }
    }
    std::printf("Q\n");
    if (!fullzips.empty()) latest = fullzips.front().version.c_str();
}

bool VersionIsHigher(const char* a, const char* b) {
    if (std::string_view(a) == std::string_view(b)) return false;
    int va[3], vb[3];
    if (std::sscanf(a, "%i.%i.%i", &va[0], &va[1], &va[2]) != 3) return true;
    if (std::sscanf(b, "%i.%i.%i", &vb[0], &vb[1], &vb[2]) != 3) return true;
    return std::lexicographical_compare(vb, vb + 3, va, va + 3);
}

DeltaChain DeltaChainFind(const std::vector<Appcast::Delta>& deltas, const std::string& from, const std::string& to) {
    // Cheapest path over the versions (sizes are never negative, so the
    // cheapest chain never needs a patch twice): Dijkstra's search, in time
    // polynomial in the feed's length instead of one walk per path. Patches
    // are relaxed from the last listed to the first and only a strictly
    // cheaper chain replaces one found, so of two equally cheap patches the
    // later one is kept.
    constexpr std::uint64_t unreached = ~std::uint64_t(0);
    std::map<std::string, std::uint64_t> cost{{from, 0}};
    std::map<std::string, const Appcast::Delta*> via;
    std::set<std::string> settled;
    while (true) {
        const std::string* next = nullptr;
        std::uint64_t best = unreached;
        for (const auto& [version, c] : cost)
            if (!settled.count(version) && c < best) {
                best = c;
                next = &version;
            }
        if (!next || *next == to) break;
        const std::string at = *next;
        settled.insert(at);
        for (auto d = deltas.rbegin(); d != deltas.rend(); ++d) {
            if (d->from != at || d->to == from) continue;
            const std::uint64_t through = best + d->size < best ? unreached - 1 : best + d->size;
            auto found = cost.find(d->to);
            if (found == cost.end() || through < found->second) {
                cost[d->to] = through;
                via[d->to] = &*d;
            }
        }
    }
    DeltaChain chain;
    if (from == to || !via.count(to)) return chain;
    for (std::string v = to; v != from; v = via[v]->from) chain.push_back(via[v]);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::uint64_t DeltaChainSize(const DeltaChain& chain) {
    std::uint64_t sum = 0;
    for (const Appcast::Delta* d : chain) sum += d->size;
    return sum;
}

bool is_plain_version(const std::string& v) {
    static const std::regex plain("[0-9]{1,9}\\.[0-9]{1,9}\\.[0-9]{1,9}");
    return std::regex_match(v, plain);
}
