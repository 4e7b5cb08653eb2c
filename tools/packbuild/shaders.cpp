// Shader entries 688-764 in the renderer layer's entry format ("VSH" / "FSH",
// version 6, source length, GLSL text), sources from assets/shaders/. The
// entries 690, 691, 698, 699, 706, 707, 732, 733, 763 and 764 belong to no
// program and stay empty.
#include <filesystem>
#include <set>
#include <string>
#include <stdexcept>

#include "gfx/shader_entry.hpp"
#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

struct Program {
    int vs;
    int fs;
    const char* vertex;    // vertex source stem
    const char* fragment;  // fragment source stem
    const char* defines;   // switches defined ahead of both stages' sources
};

// Programs that differ only by being instanced or by an input share their
// sources and differ in the switches: INSTANCED (instance vectors in place of
// the model matrix, colour multiplier and explosion time), COLOR_MUL (the
// colour multiplier reaches the fragment stage), EXPLOSION (the cell's
// explosion time does), SPRITE_UV (texture coordinates of a menu sprite).
constexpr Program kPrograms[] = {
    {721, 720, "mesh", "solid", "COLOR_MUL EXPLOSION"},
    {723, 722, "mesh", "solid", "INSTANCED COLOR_MUL EXPLOSION"},
    {693, 692, "quad", "post", ""},
    {746, 745, "mesh", "screen", ""},
    {748, 747, "mesh", "screen", "INSTANCED"},
    {754, 753, "mesh", "unlit", "COLOR_MUL"},
    {756, 755, "mesh", "unlit", "INSTANCED COLOR_MUL"},
    {725, 724, "particles", "particles", ""},
    {742, 741, "mesh", "proximity", ""},
    {744, 743, "mesh", "proximity", "INSTANCED"},
    {735, 734, "mesh", "explodium", ""},
    {737, 736, "mesh", "explodium", "INSTANCED"},
    {719, 718, "surface", "surface", ""},
    {758, 757, "mesh", "gem", ""},
    {760, 759, "mesh", "gem", "INSTANCED"},
    {697, 696, "mesh", "ground", "COLOR_MUL"},
    {705, 704, "mesh", "path", ""},
    {701, 700, "mesh", "diamond_counter", ""},
    {727, 726, "mesh", "crystal", "COLOR_MUL"},
    {729, 728, "mesh", "crystal", "INSTANCED COLOR_MUL"},
    {711, 710, "mesh", "ice", ""},
    {713, 712, "mesh", "ice", "INSTANCED"},
    {715, 714, "mesh", "teleport", ""},
    {717, 716, "mesh", "teleport", "INSTANCED"},
    {709, 708, "quad", "fade", ""},
    {752, 751, "quad", "wipe", ""},
    {750, 749, "quad", "glow", ""},
    {695, 694, "mesh", "nebula", ""},
    {731, 730, "quad", "ui_sky", ""},
    {689, 688, "quad", "ui_sprite", "SPRITE_UV"},
    {762, 761, "mesh", "sand", "COLOR_MUL"},
    {703, 702, "debug_draw", "debug_draw", ""},
    {740, 739, "quad", "blur1", ""},
    {740, 738, "quad", "blur2", ""},
};

// The source with each switch defined right after its "#version" line.
std::string with_defines(const std::string& source, const char* defines) {
    std::string lines;
    for (const char* p = defines; *p;) {
        while (*p == ' ') ++p;
        const char* q = p;
        while (*q && *q != ' ') ++q;
        if (q != p) lines += "#define " + std::string(p, q) + "\n";
        p = q;
    }
    const std::size_t eol = source.find('\n');
    if (source.rfind("#version", 0) != 0 || eol == std::string::npos)
        throw std::runtime_error("shader source does not start with a #version line");
    return source.substr(0, eol + 1) + lines + source.substr(eol + 1);
}

Bytes shader_entry(qar::gfx::ShaderStage::Enum stage, const std::filesystem::path& dir, const std::string& stem,
                   const char* defines) {
    const char* ext = stage == qar::gfx::ShaderStage::Vertex ? ".vert" : ".frag";
    const Bytes bytes = read_file(dir / (stem + ext));
    const std::string source = with_defines(std::string(bytes.begin(), bytes.end()), defines);
    const std::string entry = qar::gfx::make_shader_entry(stage, source);
    return Bytes(entry.begin(), entry.end());
}

}  // namespace

void build_shaders(Pack& pack, const Sources& src) {
    const auto dir = src.assets / "shaders";
    std::set<int> written;
    for (const Program& p : kPrograms) {
        if (written.insert(p.vs).second)
            pack.put(p.vs, shader_entry(qar::gfx::ShaderStage::Vertex, dir, p.vertex, p.defines));
        if (written.insert(p.fs).second)
            pack.put(p.fs, shader_entry(qar::gfx::ShaderStage::Fragment, dir, p.fragment, p.defines));
    }
}

}  // namespace packbuild
