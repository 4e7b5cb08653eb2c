#include "ui/Fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/Packfile.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"
#include "ui/GUI.hpp"

namespace qar {

namespace {

struct PackFont {
    const char* name;
    int entry;
};

// Creation order gives the font numbers.
constexpr PackFont pack_fonts[Font::Count] = {
    {"astera", 680}, {"bell_gothic", 679}, {"ethnocentric", 681}, {"futura", 682},
    {"nevis", 683},  {"osp_din", 677},     {"dq_dingbats", 678},
};

// The faces wanted for international text, in fallback order: a rounded
// Japanese gothic, then a Chinese heiti. Any face that covers the script's
// probe character will do when the family itself is not installed.
struct WantedFace {
    const char* family;
    const char* lang;
    FcChar32 probe;
};

constexpr WantedFace intl_faces[] = {
    {"Noto Sans CJK JP", "ja", 0x3042},     // HIRAGANA LETTER A
    {"Noto Sans CJK SC", "zh-cn", 0x4E2D},  // CJK ideograph "middle"
};

struct FoundFace {
    std::string path;
    int index = 0;
};

bool find_face(FcConfig* config, const WantedFace& want, FoundFace& out) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(want.family));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(want.lang));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
        FcCharSetHasChar(charset, want.probe)) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        out.path = reinterpret_cast<const char*>(file);
        out.index = index;
        ok = true;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

void load_fonts(vg::Context* ctx) {
    const Packfile& pack = system::get_packfile();
    for (int id = 0; id < Font::Count; ++id) {
        unsigned size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(pack.read(pack_fonts[id].entry, size));
        const int made = vg::create_font_mem(ctx, pack_fonts[id].name, std::vector<std::uint8_t>(bytes, bytes + size));
        if (made != id) log << "[ERROR] Font " << pack_fonts[id].name << " could not be loaded\n";
        std::printf("Load font %i. %s\n", id, pack_fonts[id].name);
    }
    vg::add_fallback_font_id(ctx, Font::Futura, Font::Dingbats);
}

std::vector<int> load_international_fonts(vg::Context* ctx) {
    std::vector<int> ids;
    // A configuration of our own, released when done: the faces are looked
    // up once per run.
    FcConfig* config = FcInitLoadConfigAndFonts();
    for (const WantedFace& want : intl_faces) {
        FoundFace face;
        int id = -1;
        if (config && find_face(config, want, face)) id = vg::create_font(ctx, face.path, face.path, face.index);
        if (id < 0) {
            log << "FAILED to load fallback font " << (face.path.empty() ? want.family : face.path) << "\n";
        } else {
            vg::add_fallback_font_id(ctx, Font::Futura, id);
        }
        ids.push_back(id);
    }
    if (config) FcConfigDestroy(config);
    return ids;
}

}  // namespace qar
