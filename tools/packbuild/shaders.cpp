// Shader entries 688-764 in the renderer layer's entry format ("VSH" / "FSH",
// version 6, source length, GLSL text), sources from assets/shaders/.
#include <filesystem>
#include <set>
#include <stdexcept>

#include "gfx/shader_entry.hpp"
#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

struct Program {
    const char* name;    // fragment source stem
    const char* vertex;  // vertex source stem
    int vs;
    int fs;
};

constexpr Program kPrograms[] = {
    {"solid", "solid", 721, 720},
    {"solid_i", "solid_i", 723, 722},
    {"post", "post", 693, 692},
    {"screen", "screen", 746, 745},
    {"screen_i", "screen_i", 748, 747},
    {"unlit", "unlit", 754, 753},
    {"unlit_i", "unlit_i", 756, 755},
    {"particles", "particles", 725, 724},
    {"proximity", "proximity", 742, 741},
    {"proximity_i", "proximity_i", 744, 743},
    {"explodium", "explodium", 735, 734},
    {"explodium_i", "explodium_i", 737, 736},
    {"surface", "surface", 719, 718},
    {"gem", "gem", 758, 757},
    {"gem_i", "gem_i", 760, 759},
    {"ground", "ground", 697, 696},
    {"path", "path", 705, 704},
    {"diamond_counter", "diamond_counter", 701, 700},
    {"crystal", "crystal", 727, 726},
    {"crystal_i", "crystal_i", 729, 728},
    {"ice", "ice", 711, 710},
    {"ice_i", "ice_i", 713, 712},
    {"teleport", "teleport", 715, 714},
    {"teleport_i", "teleport_i", 717, 716},
    {"fade", "fade", 709, 708},
    {"wipe", "wipe", 752, 751},
    {"glow", "glow", 750, 749},
    {"nebula", "nebula", 695, 694},
    {"ui_sky", "ui_sky", 731, 730},
    {"ui_sprite", "ui_sprite", 689, 688},
    {"sand", "sand", 762, 761},
    {"debug_draw", "debug_draw", 703, 702},
    {"blur1", "blur", 740, 739},
    {"blur2", "blur", 740, 738},
};

Bytes shader_entry(qar::gfx::ShaderStage::Enum stage, const std::filesystem::path& dir, const std::string& stem) {
    const char* ext = stage == qar::gfx::ShaderStage::Vertex ? ".vert" : ".frag";
    std::filesystem::path file = dir / (stem + ext);
    if (!std::filesystem::exists(file)) file = dir / (std::string("default") + ext);
    const Bytes source = read_file(file);
    const std::string entry =
        qar::gfx::make_shader_entry(stage, std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
    return Bytes(entry.begin(), entry.end());
}

}  // namespace

void build_shaders(Pack& pack, const Sources& src) {
    const auto dir = src.assets / "shaders";
    std::set<int> written;
    for (const Program& p : kPrograms) {
        if (written.insert(p.vs).second) pack.put(p.vs, shader_entry(qar::gfx::ShaderStage::Vertex, dir, p.vertex));
        if (written.insert(p.fs).second) pack.put(p.fs, shader_entry(qar::gfx::ShaderStage::Fragment, dir, p.name));
    }
}

}  // namespace packbuild
