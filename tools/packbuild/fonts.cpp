// Font entries 677-683: TrueType / OpenType files copied whole from Debian
// font packages, as listed in assets/fonts.txt ("entry role path" per line).
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

// Accepts the TrueType version tag 0x00010000, "OTTO" or "true"; anything under the 12-byte offset
// table is refused.
bool looks_like_font(const Bytes& b) {
    if (b.size() < 12) return false;
    const std::string tag(b.begin(), b.begin() + 4);
    return tag == std::string("\0\1\0\0", 4) || tag == "OTTO" || tag == "true";
}

}  // namespace

void build_fonts(Pack& pack, const Sources& src) {
    const auto list = src.assets / "fonts.txt";
    std::ifstream in(list);
    if (!in) throw std::runtime_error("cannot read " + list.string());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int entry = 0;
        std::string role, path;
        // Only the seven font indices 677-683 are allowed; any other number, or a missing field,
        // stops the build.
        if (!(fields >> entry >> role >> path) || entry < 677 || entry > 683)
            throw std::runtime_error(list.string() + ": bad line: " + line);
        // The path is opened as written, relative to the working directory, not to the assets
        // folder.
        Bytes font = read_file(path);
        if (!looks_like_font(font)) throw std::runtime_error(path + " is not a TrueType or OpenType font");
        pack.put(entry, std::move(font));
        ++count;
    }
    // put() throws on a repeated index, so seven accepted lines means each of the seven indices
    // was filled exactly once.
    if (count != 7) throw std::runtime_error(list.string() + " must name seven fonts");
}

}  // namespace packbuild
