// Every entry of the built asset pack, run through a format check of its own,
// and every index the program reads checked to hold an entry of the right kind.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_image.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/MapFile.hpp"
#include "engine/membuf.hpp"
#include "gfx/ktx.hpp"
#include "gfx/shader_entry.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"

namespace {

#include "tests/assets/material_names.inc"

// A view of one pack entry: a pointer to its bytes as the pack returns them, and their count. A
// size of 0 marks an empty entry, which the tests skip or reject by index.
struct Entry {
    const std::uint8_t* data;
    std::size_t size;
};

// Fetches entry `index` from the compiled-in pack. read reports the length through `size`, and the
// bytes are used where they lie.
Entry entry(int index) {
    unsigned size = 0;
    const void* p = qar::system::get_packfile().read(index, size);
    return {static_cast<const std::uint8_t*>(p), size};
}

// Bounds-checked little-endian reader; reading past the end throws.
class Reader {
public:
    // Reading starts at offset 0 of the entry; every read advances pos_ and none goes back.
    explicit Reader(Entry e) : p_(e.data), size_(e.size) {}
    std::size_t pos() const { return pos_; }
    bool at_end() const { return pos_ == size_; }
    std::size_t left() const { return size_ - pos_; }
    // Comparing n with the bytes left, rather than pos_ + n with size_, keeps a huge n from
    // wrapping around. Every other read goes through here, so any short entry throws a
    // runtime_error that names the offset.
    const std::uint8_t* take(std::size_t n) {
        if (n > size_ - pos_) throw std::runtime_error("read past the end at " + std::to_string(pos_));
        const std::uint8_t* at = p_ + pos_;
        pos_ += n;
        return at;
    }
    unsigned u8() { return *take(1); }
    unsigned u16() {
        const auto* b = take(2);
        // Low byte first: bytes 0x34 0x12 give 0x1234.
        return b[0] | b[1] << 8;
    }
    std::uint32_t u32() {
        const auto* b = take(4);
        // The top byte is widened before its shift, so a byte of 0x80 or more lands in an unsigned
        // 32-bit value rather than a signed int.
        return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        // Copies the raw bits, so the float is exactly the stored value with no numeric
        // conversion.
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::string text(std::size_t n) {
        const auto* b = take(n);
        return std::string(b, b + n);
    }
    std::string str() {
        // A one-byte length, or 255 followed by a two-byte length. Bytes 03 'a' 'b' 'c' read
        // "abc", while FF 2C 01 reads a 300-byte string; a length of 255 itself can only be
        // written the long way.
        unsigned n = u8();
        if (n == 255) n = u16();
        const auto* b = take(n);
        return std::string(b, b + n);
    }

private:
    const std::uint8_t* p_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// ---- expected kinds by index -----------------------------------------------------

enum class Kind { Map, Ogg, Ktx, Mesh, Hub, Font, Png, Shader };

// Sound entries the program reads; the first six are the music tracks checked for looping below.
const std::set<int> kSounds = {135, 138, 224, 154, 141, 204, 128, 134, 136, 145, 150, 153, 164, 190, 169, 172, 181, 183,
                               186, 189, 196, 197, 198, 201, 203, 206, 207, 211, 215, 217, 221, 223, 225, 227, 228, 238};

const std::set<int> kTextures = {
    312, 431, 501, 447, 329, 273, 318, 471, 535, 335, 332, 438, 419, 317, 278, 395, 305, 347, 359, 411, 369, 263, 286,
    377, 508, 389, 246, 424, 515, 260, 454, 394, 409, 381, 291, 341, 512, 401, 516, 245, 386, 313, 534, 414, 272, 282,
    505, 519, 476, 484, 417, 345, 469, 470, 324, 525, 442, 311, 321, 331, 253, 374, 292, 306, 514, 301, 365, 493, 274,
    507, 307, 296, 522, 271, 248, 323, 298, 279, 261, 362, 396, 378, 487, 530, 304, 468, 486, 294, 537, 456, 425, 496,
    348, 408, 489, 502, 488, 473, 524, 506, 527, 539, 277, 266, 533, 517, 364, 344, 302, 499, 492, 475, 267, 262, 280,
    500};

// Mesh entries the program reads; indices in the mesh range but not listed here, such as 550, are
// not required to hold anything.
const std::set<int> kMeshes = {
    543, 544, 545, 546, 547, 548, 549, 551, 552, 553, 555, 556, 557, 558, 560, 561, 562, 563, 564, 565, 566, 567, 568,
    569, 570, 571, 572, 573, 574, 576, 577, 578, 579, 580, 582, 583, 584, 585, 586, 587, 588, 589, 590, 591, 592, 593,
    594, 595, 596, 597, 598, 599, 600, 602, 604, 605, 606, 607, 608, 609, 611, 612, 613, 614, 615, 616, 618, 619, 620,
    621, 623, 624, 625, 626, 627, 628, 629, 630, 631, 632, 636, 637, 638, 639, 640, 641, 642, 643, 644, 645, 646, 647,
    648, 650, 651, 653, 654, 655, 656, 657, 658, 659, 660, 661, 662, 663, 664, 666, 667, 668, 669, 670, 671, 672, 674,
    675};

// Vertex / fragment entry pairs of the 34 programs.
const std::vector<std::pair<int, int>> kPrograms = {
    {721, 720}, {723, 722}, {693, 692}, {746, 745}, {748, 747}, {754, 753}, {756, 755}, {725, 724}, {742, 741},
    {744, 743}, {735, 734}, {737, 736}, {719, 718}, {758, 757}, {760, 759}, {697, 696}, {705, 704}, {701, 700},
    {727, 726}, {729, 728}, {711, 710}, {713, 712}, {715, 714}, {717, 716}, {709, 708}, {752, 751}, {750, 749},
    {695, 694}, {731, 730}, {689, 688}, {762, 761}, {703, 702}, {740, 739}, {740, 738}};

// The kind each index range holds when it holds anything.
Kind kind_of_range(int i) {
    // Ranges are tested in order, so each bound is the last index of its kind: 100 is a map, 124
    // an Ogg sound, 500 a texture, 676 alone the hub, 684 a PNG, and everything from 688 up a
    // shader.
    if (i <= 123) return Kind::Map;
    if (i <= 239) return Kind::Ogg;
    if (i <= 541) return Kind::Ktx;
    if (i <= 675) return Kind::Mesh;
    if (i == 676) return Kind::Hub;
    if (i <= 683) return Kind::Font;
    if (i <= 687) return Kind::Png;
    return Kind::Shader;
}

// ---- per-format checks; each returns an empty string when the entry is sound ----

// Built-in levels go through the engine's own map loader, over the entry in
// place as the level loader reads it, and must be read to their last byte.
std::string check_map(Entry e) {
    // The stream reads the pack bytes directly through membuf, so the loader sees exactly the
    // entry and meets end-of-file at its end.
    qar::membuf buf(e.data, e.size);
    std::istream in(&buf);
    std::unique_ptr<qar::Map> map;
    try {
        map = qar::load_map(in);
    } catch (const std::exception& ex) {
        return std::string("the map loader refuses it: ") + ex.what();
    }
    // peek returning end-of-file shows the loader consumed every byte; any left over means loader
    // and pack disagree on the layout.
    if (in.peek() != std::char_traits<char>::eof()) return "bytes after the map";
    for (const char* key : {"ID", "IN"}) {
        const auto it = map->keyval.find(key);
        // Both keys must exist and be exactly 16 characters drawn only from the listed set;
        // anything else fails as "bad ID" or "bad IN".
        if (it == map->keyval.end() || it->second.size() != 16 ||
            it->second.find_first_not_of("0123456789DROMQUILEX") != std::string::npos)
            return std::string("bad ") + key;
    }
    return "";
}

// One mesh from the reader's position; fills the material name of each part.
void read_mesh(Reader& r, std::vector<std::string>& parts) {
    // The part count comes first; a mesh with count 0 is two bytes long, which is why the index
    // test asks for at least 2.
    const unsigned count = r.u16();
    for (unsigned p = 0; p < count; ++p) {
        const std::string name = r.str(), alt = r.str();
        const unsigned layout = r.u8();
        // Only layouts 0 and 1 exist: layout 1 vertices take 36 bytes, layout 0 vertices 32.
        if (layout > 1) throw std::runtime_error("layout " + std::to_string(layout));
        const unsigned vertices = r.u16();
        // Vertices come in whole triangles, so a count such as 7 is refused.
        if (vertices % 3) throw std::runtime_error("vertex count not a multiple of 3");
        // Vertex data is skipped, not decoded: 6 vertices of layout 1 move the reader 216 bytes.
        r.take(std::size_t(vertices) * (layout ? 36 : 32));
        // The first name wins. Failing that, the second is used with "!" in front, so a part with
        // only "wall" there becomes "!wall"; with neither, the part records "".
        const std::string material = !name.empty() ? name : !alt.empty() ? "!" + alt : "";
        // Each non-empty material must be in kMaterialNames. Empty ones are still pushed so that
        // recorded positions match part indices.
        if (!material.empty() && !kMaterialNames.count(material)) throw std::runtime_error("unknown material " + material);
        parts.push_back(material);
    }
}

std::string check_mesh(Entry e, std::vector<std::string>& parts) {
    Reader r(e);
    try {
        read_mesh(r, parts);
    } catch (const std::exception& ex) {
        return ex.what();
    }
    // A mesh must fill its entry exactly.
    return r.at_end() ? "" : "bytes after the mesh";
}

std::string check_ktx(int index, Entry e) {
    Reader r(e);
    static const std::uint8_t id[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    // The 12-byte identifier is compared byte for byte.
    if (std::memcmp(r.take(12), id, 12) != 0) return "no KTX 1.1 identifier";
    // Read little-endian, the endianness field gives this value only when the file was written in
    // the reader's byte order.
    if (r.u32() != 0x04030201) return "not little-endian";
    const std::uint32_t type = r.u32(), type_size = r.u32(), format = r.u32(), internal = r.u32(), base = r.u32();
    // Type, type size, format, internal format and base format must form the one combination
    // accepted, reported otherwise as "not RGBA8".
    if (type != 0x1401 || type_size != 1 || format != 0x1908 || internal != 0x8058 || base != 0x1908) return "not RGBA8";
    const std::uint32_t w = r.u32(), h = r.u32(), depth = r.u32(), array = r.u32(), faces = r.u32(), mips = r.u32();
    // Depth and array count 0 with one face mean a single 2D image; cube maps, arrays and volumes
    // are refused.
    if (w == 0 || h == 0 || depth != 0 || array != 0 || faces != 1) return "not a plain 2D texture";
    std::uint32_t kv_left = r.u32();
    // The identifier and thirteen 4-byte fields end at offset 64.
    if (r.pos() != 64) return "header size";
    // The program's own pairs: the four exact "DQ" forms; anything else
    // starting "DQ" is refused by the loader.
    while (kv_left > 0) {
        // Each pair is its byte length, then the bytes, then padding to a multiple of 4.
        const std::uint32_t n = r.u32();
        const auto* b = r.take(n);
        const std::string pair(b, b + n);
        while (r.pos() % 4) r.u8();
        // The space this pair used: n = 9 pads by 3 for 16 bytes, n = 8 by none for 12. A stated
        // block size that ends inside a pair is caught as an overrun.
        const std::uint32_t used = 4 + n + (4 - n % 4) % 4;
        if (used > kv_left) return "key/value block overrun";
        kv_left -= used;
        static const std::set<std::string> known = {std::string("DQClamp\0V", 9), std::string("DQClamp\0UV", 10),
                                                    std::string("DQColorSpace\0SRGB", 17),
                                                    std::string("DQColorSpace\0Linear", 19)};
        // Pairs not starting with "DQ" are allowed and ignored; known pairs are compared with
        // their null separator included.
        if (pair.size() >= 2 && pair.compare(0, 2, "DQ") == 0 && !known.count(pair)) return "unknown DQ pair";
    }
    // A full mip chain down to 1 x 1.
    std::uint32_t expect = 1;
    // One level per halving of the larger side until it reaches 1. For 256 x 64 the loop counts
    // 256, 128, …, 2, so 9 levels are expected.
    for (std::uint32_t s = std::max(w, h); s > 1; s /= 2) ++expect;
    if (mips != expect) return "incomplete mip chain";
    std::uint32_t lw = w, lh = h;
    for (std::uint32_t level = 0; level < mips; ++level) {
        // Each level is preceded by its byte size at 4 bytes per pixel. Sides stop at 1, so 256 x
        // 64 ends with 2 x 1 and then 1 x 1.
        if (r.u32() != lw * lh * 4) return "mip level size";
        r.take(lw * lh * 4);
        lw = std::max(1u, lw / 2);
        lh = std::max(1u, lh / 2);
    }
    // Entry 501 is the one texture with a fixed size.
    if (index == 501 && (w != 4 || h != 4)) return "entry 501 must be 4 x 4";
    if (!r.at_end()) return "bytes after the last mip level";
    // The renderer layer's own reader must take it too.
    try {
        // The renderer's parser must agree on the level count, and read_ktx_flags must accept the
        // same entry; a throw from either counts as a fault.
        const qar::gfx::KtxImage img = qar::gfx::parse_ktx(e.data, e.size);
        if (img.levels.size() != mips) return "renderer reads another mip chain";
        qar::gfx::read_ktx_flags(e.data, e.size);
    } catch (const std::exception& ex) {
        return std::string("renderer refuses it: ") + ex.what();
    }
    return "";
}

// Decodes the whole stream; `pcm` receives the first channel.
std::string check_ogg(Entry e, std::vector<short>* pcm = nullptr) {
    // The four-byte capture pattern must open the entry before libvorbisfile sees it.
    if (e.size < 4 || std::memcmp(e.data, "OggS", 4) != 0) return "no OggS";
    struct Source {
        Entry e;
        std::size_t pos = 0;
    } src{e};
    ov_callbacks cb{};
    // Serves bytes from the entry in memory. It copies at most what is left and reports whole
    // items of `size` bytes, so 0 at the end signals end of stream.
    cb.read_func = [](void* out, size_t size, size_t n, void* s) -> size_t {
        auto* src = static_cast<Source*>(s);
        const std::size_t bytes = std::min(size * n, src->e.size - src->pos);
        std::memcpy(out, src->e.data + src->pos, bytes);
        src->pos += bytes;
        return size ? bytes / size : 0;
    };
    OggVorbis_File vf;
    // No seek, close or tell callbacks are set, so the data is read once as an unseekable stream.
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) return "not Ogg Vorbis";
    std::string fault;
    const vorbis_info* info = ov_info(&vf, -1);
    long decoded = 0;
    char buf[4096];
    int section = 0;
    // Asks for little-endian (0), 16-bit (2), signed (1) samples. A return of 0 ends the stream
    // and a negative value is a decode error.
    for (long got; (got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) != 0;) {
        if (got < 0) {
            fault = "decode error";
            break;
        }
        decoded += got;
        if (pcm)
            for (long i = 0; i < got / 2; i += info->channels) pcm->push_back(reinterpret_cast<short*>(buf)[i]);
    }
    // Only mono or stereo is accepted, and at least one byte must decode.
    if (fault.empty() && (info->channels < 1 || info->channels > 2 || decoded == 0)) fault = "empty or odd stream";
    // Reached on every path after a successful open, fault or not.
    ov_clear(&vf);
    return fault;
}

std::string check_png(int index, Entry e, int& w, int& h) {
    int comp = 0;
    // Decoded as four components whatever the file holds; only success matters, and the pixels are
    // freed at once.
    unsigned char* px = stbi_load_from_memory(e.data, int(e.size), &w, &h, &comp, 4);
    if (!px) return "stb_image cannot decode it";
    stbi_image_free(px);
    // Only these three entries have required sizes. Other PNG entries pass at any size, with w and
    // h still returned.
    const std::map<int, std::pair<int, int>> sizes = {{684, {800, 450}}, {686, {1024, 256}}, {687, {1024, 512}}};
    auto it = sizes.find(index);
    if (it != sizes.end() && (w != it->second.first || h != it->second.second)) return "wrong size";
    return "";
}

std::string check_shader(int index, Entry e) {
    Reader r(e);
    const std::string magic = r.text(3);
    // The stage magic comes first, then a format version byte that must be 6.
    if (magic != "VSH" && magic != "FSH") return "no VSH/FSH magic";
    if (r.u8() != 6) return "format version not 6";
    const std::uint32_t n = r.u32();
    // The length field must cover exactly the rest of the entry, so nothing may follow the source.
    if (n != r.left()) return "source length does not match the entry";
    const auto* src = r.take(n);
    // At most 12 bytes are taken, so a shorter source simply fails the comparison.
    if (std::string(src, src + std::min<std::uint32_t>(n, 12)) != "#version 330") return "not GLSL 330";
    qar::gfx::ShaderEntry parsed;
    std::string error;
    // The renderer's own parser must also accept the whole entry; its error text is carried into
    // the fault.
    if (!qar::gfx::parse_shader_entry(e.data, e.size, parsed, error)) return "renderer refuses it: " + error;
    return "";
}

// Holds one FreeType library for as long as the holder lives.
struct FreeType {
    FT_Library lib = nullptr;
    FreeType() { FT_Init_FreeType(&lib); }
    ~FreeType() { FT_Done_FreeType(lib); }
};

// Opens the font; returns whether it draws the code point.
std::string check_font(Entry e, std::uint32_t code_point, bool& has) {
    // Made on the first call and shared by every later font check in the run.
    static FreeType ft;
    FT_Face face = nullptr;
    // The face reads the entry's bytes in place rather than copying them.
    if (FT_New_Memory_Face(ft.lib, e.data, FT_Long(e.size), 0, &face) != 0) return "FreeType cannot open it";
    std::string fault;
    // Every font must map 'A'. Whether it maps `code_point` is reported through `has` and is never
    // a fault.
    if (FT_Get_Char_Index(face, 'A') == 0) fault = "no Latin letters";
    has = FT_Get_Char_Index(face, code_point) != 0;
    FT_Done_Face(face);
    return fault;
}

// ---- the hub scene ------------------------------------------------------------------

struct Hub {
    // Mesh names by position; object_mesh holds, for each object, an index into them.
    std::vector<std::string> mesh_names;
    std::vector<std::string> object_names;
    std::vector<unsigned> object_mesh;
};

std::string check_hub(Entry e, Hub& hub) {
    Reader r(e);
    try {
        // A one-byte mesh count, then for each mesh its name and a mesh in read_mesh's format; the
        // parts are read and discarded.
        for (unsigned n = r.u8(); n > 0; --n) {
            hub.mesh_names.push_back(r.str());
            std::vector<std::string> parts;
            read_mesh(r, parts);
        }
        const unsigned objects = r.u16();
        for (unsigned i = 0; i < objects; ++i) {
            hub.object_names.push_back(r.str());
            // 64 bytes per object are skipped before its mesh index.
            r.take(64);
            hub.object_mesh.push_back(r.u8());
            // Each mesh index must refer to a mesh already listed.
            if (hub.object_mesh.back() >= hub.mesh_names.size()) return "object names a missing mesh";
        }
        for (unsigned n = r.u16(); n > 0; --n) {
            const unsigned kind = r.u8(), flags = r.u8(), from = r.u16(), to = r.u16(), dir = r.u8(), points = r.u8();
            // Both ends must be listed objects, and dir must lie in 0 through 8 excluding 4.
            if (kind > 2 || flags > 3 || from >= objects || to >= objects || dir > 8 || dir == 4) return "bad transition";
            // Point counts must be 3k + 1 with k at least 1: 4, 7 and 10 pass, 5 fails. Each point
            // takes 12 bytes.
            if (points < 4 || (points - 1) % 3 != 0) return "transition points not 3k + 1";
            r.take(points * 12);
        }
        for (unsigned n = r.u16(); n > 0; --n)
            if (r.u16() >= objects || r.u16() >= objects || r.u16() >= objects) return "bad pair";
        for (unsigned n = r.u8(); n > 0; --n) {
            const unsigned points = r.u8();
            if (points < 3) return "hull with fewer than three points";
            // Outward edge normals are taken for a counter-clockwise polygon.
            std::vector<std::pair<float, float>> p;
            for (unsigned k = 0; k < points; ++k) {
                const float x = r.f32();
                // x is read into its own variable first because the order in which two reads in
                // one call run is unspecified.
                p.emplace_back(x, r.f32());
            }
            // Shoelace sum, twice the signed area. The square (0,0), (1,0), (1,1), (0,1) sums to
            // 2; the same points in reverse give -2 and are refused.
            float area = 0;
            for (unsigned k = 0; k < points; ++k) {
                const auto [x0, y0] = p[k];
                const auto [x1, y1] = p[(k + 1) % points];
                area += x0 * y1 - x1 * y0;
            }
            if (area <= 0) return "hull not counter-clockwise";
        }
        const float minx = r.f32(), miny = r.f32(), maxx = r.f32(), maxy = r.f32();
        // Written with ! so that NaN bounds also fail.
        if (!(minx < maxx && miny < maxy)) return "empty bounds";
    } catch (const std::exception& ex) {
        return ex.what();
    }
    // The bounds must be the last bytes of the entry.
    return r.at_end() ? "" : "bytes after the bounds";
}

// ---- tests -------------------------------------------------------------------------------

TEST(AssetPack, EveryEntryPassesTheCheckOfItsFormat) {
    // The pack must hold exactly 765 entries, the range the loop below covers.
    ASSERT_EQ(qar::system::get_packfile().count(), 765u);
    for (int i = 0; i < 765; ++i) {
        const Entry e = entry(i);
        // Empty entries are skipped here; the next test decides which indices must be filled.
        if (e.size == 0) continue;
        std::string fault;
        std::vector<std::string> parts;
        Hub hub;
        // Out-values the checks require but this test ignores.
        int w = 0, h = 0;
        bool has = false;
        switch (kind_of_range(i)) {
            case Kind::Map: fault = check_map(e); break;
            case Kind::Ogg: fault = check_ogg(e); break;
            case Kind::Ktx: fault = check_ktx(i, e); break;
            case Kind::Mesh: fault = check_mesh(e, parts); break;
            case Kind::Hub: fault = check_hub(e, hub); break;
            case Kind::Font: fault = check_font(e, 'A', has); break;
            case Kind::Png: fault = check_png(i, e, w, h); break;
            case Kind::Shader: fault = check_shader(i, e); break;
        }
        EXPECT_EQ(fault, "") << "entry " << i;
    }
    // Index 0 is kept empty.
    EXPECT_EQ(entry(0).size, 0u);
}

TEST(AssetPack, EveryIndexTheProgramReadsHoldsAnEntry) {
    std::vector<int> wanted;
    // Every map index from 1 through 123 is required; index 0 is not.
    for (int i = 1; i <= 123; ++i) wanted.push_back(i);
    wanted.insert(wanted.end(), kSounds.begin(), kSounds.end());
    wanted.insert(wanted.end(), kTextures.begin(), kTextures.end());
    for (int i = 677; i <= 683; ++i) wanted.push_back(i);
    wanted.insert(wanted.end(), {676, 684, 686, 687});
    // Entry 740 appears in two pairs and is simply checked twice.
    for (auto [vs, fs] : kPrograms) wanted.insert(wanted.end(), {vs, fs});
    for (int i : wanted) EXPECT_GT(entry(i).size, 0u) << "entry " << i << " is empty";
    // Meshes may have no parts, but are never empty entries.
    for (int i : kMeshes) EXPECT_GE(entry(i).size, 2u) << "mesh " << i;
    // Vertex and fragment entries are of the right stage.
    for (auto [vs, fs] : kPrograms) {
        // ASSERT stops the test before memcmp could read past a too-short entry.
        ASSERT_GE(entry(vs).size, 3u);
        ASSERT_GE(entry(fs).size, 3u);
        EXPECT_EQ(std::memcmp(entry(vs).data, "VSH", 3), 0) << vs;
        EXPECT_EQ(std::memcmp(entry(fs).data, "FSH", 3), 0) << fs;
    }
}

TEST(AssetPack, TexturesCarryTheirColourSpaceAndClampFlags) {
    auto pairs = [](int index) {
        // Reads the key/value pairs without check_ktx's header checks, so it assumes a well-formed
        // entry.
        Reader r(entry(index));
        // Skips the 12-byte identifier and twelve 4-byte fields to reach the key/value byte count
        // at offset 60.
        r.take(60);
        std::uint32_t left = r.u32();
        std::set<std::string> out;
        while (left > 0) {
            const std::uint32_t n = r.u32();
            const auto* b = r.take(n);
            // Each pair is kept whole, with key, null separator and value, to match the strings
            // below.
            out.emplace(b, b + n);
            while (r.pos() % 4) r.u8();
            left -= 4 + n + (4 - n % 4) % 4;
        }
        return out;
    };
    // The explicit lengths keep the embedded null bytes, where a plain literal would stop.
    const std::string linear("DQColorSpace\0Linear", 19), clamp_uv("DQClamp\0UV", 10);
    // Data textures are not colours: gradients, terrain noise, the wipe pattern.
    for (int i : {431, 296, 312}) EXPECT_TRUE(pairs(i).count(linear)) << i;
    // Colour textures stay sRGB; shadow decals must not wrap.
    EXPECT_TRUE(pairs(508).empty());
    EXPECT_TRUE(pairs(493).count(clamp_uv));
}

// The part indices and material names that drawing routines address.
TEST(AssetPack, MeshesHaveThePartsTheirDrawingsAddress) {
    struct Need {
        int index;
        // "*" accepts any material or none, while "" requires a part with no material.
        std::vector<std::string> parts;  // "*" any material (or none)
    };
    const std::vector<Need> needs = {
        {586, {"Machine", "Screen"}},
        {608, {"Floor", "DiamondCounter"}},
        {671, {"diamond-lock", "DiamondCounter"}},
        {624, {"ColourBasePit", "ColourBase"}},
        {663, {"", ""}},
        {675, {"claptrap", "claptrap-open"}},
        {662, {"claptrap", "claptrap-open"}},
        {651, {"*", "*"}},
        {655, {"*"}},
        {669, {"Floor"}},
        {642, {"!wall"}},
        {643, {""}},
        {600, {""}},
        {555, {}},
    };
    for (const Need& n : needs) {
        std::vector<std::string> parts;
        ASSERT_EQ(check_mesh(entry(n.index), parts), "") << n.index;
        // A mesh may have more parts than listed; only the leading listed positions are compared.
        ASSERT_GE(parts.size(), n.parts.size()) << n.index;
        // An empty list asks for a mesh with no parts at all, not merely no constraints.
        if (n.parts.empty()) {
            EXPECT_TRUE(parts.empty()) << n.index;
        }
        for (std::size_t p = 0; p < n.parts.size(); ++p) {
            if (n.parts[p] != "*") {
                EXPECT_EQ(parts[p], n.parts[p]) << "mesh " << n.index << " part " << p;
            }
        }
    }
    // The Warg recolours the Drone's mesh by these two part materials.
    std::vector<std::string> police;
    ASSERT_EQ(check_mesh(entry(621), police), "");
    // Position does not matter; each material must occur at least once.
    EXPECT_TRUE(std::count(police.begin(), police.end(), "Gem4"));
    EXPECT_TRUE(std::count(police.begin(), police.end(), "chequer1"));
}

TEST(AssetPack, HubSceneHasTheMarkersAndExitsTheCampaignNames) {
    Hub hub;
    ASSERT_EQ(check_hub(entry(676), hub), "");
    // An object is a marker only when its name matches and its mesh is the one named
    // "LevelMarker".
    auto marker = [&](const std::string& name) {
        for (std::size_t i = 0; i < hub.object_names.size(); ++i)
            if (hub.object_names[i] == name && hub.mesh_names[hub.object_mesh[i]] == "LevelMarker") return true;
        return false;
    };
    EXPECT_TRUE(marker("1"));
    for (const char* exit : {"101D", "201L", "201", "202L", "202R", "202U", "202", "205L", "205R", "205U", "205D", "209L",
                             "209D"})
        EXPECT_TRUE(marker(exit)) << exit;
    // Level 209's marker is the later "209D".
    std::size_t l = 0, d = 0;
    // Each name keeps its last matching index, or 0 when absent.
    for (std::size_t i = 0; i < hub.object_names.size(); ++i) {
        if (hub.object_names[i] == "209L") l = i;
        if (hub.object_names[i] == "209D") d = i;
    }
    // "209L" must come before "209D" in object order.
    EXPECT_LT(l, d);
}

// Tracks play looped: the step from the last sample back to the first must be
// no larger than the steps inside the track.
TEST(AssetPack, MusicTracksLoopWithoutASeam) {
    for (int track : {135, 138, 224, 154, 141, 204}) {
        std::vector<short> pcm;
        ASSERT_EQ(check_ogg(entry(track), &pcm), "") << track;
        // More than 44100 first-channel samples are required, so a near-empty decode fails before
        // the seam test.
        ASSERT_GT(pcm.size(), 44100u) << track;
        int largest = 0;
        // The largest jump between neighbouring samples. The shorts are promoted to int before
        // subtracting, so the difference cannot overflow.
        for (std::size_t i = 1; i < pcm.size(); ++i) largest = std::max(largest, std::abs(pcm[i] - pcm[i - 1]));
        // The wrap from the last sample to the first may be no larger than that jump.
        EXPECT_LE(std::abs(pcm.back() - pcm.front()), largest) << track;
        // A silent track would pass the seam test trivially, so some change is required.
        EXPECT_GT(largest, 0) << track;
    }
}

TEST(AssetPack, FontsParseAndTheButtonFaceCanDrawTheSkull) {
    bool futura = false, dingbats = false;
    for (int i = 677; i <= 683; ++i) {
        bool has = false;
        // Every font must open and map 'A'. The code point result is kept only for entries 682 and
        // 678.
        EXPECT_EQ(check_font(entry(i), 0x2620, has), "") << i;
        if (i == 682) futura = has;
        if (i == 678) dingbats = has;
    }
    // It is enough that one of the two faces draws the code point.
    EXPECT_TRUE(futura || dingbats);
}

}  // namespace
