// Any update feed text parses into lists whose versions, chains and sizes
// can be used without crashing; a chain found always leads from the version
// asked for to the one wanted.
#include <cstdlib>
#include <string>

#include "fuzz_input.hpp"
#include "updater/Appcast.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    Appcast feed;
    feed.parse(reinterpret_cast<const char*>(data), size);
    if (!feed.fullzips.empty() && feed.latest != feed.fullzips.front().version.c_str()) std::abort();
    for (const Appcast::Fullzip& z : feed.fullzips) {
        VersionIsHigher(z.version.c_str(), feed.latest);
        is_plain_version(z.version);
    }
    for (const Appcast::Delta& d : feed.deltas) {
        const DeltaChain chain = DeltaChainFind(feed.deltas, d.from, feed.latest);
        if (chain.empty()) continue;
        if (chain.front()->from != d.from || chain.back()->to != feed.latest) std::abort();
        for (std::size_t i = 1; i < chain.size(); ++i)
            if (chain[i - 1]->to != chain[i]->from) std::abort();
        DeltaChainSize(chain);
    }
    return 0;
}
