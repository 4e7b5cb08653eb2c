#include "updater/Appcast.hpp"

#include <algorithm>
#include <cstdio>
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
    while (std::getline(lines, line)) {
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
    std::vector<DeltaChain> stack;
    // Depth first: followers are pushed in list order and the last pushed is
    // explored first, which decides which of two equally cheap chains wins.
    auto push_followers = [&](const DeltaChain& chain, const std::string& version) {
        for (const Appcast::Delta& d : deltas) {
            if (d.from != version) continue;
            if (std::find(chain.begin(), chain.end(), &d) != chain.end()) continue;
            DeltaChain next = chain;
            next.push_back(&d);
            stack.push_back(std::move(next));
        }
    };
    push_followers({}, from);
    DeltaChain best;
    bool found = false;
    while (!stack.empty()) {
        DeltaChain chain = std::move(stack.back());
        stack.pop_back();
        const std::string& reached = chain.back()->to;
        if (reached == to && (!found || DeltaChainSize(chain) < DeltaChainSize(best))) {
            best = chain;
            found = true;
        }
        push_followers(chain, reached);
    }
    return best;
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
