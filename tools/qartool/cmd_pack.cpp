// qartool pack list: index, size and kind of every entry of the embedded pack.
#include <cstdio>

#include "shell/Packfile.hpp"
#include "shell/system.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

struct Range {
    int first, last;
    const char* kind;
};

// The index ranges of the shipped pack's table.
constexpr Range kinds[] = {
    {1, 123, "level"},     {124, 239, "sound"},  {240, 541, "texture"}, {542, 675, "mesh"},
    {676, 676, "hub scene"}, {677, 683, "font"}, {684, 687, "image"},   {688, 764, "shader"},
};

const char* kind_of(int index, unsigned size) {
    if (size == 0) return "empty";
    for (const Range& r : kinds)
        if (index >= r.first && index <= r.last) return r.kind;
    return "unknown";
}

qartool::Registration reg{"pack list", "pack list", [](const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: qartool pack list\n");
        return 2;
    }
    const qar::Packfile& pack = qar::system::get_packfile();
    for (int i = 0; i < int(pack.count()); ++i) {
        unsigned size = 0;
        pack.read(i, size);
        std::printf("%d %u %s\n", i, size, kind_of(i, size));
    }
    return 0;
}};

}  // namespace
